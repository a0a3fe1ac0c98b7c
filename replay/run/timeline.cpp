#include "replay/run/timeline.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

namespace vehisect {
namespace {

// Two marks of a kind this close are one happening (a crash slows a truck over two frames).
constexpr double kOneHappening = 1.0;

// Keeps every second element of a full list, and a sample that starts a stretch, so that the
// list covers the race at half the rate from then on.
template <typename T>
void Halve(std::vector<T>& list) {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i % 2 == 0) list[kept++] = list[i];
  }
  list.resize(kept);
}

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
    const bool sudden = sample.seconds - last.seconds <= kCollisionWithin && last.speedMph - sample.speedMph > kCollisionDropMph;
    if (sudden || sample.damage != last.damage) Mark(line.marks, {sample.seconds, "collision"});
  }
  state.last = sample;
  if (state.taken++ % state.stride != 0 && !sample.starts) return;
  line.samples.push_back(sample);
  if (line.samples.size() < kMaxSamples) return;
  // Full: every second sample goes, and from now on one of twice as many records is kept.
  bool starts = false;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < line.samples.size(); ++i) {
    starts = starts || line.samples[i].starts;
    if (i % 2 != 0) continue;
    line.samples[kept] = line.samples[i];
    line.samples[kept++].starts = std::exchange(starts, false);
  }
  line.samples.resize(kept);
  state.stride *= 2;
}

void TimelineBuilder::AddObject(ObjectPlace place, bool crushed) {
  if (crushed && crushed_.insert(place.object).second) Mark(timeline_.marks, {place.seconds, "crushed", place.object});
  if (objectsTaken_++ % objectStride_ != 0) return;
  timeline_.objects.push_back(place);
  if (timeline_.objects.size() < kMaxSamples) return;
  Halve(timeline_.objects);
  objectStride_ *= 2;
}

Timeline TimelineBuilder::Finish(double seconds) {
  for (std::size_t k = 0; k < state_.size(); ++k) {
    // Its last record ends it, whichever thinning kept.
    std::vector<Sample>& samples = timeline_.vehicles[k].samples;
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
  const auto after = std::upper_bound(s.begin(), s.end(), seconds, [](double t, const Sample& x) { return t < x.seconds; });
  const Sample& a = *(after - 1);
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
    if (place.seconds > seconds) break;
    latest[place.object] = place;
  }
  std::vector<ObjectPlace> places;
  for (const auto& [number, place] : latest) places.push_back(place);
  return places;
}

}  // namespace vehisect
