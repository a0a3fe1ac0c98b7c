// The window, driven through its real click handler under the offscreen platform, with the
// open-file dialog answered through its seam and the message boxes answered as a user would.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QTreeWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QSlider>
#include <QToolButton>
#include <fstream>
#include <optional>
#include <random>
#include <QScreen>
#include <cmath>

#include "replay/base/paths.h"
#include "replay/commit/folder_lock.h"
#include "replay/run/splitter.h"
#include "lock_step.h"
#include "replay_builder.h"
#include "memory_files.h"
#include "window/flow.h"
#include "window/main_window.h"
#include "window/texts.h"
#include "window/vehicle_dialog.h"
#include "temp_folder.h"

namespace {

using vehisect::testing::ReplayBuilder;
using vehisect::testing::Shared;
using vehisect::testing::MemoryFiles;
using vehisect::testing::TempFolder;
using vehisect::testing::MemoryFolder;
using vehisect::testing::Vehicle;
using Names = std::set<std::string>;

struct Shown {
  QString title;
  QString text;
  QMessageBox::Icon icon;
  QString informative = {};
  QString details = {};
  bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os) {
  *os << s.title.toStdString() << ": " << s.text.toStdString() << " (icon " << s.icon << ") "
      << s.informative.toStdString() << " / " << s.details.toStdString();
}

// MainWindow as a test sees it during a run: the caption and bar at every progress step.
class WatchedForm : public vehisect::testing::Watched<MainWindow> {
 public:
  explicit WatchedForm(vehisect::FileSystem& files) : Watched(files) {}
  std::vector<QString> captions;
  int largestValue = 0;

  void SetProgressValue(int value) override {
    MainWindow::SetProgressValue(value);
    captions.push_back(Button()->text());
    largestValue = std::max(largestValue, Bar()->value());
  }

  QPushButton* Button() { return findChild<QPushButton*>("OpenButton"); }
  QProgressBar* Bar() { return findChild<QProgressBar*>("ProgressBar"); }
  QCheckBox* Box() { return findChild<QCheckBox*>("RecordPtrBox"); }

 protected:
  void Seen() override { captions.push_back(Button()->text()); }
};

class MainWindowTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "vehisect-tests";
    static char* argv[] = {name, nullptr};
    // A screen of 1280x800, as a small laptop's, which the dialogs must fit.
    const std::filesystem::path screen =
        std::filesystem::temp_directory_path() / ("vehisect-screen-" + std::to_string(std::random_device()()) + ".json");
    std::ofstream(screen) << R"({"screens": [{"name": "Laptop", "x": 0, "y": 0, "width": 1280, "height": 800,)"
                             R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + screen.string().c_str());
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
    std::filesystem::remove(screen);
  }

 protected:

  MemoryFiles files;
  MemoryFolder folder{files, "/races"};
  ReplayBuilder replay = vehisect::testing::ThreeVehicleRace();
  WatchedForm form{files};
  std::vector<Shown> messages;
  QString answer;  // the button a question is answered with, or "Escape"
  std::set<QString> buttons;
  QString defaultButton;
  std::function<void(QDialog*)> onChoose;  // plays the "Choose vehicles" dialog once
  QTimer answerer;

  MainWindowTest() {
    // Answers every message box with OK, and a question with `answer`, as soon as it is up.
    QObject::connect(&answerer, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog != nullptr && dialog->objectName() == "ChooseVehicles" && onChoose) {
        return std::exchange(onChoose, nullptr)(dialog);
      }
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        messages.push_back({box->windowTitle(), box->text(), box->icon(), box->informativeText(), box->detailedText()});
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) return ok->click();
        buttons.clear();
        for (const QAbstractButton* button : box->buttons()) buttons.insert(button->text());
        defaultButton = box->defaultButton()->text();
        if (answer == "Escape") return QTest::keyClick(box, Qt::Key_Escape);
        for (QAbstractButton* button : box->buttons()) {
          if (QString(button->text()).remove('&') == answer) return button->click();
        }
      }
    });
    answerer.start(5);
    form.show();
  }

  // Presses "Open" with `chosen` as the dialog's answer.
  void Open(std::vector<std::filesystem::path> chosen) {
    form.chosen = std::move(chosen);
    form.Button()->click();
    WaitForTheRun();
  }

  // Lets the window's events run until the run on its own thread has ended.
  void WaitForTheRun() {
    QApplication::processEvents();
    for (int i = 0; i < 3000 && form.Running(); ++i) QTest::qWait(10);
  }
};

