#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "window/dialog_template_win32.h"
#include "window/timeline_player.h"

/// The timeline under the race's picture in the Win32 "Choose vehicles" dialog: a trackbar
/// with the marks as ticks and the part as its selection, Play and Pause by the real clock,
/// the speeds, the time, "From here", "To here" and "Whole race", and the marks, each of which
/// puts the trackbar at its time. The dialog hands it its messages; while it lives, the
/// timeline's keys ([ ] , . and Escape while a part is set; Space on the trackbar, Return on
/// a mark) are its own wherever the focus is in the dialog.
class TimelineControls {
 public:
  /// The timeline of `choice`'s race, at its start.
  explicit TimelineControls(const vehisect::VehicleChoice& choice);
  ~TimelineControls();
  TimelineControls(const TimelineControls&) = delete;
  TimelineControls& operator=(const TimelineControls&) = delete;

  /// Adds its controls to `dialog` from `top` down, `width` wide, in dialog units; the height
  /// they take.
  static short AddTo(DialogTemplate& dialog, short top, short width);
  /// Sets the controls up in the dialog `dialog`, made; `changed` hears each new time.
  void Init(HWND dialog, std::function<void(double)> changed);
  /// Moves the controls as the dialog grew by `dx` and `dy` from its first size.
  void Layout(int dx, int dy) const;
  /// Handles WM_COMMAND from control `id`: false when it is not one of the timeline's.
  bool OnCommand(int id, int code);
  /// Handles WM_HSCROLL from the trackbar, and WM_TIMER while playing.
  void OnScroll();
  void OnTimer();
  /// The part set; none: the whole race.
  const std::optional<vehisect::RacePart>& Part() const { return player_.part(); }
  /// The time shown.
  double Time() const { return player_.time(); }

 private:
  static LRESULT CALLBACK Filter(int code, WPARAM wparam, LPARAM lparam);
  bool OnKey(const MSG& message);
  void Press(vehisect::TimelineKey key);
  void Refresh();

  vehisect::TimelinePlayer player_;
  std::vector<vehisect::MarkItem> marks_;
  HWND dialog_ = nullptr;
  HWND tooltip_ = nullptr;
  HHOOK hook_ = nullptr;
  std::function<void(double)> changed_;
  std::chrono::steady_clock::time_point tick_;
  struct Placed {
    int id;
    RECT at;
  };
  std::vector<Placed> placed_;
};
