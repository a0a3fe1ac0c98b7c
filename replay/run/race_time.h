#pragma once

#include <optional>
#include <string>
#include <string_view>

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
  /// Whether the next record, whose time item is `time`, lies within the part.
  bool Holds(std::string_view time);

 private:
  RacePart part_;
  std::optional<double> start_;  // the first time that is a number, the race's 0:00.0
  bool inside_;
};

}  // namespace vehisect