// What the flow says is pinned by its own tests; here, that the window shows it: the caption
// and bar during the run, the boxes' icons, buttons and parts, the check boxes carried into
// the run, and the window closed or left ready.
TEST_F(MainWindowTest, SplitsWithTheBoxTickedThenSaysFinishedAndCloses) {
  const auto input = folder.Write("race.rpl", replay.Build());
  form.Box()->setChecked(true);
  Open({input});
  EXPECT_EQ(form.captions.front(), "Working...");
  EXPECT_EQ(form.Bar()->maximum(), 4);
  EXPECT_EQ(form.largestValue, 4);
  for (const QString& caption : form.captions) EXPECT_EQ(caption, "Working...");
  EXPECT_EQ(form.Bar()->value(), 0);
  EXPECT_EQ(form.Button()->text(), "&Open");
  EXPECT_EQ(messages, (std::vector<Shown>{{"Vehisect", "Finished", QMessageBox::Information}}));
  EXPECT_FALSE(form.isVisible());
  EXPECT_NE(folder.Read("VH_CANYON_Cy.rpl").find("demoRecordPtr\r\n777\r\n"), std::string::npos);
}

TEST_F(MainWindowTest, ShowsAFailureAndStaysReady) {
  replay.recordCount = "5";
  const auto input = folder.Write("short.rpl", replay.Build());
  Open({input});
  const QString where = QString::fromStdString(vehisect::PathToUtf8(input));
  const QString error = where + ":94: expected the \"type,time\" label line, found the end of the file, in record 5 of 5";
  EXPECT_EQ(messages, (std::vector<Shown>{{"Vehisect", "Could not split short.rpl. No file was written or changed.",
                                           QMessageBox::Warning, error, error}}));
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.Button()->text(), "&Open");
  EXPECT_EQ(form.Bar()->value(), 0);

  // Ready for another run.
  replay.recordCount = "";
  Open({folder.Write("short.rpl", replay.Build())});
  EXPECT_EQ(form.choices, 2);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(MainWindowTest, AsksBeforeReplacingAnotherRacesFiles) {
  const auto input = folder.Write("race.rpl", replay.Build());
  folder.Write("VH_CANYON_Ann.rpl", "another race");
  folder.Write("VH_CANYON_Bo.rpl", "another race");
  answer = "Escape";
  Open({input});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
  EXPECT_EQ(buttons, (std::set<QString>{"&Replace", "&Keep both", "Cancel"}));
  EXPECT_EQ(defaultButton, "&Keep both");
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.Button()->text(), "&Open");
  EXPECT_EQ(form.Bar()->value(), 0);
  EXPECT_EQ(folder.Names(), (Names{"race.rpl", "VH_CANYON_Ann.rpl", "VH_CANYON_Bo.rpl"}));

  answer = "Keep both";
  Open({input});
  EXPECT_EQ(folder.Read("VH_CANYON_Ann.rpl"), "another race");
  EXPECT_EQ(folder.Names().count("VH_CANYON_Ann (2).rpl"), 1u);

  form.show();
  answer = "Replace";
  Open({input});
  EXPECT_EQ(folder.Read("VH_CANYON_Ann.rpl"), folder.Read("VH_CANYON_Ann (2).rpl"));
  EXPECT_FALSE(form.isVisible());
}

TEST_F(MainWindowTest, TakesNoInputDuringARunAndACloseStopsIt) {
  replay.recordCount = "5";  // the run fails, so the window would stay open
  const auto input = folder.Write("short.rpl", replay.Build());
  bool checked = true;
  form.duringRun = [&] {
    form.Button()->click();  // a second run must not start
    const QPointF middle = form.Box()->rect().center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent click(type, middle, form.Box()->mapToGlobal(middle), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(form.Box(), &click);
    }
    checked = form.Box()->isChecked();
    form.close();  // stops the run, and closes once it has stopped
    EXPECT_TRUE(form.isVisible());
  };
  Open({input});
  EXPECT_EQ(form.choices, 1);
  EXPECT_FALSE(checked);
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(folder.Names(), Names{"short.rpl"});
}

