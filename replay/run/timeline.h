#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vehisect {


/// The seconds a record's time item tells (the game counts in 1/65536 s); none where it is
/// not a number.
std::optional<double> RecordSeconds(std::string_view item);

/// A time on record as players read it, "m:ss.s"; "–" where it is absent.
std::string RaceTimeText(const std::optional<double>& seconds);

/// A time as players write it, counted from a replay's first record: seconds ("12.5") or
/// m:ss.s ("1:02.5"); none for anything else, or a time below 0.
std::optional<double> ParseRaceTime(std::string_view text);

/// A part of a race: the records whose time lies from `from` to `to` seconds, both included,
/// counted from the replay's first record.
struct RacePart {
  double from = 0;
  double to = 0;
};

/// The part as players read it: "0:10.0 to 0:20.0", "0:10.0 to the end" where it runs to the
/// longest a race lasts.
std::string PartText(const RacePart& part);

/// The part in an output's name, safe on every file system: "0m10.0s-0m20.0s", "0m10.0s-end".
std::string PartTag(const RacePart& part);

/// Tells, record by record in the order of the stream, which records lie within a part; a
/// record whose time is not a number goes with the record before it (the first, with the
/// race's start).
class PartFilter {
 public:
  explicit PartFilter(const RacePart& part) : part_(part), inside_(part.from <= 0) {}
  /// Whether the next record, whose time item reads `seconds` (RecordSeconds), lies within the part.
  bool Holds(std::optional<double> seconds);

 private:
  RacePart part_;
  std::optional<double> start_;  // the first time that is a number, the race's 0:00.0
  bool inside_;
};

/// A vehicle at one of its records, its time counted from the race's first record.
struct Sample {
  float seconds = 0;
  float x = 0, z = 0;       ///< its place on the ground, ft
  float heading = 0;        ///< psi, radians, as the game writes it (not wrapped)
  float speedMph = 0;
  int gear = 0;
  int damage = 0;           ///< the damageCode
  bool starts = false;      ///< after a reset: nothing lies between it and the sample before
};

/// Something that happened, at a time counted from the race's first record.
struct RaceMark {
  double seconds = 0;
  std::string kind;  ///< "reset", "collision", or "crushed"
  int object = -1;   ///< for "crushed", the object's number
};

/// An object that moved (a record of a kind other than 0) where it was at a time.
struct ObjectPlace {
  float seconds = 0;
  float x = 0, z = 0;
  int object = 0;  ///< its number
};

/// One vehicle's race through time: its samples in time order, thinned by time to at most
/// kMaxSamples, and its marks, at most kMaxMarks.
struct VehicleTimeline {
  std::vector<Sample> samples;
  std::vector<RaceMark> marks;
};

/// A race through time, as the timeline under its picture plays it.
struct Timeline {
  double seconds = 0;  ///< from its first record to its last
  std::vector<VehicleTimeline> vehicles;
  std::vector<ObjectPlace> objects;  ///< in time order, thinned as samples are
  std::vector<RaceMark> marks;       ///< the race's own: each object crushed, once
};

/// The most samples a vehicle keeps: every frame of the game's own replays (2,240 records).
inline constexpr std::size_t kMaxSamples = 4096;
/// The most marks a vehicle, or the race, keeps.
inline constexpr std::size_t kMaxMarks = 512;
/// A drop in speed from one record of a vehicle to its next, at most kCollisionWithin apart,
/// that only a collision gives: 15 mph in a frame of 0.25 s is 60 mph/s, 2.7 g, where the
/// hardest braking of a truck gives about 1 g (5.5 mph a frame).
inline constexpr double kCollisionDropMph = 15;
inline constexpr double kCollisionWithin = 0.5;

/// Where `vehicle` was at `seconds`, as the game's playback shows it: between two samples
/// interpolated, the heading the shortest way round, gear and damage of the earlier; none
/// before its first sample or after its last.
std::optional<Sample> SampleAt(const VehicleTimeline& vehicle, double seconds);

/// Where each object that moved was at `seconds`: its latest place at or before it.
std::vector<ObjectPlace> ObjectsAt(const Timeline& timeline, double seconds);

/// How a list thinned by time is kept: one element of every `stride` taken.
struct Thinning {
  std::size_t taken = 0;   ///< the elements taken so far
  std::size_t stride = 1;  ///< one of every `stride` is kept
  std::size_t next = 0;    ///< the next element kept: the first multiple of `stride` not below `taken`
  /// Whether the next element taken is kept, `starts` when it starts a stretch.
  bool Keeps(bool starts) const { return starts || taken == next; }
};

/// Keeps `point`, the next of a list thinned by time, in `list`: one of every `thinning.stride`
/// taken, and every one that starts a stretch, where `T` has `starts`. A list grown to `most`
/// keeps every second element, and twice the stride from then on; a stretch that began at an
/// element gone begins at the next one kept.
template <typename T>
void KeepThinned(std::vector<T>& list, const T& point, Thinning& thinning, std::size_t most) {
  constexpr bool kStretches = requires { point.starts; };
  bool starts = false;
  if constexpr (kStretches) starts = point.starts;
  // Counted, not divided: this runs for every record of a race.
  const bool due = thinning.taken++ == thinning.next;
  if (due) thinning.next += thinning.stride;
  if (!due && !starts) return;
  list.push_back(point);
  if (list.size() < most) return;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if constexpr (kStretches) starts = starts || list[i].starts;
    if (i % 2 != 0) continue;
    list[kept] = list[i];
    if constexpr (kStretches) list[kept].starts = std::exchange(starts, false);
    ++kept;
  }
  list.resize(kept);
  thinning.stride *= 2;
  thinning.next = (thinning.taken + thinning.stride - 1) / thinning.stride * thinning.stride;
}

/// Gathers a timeline from a race's records, in their order, in bounded memory.
class TimelineBuilder {
 public:
  /// For a race of `vehicles` vehicles.
  explicit TimelineBuilder(std::size_t vehicles);
  /// Whether the vehicle's next sample will be kept, `starts` when it starts a stretch: only a
  /// kept one needs every field.
  bool Keeps(std::size_t vehicle, bool starts) const { return state_[vehicle].thinning.Keeps(starts); }
  /// Takes a vehicle's sample, `reset` when it came after a step too long to be driven.
  void AddSample(std::size_t vehicle, Sample sample, bool reset);
  /// Gives the vehicle's last sample, whether kept or not, the heading `heading`.
  void SetLastHeading(std::size_t vehicle, float heading) {
    if (state_[vehicle].last) state_[vehicle].last->heading = heading;
  }
  /// Takes an object's place, `crushed` for a record of a kind other than 1: its first such
  /// record marks it crushed.
  void AddObject(ObjectPlace place, bool crushed);
  /// The timeline taken, of a race of `seconds`.
  Timeline Finish(double seconds);

 private:
  struct State {
    std::optional<Sample> last;  // its last record's, kept or not
    Thinning thinning;
  };
  std::vector<State> state_;
  Timeline timeline_;
  std::set<int> crushed_;
  Thinning objectThinning_;
};

}  // namespace vehisect
