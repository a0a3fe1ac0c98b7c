/*
 * Runs --list and --map. List treats each replay on its own: a failure is reported and the
 * remaining replays are still listed, with status 1 at the end. Draw renders the one named
 * replay's race into the SVG file and prints that file's path.
 */
#include "cli/look.h"

#include <iostream>

#include "cli/console.h"
#include "cli/listing_print.h"
#include "replay/base/error.h"
#include "replay/base/paths.h"
#include "replay/run/listing.h"
#include "replay/run/race_picture.h"

namespace vehisect::cli {

int List(FileSystem& files, const Options& options) {
  int status = 0;
  bool first = true;
  for (const std::string& replay : options.replays) {
    try {
      const ReplayListing listing = ListReplay(files, PathFromUtf8(replay), PathFromUtf8(options.outputFolder));
      // The blank line separates text listings. first turns false only after a listing succeeds,
      // so a failed first replay adds no separator before the next one.
      if (!options.json && !first) std::cout << "\n";
      if (options.json) std::cout << Dump(ListingJson(replay, listing)) << "\n";
      if (!options.json) PrintListing(std::cout, replay, listing);
      first = false;
    } catch (const std::exception& e) {
      status = 1;
      // In JSON mode a failure still yields one object on stdout, so each replay gives exactly one
      // line there.
      if (options.json) std::cout << Dump({{"file", replay}, {"error", e.what()}}) << "\n";
      FlushOutput();
      if (!options.json) std::cerr << "vehisect-cli: " << e.what() << "\n";
    }
    FlushOutput();
  }
  return status;
}

int Draw(FileSystem& files, const Options& options) {
  try {
    // Check rejects --map unless exactly one replay is given, so replays[0] exists.
    DrawRace(files, PathFromUtf8(options.replays[0]), PathFromUtf8(options.map), options.split.vehicles, options.replace,
             nullptr, nullptr, options.split.part);
  } catch (const ReplayError& e) {
    // Only ReplayError is caught here; any other exception leaves Draw.
    std::cerr << "vehisect-cli: " << e.what() << (e.kind() == ReplayError::Kind::kReplaceable ? "; use --replace to replace it" : "") << "\n";
    return 1;
  }
  std::cout << options.map << "\n";
  return 0;
}

}  // namespace vehisect::cli
