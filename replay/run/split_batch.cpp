/*
 * Splits a batch of replays one after another, each through SplitOne, and gathers an outcome per
 * replay. SplitBatch builds one CommitOptions shared by every replay, routing the commit's
 * questions, waits and notices to the observer, then for each replay calls Starting, splits it
 * with progress passed through a fresh throttle, and calls Finished with its outcome. SplitOne may
 * first list the replay and ask the observer which vehicles and part to write, then hands its
 * choice to SplitReplay. Errors never leave SplitOne: each becomes an outcome kind and message.
 * The batch ends early on a cancel request or a stopped outcome.
 */
#include "replay/run/split_batch.h"

#include "replay/base/error.h"
#include "replay/base/paths.h"
#include "replay/base/throttle.h"
#include "replay/commit/batch.h"
#include "replay/commit/outputs.h"
#include "replay/commit/run_files.h"
#include "replay/run/splitter.h"

namespace vehisect {
namespace {

// Lets the progress of a run through to `sink` as the throttle allows.
class ThrottledProgress : public ProgressSink {
 public:
  ThrottledProgress(ProgressSink& sink, std::chrono::milliseconds every) : sink_(sink), throttle_(every) {}
  // The maximum always passes through; only values are throttled, and the throttle needs the
  // maximum to judge them.
  void SetProgressMax(float maximum) override {
    maximum_ = maximum;
    sink_.SetProgressMax(maximum);
  }
  void SetProgressValue(float value) override {
    if (throttle_.Due(value, maximum_)) sink_.SetProgressValue(value);
  }

 private:
  ProgressSink& sink_;
  ProgressThrottle throttle_;
  float maximum_ = 0;
};

// Other-race and replaceable refusals count as declined; faults and an early end of file count as
// failed.
ReplayOutcome::Kind KindOf(const ReplayError& e) {
  switch (e.kind()) {
    case ReplayError::Kind::kOtherRace:
    case ReplayError::Kind::kReplaceable: return ReplayOutcome::Kind::kDeclined;
    case ReplayError::Kind::kCancelled: return ReplayOutcome::Kind::kStopped;
    case ReplayError::Kind::kNotRestored: return ReplayOutcome::Kind::kNotRestored;
    case ReplayError::Kind::kFault:
    case ReplayError::Kind::kEndOfFile: break;
  }
  return ReplayOutcome::Kind::kFailed;
}

ReplayOutcome SplitOne(FileSystem& files, const std::filesystem::path& replay, const BatchOptions& options,
                       const CommitOptions& commit, RunObserver& observer, ProgressSink& progress) {
  // A copy, so that one replay's chosen vehicles and part do not carry over to the next replay.
  SplitOptions split = options.split;
  ReplayOutcome outcome;
  outcome.replay = replay;
  try {
    const std::filesystem::path folder = observer.FolderFor(replay);
    if (options.chooseVehicles) {
      // The listing reads the whole replay once, reporting on the same progress, before the split
      // reads it again.
      const ReplayListing listing = ListReplay(files, replay, folder, &progress, options.cancel);
      // One vehicle is refused by the split, as without a choice.
      if (listing.vehicles.size() > 1) {
        const std::optional<VehicleSelection> chosen = observer.ChooseVehicles(replay, listing);
        // No answer, or an empty choice, declines the replay without writing anything.
        if (!chosen || chosen->vehicles.empty()) {
          outcome.kind = ReplayOutcome::Kind::kDeclined;
          return outcome;
        }
        split.chosen = chosen->vehicles;
        // The batch options' part stays when the player chose none.
        if (chosen->part) split.part = chosen->part;
      }
    }
    SplitResult result = SplitReplay(files, replay, split, progress, folder, commit);
    outcome.files = std::move(result.files);
    outcome.warnings = std::move(result.warnings);
    // A refused split still hands back whatever files and warnings it reported.
    if (result.refused) {
      outcome.kind = ReplayOutcome::Kind::kRefused;
      outcome.message = PathToUtf8(replay).append(": ").append(RefusalOnOneLine());
    }
  } catch (const ReplayError& e) {
    outcome.kind = KindOf(e);
    // Marks a refusal the front end can offer to redo with replacing.
    outcome.replaceable = e.kind() == ReplayError::Kind::kReplaceable;
    outcome.message = e.what();
  } catch (const std::exception& e) {
    // A replay error names the file and line; anything else (memory, threads) is rare, and
    // ends this replay only.
    outcome.kind = ReplayOutcome::Kind::kFailed;
    outcome.message = e.what();
  }
  return outcome;
}

}  // namespace

bool CanWriteIn(FileSystem& files, const std::filesystem::path& folder) {
  // The probe carries a run file's name, so any copy left behind has a run file's name.
  const std::filesystem::path probe = RunFilePath(folder, "vehisect-probe", {NewRun(), 0, "new"});
  const bool created = static_cast<bool>(*files.Create(probe));
  if (created) files.Remove(probe);
  return created;
}

std::vector<ReplayOutcome> SplitBatch(FileSystem& files, const std::vector<std::filesystem::path>& replays,
                                      const BatchOptions& options, RunObserver& observer) {
  Batch batch(files, replays);
  CommitOptions commit;
  commit.batch = &batch;
  commit.cancel = options.cancel;
  // The lambdas hold the observer by reference; they are used only within this call.
  commit.otherRace = [&observer](const OtherRaceQuestion& question) { return observer.AskOtherRace(question); };
  commit.waiting = [&observer](const std::filesystem::path& folder) { observer.Waiting(folder); };
  commit.notice = [&observer](const std::string& note) { observer.Notice(note); };
  std::vector<ReplayOutcome> outcomes;
  for (const std::filesystem::path& replay : replays) {
    // A cancel request before a replay starts leaves it and all later replays without an outcome.
    if (options.cancel != nullptr && options.cancel->requested()) break;
    observer.Starting(replay);
    // Made anew for each replay, so throttling starts over with each one.
    ThrottledProgress throttled(observer, options.progressEvery);
    outcomes.push_back(SplitOne(files, replay, options, commit, observer, throttled));
    observer.Finished(outcomes.back());
    if (outcomes.back().kind == ReplayOutcome::Kind::kStopped) break;
  }
  return outcomes;
}

}  // namespace vehisect
