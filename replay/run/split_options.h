#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "replay/run/timeline.h"

namespace vehisect {

/// The message that refuses a one-vehicle replay, as the game's players know it, and its title.
inline constexpr std::string_view kRefusal = "Only 1 Vehical\r\nNothing to Rip";
inline constexpr std::string_view kRefusalTitle = "Aborting";

/// The refusal on one line, for lists of failures: "Only 1 Vehical, Nothing to Rip".
std::string RefusalOnOneLine();

/// How a run splits, beyond the replay and where its outputs go.
struct SplitOptions {
  bool useRecordPtr = false;          ///< what the "Use demoRecordPtr" check box does
  /// The vehicles to write, as the command line names them: positions from 1, drivers or the
  /// driver part of an output's name (UTF-8); empty: all. Unused when `chosen` is set.
  std::vector<std::string> vehicles;
  /// The vehicles to write, by index from 0 in vehicle order, as a dialog's rows are chosen.
  std::optional<std::vector<std::size_t>> chosen;
  /// Only the records of this part of the race, to outputs named for it; none: all of them.
  std::optional<RacePart> part;
  bool plainRecords = true;           ///< take the fast path for records as the game writes them
  /// As a listing compares: a one-vehicle replay is written too, and a stream that ends at a
  /// record's start ends there, as in one of these outputs, which holds only its own records.
  bool asListed = false;
};

}  // namespace vehisect
