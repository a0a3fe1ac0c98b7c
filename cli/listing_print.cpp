/*
 * Turns a ReplayListing into what --list shows, either as text or as one JSON object per replay.
 * PrintListing writes a header of level, weather and record counts, then hands the rows that
 * VehicleRows builds to PrintTable, which pads each column to its widest cell. ListingJson carries
 * the same facts with UTF-8 strings, nulls for absent numbers and the timeline's marks. It pairs
 * each vehicle with the timeline entry at the same index. Dump writes any of these objects on a
 * single line.
 */
#include "cli/listing_print.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "cli/terminal.h"
#include "replay/base/encoding.h"
#include "replay/run/race_picture.h"

namespace vehisect::cli {
namespace {

// n == 1 takes `one`, and any other count, zero included, takes `many`: 1 gives "1 record", while
// 0 and 2 give "0 records" and "2 records".
std::string Plural(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What stands under an output's name, as --list shows it.
const char* ExistingText(Existing existing) {
  switch (existing) {
    case Existing::kSameRace: return "same race";
    case Existing::kOtherRace: return "another race";
    case Existing::kNone: break;
  }
  // kNone and any value outside the enumerators end up here.
  return "none";
}

using Table = std::vector<std::vector<std::string>>;

// The vehicles as rows under their headings; the files already under the outputs' names in
// a column of their own when there are any.
Table VehicleRows(const ReplayListing& l) {
  Table rows = {{"#", "vehicle", "driver", "output", "records", "time", "distance", "top speed"}};
  // The extra column appears only when at least one vehicle has a file under its output name. The
  // header and every row then grow by one cell together, so all rows stay as long as the header.
  const bool existing = std::any_of(l.vehicles.begin(), l.vehicles.end(),
                                    [](const VehicleListing& v) { return v.existing != Existing::kNone; });
  if (existing) rows[0].push_back("existing file");
  for (const VehicleListing& v : l.vehicles) {
    const VehicleRace& race = v.race;
    rows.push_back({std::to_string(v.position), PrintableFromCp1252(v.vehicle), PrintableFromCp1252(v.driver),
                    PrintableFromCp1252(v.output),
                    std::to_string(v.records), RaceTimeText(race.seconds), DistanceText(race.distanceFeet),
                    SpeedText(race.topSpeedMph)});
    // This matches the header's extra cell, so PrintTable can index widths by any row's cells.
    if (existing) rows.back().push_back(ExistingText(v.existing));
  }
  return rows;
}

void PrintTable(std::ostream& out, const Table& rows) {
  // The column count comes from the header row, so rows must not be empty and no row may be longer
  // than the header; VehicleRows keeps both. Widths and padding both use Columns, so the two
  // always agree.
  std::vector<std::size_t> widths(rows[0].size(), 0);
  for (const auto& row : rows) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], Columns(row[c]));
  }
  for (const auto& row : rows) {
    // Each cell is preceded by one space, and every cell but the last is padded to its column's
    // width plus one. With width 7, "Ford" is followed by 4 spaces plus the next cell's leading
    // space, five in all. The widest cell gets two. The last cell gets no padding, so lines end
    // without spaces.
    std::string line = " ";
    for (std::size_t c = 0; c < row.size(); ++c) {
      line += " " + row[c];
      if (c + 1 < row.size()) line += std::string(widths[c] - Columns(row[c]) + 1, ' ');
    }
    out << line << "\n";
  }
}

}  // namespace

void PrintListing(std::ostream& out, const std::string& file, const ReplayListing& l) {
  // When the file holds every record, the counts line reads "120 records (3 shared), ...";
  // otherwise it reads "80 of the race's 120 records here (3 shared), ...".
  out << file << "\n"
      << "  level " << PrintableFromCp1252(l.level) << ", weather " << PrintableFromCp1252(l.weather) << ", detail level "
      << PrintableFromCp1252(l.detailLevel) << "\n"
      << "  " << (l.held == l.records ? "" : std::to_string(l.held) + " of the race's ")
      << Plural(l.records, "record", "records") << (l.held == l.records ? "" : " here") << " ("
      << Plural(l.sharedRecords, "shared", "shared") << "), "
      << Plural(static_cast<std::uint64_t>(l.objects), "object location", "object locations") << "\n";
  // The table comes after the header lines, and the one-vehicle note after it.
  PrintTable(out, VehicleRows(l));
  if (l.vehicles.size() == 1) out << "  one vehicle: nothing to split\n";
}

namespace {

// A number for JSON, or null where it is absent.
nlohmann::json Number(const std::optional<double>& value) { return value ? nlohmann::json(*value) : nlohmann::json(); }

// Marks for JSON: each its time and kind, and an object's number where it has one.
nlohmann::json Marks(const std::vector<RaceMark>& marks) {
  // An empty marks vector still gives an empty JSON array, never null.
  nlohmann::json list = nlohmann::json::array();
  for (const RaceMark& mark : marks) {
    nlohmann::json item = {{"seconds", mark.seconds}, {"kind", mark.kind}};
    // A negative object is left out of the item rather than written.
    if (mark.object >= 0) item["object"] = mark.object;
    list.push_back(std::move(item));
  }
  return list;
}

}  // namespace

// Strings pass through Utf8FromCp1252, not PrintableFromCp1252, so control bytes stay as their own
// characters; the JSON writer escapes them.
nlohmann::json ListingJson(const std::string& file, const ReplayListing& l) {
  nlohmann::json vehicles = nlohmann::json::array();
  for (std::size_t k = 0; k < l.vehicles.size(); ++k) {
    const VehicleListing& v = l.vehicles[k];
    const VehicleRace& race = v.race;
    // Vehicle k takes the timeline's entry k, and at() throws std::out_of_range if the timeline
    // has fewer vehicles than the listing. "existing" is null when there is no file, otherwise the
    // same text the table shows.
    vehicles.push_back({{"position", v.position},
                        {"vehicle", Utf8FromCp1252(v.vehicle)},
                        {"driver", Utf8FromCp1252(v.driver)},
                        {"output", Utf8FromCp1252(v.output)},
                        {"records", v.records},
                        {"seconds", Number(race.seconds)},
                        {"distanceFeet", Number(race.distanceFeet)},
                        {"topSpeedMph", Number(race.topSpeedMph)},
                        {"existing", v.existing == Existing::kNone ? nlohmann::json() : ExistingText(v.existing)},
                        {"marks", Marks(l.timeline.vehicles.at(k).marks)}});
  }
  return {{"file", file},
          {"level", Utf8FromCp1252(l.level)},
          {"weather", Utf8FromCp1252(l.weather)},
          {"detailLevel", Utf8FromCp1252(l.detailLevel)},
          {"recordPtr", Utf8FromCp1252(l.recordPtr)},
          {"records", l.records},
          {"recordsHeld", l.held},
          {"objects", l.objects},
          {"sharedRecords", l.sharedRecords},
          {"seconds", Number(l.race.seconds)},
          {"marks", Marks(l.timeline.marks)},
          {"vehicles", vehicles}};
}

std::string Dump(const nlohmann::json& json) {
  // An indent of -1 gives compact output on one line, which --json's one object per line needs.
  // The replace handler puts U+FFFD where a string is not valid UTF-8, where the default would
  // throw; a replay path taken from the command line may not be valid UTF-8.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vehisect::cli
