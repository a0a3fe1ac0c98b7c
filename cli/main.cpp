// vehisect-cli: splits replays from the command line through the same core as the window.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/look.h"
#include "cli/options.h"
#include "cli/terminal.h"
#include "replay/base/error.h"
#include "replay/base/paths.h"
#include "replay/base/system_files.h"
#include "replay/run/split_batch.h"

namespace vehisect::cli {
namespace {

// The exit status of a run that was stopped, as shells give for Ctrl-C.
constexpr int kStopped = 130;

// Prints what became of one replay, the files written on stdout: whether it was split.
bool Report(const ReplayOutcome& outcome) {
  for (const std::filesystem::path& file : outcome.files) std::cout << PathToUtf8(file) << "\n";
  FlushOutput();
  const bool split = outcome.kind == ReplayOutcome::Kind::kSplit;
  if (!split) {
    std::cerr << "vehisect-cli: " << outcome.message;
    // The core names no option of ours: the way to another answer is the command line's.
    if (outcome.replaceable) {
      std::cerr << "; use --replace to replace it or --keep-both to keep both";
    }
    std::cerr << "\n";
  }
  for (const std::string& warning : outcome.warnings) std::cerr << "vehisect-cli: warning: " << warning << "\n";
  return split;
}

// What a run tells the command line: its bar on the console, the files written and every
// failure, notice and wait on stdout and stderr, the answer of --replace or --keep-both.
class Printer : public RunObserver {
 public:
  Printer(const Options& options, std::filesystem::path folder)
      : console_(!options.quiet && IsTerminal(stderr)),
        folder_(std::move(folder)),
        otherRace_(options.replace ? OtherRace::kReplace : options.keepBoth ? OtherRace::kKeepBoth : OtherRace::kStop) {}
  /// 0 while every replay was split, else 1.
  int status = 0;

  void SetProgressMax(float maximum) override { console_.SetProgressMax(maximum); }
  void SetProgressValue(float value) override { console_.SetProgressValue(value); }
  void Starting(const std::filesystem::path& replay) override { console_.Start(PathToUtf8(replay)); }
  std::filesystem::path FolderFor(const std::filesystem::path&) override { return folder_; }
  std::optional<VehicleSelection> ChooseVehicles(const std::filesystem::path&, const ReplayListing&) override {
    return std::nullopt;  // the command line names its vehicles with -v instead
  }
  void Waiting(const std::filesystem::path& folder) override {
    std::cerr << "vehisect-cli: waiting for another run writing to " << PathToUtf8(folder) << "\n";
  }
  OtherRace AskOtherRace(const OtherRaceQuestion&) override { return otherRace_; }
  void Notice(const std::string& note) override { std::cerr << "vehisect-cli: " << note << "\n"; }
  void Finished(const ReplayOutcome& outcome) override {
    console_.Clear();
    if (!Report(outcome)) status = 1;
  }

 private:
  Console console_;
  std::filesystem::path folder_;
  OtherRace otherRace_;
};

int SplitAll(FileSystem& files, const Options& options) {
  const std::filesystem::path folder = PathFromUtf8(options.outputFolder);
  if (const std::error_code ec = folder.empty() ? std::error_code() : files.CreateFolders(folder)) {
    std::cerr << "vehisect-cli: " << options.outputFolder << ": expected an output folder, found " << ec.message() << "\n";
    return 1;
  }
  const StopSignals signals;
  std::vector<std::filesystem::path> replays;
  for (const std::string& replay : options.replays) replays.push_back(PathFromUtf8(replay));
  BatchOptions batch;
  batch.split = options.split;
  batch.cancel = &signals.stop();
  batch.progressEvery = std::chrono::milliseconds(100);
  Printer printer(options, folder);
  const std::vector<ReplayOutcome> outcomes = SplitBatch(files, replays, batch, printer);
  const bool stopped = outcomes.size() < replays.size() ||
                       (!outcomes.empty() && outcomes.back().kind == ReplayOutcome::Kind::kStopped);
  return stopped ? kStopped : printer.status;
}

int Run(FileSystem& files, const std::vector<std::string>& args) {
  std::optional<Options> options;
  try {
    options = ParseArguments(args);
  } catch (const UsageError& e) {
    std::cerr << "vehisect-cli: " << e.problem << "; see 'vehisect-cli --help'\n";
    return 2;
  }
  const int status = !options                  ? 0
                     : options->list             ? List(files, *options)
                     : !options->map.empty()     ? Draw(files, *options)
                                                 : SplitAll(files, *options);
  // The paths printed are the run's result: a full disk or a closed output must not pass for
  // success.
  FlushOutput();
  if (OutputError() != 0) {
    std::cerr << "vehisect-cli: standard output: expected to write the results, found "
              << SystemErrorText(OutputError()) << "\n";
    return status == 0 ? 1 : status;
  }
  return status;
}

}  // namespace
}  // namespace vehisect::cli

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  vehisect::SetUpTerminal();
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(vehisect::PathToUtf8(std::filesystem::path(argv[i])));
  return vehisect::cli::Run(vehisect::SystemFiles(), args);
}
#else
int main(int argc, char** argv) {
  return vehisect::cli::Run(vehisect::SystemFiles(), std::vector<std::string>(argv + 1, argv + argc));
}
#endif
