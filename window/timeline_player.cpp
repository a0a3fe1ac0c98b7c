/*
 * Holds the timeline's state without any widgets: the time, kept within 0 to the length, whether
 * it plays, an index into kSpeeds, and an optional part. Both dialogs drive it through Press, Seek
 * and Advance, and read the texts it returns. The free functions build what the dialogs show of
 * the race at a time: the sorted marks, a row's speed and gear, the way still ahead, and a
 * vehicle's dart.
 */
#include "window/timeline_player.h"

#include <algorithm>
#include <cmath>

namespace vehisect {

// A NaN or infinite time becomes 0. The clamp's bounds hold because the constructor keeps length_
// at 0 or more.
void TimelinePlayer::Seek(double seconds) { time_ = std::clamp(std::isfinite(seconds) ? seconds : 0, 0.0, length_); }

void TimelinePlayer::PlayPause() {
  if (!playing_ && time_ >= length_) time_ = 0;
  // Playing from the end starts again at 0. A race of zero length never plays.
  playing_ = !playing_ && length_ > 0;
}

void TimelinePlayer::Advance(double elapsed) {
  if (!playing_) return;
  Seek(time_ + elapsed * speed());
  if (time_ >= length_) playing_ = false;
}

void TimelinePlayer::SetFrom() {
  // The old end is kept unless it lies before the new start. For example, part 10 to 20 and
  // SetFrom at 25 give 25 to the race's end.
  const double to = part_ && part_->to >= time_ ? part_->to : length_;
  part_ = RacePart{time_, to};
}

void TimelinePlayer::SetTo() {
  // The old start is kept unless it lies after the new end; otherwise the part starts at 0.
  const double from = part_ && part_->from <= time_ ? part_->from : 0;
  part_ = RacePart{from, time_};
}

bool TimelinePlayer::Press(TimelineKey key) {
  // Steps to the next or previous whole frame. At time 1.3, forward gives floor(5.2) + 1 = 6, so
  // 1.5; back gives ceil(5.2) - 1 = 5, so 1.25. At exactly 1.5, back gives 1.25. The 1e-9 keeps a
  // time on a frame from counting as between two.
  const auto step = [this](double by) {
    playing_ = false;
    // From one frame of the game to the next, wherever between two it stands.
    Seek((by > 0 ? std::floor(time_ / kFrame + 1e-9) + 1 : std::ceil(time_ / kFrame - 1e-9) - 1) * kFrame);
  };
  switch (key) {
    case TimelineKey::kPlayPause: PlayPause(); return true;
    case TimelineKey::kSlower: speed_ = speed_ > 0 ? speed_ - 1 : 0; return true;
    // The index stays within 0 to 5, which SpeedText relies on.
    case TimelineKey::kFaster: speed_ = std::min(speed_ + 1, std::size(kSpeeds) - 1); return true;
    case TimelineKey::kBack: step(-1); return true;
    case TimelineKey::kForward: step(1); return true;
    case TimelineKey::kStart: Seek(0); return true;
    case TimelineKey::kEnd: Seek(length_); return true;
    case TimelineKey::kClearPart:
      if (!part_) return false;
      part_.reset();
      return true;
  }
  return false;
}

std::string TimelinePlayer::TimeText() const { return RaceTimeText(time_) + " / " + RaceTimeText(length_); }

std::string TimelinePlayer::SpeedText() const {
  static const char* const kTexts[] = {"\u00bc\u00d7", "\u00bd\u00d7", "1\u00d7", "2\u00d7", "4\u00d7", "8\u00d7"};
  return kTexts[speed_];
}

std::string TimelinePlayer::PartText() const {
  return part_ ? "Part: " + vehisect::PartText(*part_) : std::string("Whole race");
}

std::vector<MarkItem> MarksOf(const VehicleChoice& choice) {
  std::vector<MarkItem> items;
  for (const RaceMark& mark : choice.timeline.marks) {
    // The race's own marks get row -1.
    items.push_back({mark.seconds, RaceTimeText(mark.seconds) + " object " + std::to_string(mark.object) + " crushed", -1});
  }
  for (std::size_t k = 0; k < choice.timeline.vehicles.size() && k < choice.rows.size(); ++k) {
    // Cell 1 is the driver column. at() throws if a row has fewer cells.
    const std::string& driver = choice.rows[k].cells.at(1);
    for (const RaceMark& mark : choice.timeline.vehicles[k].marks) {
      items.push_back({mark.seconds, RaceTimeText(mark.seconds) + " " + driver + ": " + mark.kind, static_cast<int>(k)});
    }
  }
  // A stable sort keeps, at equal times, the race's marks before the vehicles' marks, and the
  // vehicles in row order.
  std::stable_sort(items.begin(), items.end(), [](const MarkItem& a, const MarkItem& b) { return a.seconds < b.seconds; });
  return items;
}

std::string NowText(const VehicleChoice& choice, std::size_t row, double seconds) {
  if (row >= choice.timeline.vehicles.size()) return "\u2013";
  const std::optional<Sample> at = SampleAt(choice.timeline.vehicles[row], seconds);
  if (!at) return "\u2013";
  return std::to_string(std::lround(at->speedMph)) + " mph, gear " + std::to_string(at->gear);
}

std::vector<GroundPoint> WayAhead(const VehicleTimeline& vehicle, double seconds) {
  std::vector<GroundPoint> ahead;
  for (const Sample& s : vehicle.samples) {
    // The first sample kept always starts a stretch, so no line joins it to an earlier place.
    if (s.seconds >= seconds) ahead.push_back({s.x, s.z, s.starts || ahead.empty()});
  }
  return ahead;
}

std::array<std::array<double, 2>, 4> DartCorners(double heading) {
  const auto corner = [heading](double length, double turn) {
    return std::array<double, 2>{length * std::cos(heading + turn), length * std::sin(heading + turn)};
  };
  // The barbs are turned 2.4 rad either way. At heading 0 this gives the tip (14, 0) and the barbs
  // at about (-5.9, ±5.4).
  return {corner(14, 0), corner(8, 2.4), std::array<double, 2>{0, 0}, corner(8, -2.4)};
}

}  // namespace vehisect
