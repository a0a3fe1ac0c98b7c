/*
 * Parses the command line with getopt_long into Options. ParseArguments builds a C-style argv with
 * a program name and resets getopt's globals. It then passes each option to Take, which records it
 * or throws UsageError with the spelling NameOf recovers. It collects the remaining operands as
 * replays and lets Check reject combinations that do not go together. The result is nullopt when
 * help or version has already been printed.
 */
#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <iostream>
#include <string_view>

#include "replay/run/listing.h"

namespace vehisect::cli {
namespace {

constexpr const char* kUsage =
    "usage: vehisect-cli [--use-record-ptr] [-o DIR] [-v WHICH]... [--from TIME] [--to TIME]\n"
    "                    [--replace | --keep-both] [-q] REPLAY...";
constexpr const char* kOtherUsages =
    "       vehisect-cli --list [--json] [-o DIR] REPLAY...\n"
    "       vehisect-cli --map FILE.svg [-v WHICH]... [--from TIME] [--to TIME] [--replace] REPLAY\n";

void PrintHelp() {
  std::cout << kUsage << "\n"
            << kOtherUsages << "\n"
            << "Splits each REPLAY (.rpl) of several vehicles into one replay per vehicle,\n"
            << "named VH_<level>_<driver>.rpl, and prints the path of each file written.\n\n"
            << "  --use-record-ptr       give each output the input's demoRecordPtr value\n"
            << "                         (by default it gets the record count)\n"
            << "  -o, --output-dir DIR   write the outputs into DIR (default: current folder)\n"
            << "  -v, --vehicle WHICH    write only this vehicle's output: a position (1 to 8,\n"
            << "                         as --list shows) or a driver; may be repeated, and\n"
            << "                         positions may be given together: -v 1,3,5\n"
            << "  --from TIME, --to TIME write only the records from TIME to TIME (both\n"
            << "                         included): seconds (12.5) or m:ss.s (1:02.5), counted\n"
            << "                         from the replay's first record; outputs are named\n"
            << "                         VH_<level>_<driver> 0m12.5s-1m02.5s.rpl; with --map,\n"
            << "                         draw that part\n"
            << "  --replace              replace an existing file of an output's name that holds\n"
            << "                         another race (one of the same race is always replaced)\n"
            << "  --keep-both            keep such a file, and name the new output\n"
            << "                         VH_<level>_<driver> (2).rpl, (3), ...\n"
            << "  -q, --quiet            show no progress bar\n"
            << "  --list                 show what each replay holds and write nothing; also\n"
            << "                         checks each replay as a split would, and tells for each\n"
            << "                         output whether a file of its name holds the same race\n"
            << "                         or another one\n"
            << "  --json                 with --list: one JSON object per replay and line\n"
            << "  --map FILE.svg         draw the race seen from above into FILE.svg, with the\n"
            << "                         vehicles -v names (all by default), and split nothing\n"
            << "  -h, --help             show this help\n"
            << "  -V, --version          show the version\n\n"
            << "An output replaces an existing file of its name only when that file holds the\n"
            << "same race: the same bytes in every line but the demoRecordPtr value. Otherwise\n"
            << "the replay fails, unless --replace or --keep-both is given.\n\n"
            << "Exit status: 0 when every replay was split (or listed), 1 when any failed or\n"
            << "was refused, 2 for a usage error, 130 when stopped (Ctrl-C) before its outputs\n"
            << "were put in place.\n";
}

// The long options that have no short form.
enum : int { kUseRecordPtr = 256, kReplace, kKeepBoth, kList, kJson, kVersion, kMap, kFrom, kTo };

// Long-only options use values from 256 up, so they can never equal a short option's character.
// The all-zero last entry marks the end of the table for getopt_long.
const option kLong[] = {
    {"use-record-ptr", no_argument, nullptr, kUseRecordPtr}, {"output-dir", required_argument, nullptr, 'o'},
    {"vehicle", required_argument, nullptr, 'v'},           {"replace", no_argument, nullptr, kReplace},
    {"keep-both", no_argument, nullptr, kKeepBoth},          {"quiet", no_argument, nullptr, 'q'},
    {"list", no_argument, nullptr, kList},                   {"json", no_argument, nullptr, kJson},
    {"help", no_argument, nullptr, 'h'},                     {"version", no_argument, nullptr, 'V'},
    {"map", required_argument, nullptr, kMap},               {"from", required_argument, nullptr, kFrom},
    {"to", required_argument, nullptr, kTo},                 {nullptr, 0, nullptr, 0}};

// The option `c` as the user wrote it in `given`: "--name" without its value, or "-x".
std::string NameOf(int c, int index, const std::string& given) {
  // index is at least 0 only when getopt_long matched a long option; the parse loop resets it to
  // -1 after each option so a stale index is not reused.
  if (index >= 0) return std::string("--") + kLong[index].name;
  // This covers an unknown or misused long option. Anything from "=" on is cut, so "--list=yes" is
  // named "--list".
  if (given.rfind("--", 0) == 0) return given.substr(0, given.find('='));
  // For ':' and '?', getopt stores the offending character in optopt: "-o" with no value returns
  // ':' with optopt 'o', giving "-o".
  return std::string("-") + static_cast<char>(c == ':' || c == '?' ? optopt : c);
}

// Adds the vehicles `which` names: "1,3,5" names three positions; anything else one vehicle,
// as a driver's name may hold a comma.
void AddVehicles(const std::string& which, std::vector<std::string>& vehicles) {
  // Only digits and single inner commas count as a list. "1,3,5" gives three entries, while
  // "1,,3", ",2", "3," and "Bob, Jr" each stay one entry. front() and back() need a non-empty
  // string; Take rejects empty values before calling this.
  if (which.find_first_not_of("0123456789,") != std::string::npos || which.find(",,") != std::string::npos ||
      which.front() == ',' || which.back() == ',') {
    vehicles.push_back(which);
    return;
  }
  // For "1,3": start 0 finds the comma at 1 and adds "1". Start 2 finds no comma, so comma becomes
  // the size, 3, and "3" is added. start becomes 4, past the size, and the loop ends.
  for (std::size_t start = 0, comma; start <= which.size(); start = comma + 1) {
    comma = std::min(which.find(',', start), which.size());
    vehicles.push_back(which.substr(start, comma - start));
  }
}

// Takes the option `c` into `options`; false when the program has answered it already.
bool Take(int c, const std::string& name, const std::string& given, Options& options) {
  // A false return makes ParseArguments stop and return nullopt without checking anything further.
  switch (c) {
    case 'h': PrintHelp(); return false;
    case 'V':
    case kVersion: std::cout << "vehisect-cli " << VEHISECT_VERSION << "\n"; return false;
    case kUseRecordPtr: options.split.useRecordPtr = true; break;
    case 'q': options.quiet = true; break;
    case kReplace: options.replace = true; break;
    case kKeepBoth: options.keepBoth = true; break;
    case kList: options.list = true; break;
    case kJson: options.json = true; break;
    case 'o':
    case 'v':
    case kMap:
      // A value given as "--output-dir=" arrives as an empty optarg rather than a missing one, so
      // it is caught here.
      if (*optarg == '\0') throw UsageError{"option " + name + " needs a value, found an empty one"};
      if (c == 'v') {
        // Repeated -v options add to the list rather than replacing it.
        AddVehicles(optarg, options.split.vehicles);
      } else {
        (c == 'o' ? options.outputFolder : options.map) = optarg;
      }
      break;
    case kFrom:
    case kTo: {
      const std::optional<double> seconds = ParseRaceTime(optarg);
      if (!seconds) throw UsageError{"option " + name + " needs a time, seconds or m:ss.s, found \"" + std::string(optarg) + "\""};
      // The first --from or --to creates the part spanning 0 to kLongestRaceSeconds, so a lone
      // --from runs to the end and a lone --to starts at 0. A repeated option overwrites its own
      // bound, so the last one wins.
      if (!options.split.part) options.split.part = RacePart{0, kLongestRaceSeconds};
      (c == kFrom ? options.split.part->from : options.split.part->to) = *seconds;
      break;
    }
    // getopt returns ':' for a missing value only because the short option string begins with ':'.
    case ':': throw UsageError{"option " + name + " needs a value"};
    default:
      // A long option that exists but was given a value, or one that does not exist.
      if (optopt != 0 && given.rfind("--", 0) == 0) throw UsageError{"option " + name + " takes no value"};
      throw UsageError{"unknown option " + name};
  }
  return true;
}

void Check(const Options& options) {
  // The rules run in this order, so when several are broken only the first is reported.
  if (options.replays.empty()) throw UsageError{"no replay given"};
  if (options.json && !options.list) throw UsageError{"--json goes with --list"};
  if (options.list && !options.split.vehicles.empty()) throw UsageError{"--vehicle does not go with --list"};
  if (options.replace && options.keepBoth) throw UsageError{"--replace and --keep-both do not go together"};
  if (!options.map.empty() && (options.list || options.keepBoth || !options.outputFolder.empty())) {
    throw UsageError{"--map goes with -v and --replace only"};
  }
  if (!options.map.empty() && options.replays.size() != 1) throw UsageError{"--map draws one replay"};
  if (options.list && options.split.part) throw UsageError{"--from and --to do not go with --list"};
  // "--from 1:00 --to 30" is rejected here, since 60 is greater than 30. Equal bounds pass.
  if (options.split.part && options.split.part->from > options.split.part->to) {
    throw UsageError{"--from " + RaceTimeText(options.split.part->from) + " comes after --to " +
                     RaceTimeText(options.split.part->to)};
  }
}

}  // namespace

std::optional<Options> ParseArguments(const std::vector<std::string>& args) {
  // getopt_long expects a program name in argv[0] and a null pointer at argv[argc]. storage owns
  // the strings and is not changed after this, so the char pointers into it stay valid; getopt may
  // reorder the argv pointers, never storage.
  std::vector<std::string> storage = {"vehisect-cli"};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(storage.size());

  Options options;
  // Clearing opterr keeps getopt from printing its own messages; problems surface through
  // UsageError instead.
  opterr = 0;  // its problems are told in our words
  // getopt keeps its position in globals, so optind is reset for each call of ParseArguments.
  optind = 1;
  for (int index = -1, c; (c = getopt_long(argc, argv.data(), ":hqVo:v:", kLong, &index)) != -1; index = -1) {
    // given is the argv element getopt last moved past; NameOf and the default case use it to tell
    // long spellings from short ones.
    const std::string given = argv[optind - 1];
    if (!Take(c, NameOf(c, index, given), given, options)) return std::nullopt;
  }
  // The operands are whatever getopt_long leaves from optind on.
  for (int i = optind; i < argc; ++i) {
#ifdef _WIN32
    // Windows programs answer "/?" with their usage.
    if (std::string_view(argv[i]) == "/?") {
      PrintHelp();
      return std::nullopt;
    }
#endif
    options.replays.push_back(argv[i]);
  }
  // Check runs only once every option has been taken, because its rules compare options with each
  // other.
  Check(options);
  return options;
}

}  // namespace vehisect::cli
