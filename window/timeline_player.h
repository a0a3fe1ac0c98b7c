#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "window/sentences.h"

namespace vehisect {

/// What a key of the timeline does, in either dialog.
enum class TimelineKey {
  kPlayPause,  ///< Space
  kSlower,     ///< [
  kFaster,     ///< ]
  kBack,       ///< , : a frame back
  kForward,    ///< . : a frame on
  kStart,      ///< Home
  kEnd,        ///< End
  kClearPart,  ///< Escape, while a part is set
};

/// The timeline under a race's picture, as both dialogs play it: the time shown, playing or
/// paused at one of six speeds, and the part of the race set on it.
class TimelinePlayer {
 public:
  /// The speeds, slowest first; 1× is the real clock.
  static constexpr double kSpeeds[] = {0.25, 0.5, 1, 2, 4, 8};
  /// The game's frame: a step back or on.
  static constexpr double kFrame = 0.25;

  /// A timeline of a race of `length` seconds, paused at its start, at 1×.
  explicit TimelinePlayer(double length) : length_(length > 0 ? length : 0) {}
  double time() const { return time_; }
  double length() const { return length_; }
  bool playing() const { return playing_; }
  double speed() const { return kSpeeds[speed_]; }
  const std::optional<RacePart>& part() const { return part_; }

  /// Puts the time at `seconds`, within the race.
  void Seek(double seconds);
  /// Plays, from the start again where it stood at the end; or pauses.
  void PlayPause();
  /// Moves on by `elapsed` seconds of the real clock times the speed; pauses at the end.
  void Advance(double elapsed);
  /// Sets the part's start at the time shown, its end at the race's end where it was before.
  void SetFrom();
  /// Sets the part's end at the time shown, its start at the race's where it was after.
  void SetTo();
  /// Clears the part: the whole race again.
  void ClearPart() { part_.reset(); }
  /// Does what `key` does: false when it does nothing now (Escape without a part).
  bool Press(TimelineKey key);

  /// The time shown and the race's length: "0:12.3 / 1:05.0".
  std::string TimeText() const;
  /// The speed: "¼×", "½×", "1×" to "8×".
  std::string SpeedText() const;
  /// The part, "Part: 0:10.0 to 0:20.0", or "Whole race".
  std::string PartText() const;

 private:
  double length_;
  double time_ = 0;
  bool playing_ = false;
  std::size_t speed_ = 2;
  std::optional<RacePart> part_;
};

/// A mark as the dialogs list it, in time order: its time, its text ("0:06.3 ROCKET2:
/// collision"), and its row (-1 for the race's own).
struct MarkItem {
  double seconds = 0;
  std::string text;
  int row = -1;
};

/// The marks of `choice`'s race and vehicles, in time order.
std::vector<MarkItem> MarksOf(const VehicleChoice& choice);

/// What row `row` of `choice` shows at `seconds`: "43 mph, gear 5", or "–" where the vehicle
/// has no record then.
std::string NowText(const VehicleChoice& choice, std::size_t row, double seconds);

/// The way `vehicle` has still to go at `seconds`, which the picture draws faint: the places of
/// its samples from then on, the first and each one after a reset starting a stretch.
std::vector<GroundPoint> WayAhead(const VehicleTimeline& vehicle, double seconds);

/// The corners of the dart that shows a vehicle heading `heading` (psi, from x toward z), in
/// pixels from its place, x to the right and y up: the tip 14 px ahead, a barb 8 px back on
/// one side, the place itself, and a barb on the other side.
std::array<std::array<double, 2>, 4> DartCorners(double heading);

}  // namespace vehisect