TEST_F(MainWindowTest, EscapeStopsARunAndLeavesTheWindowReady) {
  const auto input = folder.Write("race.rpl", replay.Build());
  form.duringRun = [&] {
    EXPECT_FALSE(form.Button()->isEnabled());
    EXPECT_FALSE(form.Box()->isEnabled());
    QTest::keyClick(&form, Qt::Key_Escape);
  };
  Open({input});
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(form.isVisible());
  EXPECT_TRUE(form.Button()->isEnabled());
  EXPECT_EQ(form.Button()->text(), "&Open");
  EXPECT_EQ(form.Bar()->value(), 0);
  EXPECT_EQ(folder.Names(), Names{"race.rpl"});
}

TEST_F(MainWindowTest, SplitsDroppedReplaysInTurnAndSummarisesTheFailure) {
  QList<QUrl> urls;
  for (const auto& file : WriteDroppedReplays(folder, replay.Build()))
    urls.push_back(QUrl::fromLocalFile(QString::fromStdString(file.string())));
  QMimeData data;
  data.setUrls(urls);
  const QPoint middle = form.rect().center();
  QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &enter);
  ASSERT_TRUE(enter.isAccepted());
  QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &drop);
  QApplication::processEvents();
  WaitForTheRun();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].icon, QMessageBox::Warning);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.Button()->text(), "&Open");
  EXPECT_EQ(form.Bar()->value(), 0);
  vehisect::testing::ExpectDroppedReplaysSplit(folder.Names(), files.Names(folder.path() / "other"));
}

// "Choose vehicles" as a player uses it: "All vehicles" unticks every row, which disables
// Split, and ticks them again; Space unticks the second row; Return splits the others, byte
// for byte as a full split; Escape leaves the replay as it was. The race holds a crushed
// object's record, which every output gets.
TEST_F(MainWindowTest, ChoosesVehiclesInItsDialog) {
  replay.records.push_back(vehisect::testing::Shared("car", "57", "2,0.5"));
  const MemoryFolder full(files, "/full");
  vehisect::NullProgress quiet;
  vehisect::SplitReplay(files, full.Write("race.rpl", replay.Build()), false, quiet, full.path());
  const auto input = folder.Write("race.rpl", replay.Build());
  auto* choose = form.findChild<QCheckBox*>("ChooseVehiclesBox");
  EXPECT_EQ(choose->text(), "&Choose vehicles");
  EXPECT_FALSE(choose->toolTip().isEmpty());
  choose->setChecked(true);
  form.chosen = {input};
  onChoose = [&](QDialog* dialog) {
    auto* rows = dialog->findChild<QTreeWidget*>("Vehicles");
    auto* all = dialog->findChild<QCheckBox*>("All");
    auto* split = dialog->findChild<QPushButton*>("Split");
    ASSERT_EQ(rows->topLevelItemCount(), 3);
    EXPECT_EQ(rows->topLevelItem(1)->text(1), "Bo");
    EXPECT_TRUE(dialog->findChild<QLabel*>()->text().endsWith("5 records, 2 of them shared."));
    EXPECT_EQ(dialog->windowTitle(), "Vehisect");
    all->click();
    EXPECT_FALSE(split->isEnabled());
    all->click();
    EXPECT_TRUE(split->isEnabled());
    QTest::keyClick(rows, Qt::Key_Down);
    QTest::keyClick(rows, Qt::Key_Space);
    EXPECT_EQ(all->checkState(), Qt::PartiallyChecked);
    std::filesystem::create_directories("screenshots");
    dialog->grab().save("screenshots/choose-vehicles.png");
    QTest::keyClick(dialog, Qt::Key_Return);
  };
  form.Button()->click();
  WaitForTheRun();
  EXPECT_EQ(messages, (std::vector<Shown>{{"Vehisect", "Finished", QMessageBox::Information}}));
  EXPECT_EQ(folder.Names(), (Names{"race.rpl", "VH_CANYON_Ann.rpl", "VH_CANYON_Cy.rpl"}));
  for (const char* name : {"VH_CANYON_Ann.rpl", "VH_CANYON_Cy.rpl"}) EXPECT_EQ(folder.Read(name), full.Read(name));

  form.show();
  choose->setChecked(true);
  onChoose = [](QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); };
  form.Button()->click();
  WaitForTheRun();
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(folder.Names(), (Names{"race.rpl", "VH_CANYON_Ann.rpl", "VH_CANYON_Cy.rpl"}));
}

