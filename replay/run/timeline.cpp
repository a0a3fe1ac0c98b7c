/*
 * Reads a record's time item, counted in 1/65536 s ticks, as seconds, writes and reads race times
 * as m:ss.s, and names a part of a race for text and for file names. PartFilter takes each
 * record's seconds in stream order and measures them from the first numeric one. TimelineBuilder
 * takes samples and object places in record order, bounds each list through KeepThinned, and marks
 * resets, collisions and crushed objects, merging repeats less than a second apart. Its Finish
 * gives the timeline that SampleAt and ObjectsAt read at any time.
 */
#include "replay/run/timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <numbers>
#include <utility>

#include "replay/format/numbers.h"
#include "replay/run/listing.h"

namespace vehisect {
namespace {

// A time item of 65536 is one second of race.
constexpr double kTicksPerSecond = 65536;

// Record times are whole ticks, a part's ends tenths of a second: the tolerance of the one's
// reading of the other.
constexpr double kSlack = 1e-6;

}  // namespace

std::optional<double> RecordSeconds(std::string_view item) {
  // The game writes whole ticks: read at once, as most are, without the exact reading's cost.
  if (!item.empty() && item.size() <= 15) {
    // At most 15 digits keep the sum far below 2^63, so the digits are added up directly: "16384"
    // is 0.25 s. A sign, a point or a longer item falls through to the general readers below.
    std::int64_t ticks = 0;
    std::size_t i = 0;
    for (; i < item.size() && item[i] >= '0' && item[i] <= '9'; ++i) ticks = ticks * 10 + (item[i] - '0');
    if (i == item.size()) return static_cast<double>(ticks) / kTicksPerSecond;
  }
  if (double value = 0; ParsePlainMeasures(item, &value, 1)) return value / kTicksPerSecond;
  const std::optional<double> ticks = ParseNumber(item);
  // An infinite or NaN reading counts as no time.
  if (!ticks || !std::isfinite(*ticks)) return std::nullopt;
  return *ticks / kTicksPerSecond;
}

std::string RaceTimeText(const std::optional<double>& seconds) {
  // The test is written negated so that NaN, which fails every comparison, also gets the dash.
  if (!seconds || !(*seconds >= 0 && *seconds <= kLongestRaceSeconds)) return "\u2013";
  // Rounding to tenths first lets a carry reach the minutes: 59.96 s is 600 tenths and reads
  // "1:00.0", and 62.5 s is 625 tenths and reads "1:02.5".
  const long long tenths = std::llround(*seconds * 10);
  const long long whole = tenths / 10;
  std::string text = std::to_string(whole / 60);
  text += whole % 60 < 10 ? ":0" : ":";
  text += std::to_string(whole % 60);
  text += '.';
  text += static_cast<char>('0' + tenths % 10);
  return text;
}

std::optional<double> ParseRaceTime(std::string_view text) {
  const std::size_t colon = text.find(':');
  double minutes = 0;
  if (colon != std::string_view::npos) {
    const std::string_view m = text.substr(0, colon);
    // Minutes must be bare digits, so "-1:00" and ":30" give none; the check below then refuses
    // "1:60" and "1:5".
    if (m.empty() || m.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    minutes = std::stod(std::string(m));
    text.remove_prefix(colon + 1);
    // m:ss.s: the seconds below a minute, in two digits.
    if (text.size() < 2 || text[0] < '0' || text[0] > '5' || text[1] < '0' || text[1] > '9') return std::nullopt;
  }
  // Only digits with at most one point, and not at either end: "12.5" passes, while "-1", ".5",
  // "1." and "1.2.3" give none.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos ||
      text.find('.') != text.rfind('.') || text.front() == '.' || text.back() == '.') {
    return std::nullopt;
  }
  // "1:02.5" gives 1 * 60 + 2.5 = 62.5 s.
  const double seconds = minutes * 60 + std::strtod(std::string(text).c_str(), nullptr);
  if (!(seconds <= kLongestRaceSeconds)) return std::nullopt;
  return seconds;
}

std::string PartText(const RacePart& part) {
  return RaceTimeText(part.from) + " to " + (part.to < kLongestRaceSeconds ? RaceTimeText(part.to) : "the end");
}

// 0.25 s rounds to "0:00.3" and is tagged "0m00.3s", so a part from 0.25 to 0.5 gives
// "0m00.3s-0m00.5s".
std::string PartTag(const RacePart& part) {
  const auto tag = [](double seconds) {
    std::string text = RaceTimeText(seconds);
    text[text.find(':')] = 'm';
    return text + "s";
  };
  return tag(part.from) + "-" + (part.to < kLongestRaceSeconds ? tag(part.to) : "end");
}

// The first numeric time is the race's 0:00.0. With that at 100 s and a part from 0.25 to 0.5, a
// record at 100.25 s lies at 0.25 and is held. A record without a number keeps the last verdict,
// or the constructor's if none has been given yet.
bool PartFilter::Holds(std::optional<double> seconds) {
  if (seconds) {
    if (!start_) start_ = seconds;
    const double at = *seconds - *start_;
    inside_ = at >= part_.from - kSlack && at <= part_.to + kSlack;
  }
  return inside_;
}

namespace {

// Two marks of a kind this close are one happening (a crash slows a truck over two frames).
constexpr double kOneHappening = 1.0;

// Looks back only while the kept marks are less than a second older, and drops the new mark if one
// of them has its kind and object: collisions at 3.0 and 3.4 s give one mark, while collisions at
// 3.0 and 4.0 s give two.
void Mark(std::vector<RaceMark>& marks, RaceMark mark) {
  for (auto m = marks.rbegin(); m != marks.rend() && mark.seconds - m->seconds < kOneHappening; ++m) {
    if (m->kind == mark.kind && mark.object == m->object) return;
  }
  if (marks.size() < kMaxMarks) marks.push_back(std::move(mark));
}

}  // namespace

TimelineBuilder::TimelineBuilder(std::size_t vehicles) : state_(vehicles) { timeline_.vehicles.resize(vehicles); }

void TimelineBuilder::AddSample(std::size_t vehicle, Sample sample, bool reset) {
  State& state = state_[vehicle];
  VehicleTimeline& line = timeline_.vehicles[vehicle];
  if (reset) Mark(line.marks, {sample.seconds, "reset"});
  if (state.last && !sample.starts) {
    const Sample& last = *state.last;
    // Judged against the vehicle's last record, whether kept or thinned away, and never across a
    // stretch's start. A drop from 40 to 20 mph within 0.25 s is 20 mph, above kCollisionDropMph,
    // so it counts as a collision.
    const bool sudden = sample.seconds - last.seconds <= kCollisionWithin && last.speedMph - sample.speedMph > kCollisionDropMph;
    if (sudden || sample.damage != last.damage) Mark(line.marks, {sample.seconds, "collision"});
  }
  state.last = sample;
  KeepThinned(line.samples, sample, state.thinning, kMaxSamples);
}

void TimelineBuilder::AddObject(ObjectPlace place, bool crushed) {
  // The set lets each object be marked only at its first crushed record.
  if (crushed && crushed_.insert(place.object).second) Mark(timeline_.marks, {place.seconds, "crushed", place.object});
  KeepThinned(timeline_.objects, place, objectThinning_, kMaxSamples);
}

Timeline TimelineBuilder::Finish(double seconds) {
  for (std::size_t k = 0; k < state_.size(); ++k) {
    // Its last record ends it, whichever thinning kept.
    std::vector<Sample>& samples = timeline_.vehicles[k].samples;
    // Compared by time, since thinning may have dropped the last record.
    if (state_[k].last && (samples.empty() || samples.back().seconds != state_[k].last->seconds)) {
      samples.push_back(*state_[k].last);
    }
  }
  timeline_.seconds = seconds;
  return std::move(timeline_);
}

std::optional<Sample> SampleAt(const VehicleTimeline& vehicle, double seconds) {
  const std::vector<Sample>& s = vehicle.samples;
  if (s.empty() || seconds < s.front().seconds || seconds > s.back().seconds) return std::nullopt;
  // This finds the first sample later than `seconds`. The sample before it is at or before
  // `seconds`, so b is later than a and t never divides by zero. Between x 0 at 1.0 s and x 10 at
  // 1.5 s, a time of 1.2 s gives t 0.4 and x 4.
  const auto after = std::upper_bound(s.begin(), s.end(), seconds, [](double t, const Sample& x) { return t < x.seconds; });
  const Sample& a = *(after - 1);
  // A sample that starts a stretch follows a reset, so no travel is drawn across the jump.
  if (after == s.end() || after->starts) return a;
  const Sample& b = *after;
  const double t = (seconds - a.seconds) / (b.seconds - a.seconds);
  const auto lerp = [t](float from, float to) { return static_cast<float>(from + (to - from) * t); };
  Sample at = a;
  at.seconds = static_cast<float>(seconds);
  at.x = lerp(a.x, b.x), at.z = lerp(a.z, b.z), at.speedMph = lerp(a.speedMph, b.speedMph);
  // The shortest way round: psi is not wrapped, so 6.2 to 0.1 turns by 0.18, not by -6.1.
  const double turn = std::remainder(static_cast<double>(b.heading) - a.heading, 2 * std::numbers::pi);
  at.heading = static_cast<float>(a.heading + turn * t);
  return at;
}

std::vector<ObjectPlace> ObjectsAt(const Timeline& timeline, double seconds) {
  std::map<int, ObjectPlace> latest;
  for (const ObjectPlace& place : timeline.objects) {
    // The scan stops at the first later place, since objects are kept in time order; the map keeps
    // each object's latest place and gives them sorted by object number.
    if (place.seconds > seconds) break;
    latest[place.object] = place;
  }
  std::vector<ObjectPlace> places;
  for (const auto& [number, place] : latest) places.push_back(place);
  return places;
}

}  // namespace vehisect
