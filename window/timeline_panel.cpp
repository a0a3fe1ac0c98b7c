/*
 * Shows a TimelinePlayer in Qt widgets and routes every user action through it. TimelineSlider
 * paints the part as a band and each mark as a tick over its groove. TimelinePanel builds the
 * buttons, labels and mark list around the slider. Each click, key, drag or timer tick changes the
 * player first, then calls Refresh, which copies the player's state back onto the widgets and
 * emits TimeChanged. A QTimer runs only while the player plays, and moves the time by the real
 * milliseconds a QElapsedTimer measured. The event filter that TakeKeysOf installs catches [ ] , .
 * Escape and Return on the mark list before the window's own widgets see them.
 */
#include "window/timeline_panel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "window/qt_text.h"
#include "window/texts.h"

namespace texts = vehisect::texts;
using vehisect::TimelineKey;

namespace {

// Rounds to the nearest millisecond, the unit of the slider's integer range: one frame, 0.25 s,
// gives 250.
int Millis(double seconds) { return static_cast<int>(std::lround(seconds * 1000)); }

}  // namespace

TimelineSlider::TimelineSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  setObjectName("Timeline");
  setToolTip(FromFlow(texts::kTimelineTooltip));
}

void TimelineSlider::Show(const std::optional<vehisect::RacePart>& part, const std::vector<int>& marks) {
  part_ = part;
  marks_ = marks;
  update();
}

// Finds where the handle's centre sits for `millis`, using the style's groove and handle
// rectangles. For example, a groove at x 0 that is 200 px wide, a handle 20 px wide, a range of 0
// to 10000 and 5000 give a span of 180, position 90, plus half the handle: 100.
int TimelineSlider::PixelOf(int millis) const {
  QStyleOptionSlider option;
  initStyleOption(&option);
  const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
  const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
  const int span = groove.width() - handle.width();
  return groove.x() + handle.width() / 2 + QStyle::sliderPositionFromValue(minimum(), maximum(), millis, span);
}

void TimelineSlider::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (part_) {
    // The part's end is clamped to the slider's maximum in seconds. The band is at least 2 px
    // wide, so a part whose start and end are equal still shows.
    const int from = PixelOf(Millis(part_->from)), to = PixelOf(Millis(std::min(part_->to, maximum() / 1000.0)));
    painter.fillRect(QRect(from, height() / 2 - 5, std::max(to - from, 2), 10), QColor(0, 114, 178, 90));
  }
  painter.setPen(QPen(QColor("#bf3966"), 2));
  for (const int mark : marks_) painter.drawLine(PixelOf(mark), 0, PixelOf(mark), 5);
  // This painter is ended before the base paint opens its own painter on the widget. The groove
  // and handle are then drawn over the band and the ticks.
  painter.end();
  QSlider::paintEvent(event);
}

// Only Space is taken here. Arrows, Home, End and Page keys keep QSlider's handling, which changes
// the value and so reaches OnSlider.
void TimelineSlider::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) {
    emit PlayPausePressed();
    return;
  }
  QSlider::keyPressEvent(event);
}

// The members are initialised in declaration order, so player_, marks_ and slider_ all exist
// before Build uses them. The closing Refresh fills the labels for time 0.
TimelinePanel::TimelinePanel(const vehisect::VehicleChoice& choice, QWidget* parent)
    : QWidget(parent), player_(choice.timeline.seconds), marks_(vehisect::MarksOf(choice)), slider_(new TimelineSlider(this)) {
  setObjectName("TimelinePanel");
  Build();
  connect(&timer_, &QTimer::timeout, this, &TimelinePanel::OnTick);
  timer_.setTimerType(Qt::PreciseTimer);
  Refresh();
}

// Only the window and the children it has at this call get the filter; widgets added later do not.
void TimelinePanel::TakeKeysOf(QWidget* window) {
  window->installEventFilter(this);
  for (QWidget* widget : window->findChildren<QWidget*>()) widget->installEventFilter(this);
}

// Returning true consumes the key. Ctrl and Alt combinations always pass on, so access keys still
// work. Escape returns Press's result, so without a part it reaches the dialog, which cancels.
bool TimelinePanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
  const auto* press = static_cast<QKeyEvent*>(event);
  if (press->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  const bool enter = press->key() == Qt::Key_Return || press->key() == Qt::Key_Enter;
  if (enter && watched == markList_ && markList_->currentItem() != nullptr) {
    OnMark(markList_->currentItem());  // a mark's Return is its own, not the dialog's Split
    return true;
  }
  switch (press->key()) {
    case Qt::Key_BracketLeft: return Press(TimelineKey::kSlower);
    case Qt::Key_BracketRight: return Press(TimelineKey::kFaster);
    case Qt::Key_Comma: return Press(TimelineKey::kBack);
    case Qt::Key_Period: return Press(TimelineKey::kForward);
    case Qt::Key_Escape: return Press(TimelineKey::kClearPart);  // else the dialog's: Cancel
    default: return false;
  }
}

QToolButton* TimelinePanel::Button(const char* name, const char* text, const char* tooltip) {
  auto* button = new QToolButton(this);
  button->setObjectName(name);
  button->setText(FromFlow(text));
  button->setToolTip(FromFlow(tooltip));
  // StrongFocus lets each button take the focus by Tab as well as by click.
  button->setFocusPolicy(Qt::StrongFocus);
  return button;
}