// Started as "Split with Vehisect" splits every vehicle; started as "Choose vehicles with
// Vehisect..." (--choose), the same replay is first shown in the dialog, whose Cancel leaves
// it as it was.
TEST(MainWindowStartTest, SplitsTheReplaysItWasStartedWith) {
  MainWindowTest::SetUpTestSuite();
  {
    MemoryFiles files;
    const MemoryFolder folder(files, "/races");
    const auto input = folder.Write("race.rpl", ReplayBuilder().Build());
    QTimer answerer;
    bool chosen = false;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (dialog == nullptr) return;
      // Any other box is closed too, so that it fails the test rather than waits for ever.
      chosen = dialog->objectName() == "ChooseVehicles";
      QTest::keyClick(dialog, Qt::Key_Escape);
    });
    answerer.start(5);
    MainWindow form(files, {input}, true);
    form.show();
    for (int i = 0; i < 200 && !chosen; ++i) QTest::qWait(10);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(folder.Names(), Names{"race.rpl"});
  }
  MemoryFiles files;
  const MemoryFolder folder(files, "/races");
  ReplayBuilder replay;
  replay.records = {Shared("s1")};
  const auto input = folder.Write("race.rpl", replay.Build());
  QTimer answerer;
  QString shown;
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shown = box->text();
      box->button(QMessageBox::Ok)->click();
    }
  });
  answerer.start(5);
  MainWindow form(files, {input});
  form.show();
  for (int i = 0; i < 200 && form.isVisible(); ++i) QTest::qWait(10);
  EXPECT_EQ(shown, "Finished");
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(folder.Names(), (Names{"race.rpl", "VH_CANYON_Ann.rpl", "VH_CANYON_Bo.rpl"}));
}

TEST_F(MainWindowTest, ExplainsTheCheckBoxInItsTooltip) {
  EXPECT_EQ(form.Box()->text(), "&Use demoRecordPtr");
  EXPECT_EQ(form.Box()->toolTip().toStdString(), vehisect::texts::kRecordPtrTooltip);
}

// A race of eight vehicles, one with a driver's name of 200 characters: the dialog fits the
// screen's work area, every column is as wide as its header, and the race is drawn beside
// them, kept as a screenshot.
TEST_F(MainWindowTest, DrawsTheRaceInADialogThatFitsTheScreen) {
  replay.vehicles.clear();
  replay.records.clear();
  for (int v = 0; v < 8; ++v) replay.vehicles.push_back({"truck.trk", v == 3 ? std::string(200, 'W') : "Driver" + std::to_string(v)});
  for (int frame = 0; frame < 240; ++frame) {
    for (int v = 0; v < 8; ++v) {
      const double angle = frame / 40.0 + v, radius = 1200.0 + 300 * v;
      const std::string x = std::to_string(static_cast<int>(4096 + radius * std::cos(angle)));
      const std::string z = std::to_string(static_cast<int>(4096 + 0.7 * radius * std::sin(angle)));
      replay.records.push_back(vehisect::testing::Moving(std::to_string(v), frame * 16384, x + ",0," + z, "0,0," + std::to_string(40 + v)));
    }
  }
  form.findChild<QCheckBox*>("ChooseVehiclesBox")->setChecked(true);
  onChoose = [&](QDialog* dialog) {
    auto* rows = dialog->findChild<QTreeWidget*>("Vehicles");
    EXPECT_EQ(dialog->screen()->size(), QSize(1280, 800));
    EXPECT_TRUE(dialog->screen()->availableGeometry().contains(dialog->frameGeometry())) << dialog->width();
    // Every column in sight, a name too long cut short and whole in its tooltip; the picture
    // at least as large as it ever was.
    for (int c = 0; c < rows->columnCount(); ++c) {
      EXPECT_LE(rows->header()->sectionViewportPosition(c) + rows->header()->sectionSize(c), rows->viewport()->width())
          << c;
    }
    EXPECT_EQ(rows->topLevelItem(3)->toolTip(1), QString(200, 'W'));
    const QWidget* picture = dialog->findChild<QWidget*>("RacePicture");
    EXPECT_GE(std::min(picture->width(), picture->height()), 345);
    EXPECT_EQ(rows->topLevelItem(0)->text(4), "0:59.8");
    EXPECT_EQ(rows->topLevelItem(7)->text(6), "32 mph");  // 47 ft/s
    QTest::keyClick(rows, Qt::Key_Down);
    QTest::keyClick(rows, Qt::Key_Space);
    std::filesystem::create_directories("screenshots");
    dialog->grab().save("screenshots/race-picture.png");
    QTest::keyClick(dialog, Qt::Key_Escape);
  };
  Open({folder.Write("race.rpl", replay.Build())});
  EXPECT_EQ(folder.Names(), Names{"race.rpl"});
}

