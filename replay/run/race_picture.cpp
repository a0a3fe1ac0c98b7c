#include "replay/run/race_picture.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <sstream>

#include "replay/base/case_fold.h"
#include "replay/base/encoding.h"
#include "replay/base/error.h"
#include "replay/base/paths.h"
#include "replay/commit/outputs.h"
#include "replay/commit/run_files.h"
#include "replay/format/header.h"
#include "replay/run/names.h"

namespace vehisect {
namespace {

constexpr char kAbsent[] = "\u2013";

// Whole numbers only: text made with the C library's formats would follow the locale.
std::string Whole(double value) { return std::to_string(std::llround(value)); }

// `n` with a comma between each three digits.
std::string Grouped(long long n) {
  const std::string digits = std::to_string(n < 0 ? -n : n);
  std::string grouped = n < 0 ? "-" : "";
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// The UTF-8 text `text` as XML character data.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Refuses, before anything is written, a picture's name that a split would refuse for an
// output, and the names of Vehisect's own files: the folder's lock, and a run's files.
void CheckPictureName(FileSystem& files, const std::filesystem::path& picture, const std::filesystem::path& replay) {
  CheckOutputName(files, picture, replay);
  const std::string name = PathToUtf8(picture.filename());
  const char* own = FoldUtf8(name) == FoldUtf8(kLockFileName) ? "the name of the folder's lock file"
                    : ParseRunFile(name)                       ? "the name of a file of a run of Vehisect"
                                                               : nullptr;
  if (own != nullptr) throw ReplayError(PathToUtf8(picture), 0, "a file name free for the picture", own);
}

// Where a legend row's text starts, and the width of a text of 200 units: DejaVu Sans, the
// widest of the fonts named, averages 0.6 of its size a character; counted at 0.65.
constexpr double kLegendText = 520;
double TextWidth(const std::string& utf8) {
  const auto characters = std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; });
  return 130 * static_cast<double>(characters);
}

// The key to the marks, in the row at `y`: a dot starts a path, a square ends it, a gap is a
// reset.
void WriteKey(std::ostream& out, double left, double y) {
  const auto at = [&](double dx) { return Whole(left + dx); };
  const std::string middle = Whole(y + 100);
  out << "<circle cx=\"" << at(120) << "\" cy=\"" << middle
      << "\" r=\"70\" fill=\"#555555\" stroke=\"#ffffff\" stroke-width=\"16\"/>\n"
      << "<text x=\"" << at(320) << "\" y=\"" << Whole(y + 170) << "\">start</text>\n"
      << "<rect x=\"" << at(1160) << "\" y=\"" << Whole(y + 40)
      << "\" width=\"120\" height=\"120\" fill=\"#ffffff\" stroke=\"#555555\" stroke-width=\"24\"/>\n"
      << "<text x=\"" << at(1400) << "\" y=\"" << Whole(y + 170) << "\">end</text>\n";
  for (const double from : {2200.0, 2700.0}) {
    out << "<polyline points=\"" << at(from) << "," << middle << " " << at(from + 300) << "," << middle
        << "\" fill=\"none\" stroke=\"#555555\" stroke-width=\"24\" stroke-linecap=\"round\"/>\n";
  }
  out << "<text x=\"" << at(3200) << "\" y=\"" << Whole(y + 170) << "\">reset: the path breaks</text>\n";
}

// The rows below the level, from `y`: its name, the key, and a legend row for each vehicle
// `drawn`, its colour and `legend` line.
void WriteRows(std::ostream& out, const std::string& level, const std::vector<std::size_t>& drawn,
               const std::vector<std::string>& legend, double left, double y) {
  out << "<g font-family=\"DejaVu Sans, Arial, sans-serif\" font-size=\"200\" fill=\"#222222\">\n"
      << "<text x=\"" << Whole(left) << "\" y=\"" << Whole(y + 170) << "\" font-weight=\"bold\">" << Escaped(level)
      << "</text>\n";
  WriteKey(out, left, y + 320);
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    const double row = y + 640 + 320 * static_cast<double>(i);
    out << "<rect x=\"" << Whole(left) << "\" y=\"" << Whole(row) << "\" width=\"240\" height=\"200\" fill=\""
        << VehicleColour(drawn[i]) << "\"/>\n"
        << "<text x=\"" << Whole(kLegendText) << "\" y=\"" << Whole(row + 170) << "\">" << Escaped(legend[i])
        << "</text>\n";
  }
  out << "</g>\n";
}

// A picture's own coordinates: feet, x to the right, z up.
struct Frame {
  double left, top;
  std::string Point(const GroundPoint& p) const { return Whole(p.x - left) + "," + Whole(top - p.z); }
};

void WritePath(std::ostream& out, const Frame& frame, const VehicleRace& race, const char* colour) {
  std::string points;
  const auto flush = [&] {
    if (points.find(' ') != std::string::npos) {
      out << "<polyline points=\"" << points << "\" fill=\"none\" stroke=\"" << colour
          << "\" stroke-width=\"24\" stroke-linejoin=\"round\" stroke-linecap=\"round\"/>\n";
    }
    points.clear();
  };
  for (const GroundPoint& p : race.path) {
    if (p.starts) flush();
    points.append(points.empty() ? "" : " ").append(frame.Point(p));
  }
  flush();
  if (race.path.empty()) return;
  const GroundPoint& first = race.path.front();
  const GroundPoint& last = race.path.back();
  out << "<circle cx=\"" << Whole(first.x - frame.left) << "\" cy=\"" << Whole(frame.top - first.z)
      << "\" r=\"70\" fill=\"" << colour << "\" stroke=\"#ffffff\" stroke-width=\"16\"/>\n";
  out << "<rect x=\"" << Whole(last.x - frame.left - 60) << "\" y=\"" << Whole(frame.top - last.z - 60)
      << "\" width=\"120\" height=\"120\" fill=\"#ffffff\" stroke=\"" << colour << "\" stroke-width=\"24\"/>\n";
}

}  // namespace

