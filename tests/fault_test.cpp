// vehisect-cli when things go wrong around it: full and read-only disks, signals, inputs that
// are not replay files, a corrupt line of 100 MiB. Each run must end with a clear error, leave
// no temporary or partial file behind, and leave earlier outputs as they were.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "cli_runner.h"
#include "fake_form.h"
#include "replay/base/paths.h"
#include "replay/base/process.h"
#include "replay/base/system_files.h"
#include "replay/commit/folder_lock.h"
#include "replay/commit/run_files.h"
#include "replay_builder.h"
#include "temp_folder.h"
#include "tmpfs.h"

namespace vehisect {
namespace {

using testing::CliProcess;
using testing::FakeForm;
using testing::Shared;
using testing::Outcome;
using testing::ReplayBuilder;
using testing::RunCli;
using testing::TempFolder;
using testing::Tmpfs;
using testing::Unmount;
using testing::Vehicle;
using Names = std::set<std::string>;

// A second path to one folder through FUSE, as a network share or another computer reaches it:
// locks and claims taken through one path are not seen through the other.
class Bindfs {
 public:
  Bindfs(const std::filesystem::path& folder, const std::filesystem::path& at) : at_(at) {
    std::filesystem::create_directories(at);
    mounted_ = geteuid() == 0 &&
               std::system(("bindfs '" + folder.string() + "' '" + at.string() + "' 2>/dev/null").c_str()) == 0;
  }
  ~Bindfs() {
    if (mounted_) Unmount(at_);
  }
  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path at_;
  bool mounted_ = false;
};

// vehisect-cli under strace with `injection` (strace's -e inject=), which counts each system
// call apart. LeakSanitizer cannot run under a tracer.
std::vector<std::string> Traced(const std::string& injection) {
  return {"strace", "-f", "-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1", "-e",
          "inject=" + injection};
}

// Skips the test when `ready` does not hold, saying why; under CI=true, where every fault
// test must run, fails it instead.
#define RequireOrFail(ready, why)                                          \
  do {                                                                     \
    if (!(ready)) {                                                        \
      const char* ci = std::getenv("CI");                                  \
      if (ci != nullptr && std::string(ci) == "true") FAIL() << (why);     \
      GTEST_SKIP() << (why);                                               \
    }                                                                      \
  } while (false)

// Waits up to 30 s for `done` to hold.
template <typename Done>
bool WaitFor(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

class FaultTest : public ::testing::Test {
 protected:
  TempFolder folder;
  ReplayBuilder replay;

  // A replay of `records` vehicle records of two vehicles, as `race.rpl`.
  void WriteRace(int records) {
    replay.records.clear();
    replay.records.reserve(static_cast<std::size_t>(records));
    for (int i = 0; i < records; ++i) replay.records.push_back(Vehicle(std::to_string(i), i % 2 ? "1" : "0"));
    folder.Write("race.rpl", replay.Build());
  }

  static void ExpectCleanFailure(const Outcome& outcome) {
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(outcome.out, "");
  }
};

TEST_F(FaultTest, DiskFillingUpInTheRecordStream) {
  const Tmpfs disk(folder.path() / "disk", "size=256k");
  RequireOrFail(disk.mounted(), "mounting a small file system needs root");
  folder.Write("disk/VH_CANYON_Ann.rpl", "old");
  WriteRace(2000);
  const Outcome outcome = RunCli(folder.path(), {"-o", "disk", "race.rpl"});
  ExpectCleanFailure(outcome);
  EXPECT_NE(outcome.err.find(": expected to write the output, found No space left on device\n"), std::string::npos)
      << outcome.err;
  EXPECT_EQ(TempFolder::NamesIn(folder.path() / "disk"), Names{"VH_CANYON_Ann.rpl"});
  EXPECT_EQ(folder.Read("disk/VH_CANYON_Ann.rpl"), "old");
  // The picture says why too, and leaves nothing behind.
  folder.Write("disk/filler", std::string(std::size_t{300} << 10, 'f'));
  const Outcome map = RunCli(folder.path(), {"--map", "disk/race.svg", "race.rpl"});
  EXPECT_EQ(map.err, "vehisect-cli: disk/race.svg: expected to write the picture, found No space left on device\n");
  EXPECT_EQ(TempFolder::NamesIn(folder.path() / "disk"), (Names{"VH_CANYON_Ann.rpl", "filler"}));
}

TEST_F(FaultTest, ReadOnlyOutputFolder) {
  const Tmpfs disk(folder.path() / "ro", "size=1m");
  RequireOrFail(disk.mounted(), "mounting a file system needs root");
  folder.Write("ro/VH_CANYON_Ann.rpl", "old");
  ASSERT_TRUE(disk.Remount("ro"));
  WriteRace(10);
  const Outcome outcome = RunCli(folder.path(), {"-o", "ro", "race.rpl"});
  ExpectCleanFailure(outcome);
  EXPECT_EQ(outcome.err, "vehisect-cli: ro/VH_CANYON_Ann.rpl: expected to create the output, found Read-only file system\n");
  EXPECT_EQ(RunCli(folder.path(), {"--map", "ro/race.svg", "race.rpl"}).err,
            "vehisect-cli: ro/race.svg: expected to write the picture, found Read-only file system\n");
  EXPECT_EQ(TempFolder::NamesIn(folder.path() / "ro"), Names{"VH_CANYON_Ann.rpl"});
  EXPECT_EQ(folder.Read("ro/VH_CANYON_Ann.rpl"), "old");
  ASSERT_TRUE(disk.Remount("rw"));
}

TEST_F(FaultTest, SignalsDuringARunRemoveTheTemporaryFiles) {
  WriteRace(200000);  // about 80 MiB: long enough to be caught in the middle
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    const auto out = folder.path() / ("out" + std::to_string(signal));
    std::filesystem::create_directory(out);
    folder.Write(out / "VH_CANYON_Ann.rpl", "old");
    CliProcess cli(folder.path(), {"-q", "-o", out.filename().string(), "race.rpl"});
    // Signal once the outputs are being written.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (TempFolder::NamesIn(out).size() < 2 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    cli.Signal(signal);
    const Outcome outcome = cli.Wait();
    EXPECT_EQ(outcome.status, 130) << outcome.err;
    EXPECT_EQ(outcome.err, "vehisect-cli: race.rpl: expected to split the replay, found the run stopped; no output "
                           "was written or changed\n");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(TempFolder::NamesIn(out), Names{"VH_CANYON_Ann.rpl"});
    EXPECT_EQ(folder.Read(out / "VH_CANYON_Ann.rpl"), "old");
  }
}

// Two runs into one folder at once: each commit is whole, the later one wins, and the folder
// never holds outputs of both.
TEST_F(FaultTest, TwoRunsIntoOneFolderNeverMixTheirOutputs) {
  WriteRace(4);
  std::filesystem::create_directories(folder.path() / "a");
  std::filesystem::rename(folder.path() / "race.rpl", folder.path() / "a" / "race.rpl");
  WriteRace(5);
  std::filesystem::create_directories(folder.path() / "b");
  std::filesystem::rename(folder.path() / "race.rpl", folder.path() / "b" / "race.rpl");
  ASSERT_EQ(RunCli(folder.path() / "a", {"-q", "-o", "../a-out", "race.rpl"}).status, 0);
  ASSERT_EQ(RunCli(folder.path() / "b", {"-q", "-o", "../b-out", "race.rpl"}).status, 0);
  const auto outputsOf = [&](const std::string& out) {
    return folder.Read(out + "/VH_CANYON_Ann.rpl") + folder.Read(out + "/VH_CANYON_Bo.rpl");
  };
  const std::string a = outputsOf("a-out"), b = outputsOf("b-out");
  for (int pair = 0; pair < 200; ++pair) {
    CliProcess first(folder.path() / "a", {"-q", "--replace", "-o", "../out", "race.rpl"});
    CliProcess second(folder.path() / "b", {"-q", "--replace", "-o", "../out", "race.rpl"});
    EXPECT_EQ(first.Wait().status + second.Wait().status, 0);
    const std::string now = outputsOf("out");
    ASSERT_TRUE(now == a || now == b) << "pair " << pair;
    ASSERT_EQ(TempFolder::NamesIn(folder.path() / "out"), (Names{"VH_CANYON_Ann.rpl", "VH_CANYON_Bo.rpl"}));
  }
}

// A signal once the commit has begun lets it finish and tell the truth; a kill at any of its
// renames leaves every name whole, and the next run cleans up after it.
TEST_F(FaultTest, ASignalAtTheCommitLetsItFinishAndAKillLeavesWholeFiles) {
  RequireOrFail(std::system("strace -V >/dev/null 2>&1") == 0, "needs strace");
  WriteRace(10);
  const Names outputs = {"VH_CANYON_Ann.rpl", "VH_CANYON_Bo.rpl"};
  ASSERT_EQ(RunCli(folder.path(), {"-q", "-o", "new", "race.rpl"}).status, 0);
  const auto inject = [](const std::string& calls, const std::string& signal, int when) {
    return Traced(calls + ":signal=" + signal + ":when=" + std::to_string(when));
  };
  const std::string links = "link,linkat", renames = "rename,renameat,renameat2";
  const auto reset = [&] {
    for (const std::string& name : outputs) folder.Write("out/" + name, "old " + name);
  };
  std::filesystem::create_directory(folder.path() / "out");
  reset();
  const Outcome interrupted = CliProcess(folder.path(), {"-q", "--replace", "-o", "out", "race.rpl"}, inject(links, "SIGINT", 1)).Wait();
  EXPECT_EQ(interrupted.status, 0) << interrupted.err;
  EXPECT_EQ(interrupted.out, "out/VH_CANYON_Ann.rpl\nout/VH_CANYON_Bo.rpl\n");
  for (const std::string& name : outputs) EXPECT_EQ(folder.Read("out/" + name), folder.Read("new/" + name));

  // A link and a rename for each output; the first link gives the lock its name.
  for (int k = 1; k <= 4; ++k) {
    reset();
    const Outcome killed =
        CliProcess(folder.path(), {"-q", "--replace", "-o", "out", "race.rpl"},
                   inject(k <= 2 ? links : renames, "SIGKILL", k <= 2 ? k + 1 : k - 2))
            .Wait();
    EXPECT_NE(killed.status, 0) << k;
    for (const std::string& name : outputs) {
      const std::string bytes = folder.Read("out/" + name);
      EXPECT_TRUE(bytes == "old " + name || bytes == folder.Read("new/" + name)) << k << " " << name;
    }
    const Outcome next = RunCli(folder.path(), {"-q", "--replace", "-o", "out", "race.rpl"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.err.find("left by a run that was stopped"), std::string::npos) << k;
    // Killed after its first output took its name (at the second output's link or rename),
    // the run's commit is put back by the next run, which says so, and nothing is left.
    Names left = TempFolder::NamesIn(folder.path() / "out");
    for (const std::string& name : outputs) left.erase(name);
    EXPECT_EQ(left, Names{}) << k;
    EXPECT_EQ(next.err.find("put back out/VH_CANYON_Ann.rpl as they were before a run that was stopped in its "
                            "commit\n") != std::string::npos, k % 2 == 0) << next.err;
  }
}

// On FAT, which takes every spelling of a name for one file yet gives each its own identity,
// and has no hard links, the replay is never replaced and older outputs are replaced whole.
TEST_F(FaultTest, ACaseBlindDiskKeepsItsReplay) {
  RequireOrFail(geteuid() == 0 && std::system("command -v fusefat >/dev/null && command -v mkfs.vfat >/dev/null") == 0,
                "needs root, fusefat and mkfs.vfat");
  const auto disk = folder.path() / "disk";
  std::filesystem::create_directory(disk);
  const std::string image = (folder.path() / "fat.img").string();
  ASSERT_EQ(std::system(("mkfs.vfat -C '" + image + "' 4096 >/dev/null").c_str()), 0);
  RequireOrFail(std::system(("fusefat -o rw+ '" + image + "' '" + disk.string() + "' >/dev/null 2>&1").c_str()) == 0,
                "cannot mount with FUSE here");
  WriteRace(10);
  const std::string race = replay.Build();
  folder.Write("disk/vh_canyon_ann.rpl", race);
  folder.Write("disk/VH_CANYON_Bo.rpl", "old");
  const Outcome own = RunCli(disk, {"vh_canyon_ann.rpl"});
  const Outcome other = RunCli(folder.path(), {"-q", "-o", "disk/other", "race.rpl"});
  folder.Write("disk/other/VH_CANYON_Bo.rpl", "old");
  const Outcome replaced = RunCli(folder.path(), {"-q", "--replace", "-o", "disk/other", "race.rpl"});
  const std::string kept = folder.Read("disk/vh_canyon_ann.rpl");
  const Names names = TempFolder::NamesIn(disk / "other");
  Unmount(disk);
  EXPECT_EQ(own.err, "vehisect-cli: VH_CANYON_Ann.rpl: expected an output name other than the replay being split, "
                     "found the replay itself\n");
  EXPECT_EQ(kept, race);
  EXPECT_EQ(other.status + replaced.status, 0) << other.err << replaced.err;
  EXPECT_EQ(names, (Names{"VH_CANYON_Ann.rpl", "VH_CANYON_Bo.rpl"}));
}

// A run whose outputs could not all be put back, alone in its run, fails it, and says where
// the older file is.
TEST_F(FaultTest, ARunNotPutBackAloneFailsTheRun) {
  RequireOrFail(std::system("strace -V >/dev/null 2>&1") == 0, "needs strace");
  WriteRace(10);
  for (const char* name : {"VH_CANYON_Ann.rpl", "VH_CANYON_Bo.rpl"}) folder.Write(name, "old");
  // Bo's rename fails, then Ann's put-back, then its move aside, which a copy then makes.
  const Outcome outcome =
      CliProcess(folder.path(), {"-q", "--replace", "race.rpl"}, Traced("rename,renameat,renameat2:error=EACCES:when=2+"))
          .Wait();
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_NE(outcome.err.find("; then could not put back VH_CANYON_Ann.rpl (new; its older file is "), std::string::npos)
      << outcome.err;
}

// One folder through two paths, as two computers reach one share: a run through either waits
// for the other's commit, never removes what the other is writing, and never replaces the
// replay being split through the other path.
TEST_F(FaultTest, TwoPathsToOneFolderShareItsLock) {
  RequireOrFail(std::system("strace -V >/dev/null 2>&1 && command -v bindfs >/dev/null") == 0, "needs strace and bindfs");
  std::filesystem::create_directory(folder.path() / "out");
  const Bindfs other(folder.path() / "out", folder.path() / "mnt");
  RequireOrFail(other.mounted(), "needs root and FUSE");
  WriteRace(10);
  const Names outputs = {"VH_CANYON_Ann.rpl", "VH_CANYON_Bo.rpl"};
  const auto writing = [&] {
    for (const std::string& name : TempFolder::NamesIn(folder.path() / "out")) {
      if (name.ends_with("-2.new")) return true;
    }
    return false;
  };
  // First held in its commit (at its first rename), then while it writes (at the claim of its
  // second output).
  for (const std::string hold : {"rename,renameat,renameat2:delay_enter=1500000:when=1",
                                  "flock:delay_enter=1500000:when=2"}) {
    CliProcess first(folder.path(), {"-q", "--replace", "-o", "out", "race.rpl"}, Traced(hold));
    ASSERT_TRUE(WaitFor(writing)) << hold;
    const Outcome second = RunCli(folder.path(), {"-q", "--replace", "-o", "mnt", "race.rpl"});
    const Outcome held = first.Wait();
    EXPECT_EQ(held.status, 0) << hold << held.err;
    EXPECT_EQ(second.status, 0) << hold << second.err;
    EXPECT_EQ(TempFolder::NamesIn(folder.path() / "out"), outputs) << hold;
  }
  folder.Write("out/VH_CANYON_Ann.rpl", replay.Build());
  const Outcome own = RunCli(folder.path(), {"-q", "--replace", "-o", "out", "mnt/VH_CANYON_Ann.rpl"});
  EXPECT_EQ(own.err, "vehisect-cli: out/VH_CANYON_Ann.rpl: expected an output name other than the replay being "
                     "split, found the replay itself\n");
  EXPECT_EQ(folder.Read("out/VH_CANYON_Ann.rpl"), replay.Build());
}

// Where the file system takes no locks (NFS without its lock service), the lock file alone
// keeps runs apart, and leftovers are named, not removed.
TEST_F(FaultTest, SplitsWhereTheFileSystemTakesNoLocks) {
  RequireOrFail(std::system("strace -V >/dev/null 2>&1") == 0, "needs strace");
  WriteRace(10);
  const std::string left = "VH_CANYON_Ann.rpl.vehisect-999999999-0123456789abcdef-1.new";
  folder.Write(left, "partial");
  for (const char* error : {"ENOLCK", "EOPNOTSUPP"}) {
    const Outcome outcome =
        CliProcess(folder.path(), {"-q", "race.rpl"}, Traced(std::string("flock:error=") + error)).Wait();
    EXPECT_EQ(outcome.status, 0) << error << outcome.err;
    EXPECT_EQ(outcome.out, "VH_CANYON_Ann.rpl\nVH_CANYON_Bo.rpl\n") << error;
    EXPECT_EQ(folder.Names(), (Names{"race.rpl", left, "VH_CANYON_Ann.rpl", "VH_CANYON_Bo.rpl"})) << error;
  }
}

TEST_F(FaultTest, InputsThatAreNotReplayFiles) {
  std::filesystem::create_directory(folder.path() / "folder.rpl");
  ASSERT_EQ(mkfifo((folder.path() / "pipe.rpl").c_str(), 0600), 0);
  folder.Write("empty.rpl", "");
  const Outcome outcome = RunCli(folder.path(), {"folder.rpl", "pipe.rpl", "missing.rpl", "empty.rpl"});
  ExpectCleanFailure(outcome);
  EXPECT_EQ(outcome.err,
            "vehisect-cli: folder.rpl: expected a replay file, found that it is a folder, not a replay\n"
            "vehisect-cli: pipe.rpl: expected a replay file, found a special file\n"
            "vehisect-cli: missing.rpl: expected a replay file, found no such file\n"
            "vehisect-cli: empty.rpl:1: expected the \"demoLevel\" label line, found the end of the file\n");
  EXPECT_EQ(folder.Names(), (Names{"folder.rpl", "pipe.rpl", "empty.rpl"}));
}

// Its memory is measured by the benchmark.
TEST_F(FaultTest, AHundredMebibyteLineEndsTheRun) {
  {
    std::ofstream file(folder.path() / "long.rpl", std::ios::binary);
    file << "demoLevel\r\n";
    const std::string mebibyte(std::size_t{1} << 20, 'a');
    for (int i = 0; i < 100; ++i) file << mebibyte;
  }
  const Outcome outcome = RunCli(folder.path(), {"long.rpl"});
  ExpectCleanFailure(outcome);
  EXPECT_EQ(outcome.err, "vehisect-cli: long.rpl:2: expected a line of at most 1048576 bytes, found a longer one\n");
  EXPECT_EQ(folder.Names(), Names{"long.rpl"});
}

// Its memory is measured by the benchmark.
TEST_F(FaultTest, AHeaderOfFiveHundredMebibytesIsRefused) {
  {
    std::ofstream file(folder.path() / "objects.rpl", std::ios::binary);
    file << "demoLevel\r\ncanyon.sit\r\nweather\r\n0\r\nvehicleCount\r\n2\r\na.trk\r\nAnn\r\nb.trk\r\nBo\r\n"
            "detailLevel\r\n2\r\ndemoRecordPtr\r\n0\r\ndemoRecordCount\r\n0\r\n"
            "Original object locations\r\n541\r\n";
    const std::string line = std::string((std::size_t{1} << 20) - 2, 'o') + "\r\n";
    for (int i = 0; i < 541; ++i) file << line;
  }
  const Outcome outcome = RunCli(folder.path(), {"objects.rpl"});
  ExpectCleanFailure(outcome);
  EXPECT_EQ(outcome.err, "vehisect-cli: objects.rpl:22: expected at most 4 MiB before the first record, "
                         "found more by this line\n");
  EXPECT_EQ(folder.Names(), Names{"objects.rpl"});
}

// The leftovers of a run of this computer whose process has ended are removed by the next run
// into the folder, which says so; those of a run still going stay, and another computer's
// are named and left, as its runs cannot be seen from here.
TEST_F(FaultTest, RemovesWhatAKilledRunLeftAndSaysSo) {
  WriteRace(3);
  const RunId here = NewRun();
  const RunId ended{999999999, here.run};
  const std::string dead = "VH_CANYON_Ann.rpl" + RunFileTail({ended, 1, "new"});
  const std::string live = "VH_CANYON_Ann.rpl" + RunFileTail({here, 1, "new"});  // this test's
  const std::string other = "VH_CANYON_Ann.rpl.vehisect-999999999-0123456789abcdef-1.new";
  for (const std::string& name : {dead, live, other}) folder.Write(name, "partial");
  std::error_code ec;
  const auto claim = SystemFiles().Claim(folder.path() / live, ec);
  const Outcome outcome = RunCli(folder.path(), {"-q", "race.rpl"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "vehisect-cli: removed " + dead + ", left by an earlier run\n"
                         "vehisect-cli: left " + other + " (an unfinished output of another run): another run may "
                         "still need them; remove them yourself once no Vehisect runs there\n");
  EXPECT_EQ(folder.Names(), (Names{"race.rpl", live, other, "VH_CANYON_Ann.rpl", "VH_CANYON_Bo.rpl"}));
}

// Something other than a file under the lock's name is named at once, without following a
// link or waiting on a FIFO; a stop asked for is honoured before anything is tried.
TEST(FolderLockTest, NamesWhatIsNotALockFile) {
  const TempFolder folder;
  const std::filesystem::path lock = folder.path() / kLockFileName;
  const auto take = [&](const CancelToken* cancel) {
    try {
      FolderLock taken(SystemFiles(), folder.path(), std::chrono::milliseconds(0), cancel, nullptr);
      return std::string("taken");
    } catch (const ReplayError& e) {
      return std::string(e.what());
    }
  };
  const std::string shown = PathToUtf8(lock) + ": expected the folder's lock file, found ";
  ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
  EXPECT_EQ(take(nullptr), shown + "a special file; remove it if no Vehisect runs there");
  CancelToken stop;
  stop.Request();
  EXPECT_EQ(take(&stop), PathToUtf8(folder.path()) + ": expected to split the replay, found the run stopped; no "
                                                      "output was written or changed");
  std::filesystem::remove(lock);
  std::filesystem::create_directory(lock);
  EXPECT_EQ(take(nullptr), shown + "a folder; remove it if no Vehisect runs there");
  std::filesystem::remove(lock);
  // A stale lock of a process long gone, which a link must not pass for.
  folder.Write("elsewhere", "Vehisect is putting its outputs into this folder.\nhost=" + HostName() +
                                "\nprocess=999999999\nstarted=12345\nboot=" + BootId() + "\nrun=0123456789abcdef\n");
  std::filesystem::create_symlink(folder.path() / "elsewhere", lock);
  EXPECT_EQ(take(nullptr), shown + "a link; remove it if no Vehisect runs there");
  EXPECT_EQ(TempFolder::NamesIn(folder.path()), (std::set<std::string>{kLockFileName, "elsewhere"}));
}

// A folder this test cannot write in, whoever runs it: read-only for a user, a read-only
// mount for root, whom permissions do not stop.
class ReadOnlyFolder {
 public:
  ReadOnlyFolder(const std::filesystem::path& at, const std::string& name, const std::string& bytes) : at_(at) {
    std::filesystem::create_directories(at);
    if (geteuid() == 0) {
      tmpfs_.emplace(at, "size=1m");
      if (!tmpfs_->mounted()) return;
    }
    std::ofstream(at / name, std::ios::binary) << bytes;
    mounted_ = tmpfs_ ? tmpfs_->Remount("ro") : chmod(at.c_str(), 0555) == 0;
  }
  ~ReadOnlyFolder() {
    if (!tmpfs_) chmod(at_.c_str(), 0755);
  }
  bool ready() const { return mounted_; }

 private:
  std::filesystem::path at_;
  std::optional<testing::Tmpfs> tmpfs_;  // root's: a file system of its own
  bool mounted_ = false;                 // read-only
};

// A replay whose own folder cannot be written: the window asks for another folder, and a
// cancelled dialog lets the split fail where it was to write.
TEST(FlowDiskTest, AsksForAnotherFolderWhenTheReplaysOwnCannotBeWritten) {
  FakeForm form;
  ReplayBuilder replay;
  replay.records = {Shared("s1"), Vehicle("v0", "0"), Vehicle("v1", "1")};
  const TempFolder folder;
  WindowFlow flow(form, SystemFiles());
  const auto Wait = [&] { form.Drain(flow); };
  const ReadOnlyFolder disk(folder.path() / "disk", "race.rpl", replay.Build());
  if (!disk.ready()) GTEST_SKIP() << "no read-only folder to be had here";
  form.documents = folder.path() / "Documents";
  std::filesystem::create_directory(form.documents);
  form.folder = form.documents;
  flow.SplitReplays({folder.path() / "disk" / "race.rpl"});
  Wait();
  EXPECT_EQ(form.calls[1], "choose a folder for race.rpl in " + PathToUtf8(form.documents));
  EXPECT_EQ(form.calls.back(), "close");
  EXPECT_EQ(TempFolder::NamesIn(form.documents), (Names{"VH_CANYON_Ann.rpl", "VH_CANYON_Bo.rpl"}));

  // Cancelled, the split fails where it was to write.
  form.calls.clear();
  form.folder.reset();
  flow.SplitReplays({folder.path() / "disk" / "race.rpl"});
  Wait();
  EXPECT_EQ(form.calls.back().rfind("warning Could not split race.rpl. No file was written or changed.\n" +
                                        PathToUtf8(folder.path() / "disk/VH_CANYON_Ann.rpl") + ": expected to create the output, found ",
                                    0),
            0u)
      << form.calls.back();
}

}  // namespace
}  // namespace vehisect
