#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "replay/base/cancel.h"
#include "replay/base/file_system.h"
#include "replay/run/run_observer.h"
#include "replay/run/timeline.h"

namespace vehisect {

/// A place on a level seen from above, in feet: x to the east, z to the north.
struct GroundPoint {
  float x = 0, z = 0;
  bool starts = false;  ///< begins a stretch: the first point, or the first after a reset
};

/// One vehicle's race: its numbers, each absent where a value it is made from is not a
/// number, and its path, thinned to at most kMaxPathPoints points.
struct VehicleRace {
  std::optional<double> seconds;       ///< from its first record to its last
  std::optional<double> distanceFeet;  ///< the sum of its steps on the ground, resets left out
  std::optional<double> topSpeedMph;   ///< its largest speed
  std::vector<GroundPoint> path;
};

/// A race seen from above: the level's objects, and the bounds that hold them and every
/// vehicle's path: the level's 0 to 8192 ft, grown to take in anything beyond it.
struct RaceMap {
  std::optional<double> seconds;  ///< from the race's first record to its last
  std::vector<GroundPoint> objects;
  float minX = 0, minZ = 0, maxX = 8192, maxZ = 8192;
};

/// The longest time a race is taken to last, in seconds (100 hours): a longer time, or one
/// that runs backwards, is no duration, and is told as a value that is not a number.
inline constexpr double kLongestRaceSeconds = 360000;

/// The most points a vehicle's path keeps.
inline constexpr std::size_t kMaxPathPoints = 2048;
/// The fastest a vehicle is taken to drive, ft/s (300 mph): a longer step between two records
/// is a reset, which breaks its path.
inline constexpr double kFastestDriven = 440;

/// The colour of vehicle `k` in every picture of a race, "#rrggbb".
inline const char* VehicleColour(std::size_t k) {
  // Each at least 3.7:1 against the picture's background, and any two at least 13 apart in
  // CIELAB as the eye sees them and as protanopia, deuteranopia and tritanopia do.
  static const char* const kColours[] = {"#0072b2", "#a67719", "#117733", "#bf3966",
                                         "#2a2a8c", "#733900", "#730060", "#8c153d"};
  return kColours[k % 8];
}

/// What stands under an output's name in the output folder.
enum class Existing { kNone, kSameRace, kOtherRace };

/// One vehicle of a replay as a listing shows it. Texts are Windows-1252, like the replay.
struct VehicleListing {
  int position = 0;          ///< 1 to N, as the vehicle list holds it
  std::string vehicle;       ///< the vehicle file line, as read
  std::string driver;        ///< the driver as its output shows it
  std::string output;        ///< the name of its output file
  std::string outputPart;    ///< the driver part of that name, by which -v may name it too
  std::uint64_t records = 0;  ///< its own records, not counting the shared ones
  Existing existing = Existing::kNone;  ///< the file under the output's name, if any
  VehicleRace race;                     ///< its numbers and its path
};

/// What a replay holds, read through to its last record with the checks of a split.
struct ReplayListing {
  std::string level;  ///< the level line, space-trimmed and upper-cased
  std::string weather;
  std::string detailLevel;
  std::string recordPtr;
  std::uint64_t records = 0;        ///< R, the record count
  /// The records the file holds: R, or fewer in one of Vehisect's own outputs, which keeps the
  /// race's count and holds only its vehicle's records.
  std::uint64_t held = 0;
  int objects = 0;                  ///< M, the object-location count
  std::uint64_t sharedRecords = 0;  ///< objects' records, of kind 1 or crushed, which every output holds
  std::vector<VehicleListing> vehicles;
  RaceMap race;  ///< the race seen from above, each vehicle's own in its listing
  Timeline timeline;  ///< the race through time
};

/// Reads the replay from `replay` (named `replayName` in errors) through to its last record
/// and lists it, writing nothing, reporting the records read to `progress` if any; raises
/// ReplayError where a split would, or when `cancel` asks it to stop. A one-vehicle replay is
/// listed too, and one of Vehisect's outputs, whose stream ends before its count. With `part`,
/// the race's numbers and paths are those of that part alone.
ReplayListing ListReplay(std::istream& replay, const std::string& replayName, ProgressSink* progress = nullptr,
                         const CancelToken* cancel = nullptr, const std::optional<RacePart>& part = std::nullopt);

/// Lists the replay file `replayPath`, as above, and tells for each output whether a file
/// of its name in `outputFolder`, seen through `files`, holds the same race or another one.
ReplayListing ListReplay(FileSystem& files, const std::filesystem::path& replayPath,
                         const std::filesystem::path& outputFolder, ProgressSink* progress = nullptr,
                         const CancelToken* cancel = nullptr, const std::optional<RacePart>& part = std::nullopt);

}  // namespace vehisect
