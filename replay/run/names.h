#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "replay/base/case_fold.h"
#include "replay/base/encoding.h"
#include "replay/base/paths.h"
#include "replay/format/header.h"
#include "replay/run/timeline.h"

namespace vehisect {

/// `text` with every character that Windows forbids in file names (< > : " / \ | ? * and
/// codes 0 to 31) replaced by '_'.
std::string SafeFileName(std::string_view text);

/// The output file names of the vehicles of `header`, in Windows-1252 like the replay:
/// "VH_" + level name + "_" + driver + ".rpl", made safe, a driver too long shortened, and
/// made unique ignoring case by appending the vehicle's position, or the next number free, to
/// a repeated driver part. Raises ReplayError naming `file` for a name still too long.
std::vector<std::string> OutputNames(const ReplayHeader& header, const std::string& file);

/// The name of the output `name` (one of OutputNames) of a part of its race: the part's tag
/// before ".rpl" ("VH_CANYON_Ann 0m10.0s-0m20.0s.rpl"), so that it sorts beside the whole
/// race's output and never takes its name; the driver part shortened to fit.
std::string PartOutputName(const std::string& name, const RacePart& part);

/// What a vehicle may be named by, beside its position: its driver, and the driver part of its
/// output's name (Windows-1252).
struct VehicleNames {
  std::string driver;
  std::string outputPart;
};

/// The names of the vehicles of `header`, whose outputs are `names`.
std::vector<VehicleNames> NamesOf(const ReplayHeader& header, const std::vector<std::string>& names);

/// The 0-based positions of the vehicles named `vehicles` that `which` names, in vehicle
/// order: each entry a position from 1, a driver, or the driver part of its output's name
/// (UTF-8, ignoring the case of A to Z); every vehicle when `which` is empty. Raises
/// ReplayError naming `file` and its vehicles for an entry that names none.
std::vector<std::size_t> SelectVehicles(const std::vector<VehicleNames>& vehicles, const std::vector<std::string>& which,
                                        const std::string& file);

/// `indices` of vehicles of `header`, from 0, in vehicle order and each once; raises
/// ReplayError naming `file` for an index that has no vehicle.
std::vector<std::size_t> CheckedIndices(const ReplayHeader& header, const std::vector<std::size_t>& indices,
                                        const std::string& file);

}  // namespace vehisect
