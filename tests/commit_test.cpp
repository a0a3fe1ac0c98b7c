#include <gtest/gtest.h>

#include <regex>

#include <algorithm>
#include <optional>
#include <sstream>
#include <thread>

#include "fake_progress.h"
#include "memory_files.h"
#include "recorded_files.h"
#include "replay/base/error.h"
#include "replay/base/paths.h"
#include "replay/base/process.h"
#include "replay/commit/folder_lock.h"
#include "replay/commit/outputs.h"
#include "replay/run/splitter.h"
#include "replay_builder.h"

namespace vehisect {
namespace {

using namespace testing;  // the fakes and the replay builder
using Names = std::set<std::string>;

// The steps of a commit as a log, with the run's part of temporary names as "*".
std::vector<std::string> Log(const RecordedFiles& files) {
  const auto name = [](const std::string& name) {
    const std::size_t run = name.find(".vehisect-");
    return run == std::string::npos ? name : name.substr(0, run) + ".*" + name.substr(name.rfind('.'));
  };
  std::vector<std::string> log;
  for (const FileOp& op : files.Steps()) {
    switch (op.kind) {
      case FileOp::kRename: log.push_back("rename " + name(op.a) + " " + name(op.b)); break;
      case FileOp::kLink: log.push_back("keep " + name(op.a) + " " + name(op.b)); break;
      case FileOp::kCreate: log.push_back("keep " + name(op.b) + " " + name(op.a)); break;
      case FileOp::kFlush: log.push_back("flush " + name(op.a)); break;
      case FileOp::kFlushFolder: log.push_back("flush the folder"); break;
      case FileOp::kRemove: log.push_back("remove " + name(op.a)); break;
    }
  }
  return log;
}

class CommitTest : public ::testing::Test {
 protected:
  MemoryFiles disk;
  MemoryFolder folder{disk, "/replays"};
  ReplayBuilder replay = ThreeVehicleRace();
  FakeProgress progress;
  const Names before = {"VH_CANYON_Ann.rpl", "VH_CANYON_Cy.rpl"};
  const Names after = {"VH_CANYON_Ann.rpl", "VH_CANYON_Bo.rpl", "VH_CANYON_Cy.rpl"};
  MemoryFolder out{disk, "/out"};

  // Empties `out` but for the older outputs.
  void Reset() {
    disk = MemoryFiles();
    for (const std::string& name : before) out.Write(name, "old " + name);
  }

