#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "replay/base/other_race.h"
#include "replay/run/timeline.h"

namespace vehisect {

struct ReplayListing;
struct ReplayOutcome;

/// The window operations a run calls: its progress. How a run ends, the front end reports.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  /// Sets the progress maximum: the record count.
  virtual void SetProgressMax(float maximum) = 0;
  /// Sets the progress value: the records done.
  virtual void SetProgressValue(float value) = 0;
};

/// Window operations that show nothing, for runs without a window to report to.
class NullProgress : public ProgressSink {
 public:
  void SetProgressMax(float) override {}
  void SetProgressValue(float) override {}
};

/// What a run of replays tells and asks of its front end, on the run's thread, in the run's
/// order: each replay starting, its progress, its listing's vehicles to choose, a wait for
/// another run's lock, the question about another race's files, the notices about other
/// runs' leftovers, and its outcome. Every method is pure: a front end decides about each.
/// What the player chose of a replay: its vehicles, by index from 0, and a part of its race.
struct VehicleSelection {
  std::vector<std::size_t> vehicles;
  std::optional<RacePart> part;  ///< none: the whole race
};

class RunObserver : public ProgressSink {
 public:
  /// Told as `replay` begins, before any progress of it.
  virtual void Starting(const std::filesystem::path& replay) = 0;
  /// The folder for the outputs of `replay`: its own, or one the player or the options name.
  virtual std::filesystem::path FolderFor(const std::filesystem::path& replay) = 0;
  /// Asked, when the batch chooses vehicles, which vehicles of `replay` to write, of which
  /// part of its race; none leaves the replay as it was.
  virtual std::optional<VehicleSelection> ChooseVehicles(const std::filesystem::path& replay,
                                                         const ReplayListing& listing) = 0;
  /// Told once, with the folder, when a commit must wait for another run's lock on it.
  virtual void Waiting(const std::filesystem::path& folder) = 0;
  /// Asked about existing files of another race under the outputs' names, before the folder's
  /// lock is taken and anything is replaced.
  virtual OtherRace AskOtherRace(const OtherRaceQuestion& question) = 0;
  /// Told what a commit removed or left of other runs' files, one sentence each (UTF-8).
  virtual void Notice(const std::string& note) = 0;
  /// Told of each replay's outcome as soon as it is known.
  virtual void Finished(const ReplayOutcome& outcome) = 0;
};

}  // namespace vehisect
