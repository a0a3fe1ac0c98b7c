/*
 * Builds the vehicles' output file names and resolves the names a user gives vehicles by.
 * OutputNames and NamesOf share Prefix, so NamesOf recovers each driver part by cutting the prefix
 * and ".rpl" off a name that OutputNames made for the same header. SelectVehicles and
 * CheckedIndices mark one flag per vehicle and read the flags back in order, so they return
 * ascending positions without repeats.
 */
#include "replay/run/names.h"

#include <algorithm>
#include <cstring>

#include "replay/base/case_fold.h"
#include "replay/base/encoding.h"
#include "replay/base/error.h"
#include "replay/base/paths.h"
#include "replay/format/numbers.h"

namespace vehisect {
namespace {

// Only A to Z fold, and the four-iterator std::equal makes texts of different lengths unequal.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return lower(x) == lower(y); });
}

}  // namespace

std::string SafeFileName(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // The cast keeps bytes 128 to 255 from reading as control codes where char is signed; a NUL
    // byte is caught by the first test.
    if (static_cast<unsigned char>(c) < 32 || std::strchr("<>:\"/\\|?*", c) != nullptr) c = '_';
  }
  return out;
}

namespace {

std::string Prefix(const ReplayHeader& header) { return "VH_" + SafeFileName(header.levelName) + "_"; }

}  // namespace

std::vector<std::string> OutputNames(const ReplayHeader& header, const std::string& file) {
  const std::string prefix = Prefix(header);
  std::vector<std::string> names;
  // Names are compared case folded in UTF-8, so "Ann" and "ANN" clash.
  const auto taken = [&](const std::string& name) {
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& other) { return FoldUtf8(Utf8FromCp1252(name)) == FoldUtf8(Utf8FromCp1252(other)); });
  };
  for (std::size_t i = 0; i < header.vehicles.size(); ++i) {
    const std::string driver = SafeFileName(header.vehicles[i].driver);
    std::string name = prefix;
    name.append(FittedPart(prefix, driver, ".rpl")).append(".rpl");
    // Windows would open the earlier vehicle's file again: the position tells them apart, or,
    // when a driver already carries that number (A, A3, A), the next number free.
    for (std::size_t n = i + 1; taken(name); ++n) {
      // In a level L, drivers A, A3 and A give VH_L_A.rpl and VH_L_A3.rpl; the third vehicle
      // starts at n = 3, finds VH_L_A3.rpl taken, and gets VH_L_A4.rpl. The driver part is fitted
      // again to each longer tail.
      const std::string tail = std::to_string(n) + ".rpl";
      name = prefix;
      name.append(FittedPart(prefix, driver, tail)).append(tail);
    }
    // The length is checked after any number is added, since the number lengthens the name.
    if (NameLength(name) > kMaxNameLength) {
      throw ReplayError(file, 0, "output names of at most 255 characters",
                        "one of " + std::to_string(NameLength(name)) + " for vehicle " + std::to_string(i + 1));
    }
    names.push_back(std::move(name));
  }
  return names;
}

std::string PartOutputName(const std::string& name, const RacePart& part) {
  std::string tail(1, ' ');
  tail.append(PartTag(part)).append(".rpl");
  // Cuts the last four characters, so `name` must end in ".rpl".
  return FittedName(std::string_view(name).substr(0, name.size() - 4), tail);
}

std::vector<VehicleNames> NamesOf(const ReplayHeader& header, const std::vector<std::string>& names) {
  const std::size_t prefix = Prefix(header).size();
  std::vector<VehicleNames> vehicles;
  for (std::size_t k = 0; k < header.vehicles.size(); ++k) {
    // From "VH_CANYON_Ann2.rpl", a prefix of 10 in a size of 18 leaves 4 characters: "Ann2".
    vehicles.push_back({header.vehicles[k].driver, names[k].substr(prefix, names[k].size() - prefix - 4)});
  }
  return vehicles;
}

std::vector<std::size_t> SelectVehicles(const std::vector<VehicleNames>& vehicles, const std::vector<std::string>& which,
                                        const std::string& file) {
  const std::size_t count = vehicles.size();
  // With no entries, every flag starts true and all vehicles are chosen.
  std::vector<bool> chosen(count, which.empty());
  for (const std::string& entry : which) {
    bool found = false;
    const auto position = ParseWholeNumber(entry, 1, static_cast<std::int64_t>(count));
    for (std::size_t k = 0; k < count; ++k) {
      // Drivers are held in Windows-1252 and entries in UTF-8.
      const bool named = SameIgnoringAsciiCase(entry, Utf8FromCp1252(vehicles[k].driver)) ||
                         SameIgnoringAsciiCase(entry, Utf8FromCp1252(vehicles[k].outputPart));
      // An entry does not stop at its first match: "2" picks vehicle 2 and any driver named "2".
      if (named || (position && static_cast<std::size_t>(*position) == k + 1)) {
        chosen[k] = true;
        found = true;
      }
    }
    if (!found) {
      std::string list;
      for (std::size_t k = 0; k < count; ++k) {
        // The list reads "1 Ann, 2 Bob".
        list.append(k ? ", " : "").append(std::to_string(k + 1)).append(" ");
        list.append(Utf8FromCp1252(vehicles[k].driver));
      }
      throw ReplayError(file, 0, "a vehicle position from 1 to " + std::to_string(count) + " or a driver",
                        "\"" + entry + "\"; its vehicles are " + list);
    }
  }
  std::vector<std::size_t> positions;
  for (std::size_t k = 0; k < count; ++k) {
    if (chosen[k]) positions.push_back(k);
  }
  return positions;
}

std::vector<std::size_t> CheckedIndices(const ReplayHeader& header, const std::vector<std::size_t>& indices,
                                        const std::string& file) {
  std::vector<bool> chosen(header.vehicles.size());
  for (const std::size_t k : indices) {
    // The index is 0-based, but the error shows it counted from 1.
    if (k >= chosen.size()) {
      throw ReplayError(file, 0, "a vehicle from 1 to " + std::to_string(chosen.size()), "vehicle " + std::to_string(k + 1));
    }
    chosen[k] = true;
  }
  std::vector<std::size_t> sorted;
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    if (chosen[k]) sorted.push_back(k);
  }
  return sorted;
}

}  // namespace vehisect