std::string DistanceText(const std::optional<double>& feet) {
  return feet && std::isfinite(*feet) ? Grouped(std::llround(*feet)) + " ft" : kAbsent;
}

std::string SpeedText(const std::optional<double>& mph) {
  return mph && std::isfinite(*mph) ? Whole(*mph) + " mph" : kAbsent;
}

std::vector<std::size_t> ChosenVehicles(const ReplayListing& listing, const std::vector<std::string>& which,
                                        const std::string& file) {
  std::vector<VehicleNames> vehicles;
  for (const VehicleListing& v : listing.vehicles) vehicles.push_back({v.driver, v.outputPart});
  return SelectVehicles(vehicles, which, file);
}

void WriteRaceSvg(std::ostream& out, const ReplayListing& listing, const std::vector<std::size_t>& drawn) {
  const RaceMap& race = listing.race;
  std::vector<std::string> legend;
  for (const std::size_t k : drawn) {
    const VehicleListing& v = listing.vehicles[k];
    legend.push_back(PrintableFromCp1252(v.driver) + ", " + PrintableFromCp1252(v.vehicle) + ", " +
                     RaceTimeText(v.race.seconds) + ", " + SpeedText(v.race.topSpeedMph));
  }
  // A margin round the level; below it, rows of 320 ft: the level's name, the key, and a legend
  // row per vehicle, the picture as wide as its longest row.
  const double margin = 200;
  const Frame frame{race.minX - margin, race.maxZ + margin};
  double width = race.maxX - race.minX + 2 * margin;
  for (const std::string& line : legend) width = std::max(width, kLegendText + TextWidth(line) + margin);
  const double map = race.maxZ - race.minZ + 2 * margin;
  const double height = map + 160 + 320 * static_cast<double>(2 + drawn.size());
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " << Whole(width) << " " << Whole(height)
      << "\" width=\"1024\" height=\"" << Whole(1024 * height / width) << "\">\n"
      << "<title>" << Escaped(PrintableFromCp1252(listing.level)) << "</title>\n"
      << "<rect width=\"" << Whole(width) << "\" height=\"" << Whole(height) << "\" fill=\"#f7f7f2\"/>\n"
      << "<rect x=\"" << Whole(-frame.left) << "\" y=\"" << Whole(frame.top - 8192)
      << "\" width=\"8192\" height=\"8192\" fill=\"#ffffff\" stroke=\"#cccccc\" stroke-width=\"16\"/>\n"
      << "<g fill=\"#c4c4c4\">\n";
  // Small and light: a level holds hundreds of objects, which must not hide the paths.
  for (const GroundPoint& p : race.objects) {
    out << "<rect x=\"" << Whole(p.x - frame.left - 20) << "\" y=\"" << Whole(frame.top - p.z - 20)
        << "\" width=\"40\" height=\"40\"/>\n";
  }
  out << "</g>\n";
  for (const std::size_t k : drawn) WritePath(out, frame, listing.vehicles[k].race, VehicleColour(k));
  WriteRows(out, PrintableFromCp1252(listing.level), drawn, legend, margin, map + 160);
  out << "</svg>\n";
}

void SaveRacePicture(FileSystem& files, const ReplayListing& listing, const std::vector<std::size_t>& drawn,
                     const std::filesystem::path& replay, const std::filesystem::path& picture, bool replace) {
  const std::string shown = PathToUtf8(picture);
  CheckPictureName(files, picture, replay);
  const std::filesystem::path folder = picture.parent_path();
  const std::filesystem::path temporary = RunFilePath(folder, PathToUtf8(picture.filename()), {NewRun(), 1, "new"});
  {
    const std::unique_ptr<std::ostream> out = files.Create(temporary);
    if (!*out) throw ReplayError(shown, 0, "to write the picture", SystemErrorText(errno));
    errno = 0;
    WriteRaceSvg(*out, listing, drawn);
    if (!out->flush()) {
      const int error = errno;
      files.Remove(temporary);
      throw ReplayError(shown, 0, "to write the picture", SystemErrorText(error));
    }
  }
  // Whole on the disk before it takes its name; a name taken meanwhile is not replaced unasked,
  // but where the file system cannot tell, as it can.
  std::error_code ec = files.Flush(temporary);
  if (!ec) ec = replace ? files.Rename(temporary, picture) : files.RenameNew(temporary, picture);
  if (ec == std::errc::not_supported) ec = files.Rename(temporary, picture);
  if (ec) {
    files.Remove(temporary);
    if (ec == std::errc::file_exists) {
      throw ReplayError(shown, 0, "a file name free for the picture", "a file there", ReplayError::Kind::kReplaceable);
    }
    throw ReplayError(shown, 0, "to write the picture", ec.message());
  }
  files.FlushFolder(folder);
}

void DrawRace(FileSystem& files, const std::filesystem::path& replay, const std::filesystem::path& picture,
              const std::vector<std::string>& which, bool replace, ProgressSink* progress, const CancelToken* cancel,
              const std::optional<RacePart>& part) {
  CheckPictureName(files, picture, replay);
  if (!replace && std::filesystem::exists(files.Status(picture))) {
    throw ReplayError(PathToUtf8(picture), 0, "a file name free for the picture", "a file there",
                      ReplayError::Kind::kReplaceable);
  }
  const ReplayListing listing = ListReplay(files, replay, picture.parent_path(), progress, cancel, part);
  SaveRacePicture(files, listing, ChosenVehicles(listing, which, PathToUtf8(replay)), replay, picture, replace);
}

}  // namespace vehisect