void TimelinePanel::Build() {
  slider_->setRange(0, Millis(player_.length()));
  // The arrow keys step by one game frame, and Page Up and Page Down by 5 s.
  slider_->setSingleStep(Millis(vehisect::TimelinePlayer::kFrame));
  slider_->setPageStep(5000);
  std::vector<int> ticks;
  for (const vehisect::MarkItem& mark : marks_) ticks.push_back(Millis(mark.seconds));
  slider_->Show(std::nullopt, ticks);
  play_ = Button("Play", texts::kPlayKey, texts::kPlayTooltip);
  QToolButton* slower = Button("Slower", "[", texts::kSlowerTooltip);
  QToolButton* faster = Button("Faster", "]", texts::kFasterTooltip);
  QToolButton* from = Button("FromHere", texts::kFromHereKey, texts::kFromHereTooltip);
  QToolButton* to = Button("ToHere", texts::kToHereKey, texts::kToHereTooltip);
  QToolButton* whole = Button("WholeRace", texts::kWholeRaceKey, texts::kWholeRaceTooltip);
  time_ = new QLabel(this);
  time_->setObjectName("Time");
  speed_ = new QLabel(this);
  speed_->setObjectName("Speed");
  speed_->setToolTip(FromFlow(texts::kSpeedTooltip));
  part_ = new QLabel(this);
  part_->setObjectName("Part");
  markList_ = new QListWidget(this);
  markList_->setObjectName("Marks");
  markList_->setToolTip(FromFlow(texts::kMarksTooltip));
  for (const vehisect::MarkItem& mark : marks_) markList_->addItem(FromFlow(mark.text));
  // The list is kept to about five lines of text.
  markList_->setMaximumHeight(fontMetrics().height() * 5);
  Connect(slower, faster, from, to, whole);
  auto* controls = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{play_, slower, speed_, faster, time_}) controls->addWidget(w);
  controls->addStretch();
  for (QWidget* w : std::initializer_list<QWidget*>{from, to, whole}) controls->addWidget(w);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(slider_);
  layout->addLayout(controls);
  layout->addWidget(part_);
  layout->addWidget(markList_);
  // The list is hidden when the race has no marks.
  markList_->setVisible(!marks_.empty());
}

void TimelinePanel::Connect(QToolButton* slower, QToolButton* faster, QToolButton* from, QToolButton* to,
                            QToolButton* whole) {
  connect(play_, &QToolButton::clicked, this, [this] { Press(TimelineKey::kPlayPause); });
  connect(slider_, &TimelineSlider::PlayPausePressed, this, [this] { Press(TimelineKey::kPlayPause); });
  connect(slower, &QToolButton::clicked, this, [this] { Press(TimelineKey::kSlower); });
  connect(faster, &QToolButton::clicked, this, [this] { Press(TimelineKey::kFaster); });
  // From, To and Whole race call the player directly rather than Press, and then Refresh.
  connect(from, &QToolButton::clicked, this, [this] { player_.SetFrom(), Refresh(); });
  connect(to, &QToolButton::clicked, this, [this] { player_.SetTo(), Refresh(); });
  connect(whole, &QToolButton::clicked, this, [this] { player_.ClearPart(), Refresh(); });
  // Dragging or keying the slider seeks. Refresh blocks this signal when it sets the value itself.
  connect(slider_, &QSlider::valueChanged, this, &TimelinePanel::OnSlider);
  connect(markList_, &QListWidget::itemClicked, this, &TimelinePanel::OnMark);
}

bool TimelinePanel::Press(TimelineKey key) {
  const bool done = player_.Press(key);
  Refresh();
  return done;
}

// Shows the player's state, and runs the clock only while it plays.
void TimelinePanel::Refresh() {
  // The clock restarts only when the timer starts, so the first tick measures from this moment
  // rather than from an old start.
  if (player_.playing() && !timer_.isActive()) {
    clock_.start();
    timer_.start(25);  // 40 frames a second: smooth, and light on the processor
  } else if (!player_.playing()) {
    timer_.stop();
  }
  play_->setText(FromFlow(player_.playing() ? texts::kPauseKey : texts::kPlayKey));
  time_->setText(FromFlow(player_.TimeText()));
  speed_->setText(FromFlow(player_.SpeedText()));
  part_->setText(FromFlow(player_.PartText()));
  std::vector<int> ticks;
  for (const vehisect::MarkItem& mark : marks_) ticks.push_back(Millis(mark.seconds));
  slider_->Show(player_.part(), ticks);
  // Without the blocker, setValue would emit valueChanged, and OnSlider would seek to the rounded
  // millisecond and call Refresh again.
  if (slider_->value() != Millis(player_.time())) {
    const QSignalBlocker quiet(slider_);
    slider_->setValue(Millis(player_.time()));
  }
  // Emitted on every Refresh, even when the time has not changed.
  emit TimeChanged(player_.time());
}

void TimelinePanel::OnTick() {
  // By the real clock: a late tick moves the time on as far as the clock did.
  player_.Advance(static_cast<double>(clock_.restart()) / 1000);
  Refresh();
}

void TimelinePanel::OnSlider(int millis) {
  player_.Seek(millis / 1000.0);
  Refresh();
}

void TimelinePanel::OnMark(QListWidgetItem* item) {
  const int row = markList_->row(item);
  // A row of -1, for an item not in the list, or a row past the marks does nothing.
  if (row < 0 || static_cast<std::size_t>(row) >= marks_.size()) return;
  player_.Seek(marks_[static_cast<std::size_t>(row)].seconds);
  Refresh();
}
