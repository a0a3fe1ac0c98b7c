#include "replay/run/race_gatherer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "replay/format/items.h"
#include "replay/format/numbers.h"
#include "replay/run/timeline.h"

namespace vehisect {
namespace {

// The game writes a frame every 16,384 ticks of 1/65536 s.
constexpr double kFrameSeconds = 0.25;
constexpr double kMphPerFootPerSecond = 0.681818;

// The numbers at `wanted` (ascending) among the items of the value line `line`; nothing when
// it holds fewer items, or one of them is not a number.
template <std::size_t n>
std::optional<std::array<double, n>> Numbers(std::string_view line, const std::array<std::size_t, n>& wanted) {
  std::array<double, n> values{};
  // A line as the game writes it is read in one pass; any other item by item.
  if (std::array<double, 6> all; ParsePlainMeasures(line, all.data(), wanted.back() + 1)) {
    for (std::size_t i = 0; i < n; ++i) values[i] = all[wanted[i]];
    return values;
  }
  std::array<std::string_view, 6> items;
  if (SplitItems(line, items.data(), wanted.back() + 1) < wanted.back() + 1) return std::nullopt;
  for (std::size_t i = 0; i < n; ++i) {
    const std::optional<double> value = ParseMeasure(items[wanted[i]]);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    values[i] = *value;
  }
  return values;
}

// Farther from the level than any truck drives, in feet: such a place is taken for a value
// that is not a number, and no picture is stretched to it.
constexpr double kFarthest = 1e6;

// psi of a theta,phi,psi line: the heading; 0 where it is not a number.
float Heading(std::string_view angles) {
  const auto psi = Numbers<1>(angles, {2});
  return psi ? static_cast<float>((*psi)[0]) : 0;
}

// x and z of an x,y,z line: the ground.
std::optional<std::array<double, 2>> Ground(std::string_view line) {
  const auto xz = Numbers<2>(line, {0, 2});
  if (xz && (std::fabs((*xz)[0]) > kFarthest || std::fabs((*xz)[1]) > kFarthest)) return std::nullopt;
  return xz;
}


}  // namespace

struct RaceGatherer::Vehicle {
  bool begun = false;
  std::optional<double> first, previous, latest;  // its records' times, in seconds
  bool positionsValid = true, velocitiesValid = true;
  GroundPoint at;  // where it was at its last record with a position
  bool placed = false;
  double distance = 0, topSpeed = 0;  // ft and ft/s
  bool breakNext = true;
  std::string damageLine, angles;  // as its last record holds them
  int damage = 0, gear = 0;
  Thinning thinning;  // of its path
};

// The seconds from the time `from` to `to`; nothing where either is not a number.
std::optional<double> Between(std::optional<double> from, std::optional<double> to) {
  if (!from || !to) return std::nullopt;
  return *to - *from;
}

// The seconds from `from` to `to` as a race's time: nothing where they are no duration.
std::optional<double> Duration(std::optional<double> from, std::optional<double> to) {
  const std::optional<double> seconds = Between(from, to);
  if (!seconds || !(*seconds >= 0 && *seconds <= kLongestRaceSeconds)) return std::nullopt;
  return seconds;
}

// The seconds between two records, for a reset; 0 where a time is not a number or goes back.
double StepSeconds(std::optional<double> from, std::optional<double> to) {
  const std::optional<double> seconds = Between(from, to);
  return seconds && *seconds > 0 ? *seconds : 0;
}

RaceGatherer::RaceGatherer(std::size_t vehicles, const std::vector<std::string>& objects,
                           const std::optional<RacePart>& part)
    : races_(vehicles), state_(vehicles), timeline_(vehicles) {
  if (part) part_.emplace(*part);
  for (const std::string& object : objects) {
    // x,y,z,theta,phi,psi: the ground is x and z.
    if (const auto xz = Ground(object)) {
      map_.objects.push_back({static_cast<float>((*xz)[0]), static_cast<float>((*xz)[1]), false});
    }
  }
}

RaceGatherer::~RaceGatherer() = default;

void RaceGatherer::Take(const RecordFields& record) {
  const std::optional<double> seconds = RecordSeconds(record.time);
  if (!start_) start_ = seconds;  // the timeline's 0:00.0, and a part's
  if (part_ && !part_->Holds(seconds)) return;
  // The first time and the last make the race's length, and a vehicle's last two tell
  // whether a long step could be driven.
  if (!begun_) begun_ = true, first_ = seconds;
  last_ = seconds;
  if (record.shared) {
    TakeObject(record, seconds);
    return;
  }
  Vehicle& v = state_[record.vehicle];
  if (!v.begun) v.begun = true, v.first = seconds;
  v.previous = std::exchange(v.latest, seconds);
  const std::optional<double> mph = TakeVelocity(v, record.velocity);
  const auto position = Ground(record.position);
  if (!position) {
    v.positionsValid = false;
    v.breakNext = true;
    return;
  }
  GroundPoint point{static_cast<float>((*position)[0]), static_cast<float>((*position)[1]), v.breakNext};
  bool reset = false;
  if (!point.starts) {
    const double dx = point.x - v.at.x, dz = point.z - v.at.z;
    const double step = std::sqrt(dx * dx + dz * dz);
    // A step longer than the fastest drive in the time between the records is a reset.
    point.starts = reset = step > kFastestDriven * kFrameSeconds && step > kFastestDriven * StepSeconds(v.previous, v.latest);
    if (!point.starts) v.distance += step;
  }
  v.breakNext = false;
  v.at = point;
  v.placed = true;
  Add(v, point);
  TakeSample(record.vehicle, record, seconds, point, mph, reset);
}

std::optional<double> RaceGatherer::TakeVelocity(Vehicle& v, std::string_view line) {
  const auto velocity = Numbers<3>(line, {0, 1, 2});
  if (!velocity) {
    v.velocitiesValid = false;
    return std::nullopt;
  }
  const auto& [x, y, z] = *velocity;
  const double speed = std::sqrt(x * x + y * y + z * z);
  v.topSpeed = std::max(v.topSpeed, speed);
  return speed * kMphPerFootPerSecond;
}

void RaceGatherer::TakeSample(std::size_t k, const RecordFields& record, std::optional<double> seconds,
                              const GroundPoint& point, std::optional<double> mph, bool reset) {
  if (!seconds || !start_) return;  // a record without a time has no place on the timeline
  Vehicle& v = state_[k];
  Sample sample{static_cast<float>(*seconds - *start_), point.x, point.z, 0, 0, v.gear, v.damage, point.starts};
  if (mph && std::isfinite(*mph)) sample.speedMph = static_cast<float>(*mph);
  // Damage and gear change seldom: read again only where their line did.
  if (record.damage != v.damageLine) {
    v.damageLine.assign(record.damage);
    const auto damage = Numbers<2>(record.damage, {0, 1});
    const bool whole = damage && std::fabs((*damage)[0]) < 1e9 && std::fabs((*damage)[1]) < 1e9;
    sample.damage = v.damage = whole ? static_cast<int>((*damage)[0]) : 0;
    sample.gear = v.gear = whole ? static_cast<int>((*damage)[1]) : 0;
  }
  // The heading is drawn only where a sample is kept, and at the last.
  v.angles.assign(record.angles);
  if (timeline_.Keeps(k, point.starts)) sample.heading = Heading(record.angles);
  timeline_.AddSample(k, sample, reset);
}

void RaceGatherer::TakeObject(const RecordFields& record, std::optional<double> seconds) {
  const auto position = Ground(record.position);
  const std::optional<double> number = ParseNumber(record.number);
  if (!seconds || !start_ || !position || !number || !(std::fabs(*number) < 1e9)) return;
  timeline_.AddObject({static_cast<float>(*seconds - *start_), static_cast<float>((*position)[0]),
                       static_cast<float>((*position)[1]), static_cast<int>(*number)},
                      record.crushable);
}

void RaceGatherer::Add(Vehicle& v, GroundPoint point) {
  KeepThinned(races_[static_cast<std::size_t>(&v - state_.data())].path, point, v.thinning, kMaxPathPoints);
}

void RaceGatherer::Finish(ReplayListing& listing) {
  if (begun_) map_.seconds = Duration(first_, last_);
  for (std::size_t k = 0; k < state_.size(); ++k) {
    const Vehicle& v = state_[k];
    VehicleRace& race = races_[k];
    if (!v.begun) continue;  // no record of its own
    race.seconds = Duration(v.first, v.latest);
    if (v.positionsValid) race.distanceFeet = v.distance;
    if (v.velocitiesValid) race.topSpeedMph = v.topSpeed * kMphPerFootPerSecond;
    // Its last point ends its path, whichever points thinning kept.
    if (v.placed && (race.path.empty() || race.path.back().x != v.at.x || race.path.back().z != v.at.z)) {
      race.path.push_back(v.at);
    }
  }
  for (const VehicleRace& race : races_) {
    for (const GroundPoint& p : race.path) {
      map_.minX = std::min(map_.minX, p.x), map_.maxX = std::max(map_.maxX, p.x);
      map_.minZ = std::min(map_.minZ, p.z), map_.maxZ = std::max(map_.maxZ, p.z);
    }
  }
  for (const GroundPoint& p : map_.objects) {
    map_.minX = std::min(map_.minX, p.x), map_.maxX = std::max(map_.maxX, p.x);
    map_.minZ = std::min(map_.minZ, p.z), map_.maxZ = std::max(map_.maxZ, p.z);
  }
  for (std::size_t k = 0; k < state_.size(); ++k) timeline_.SetLastHeading(k, Heading(state_[k].angles));
  listing.timeline = timeline_.Finish(map_.seconds.value_or(0));
  listing.race = std::move(map_);
  for (std::size_t k = 0; k < races_.size(); ++k) listing.vehicles.at(k).race = std::move(races_[k]);
}

}  // namespace vehisect
