#include "replay/commit/leftovers.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <vector>

#include "replay/base/paths.h"
#include "replay/base/process.h"
#include "replay/base/text.h"
#include "replay/commit/journal.h"

namespace vehisect {
namespace {

bool SameRun(const RunId& a, const RunId& b) { return a.process == b.process && a.run == b.run; }

// The output name a run file was made for.
std::string OutputOf(const std::filesystem::path& file, const RunFileName& run) {
  const std::string name = PathToUtf8(file.filename());
  return name.substr(0, name.size() - RunFileTail(run).size());
}

// What a run file left in the folder is, for the player who finds it.
std::string WhatItIs(const std::filesystem::path& file, const RunFileName& run) {
  if (run.kind == "journal" || run.kind == "done") return "the journal of another run's commit";
  if (run.output == 0) {
    return run.kind == "old" ? "a second name of the folder's lock, made to take it over" : "a lock file being made";
  }
  return run.kind == "new" ? "an unfinished output of another run"
                           : "the older file of " + OutputOf(file, run) + ", which another run replaced";
}

// Whether an older output is no longer needed: its output's name still holds it, or its bytes.
// A run whose commit was cut short, or that could not put it back, may have left its only copy.
bool Redundant(FileSystem& files, const std::filesystem::path& old, const RunFileName& run) {
  if (run.output == 0) return true;  // a second name of a lock file, never an output's
  const std::filesystem::path output = old.parent_path() / PathFromUtf8(OutputOf(old, run));
  if (files.Equivalent(old, output)) return true;
  const std::unique_ptr<std::istream> a = files.Read(old), b = files.Read(output);
  return *a && *b && std::equal(std::istreambuf_iterator<char>(*a), {}, std::istreambuf_iterator<char>(*b), {});
}

void PutBack(FileSystem& files, const std::filesystem::path& folder, const RunId& gone,
             const std::function<void(const std::string&)>& tell) {
  const PutBackReport report = PutBackCommit(files, folder, gone);
  const char* why = " as they were before a run that was stopped in its commit";
  if (!report.restored.empty()) tell("put back " + CommaList(report.restored) + why);
  if (!report.unrestored.empty()) tell("could not put back " + CommaList(report.unrestored) + why);
}

enum class Proof { kGone, kLive, kUnknown };

// Whether the run that left `file` is proven gone: the run `stopped`, or one of this computer
// whose process ended, and with the file's claim free, which `claim` then holds.
Proof Judge(FileSystem& files, const std::filesystem::path& file, const RunId& run, const std::optional<RunId>& stopped,
            std::unique_ptr<Hold>& claim, std::error_code& ec) {
  // A run of another computer, or a live one of this, may still need it: a claim cannot tell
  // through every mount, its process can.
  const bool mine = OnThisHost(run);
  const bool stoppedHere = stopped && SameRun(*stopped, run);
  if (mine && !stoppedHere && run.process != ThisProcess() && ProcessStart(run.process) != 0) return Proof::kLive;
  if (!mine) return Proof::kUnknown;
  claim = files.Claim(file, ec);
  if (!claim && !ec) return Proof::kLive;  // a live run of this process, or through this mount
  return ec ? Proof::kUnknown : Proof::kGone;
}

// Puts back the commits of the runs proven gone whose journals are in `entries`.
void PutBackGone(FileSystem& files, const std::filesystem::path& folder, const std::vector<FolderEntry>& entries,
                 const std::optional<RunId>& stopped, const std::function<void(const std::string&)>& tell) {
  for (const FolderEntry& entry : entries) {
    const std::optional<RunFileName> run = ParseRunFile(PathToUtf8(entry.name));
    if (!run || run->kind != "journal" || !entry.regular) continue;
    std::unique_ptr<Hold> claim;
    std::error_code ec;
    if (Judge(files, folder / entry.name, run->run, stopped, claim, ec) != Proof::kGone) continue;
    claim.reset();  // the put-back removes it
    PutBack(files, folder, run->run, tell);
  }
}

// Removes the run file `file` of another run where that run is proven gone and it holds
// nothing the player may need; else adds it to `left`, named for what it is, unless a live
// run is at work on it.
void CleanOne(FileSystem& files, const std::filesystem::path& file, bool regular, const RunFileName& run,
              const std::optional<RunId>& stopped, const std::set<std::string>& finished, std::vector<std::string>& left,
              const std::function<void(const std::string&)>& tell) {
  if (!regular) {
    left.push_back(PathToUtf8(file) + " (not a file: only what a run writes is removed)");
    return;
  }
  std::unique_ptr<Hold> claim;  // held while removed
  std::error_code ec;
  const Proof proof = Judge(files, file, run.run, stopped, claim, ec);
  if (proof == Proof::kLive) return;
  const bool needed = run.kind == "journal" ||
                      (run.kind == "old" && finished.count(run.run.run) == 0 && !Redundant(files, file, run));
  if (proof == Proof::kUnknown || needed) {
    if (ec != std::errc::no_such_file_or_directory) left.push_back(PathToUtf8(file) + " (" + WhatItIs(file, run) + ")");
    return;
  }
  const bool stoppedHere = stopped && SameRun(*stopped, run.run);
  if (!files.Remove(file)) tell("removed " + PathToUtf8(file) + ", left by " + (stoppedHere ? "a run that was stopped" : "an earlier run"));
}

std::error_code Listed(FileSystem& files, const std::filesystem::path& folder, std::vector<FolderEntry>& entries) {
  entries.clear();
  return files.List(folder, entries);
}

}  // namespace

std::error_code CleanLeftovers(FileSystem& files, const std::filesystem::path& folder, const RunId& own,
                               const std::optional<RunId>& stopped,
                               const std::function<void(const std::string&)>& notice) {
  const auto tell = [&notice](const std::string& text) {
    if (notice) notice(text);
  };
  std::vector<FolderEntry> entries;
  if (const std::error_code ec = Listed(files, folder, entries)) return ec;
  PutBackGone(files, folder, entries, stopped, tell);
  if (const std::error_code ec = Listed(files, folder, entries)) return ec;
  // An older file has served once its run's outputs were all on the disk, as its journal says.
  std::set<std::string> finished;
  for (const FolderEntry& entry : entries) {
    const std::optional<RunFileName> run = ParseRunFile(PathToUtf8(entry.name));
    if (run && run->kind == "done") finished.insert(run->run.run);
  }
  std::vector<std::string> left;
  for (const FolderEntry& entry : entries) {
    const std::optional<RunFileName> run = ParseRunFile(PathToUtf8(entry.name));
    if (run && !SameRun(run->run, own)) CleanOne(files, folder / entry.name, entry.regular, *run, stopped, finished, left, tell);
  }
  if (!left.empty()) {
    tell("left " + CommaList(left) + ": another run may still need them; remove them yourself once no Vehisect runs there");
  }
  return {};
}

}  // namespace vehisect