  // Splits the replay into `out` through `files`; the error, or "no error".
  std::string Commit(FileSystem& files) { return CommitReplay(files, replay.Build(), out.path(), folder.path() / "race.rpl"); }
};

TEST_F(CommitTest, FlushesEveryOutputBeforeAnOlderFileGivesWayAndRemovesItLast) {
  RecordedFiles fresh(disk);
  EXPECT_EQ(Commit(fresh), "no error");
  // Into a folder without older files too, so that no name holds a file cut short, and the
  // names are on the disk when the run says it is done.
  // The lock is made whole and on the disk under the run's own name, then given its name.
  // The journal is on the disk before any name changes, and marked done once all have.
  const std::vector<std::string> lock = {"flush .vehisect.lock.*.new", "keep .vehisect.lock.*.new .vehisect.lock",
                                         "remove .vehisect.lock.*.new"};
  const std::vector<std::string> journal = {"flush .*.journal", "flush the folder"};
  const std::vector<std::string> done = {"flush the folder", "rename .*.journal .*.done", "flush the folder"};
  EXPECT_EQ(Log(fresh), (std::vector<std::string>{lock[0], lock[1], lock[2], "flush VH_CANYON_Ann.rpl.*.new",
                                                 "flush VH_CANYON_Bo.rpl.*.new", "flush VH_CANYON_Cy.rpl.*.new",
                                                 journal[0], journal[1],
                                                 "rename VH_CANYON_Ann.rpl.*.new VH_CANYON_Ann.rpl",
                                                 "rename VH_CANYON_Bo.rpl.*.new VH_CANYON_Bo.rpl",
                                                 "rename VH_CANYON_Cy.rpl.*.new VH_CANYON_Cy.rpl", done[0], done[1],
                                                 done[2], "remove .*.done", "remove .vehisect.lock"}));
  disk.Remove(out.path() / "VH_CANYON_Bo.rpl");
  RecordedFiles again(disk);
  EXPECT_EQ(Commit(again), "no error");
  EXPECT_EQ(Log(again), (std::vector<std::string>{
                           lock[0], lock[1], lock[2], "flush VH_CANYON_Ann.rpl.*.new", "flush VH_CANYON_Bo.rpl.*.new",
                           "flush VH_CANYON_Cy.rpl.*.new", journal[0], journal[1],
                           "keep VH_CANYON_Ann.rpl VH_CANYON_Ann.rpl.*.old",
                           "flush VH_CANYON_Ann.rpl.*.old", "rename VH_CANYON_Ann.rpl.*.new VH_CANYON_Ann.rpl",
                           "rename VH_CANYON_Bo.rpl.*.new VH_CANYON_Bo.rpl",
                           "keep VH_CANYON_Cy.rpl VH_CANYON_Cy.rpl.*.old", "flush VH_CANYON_Cy.rpl.*.old",
                           "rename VH_CANYON_Cy.rpl.*.new VH_CANYON_Cy.rpl", done[0], done[1], done[2],
                           "remove VH_CANYON_Ann.rpl.*.old", "remove VH_CANYON_Cy.rpl.*.old", "flush the folder",
                           "remove .*.done",
                           "remove .vehisect.lock"}));
  EXPECT_EQ(out.Names(), after);
}

// With any one step failing before the names are on the disk, every older output keeps its
// bytes and no file of the run is left; a failing flush of the folder fails the run with the
// outputs in place and the older files kept; a failure after it is only a warning, as is the
// removal of the lock file's own name, which is tried again as the lock is let go of.
TEST_F(CommitTest, AStepThatFailsChangesNothing) {
  RecordedFiles all(disk);
  Reset();
  Commit(all);
  for (int k = 1; k <= static_cast<int>(Log(all).size()); ++k) {
    Reset();
    RecordedFiles files(disk);
    files.failAt = k;
    const std::string error = Commit(files);
    const std::string step = Log(all)[static_cast<std::size_t>(k - 1)];
    const int folderFlush = 16;
    if (step.find(" .vehisect.lock.*.new") != std::string::npos && !step.starts_with("remove")) {
      EXPECT_EQ(error, PathToUtf8(out.path()) + ": expected a folder it can lock to put the outputs into, found "
                                                "Permission denied");
      EXPECT_EQ(out.Names(), before) << step;
      continue;
    }
    if (k == 7 || k == 8) {
      EXPECT_EQ(error, PathToUtf8(out.path()) + ": expected to write the commit's journal to the disk, found "
                                                "Permission denied");
      EXPECT_EQ(out.Names(), before) << step;
      continue;
    }
    if (k >= folderFlush || step == "remove .vehisect.lock.*.new") {
      const auto shown = [&](const char* name) { return PathToUtf8(out.path() / name); };
      const std::string masked = std::regex_replace(error, std::regex(R"(vehisect-[0-9]+-[0-9a-f]{16}-)"), "vehisect-*-");
      EXPECT_EQ(masked, k == folderFlush ? PathToUtf8(out.path()) + ": expected to write the folder to the disk, "
                                          "found Permission denied; the outputs are in place (" +
                                              shown("VH_CANYON_Ann.rpl") + ", " + shown("VH_CANYON_Bo.rpl") + ", " +
                                              shown("VH_CANYON_Cy.rpl") + ") but may not survive a power loss; their "
                                              "older files are kept as VH_CANYON_Ann.rpl.vehisect-*-1.old, "
                                              "VH_CANYON_Cy.rpl.vehisect-*-3.old: remove them once the outputs are safe"
                                        : "no error")
          << step;
      for (const std::string& name : after) EXPECT_EQ(out.Read(name).find("old"), std::string::npos) << step;
      // A failed mark of the journal leaves it removed instead, a failed flush nothing, the
      // lock's own name is tried again as it is let go of; any other failure leaves one file.
      const bool none = step == "flush the folder" || k == 17 || step == "remove .vehisect.lock.*.new";
      EXPECT_EQ(out.Names().size(), k == folderFlush ? 5u : none ? 3u : 4u) << step;
      continue;
    }
    const std::size_t name = step.find("VH_");
    const std::string failed = step.substr(name, step.find(".rpl", name) + 4 - name);
    const char* what = step.starts_with("flush") && step.ends_with(".new") ? "expected to write the output to the disk"
                       : step.starts_with("rename") ? (failed == "VH_CANYON_Bo.rpl" ? "expected to put the output in place"
                                                                                       : "expected to replace the output")
                                                    : "expected to keep the older file until the new one is in place";
    EXPECT_EQ(error, PathToUtf8(out.path() / failed) + ": " + what + ", found Permission denied") << step;
    EXPECT_EQ(out.Names(), before) << step;
    for (const std::string& name : before) EXPECT_EQ(out.Read(name), "old " + name) << step;
  }
}

// A run killed at any step leaves every name whole, old or new; the next run into the folder
// puts back a commit stopped before its names were all on the disk, ends one stopped after,
// and removes what the killed run left, but never the files of a run still going, whatever
// its process, nor anything that only looks like a leftover.
TEST_F(CommitTest, AKilledCommitIsPutBackOrEndedByTheNextRun) {
  const RunId going = NewRun();
  const std::string live = "VH_CANYON_Ann.rpl" + RunFileTail({going, 1, "new"});
  const std::string alike = "VH_CANYON_Ann.rpl.vehisect-1-" + going.run + "-x.old";
  const std::string aFolder = "VH_CANYON_Ann.rpl" + RunFileTail({going, 2, "old"});
  const std::string kept = "VH_CANYON_Ann.rpl" + RunFileTail({going, 3, "kept"});
  ReplayBuilder other = replay;
  other.level = "dunes.sit";
  for (int k = 1; k <= 22; ++k) {
    Reset();
    for (const std::string& name : {live, alike, kept}) out.Write(name, "live");
    disk.CreateFolders(out.path() / aFolder);
    std::error_code ec;
    const auto claim = disk.Claim(out.path() / live, ec);
    ASSERT_TRUE(claim) << ec.message();
    {
      RecordedFiles files(disk);
      files.failAt = k;
      files.dies = true;
      Commit(files);
    }
    std::vector<std::string> notices;
    ASSERT_EQ(CommitReplay(disk, other.Build(), out.path(), folder.path() / "dunes.rpl",
                           [&](const std::string& notice) { notices.push_back(notice); }),
              "no error");
    // Marked done at step 17: from there on the commit is the killed run's to end, not to undo.
    Names expected = k > 17 ? after : before;
    expected.insert({live, alike, aFolder, kept, "VH_DUNES_Ann.rpl", "VH_DUNES_Bo.rpl", "VH_DUNES_Cy.rpl"});
    EXPECT_EQ(out.Names(), expected) << k;
    for (const std::string& name : before) EXPECT_EQ(out.Read(name) == "old " + name, k <= 17) << k << name;
    const bool putBack = k > 11 && k <= 17;  // the first rename is step 11
    EXPECT_EQ(notices.size() > 0 && notices[0].starts_with("put back " + PathToUtf8(out.path() / "VH_CANYON_")), putBack) << k;
  }
}

// An older file that could not be put back is kept under a name of its own, which the message
// gives; where it cannot be moved aside either, the message names where it is, and says so
// when the lock file cannot be removed either (a disk turned read-only). No later run takes
// either for a leftover, though it takes the lock left behind for a stopped run's.
// A lock taken by another run while this one puts its outputs in place (a run in another
// container, where flock fails, may judge it stale): the run fails, naming the outputs that may
// hold the other's bytes, and leaves the other's lock.
TEST_F(CommitTest, ARunWhoseLockWasTakenMeanwhileFails) {
  struct TakenMeanwhile : ForwardingFiles {
    TakenMeanwhile(MemoryFiles& disk, std::filesystem::path lock) : ForwardingFiles(disk), disk_(disk), lock_(lock) {}
    std::error_code Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
      const std::error_code ec = ForwardingFiles::Rename(from, to);
      if (to.filename() == "VH_CANYON_Ann.rpl" && std::exchange(first_, false)) {
        disk_.Remove(lock_);
        disk_.Write(lock_, "another run's lock");
      }
      return ec;
    }
    MemoryFiles& disk_;
    std::filesystem::path lock_;
    bool first_ = true;
  };
  const std::filesystem::path lock = out.path() / kLockFileName;
  TakenMeanwhile taken(disk, lock);
  const auto shown = [&](const char* name) { return PathToUtf8(out.path() / name); };
  EXPECT_EQ(Commit(taken), PathToUtf8(lock) + ": expected the folder's lock to stay this run's through its commit, "
                           "found it taken by another run meanwhile; " + shown("VH_CANYON_Ann.rpl") + ", " +
                           shown("VH_CANYON_Bo.rpl") + ", " + shown("VH_CANYON_Cy.rpl") + " may hold that run's outputs");
  EXPECT_EQ(std::as_const(disk).Read(lock), "another run's lock");
}

TEST_F(CommitTest, AnOlderFileThatCouldNotBePutBackIsKept) {
  struct LockKept : RecordedFiles {
    using RecordedFiles::RecordedFiles;
    bool keepLock = false;
    std::error_code Remove(const std::filesystem::path& file) override {
      if (keepLock && file.filename() == kLockFileName) return std::make_error_code(std::errc::read_only_file_system);
      return RecordedFiles::Remove(file);
    }
  };
  // The rename of Cy, then the put-back of Ann and its rename aside; then its copy aside too;
  // then the lock's removal.
  for (const int variant : {0, 1, 2}) {
    Reset();
    LockKept files(disk);
    files.failing = variant == 0 ? std::set<int>{15, 18, 19} : std::set<int>{15, 18, 19, 20};
    files.keepLock = variant == 2;
    const std::string error = Commit(files);
    EXPECT_EQ(Log(files)[19], "keep VH_CANYON_Ann.rpl.*.old VH_CANYON_Ann.rpl.*.kept");
    const std::string kind = variant == 0 ? ".kept" : ".old";
    const auto names = out.Names();
    const auto kept = std::find_if(names.begin(), names.end(), [&](const std::string& n) { return n.ends_with(kind); });
    ASSERT_NE(kept, names.end());
    EXPECT_NE(error.find("; then could not put back " + PathToUtf8(out.path() / "VH_CANYON_Ann.rpl") +
                         " (new; its older file is " + *kept + ")"),
              std::string::npos)
        << error;
    EXPECT_EQ(error.ends_with("; then could not remove the lock file " + PathToUtf8(out.path() / kLockFileName) +
                              " (Read-only file system)"),
              variant == 2)
        << error;
    EXPECT_EQ(names.count(kLockFileName), variant == 2 ? 1u : 0u);
    EXPECT_EQ(Commit(disk), "no error");
    EXPECT_EQ(Commit(disk), "no error");
    EXPECT_EQ(out.Read(*kept), "old VH_CANYON_Ann.rpl");
  }
}

// The next run removes a leftover only when its run is proven gone: of this computer, its
// process ended, and its claim free; an older output only where it is redundant. What it
// leaves it names, links among them, but never this run's own files.
TEST_F(CommitTest, RemovesOnlyTheLeftoversOfRunsProvenGone) {
  const std::string here = NewRun().run.substr(0, 8);
  const auto left = [](unsigned long process, const std::string& host, std::size_t k, const char* kind) {
    return "VH_CANYON_Ann.rpl" + RunFileTail({{process, host + "01234567"}, k, kind});
  };
  const std::string gone = left(999999999, here, 1, "new"), claimed = left(ThisProcess(), here, 1, "new"),
                    free = left(ThisProcess(), here, 2, "new"), elsewhere = left(999999999, "ffffffff", 1, "new"),
                    same = left(999999999, here, 1, "old"), only = left(999999999, here, 3, "old"),
                    link = left(999999999, here, 4, "new");
  for (const bool locks : {true, false}) {
    MemoryFiles files;
    files.Write(out.path() / "VH_CANYON_Ann.rpl", "old VH_CANYON_Ann.rpl");
    for (const std::string& name : {gone, claimed, free, elsewhere, only}) files.Write(out.path() / name, "left");
    files.Write(out.path() / same, "old VH_CANYON_Ann.rpl");
    files.symlinks.insert(out.path() / link);
    std::error_code ec;
    const auto live = files.Claim(out.path() / claimed, ec);
    files.locks = locks;
    std::vector<std::string> notices;
    CommitOptions options;
    options.notice = [&](const std::string& notice) { notices.push_back(notice); };
    options.otherRace = [](const OtherRaceQuestion&) { return OtherRace::kReplace; };
    std::istringstream in(replay.Build());
    FileOutputStore store(files, out.path(), folder.path() / "race.rpl", options);
    SplitReplay(in, "race.rpl", false, progress, store);
    const auto path = [&](const std::string& name) { return PathToUtf8(out.path() / name); };
    // Where no claim can be had, nothing is proven: all is named, in the folder's order.
    std::vector<std::string> expected;
    if (locks) {
      expected = {"removed " + path(gone) + ", left by an earlier run", "removed " + path(same) + ", left by an earlier run",
                  "removed " + path(free) + ", left by an earlier run"};
    }
    // Each named for what it is.
    const auto unfinished = [&](const std::string& name) { return path(name) + " (an unfinished output of another run)"; };
    const auto older = [&](const std::string& name) {
      return path(name) + " (the older file of VH_CANYON_Ann.rpl, which another run replaced)";
    };
    const std::string linked = path(link) + " (not a file: only what a run writes is removed)";
    const std::string named = locks ? older(only) + ", " + unfinished(elsewhere) + ", " + linked
                                    : unfinished(claimed) + ", " + unfinished(free) + ", " + unfinished(gone) + ", " +
                                          older(same) + ", " + older(only) + ", " + unfinished(elsewhere) + ", " + linked;
    expected.push_back("left " + named + ": another run may still need them; remove them yourself once no Vehisect "
                                         "runs there");
    std::sort(expected.begin(), expected.end() - 1);
    std::sort(notices.begin(), notices.end() - 1);
    EXPECT_EQ(notices, expected) << locks;
  }
}

// A folder whose entries cannot be listed, or which cannot be locked, is refused before any
// name in it is taken: its leftovers and free names cannot be known, nor other runs kept out.
TEST_F(CommitTest, RefusesAFolderItCannotListOrLock) {
  struct Denied : ForwardingFiles {
    using ForwardingFiles::ForwardingFiles;
    bool list = true;
    std::error_code List(const std::filesystem::path&, std::vector<FolderEntry>&) override {
      return list ? std::make_error_code(std::errc::permission_denied) : std::error_code();
    }
    std::unique_ptr<Hold> CreateNew(const std::filesystem::path&, const std::string&, std::error_code& ec) override {
      ec = std::make_error_code(std::errc::read_only_file_system);
      return nullptr;
    }
  } denied(disk);
  Reset();
  EXPECT_EQ(Commit(denied), PathToUtf8(out.path()) + ": expected a folder it can lock to put the outputs into, found "
                            "Read-only file system");
  struct Unlisted : ForwardingFiles {
    using ForwardingFiles::ForwardingFiles;
    std::error_code List(const std::filesystem::path&, std::vector<FolderEntry>&) override {
      return std::make_error_code(std::errc::permission_denied);
    }
  } unlisted(disk);
  EXPECT_EQ(Commit(unlisted), PathToUtf8(out.path()) + ": expected a folder it can list to put the outputs into, found "
                              "Permission denied");
  EXPECT_EQ(out.Names(), before);
  for (const std::string& name : before) EXPECT_EQ(out.Read(name), "old " + name);
}

// The player's answer is awaited with the folder free for other runs.
TEST_F(CommitTest, AsksBeforeTakingTheFoldersLock) {
  MemoryFiles files;
  for (const std::string& name : before) files.Write(out.path() / name, "old " + name);
  std::istringstream in(replay.Build());
  CommitOptions options;
  int asked = 0;
  options.otherRace = [&](const OtherRaceQuestion& question) {
    ++asked;
    EXPECT_EQ(question.files.size(), 2u);
    FolderLock free(files, out.path(), std::chrono::milliseconds(0), nullptr, nullptr);
    return OtherRace::kKeepBoth;
  };
  FileOutputStore store(files, out.path(), folder.path() / "race.rpl", options);
  EXPECT_EQ(SplitReplay(in, "race.rpl", false, progress, store).outputs,
            (std::vector<std::string>{"VH_CANYON_Ann (2).rpl", "VH_CANYON_Bo.rpl", "VH_CANYON_Cy (2).rpl"}));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(files.Names(out.path()), (Names{"VH_CANYON_Ann.rpl", "VH_CANYON_Ann (2).rpl", "VH_CANYON_Bo.rpl",
                                            "VH_CANYON_Cy.rpl", "VH_CANYON_Cy (2).rpl"}));
}

TEST_F(CommitTest, OneCommitAtATimeIntoAFolder) {
  std::optional<FolderLock> first;
  first.emplace(disk, out.path(), std::chrono::milliseconds(0), nullptr, nullptr);
  int waited = 0;
  CancelToken stop;
  std::vector<std::string> errors;
  // Threads of their own: on Windows a thread may take its own lock again.
  for (const CancelToken* cancel : {static_cast<CancelToken*>(nullptr), &stop}) {
    std::thread([&] {
      try {
        FolderLock second(disk, out.path(), std::chrono::milliseconds(1000), cancel, [&] { ++waited; });
      } catch (const ReplayError& e) {
        errors.push_back(e.what());
      }
    }).join();
    stop.Request();
  }
  EXPECT_EQ(waited, 1);
  EXPECT_EQ(errors, (std::vector<std::string>{
                        PathToUtf8(out.path() / ".vehisect.lock") +
                            ": expected to put the outputs into the folder, found another run still writing to it "
                            "after 1 s; try again",
                        PathToUtf8(out.path()) + ": expected to split the replay, found the run stopped; no output "
                                                 "was written or changed"}));
  first.reset();
  std::thread([&] { FolderLock again(disk, out.path(), std::chrono::milliseconds(0), nullptr, nullptr); }).join();
  EXPECT_EQ(out.Names(), Names{});
}

}  // namespace
}  // namespace vehisect
