#pragma once

#include <QElapsedTimer>
#include <QSlider>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <vector>

#include "window/timeline_player.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QToolButton;

/// The slider of the timeline: the part set drawn on its groove and a tick at each mark;
/// Space plays and pauses while it has the focus, Home and End go to the start and the end.
class TimelineSlider : public QSlider {
  Q_OBJECT

 public:
  explicit TimelineSlider(QWidget* parent);
  /// Draws `part` (none: the whole race) and ticks at `marks`, in milliseconds.
  void Show(const std::optional<vehisect::RacePart>& part, const std::vector<int>& marks);

 signals:
  /// Space was pressed on it.
  void PlayPausePressed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int PixelOf(int millis) const;
  std::optional<vehisect::RacePart> part_;
  std::vector<int> marks_;
};

/// The timeline under the race's picture in the Qt "Choose vehicles" dialog: the slider, Play
/// and Pause, the speeds, the time, "From here", "To here" and "Whole race", and the marks,
/// each of which puts the slider at its time. Plays by the real clock while playing, and
/// uses no timer while paused.
class TimelinePanel : public QWidget {
  Q_OBJECT

 public:
  /// The timeline of `choice`'s race, at its start.
  TimelinePanel(const vehisect::VehicleChoice& choice, QWidget* parent);
  /// The part set; none: the whole race.
  const std::optional<vehisect::RacePart>& Part() const { return player_.part(); }
  /// Does what `key` does: false when it does nothing now.
  bool Press(vehisect::TimelineKey key);
  /// Takes the timeline's keys ([ ] , . and Escape while a part is set) wherever the focus is
  /// in `window`, before any of its widgets: a list would take them for a search.
  void TakeKeysOf(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  /// The time shown changed to `seconds`.
  void TimeChanged(double seconds);

 private:
  void Build();
  void Connect(QToolButton* slower, QToolButton* faster, QToolButton* from, QToolButton* to, QToolButton* whole);
  QToolButton* Button(const char* name, const char* text, const char* tooltip);
  void Refresh();
  void OnTick();
  void OnSlider(int millis);
  void OnMark(QListWidgetItem* item);

  vehisect::TimelinePlayer player_;
  std::vector<vehisect::MarkItem> marks_;
  TimelineSlider* slider_;
  QToolButton* play_ = nullptr;
  QLabel* time_ = nullptr;
  QLabel* speed_ = nullptr;
  QLabel* part_ = nullptr;
  QListWidget* markList_ = nullptr;
  QTimer timer_;
  QElapsedTimer clock_;
};
