#include "window/vehicle_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "replay/base/paths.h"
#include "window/qt_text.h"
#include "window/race_view.h"
#include "window/texts.h"
#include "window/timeline_panel.h"

namespace {

namespace texts = vehisect::texts;

}  // namespace

namespace {

// A swatch of a vehicle's colour, for its row, framed in white so that it shows on the
// selected row's bar too.
QIcon Swatch(const QColor& colour) {
  QPixmap pixmap(14, 14);
  pixmap.fill(Qt::white);
  QPainter painter(&pixmap);
  painter.fillRect(2, 2, 10, 10, colour);
  return QIcon(pixmap);
}

}  // namespace

VehicleDialog::VehicleDialog(const vehisect::VehicleChoice& choice, QWidget* parent)
    : QDialog(parent),
      choice_(choice),
      rows_(new QTreeWidget(this)),
      all_(new QCheckBox(texts::kAllKey, this)),
      picture_(new RaceView(choice, this)),
      timeline_(new TimelinePanel(choice, this)) {
  setObjectName("ChooseVehicles");
  setWindowTitle(texts::kTitle);
  auto* intro = new QLabel(FromFlow(choice.intro) + "\n" + FromFlow(choice.summary), this);
  intro->setWordWrap(true);
  FillRows(choice);
  all_->setObjectName("All");
  all_->setCheckState(Qt::Checked);
  QDialogButtonBox* buttons = Buttons();
  connect(rows_, &QTreeWidget::itemChanged, this, &VehicleDialog::OnRowChanged);
  connect(rows_, &QTreeWidget::currentItemChanged, this, &VehicleDialog::OnRowChanged);
  connect(all_, &QCheckBox::clicked, this, &VehicleDialog::OnAllClicked);
  connect(timeline_, &TimelinePanel::TimeChanged, this, &VehicleDialog::OnTime);
  auto* list = new QVBoxLayout;
  list->addWidget(rows_);
  list->addWidget(all_);
  auto* middle = new QHBoxLayout;
  middle->addLayout(list, 3);
  middle->addWidget(picture_, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addLayout(middle, 1);
  layout->addWidget(timeline_);
  layout->addWidget(buttons);
  OnRowChanged();
  timeline_->TakeKeysOf(this);
  FitToScreen();
  rows_->setFocus();
}

// "Save picture...", "Split" (the default) and "Cancel".
QDialogButtonBox* VehicleDialog::Buttons() {
  auto* buttons = new QDialogButtonBox(this);
  save_ = buttons->addButton(texts::kSavePictureKey, QDialogButtonBox::ActionRole);
  save_->setObjectName("SavePicture");
  save_->setAutoDefault(false);  // Return stays Split's, whatever was pressed before
  split_ = buttons->addButton(texts::kSplitKey, QDialogButtonBox::AcceptRole);
  split_->setObjectName("Split");
  split_->setDefault(true);
  buttons->addButton(QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(save_, &QPushButton::clicked, this, &VehicleDialog::OnSavePicture);
  return buttons;
}

void VehicleDialog::FillRows(const vehisect::VehicleChoice& choice) {
  rows_->setObjectName("Vehicles");
  rows_->setRootIsDecorated(false);
  QStringList labels;
  for (const char* column : texts::kColumns) labels << column;
  rows_->setHeaderLabels(labels);
  for (const vehisect::VehicleChoice::Row& row : choice.rows) {
    QStringList cells;
    for (const std::string& cell : row.cells) cells << FromFlow(cell);
    auto* item = new QTreeWidgetItem(rows_, cells);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
    item->setIcon(0, Swatch(QColor(QString::fromStdString(row.colour))));
  }
  // Every column as wide as its header and cells, but for the driver's and the output's, which
  // share what is left of the list's width: a name too long for them is cut short with "…",
  // whole in its tooltip, and no column hides behind a scroll bar.
  for (int c = 0; c < rows_->columnCount(); ++c) rows_->resizeColumnToContents(c);
  naturalWidth_ = rows_->header()->length();
  rows_->header()->setStretchLastSection(false);
  for (int c = 0; c < rows_->columnCount(); ++c) {
    const bool name = c == texts::kDriverColumn || c == texts::kOutputColumn;
    rows_->header()->setSectionResizeMode(c, name ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
  }
  // Changed many times a second while the race plays: as wide as its widest text once, and not
  // measured again.
  const int now = std::max(rows_->header()->sectionSize(texts::kNowColumn), fontMetrics().horizontalAdvance("888 mph, gear 88") + 16);
  rows_->header()->setSectionResizeMode(texts::kNowColumn, QHeaderView::Fixed);
  rows_->header()->resizeSection(texts::kNowColumn, now);
  rows_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rows_->setTextElideMode(Qt::ElideRight);
  for (int k = 0; k < rows_->topLevelItemCount(); ++k) {
    QTreeWidgetItem* item = rows_->topLevelItem(k);
    for (int c = 0; c < rows_->columnCount(); ++c) item->setToolTip(c, item->text(c));
  }
  rows_->setCurrentItem(rows_->topLevelItem(0));
}

// As large as the rows and a picture 26 lines of text square need, within nine tenths of the
// screen's work area: the rows take what the picture leaves, which grows with the dialog.
void VehicleDialog::FitToScreen() {
  const QSize room = screen()->availableGeometry().size() * 0.9;
  const int unit = fontMetrics().height();
  const int rows = std::min(naturalWidth_ + unit * 2, room.width() - unit * 26);
  const QSize wanted(rows + unit * 26, std::max(sizeHint().height(), unit * 40));
  setMaximumSize(screen()->availableGeometry().size());
  setSizeGripEnabled(true);
  resize(wanted.boundedTo(room));
}

std::optional<vehisect::RacePart> VehicleDialog::Part() const { return timeline_->Part(); }

// The picture and each row's speed and gear follow the timeline.
void VehicleDialog::OnTime(double seconds) {
  picture_->SetTime(seconds);
  for (int k = 0; k < rows_->topLevelItemCount(); ++k) {
    const QString now = FromFlow(vehisect::NowText(choice_, static_cast<std::size_t>(k), seconds));
    if (rows_->topLevelItem(k)->text(texts::kNowColumn) != now) rows_->topLevelItem(k)->setText(texts::kNowColumn, now);
  }
}

std::vector<std::size_t> VehicleDialog::Ticked() const {
  std::vector<std::size_t> chosen;
  for (int k = 0; k < rows_->topLevelItemCount(); ++k) {
    if (rows_->topLevelItem(k)->checkState(0) == Qt::Checked) chosen.push_back(static_cast<std::size_t>(k));
  }
  return chosen;
}

// "All vehicles" and the picture follow the rows.
void VehicleDialog::OnRowChanged() {
  std::vector<bool> ticked(static_cast<std::size_t>(rows_->topLevelItemCount()));
  for (std::size_t k : Ticked()) ticked[k] = true;
  picture_->Show(ticked, rows_->indexOfTopLevelItem(rows_->currentItem()));
  const std::size_t count = Ticked().size();
  if (split_ != nullptr) split_->setEnabled(count > 0);
  if (save_ != nullptr) save_->setEnabled(count > 0);
  const QSignalBlocker quiet(all_);
  all_->setCheckState(count == 0                                                       ? Qt::Unchecked
                      : count == static_cast<std::size_t>(rows_->topLevelItemCount()) ? Qt::Checked
                                                                                       : Qt::PartiallyChecked);
}

// "All vehicles" ticks them all, or unticks them where all are ticked.
void VehicleDialog::OnAllClicked() {
  const bool every = Ticked().size() == static_cast<std::size_t>(rows_->topLevelItemCount());
  for (int k = 0; k < rows_->topLevelItemCount(); ++k) {
    rows_->topLevelItem(k)->setCheckState(0, every ? Qt::Unchecked : Qt::Checked);
  }
}

// Starts in the replay's folder with a name filled in; the dialog adds ".svg" to a name typed
// without it before it asks whether to replace a file of that name, so that nothing is
// replaced unasked.
void VehicleDialog::OnSavePicture() {
  QFileDialog dialog(this, texts::kSavePicture);
  dialog.setObjectName("SavePictureDialog");
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(texts::kPictures);
  dialog.setDefaultSuffix(QString(texts::kPictureExtension).mid(1));
  dialog.setDirectory(QString::fromStdString(vehisect::PathToUtf8(choice_.picture.parent_path())));
  dialog.selectFile(QString::fromStdString(vehisect::PathToUtf8(choice_.picture.filename())));
  const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  split_->setFocus();
  if (!chosen || !choice_.savePicture) return;
  const QString file = dialog.selectedFiles().front();
  const std::string failure = choice_.savePicture(vehisect::PathFromUtf8(file.toStdString()), Ticked());
  if (!failure.empty()) QMessageBox::warning(this, texts::kTitle, FromFlow(failure));
}