// The timeline, played as a player plays it: the end and the start, the speeds, Space to play
// and pause by the clock, a frame on and back, a mark chosen with Return or clicked, Play and
// Pause clicked, a part set from and to there; Escape and Whole race clear the part, Escape
// before it closes anything, and Split writes the part set.
TEST_F(MainWindowTest, PlaysTheRaceAndSplitsThePartSet) {
  replay.vehicles = {{"buggy.trk", "Ann"}, {"van.trk", "Bo"}};
  replay.records.clear();
  for (int frame = 0; frame < 80; ++frame) {
    for (int v = 0; v < 2; ++v) {
      // Bo hits something at frame 40: from 60 ft/s to 10 in a frame, and damaged.
      const std::string speed = v == 1 && frame >= 40 ? "10" : "60";
      replay.records.push_back(vehisect::testing::Moving(std::to_string(v), frame * 16384,
                                                         std::to_string(1000 + frame * 15) + ",0," + std::to_string(2000 + v * 500),
                                                         "0,0," + speed));
    }
  }
  form.findChild<QCheckBox*>("ChooseVehiclesBox")->setChecked(true);
  onChoose = [&](QDialog* dialog) {
    auto* slider = dialog->findChild<QSlider*>("Timeline");
    auto* rows = dialog->findChild<QTreeWidget*>("Vehicles");
    const auto label = [&](const char* name) { return dialog->findChild<QLabel*>(name)->text().toStdString(); };

    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_End);
    EXPECT_EQ(label("Time"), "0:19.8 / 0:19.8");
    QTest::keyClick(slider, Qt::Key_Home);
    for (int i = 0; i < 3; ++i) QTest::keyClick(slider, Qt::Key_BracketRight);
    QTest::keyClick(slider, Qt::Key_BracketLeft);
    EXPECT_EQ(label("Speed"), "4\u00d7");
    QTest::mouseClick(dialog->findChild<QToolButton*>("Faster"), Qt::LeftButton);
    EXPECT_EQ(label("Speed"), "8\u00d7");
    QTest::mouseClick(dialog->findChild<QToolButton*>("Slower"), Qt::LeftButton);
    EXPECT_EQ(label("Speed"), "4\u00d7");
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Space);
    EXPECT_EQ(dialog->findChild<QToolButton*>("Play")->text().toStdString(), "Pa&use");
    QTest::qWait(300);
    QTest::keyClick(slider, Qt::Key_Space);
    EXPECT_GT(slider->value(), 600);  // 4× the clock
    QTest::keyClick(slider, Qt::Key_Home);
    QTest::keyClick(slider, Qt::Key_Period);
    EXPECT_EQ(slider->value(), 250);
    auto* marks = dialog->findChild<QListWidget*>("Marks");
    ASSERT_EQ(marks->count(), 1);
    EXPECT_EQ(marks->item(0)->text().toStdString(), "0:10.0 Bo: collision");
    marks->setFocus();
    marks->setCurrentRow(0);
    QTest::keyClick(marks, Qt::Key_Return);
    EXPECT_EQ(slider->value(), 10000);
    QTest::keyClick(marks, Qt::Key_Comma);  // a frame back, wherever the focus is
    EXPECT_EQ(slider->value(), 9750);
    auto* play = dialog->findChild<QToolButton*>("Play");
    QTest::mouseClick(play, Qt::LeftButton);
    QTest::qWait(100);
    QTest::mouseClick(play, Qt::LeftButton);
    EXPECT_GT(slider->value(), 9750);
    QTest::mouseClick(marks->viewport(), Qt::LeftButton, {}, marks->visualItemRect(marks->item(0)).center());
    EXPECT_EQ(slider->value(), 10000);
    EXPECT_EQ(rows->topLevelItem(1)->text(9).toStdString(), "7 mph, gear 0");
    QTest::mouseClick(dialog->findChild<QToolButton*>("FromHere"), Qt::LeftButton);
    for (int i = 0; i < 8; ++i) QTest::keyClick(slider, Qt::Key_Period);
    QTest::mouseClick(dialog->findChild<QToolButton*>("ToHere"), Qt::LeftButton);
    EXPECT_EQ(label("Part"), "Part: 0:10.0 to 0:12.0");
    std::filesystem::create_directories("screenshots");
    dialog->grab().save("screenshots/timeline.png");
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(label("Part"), "Whole race");
    QTest::mouseClick(dialog->findChild<QToolButton*>("FromHere"), Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QToolButton*>("WholeRace"), Qt::LeftButton);
    EXPECT_EQ(label("Part"), "Whole race");
    QTest::mouseClick(dialog->findChild<QToolButton*>("FromHere"), Qt::LeftButton);
    QTest::keyClick(dialog, Qt::Key_Return);
  };
  Open({folder.Write("race.rpl", replay.Build())});
  EXPECT_EQ(folder.Names(), (Names{"race.rpl", "VH_CANYON_Ann 0m12.0s-0m19.8s.rpl", "VH_CANYON_Bo 0m12.0s-0m19.8s.rpl"}));
}

