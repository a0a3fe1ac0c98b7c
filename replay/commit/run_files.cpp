/*
 * Builds and reads the names of run files. NewRun makes a run's 16 hex digits: eight from the
 * folded host name's hash, then eight random ones. RunFileTail puts process, run, output number
 * and kind into ".vehisect-PID-RUN-K.KIND", and RunFilePath fits that after the output's name.
 * ParseRunFile reads such a tail back, and OnThisHost compares the first eight digits.
 */
#include "replay/commit/run_files.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <random>
#include <regex>

#include "replay/base/case_fold.h"
#include "replay/base/paths.h"
#include "replay/base/process.h"

namespace vehisect {

namespace {

constexpr char kRunMark[] = ".vehisect-";

// The first 8 digits of this computer's runs: its name, folded, hashed (FNV-1a).
std::string HostDigits() {
  // Hashed once per process; later calls return the stored digits.
  static const std::string digits = [] {
    std::uint32_t hash = 2166136261u;
    for (const char c : FoldUtf8(HostName())) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash));
    return std::string(hex);
  }();
  return digits;
}

}  // namespace

RunId NewRun() {
  static std::mutex mutex;
  static std::mt19937 random{std::random_device{}()};
  // The generator is shared by every caller, so draws are serialised.
  const std::lock_guard lock(mutex);
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(random()));
  return {ThisProcess(), HostDigits() + hex};
}

bool OnThisHost(const RunId& run) { return run.run.starts_with(HostDigits()); }

std::filesystem::path RunFilePath(const std::filesystem::path& folder, const std::string& name, const RunFileName& file) {
  return OutputPath(folder, FittedName(name, RunFileTail(file)));
}

std::string RunFileTail(const RunFileName& file) {
  return kRunMark + std::to_string(file.run.process) + "-" + file.run.run + "-" + std::to_string(file.output) + "." +
         file.kind;
}

std::optional<RunFileName> ParseRunFile(const std::string& name) {
  // The tail must end the name, and "kept" is left out, so kept files never match;
  // ".vehisect-412-0a1b2c3d4e5f6071-3.new" gives process 412, output 3, kind "new".
  static const std::regex tail(R"(\.vehisect-([0-9]{1,10})-([0-9a-f]{16})-([0-9]{1,9})\.(new|old|journal|done)$)");
  std::smatch match;
  if (!std::regex_search(name, match, tail)) return std::nullopt;
  RunFileName file;
  file.run.process = std::stoul(match[1]);
  file.run.run = match[2];
  file.output = std::stoul(match[3]);
  file.kind = match[4];
  return file;
}

}  // namespace vehisect