// Two runs into one folder: while this one waits for the other's lock, the window says so
// where the bar is, with the folder in a tooltip; the bar is back when the wait ends.
// Save picture... starts in the replay's folder with a name filled in, adds ".svg" to a name
// typed without it before it asks about replacing a file, and leaves Split the default.
TEST_F(MainWindowTest, SavesThePictureWithoutReplacingUnasked) {
  const TempFolder disk;
  disk.Write("race.svg", "older");
  vehisect::VehicleChoice choice;
  choice.rows = {{{"1", "Ann", "a.trk", "1", "0:00.0", "-", "-", "VH_CANYON_Ann.rpl", "nothing"}, "#0072b2", {}}};
  choice.picture = disk.path() / "VH_CANYON_race.svg";
  std::vector<std::filesystem::path> saved;
  choice.savePicture = [&](const std::filesystem::path& file, const std::vector<std::size_t>&) {
    saved.push_back(file);
    return std::string();
  };
  VehicleDialog dialog(choice, &form);
  dialog.show();
  answer = "No";
  QTimer typist;
  QStringList seen;  // the folder and name each file dialog started with
  QObject::connect(&typist, &QTimer::timeout, [&] {
    auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (files == nullptr) return;
    seen << files->directory().absolutePath() + "|" + files->findChild<QLineEdit*>("fileNameEdit")->text();
    if (seen.size() == 1) {
      files->findChild<QLineEdit*>("fileNameEdit")->setText("race");
      QTest::keyClick(files, Qt::Key_Return);
    } else {
      QTest::keyClick(files, Qt::Key_Escape);
    }
  });
  typist.start(5);
  dialog.findChild<QPushButton*>("SavePicture")->click();
  ASSERT_FALSE(seen.isEmpty());
  EXPECT_EQ(seen.front(), QString::fromStdString(disk.path().string()) + "|VH_CANYON_race.svg");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].text, "race.svg already exists.\nDo you want to replace it?");
  EXPECT_TRUE(saved.empty());
  EXPECT_EQ(disk.Read("race.svg"), "older");
  QTest::keyClick(&dialog, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(MainWindowTest, SaysWhereTheBarIsWhenItWaitsForAnotherRun) {
  std::optional<vehisect::FolderLock> other;
  other.emplace(files, folder.path(), std::chrono::milliseconds(0), nullptr, nullptr);
  auto* waiting = form.findChild<QLabel*>("Waiting");
  QString shown, tip;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!other || !waiting->isVisible()) return;
    shown = waiting->text();
    tip = waiting->toolTip();
    other.reset();
  });
  watch.start(5);
  Open({folder.Write("race.rpl", replay.Build())});
  EXPECT_EQ(shown, "Waiting for another run\u2026");
  EXPECT_EQ(tip, QString::fromStdString(vehisect::PathToUtf8(folder.path())));
  EXPECT_FALSE(waiting->isVisibleTo(&form));
  EXPECT_TRUE(form.Bar()->isVisibleTo(&form));
  EXPECT_EQ(messages, (std::vector<Shown>{{"Vehisect", "Finished", QMessageBox::Information}}));
}

}  // namespace
