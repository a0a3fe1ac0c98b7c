// End-to-end runs of vehisect-cli in temporary folders.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <sys/wait.h>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cli_runner.h"
#include "replay/base/system_files.h"
#include "replay/commit/run_files.h"
#include "replay_builder.h"
#include "temp_folder.h"

namespace vehisect {
namespace {

using namespace testing;  // the runner, the replay builder and the temporary folder
using Names = std::set<std::string>;

// Each test gets a fresh temporary folder and a two-vehicle replay whose outputs the tests expect
// as VH_CANYON_Ann.rpl and VH_CANYON_Bo.rpl; tests edit `replay` before building it.
class CliTest : public ::testing::Test {
 protected:
  TempFolder folder;
  ReplayBuilder replay;

  // One shared record and one record for each vehicle, so each output should hold the shared
  // record and its own vehicle's record.
  CliTest() { replay.records = {Shared("s1"), Vehicle("v0", "0"), Vehicle("v1", "1")}; }

  // Runs the command line inside the temporary folder, so the relative names in `args` and in the
  // printed paths are relative to that folder.
  Outcome Run(const std::vector<std::string>& args) { return RunCli(folder.path(), args); }
};

TEST_F(CliTest, SplitsEveryReplayAndListsTheFilesWritten) {
  folder.Write("race.rpl", replay.Build());
  const Outcome outcome = Run({"race.rpl"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "VH_CANYON_Ann.rpl\nVH_CANYON_Bo.rpl\n");
  EXPECT_EQ(outcome.err, "");
  // Bo's output is a one-vehicle replay of Bo alone. It keeps the race's record count of 3 and has
  // demoRecordPtr 3 when --use-record-ptr is not given. After the header come the shared record
  // and Bo's record, the first and third records built.
  EXPECT_EQ(folder.Read("VH_CANYON_Bo.rpl"),
            "demoLevel\r\nCANYON.SIT\r\nweather\r\n0\r\nvehicleCount\r\n1\r\nvan.trk\r\nBo\r\n"
            "detailLevel\r\n2\r\ndemoRecordPtr\r\n3\r\ndemoRecordCount\r\n3\r\n"
            "Original object locations\r\n1\r\n1.0,2.0,3.0\r\n" +
                ReplayBuilder::Written(replay.records[0]) + ReplayBuilder::Written(replay.records[2]));
}

TEST_F(CliTest, WritesIntoTheOutputFolderWithTheRecordPointer) {
  folder.Write("race.rpl", replay.Build());
  // A folder name with a space must work, and -q still prints the paths of the files written.
  const Outcome outcome = Run({"--use-record-ptr", "-q", "-o", "out dir", "race.rpl"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "out dir/VH_CANYON_Ann.rpl\nout dir/VH_CANYON_Bo.rpl\n");
  // With --use-record-ptr the output carries the replay's own pointer, 777 (which the JSON listing
  // shows as recordPtr), instead of 3.
  EXPECT_NE(folder.Read("out dir/VH_CANYON_Ann.rpl").find("demoRecordPtr\r\n777\r\n"), std::string::npos);
  // The output folder is created, and the run leaves nothing else beside the replay.
  EXPECT_EQ(folder.Names(), (Names{"race.rpl", "out dir"}));
}

TEST_F(CliTest, GoesOnAfterAFailureAndReportsIt) {
  ReplayBuilder one;
  one.vehicleCount = "1";
  folder.Write("one.rpl", one.Build());
  folder.Write("bad.rpl", "demoLevel\r\n");
  folder.Write("race.rpl", replay.Build());
  // A refusal, a replay cut off after one line, a missing file and a good replay: each failure is
  // reported in order and the run goes on, so the good replay is still split.
  const Outcome outcome = Run({"one.rpl", "bad.rpl", "missing.rpl", "race.rpl"});
  // Any failure makes the status 1, even when another replay was split.
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "VH_CANYON_Ann.rpl\nVH_CANYON_Bo.rpl\n");
  EXPECT_EQ(outcome.err,
            "vehisect-cli: one.rpl: Only 1 Vehical, Nothing to Rip\n"
            "vehisect-cli: bad.rpl:2: expected the \"demoLevel\" value line, found the end of the file\n"
            "vehisect-cli: missing.rpl: expected a replay file, found no such file\n");
  // Only the good replay's outputs appear, because the failed replays leave nothing behind.
  EXPECT_EQ(folder.Names(), (Names{"one.rpl", "bad.rpl", "race.rpl", "VH_CANYON_Ann.rpl", "VH_CANYON_Bo.rpl"}));
}

// A one-vehicle replay alone in its run is refused, and fails the run as any failure does.
TEST_F(CliTest, ARefusalAloneFailsTheRun) {
  ReplayBuilder one;
  one.vehicleCount = "1";
  folder.Write("one.rpl", one.Build());
  const Outcome outcome = Run({"one.rpl"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  // The refusal's two lines are joined with a comma, as RefusalOnOneLine gives them.
  EXPECT_EQ(outcome.err, "vehisect-cli: one.rpl: Only 1 Vehical, Nothing to Rip\n");
}

// The picture of a race is written whole under its name, of the vehicles -v names, never over
// the replay, and over another file only with --replace.
TEST_F(CliTest, DrawsTheRaceIntoAPicture) {
  folder.Write("race.rpl", replay.Build());
  folder.Write("race.svg", "mine");
  // Without --replace, a file already under the picture's name fails the run and is kept.
  Outcome outcome = Run({"--map", "race.svg", "race.rpl"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "vehisect-cli: race.svg: expected a file name free for the picture, found a file there; use "
                         "--replace to replace it\n");
  EXPECT_EQ(folder.Read("race.svg"), "mine");
  // With --replace and -v Bo, the picture is replaced and labels Bo alone.
  outcome = Run({"--map", "race.svg", "--replace", "-v", "Bo", "race.rpl"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "race.svg\n");
  const std::string svg = folder.Read("race.svg");
  EXPECT_NE(svg.find(">Bo, van.trk, 0:00.0, \u2013</text>"), std::string::npos) << svg;
  EXPECT_EQ(svg.find(">Ann,"), std::string::npos);
  // Even --replace never lets the picture take the replay's own name.
  outcome = Run({"--map", "race.rpl", "--replace", "race.rpl"});
  EXPECT_EQ(outcome.err, "vehisect-cli: race.rpl: expected an output name other than the replay being split, found "
                         "the replay itself\n");
  // Nor over the folder's lock, which a split running there holds, or a run's own file.
  folder.Write(".vehisect.lock", "a live run's");
  // The folder's lock name is refused even with --replace.
  EXPECT_EQ(Run({"--map", ".vehisect.lock", "--replace", "race.rpl"}).err,
            "vehisect-cli: .vehisect.lock: expected a file name free for the picture, found the name of the folder's "
            "lock file\n");
  // A name of the form a run gives its own temporary files is refused too.
  EXPECT_EQ(Run({"--map", "a.svg.vehisect-1-0123456789abcdef-1.new", "race.rpl"}).err,
            "vehisect-cli: a.svg.vehisect-1-0123456789abcdef-1.new: expected a file name free for the picture, found "
            "the name of a file of a run of Vehisect\n");
  EXPECT_EQ(folder.Read(".vehisect.lock"), "a live run's");
  // None of the refused runs left a file behind, and the lock kept its contents.
  EXPECT_EQ(folder.Names(), (Names{"race.rpl", "race.svg", ".vehisect.lock"}));
}

TEST_F(CliTest, AnswersUsageErrorsHelpAndVersion) {
  const std::string see = "; see 'vehisect-cli --help'\n";
  // Each usage error is paired with the words that must follow the program name. The times are
  // read as ParseRaceTime reads them: "1:60" has seconds past 59, "-1" has a sign, and 2 after 1.5
  // is printed as "0:02.0" after "0:01.5".
  const std::vector<std::pair<std::vector<std::string>, std::string>> usage = {
      {{}, "no replay given"},
      {{"--frobnicate", "race.rpl"}, "unknown option --frobnicate"},
      {{"-qx", "race.rpl"}, "unknown option -x"},
      {{"race.rpl", "-o"}, "option -o needs a value"},
      {{"-o", "", "race.rpl"}, "option -o needs a value, found an empty one"},
      {{"--output-dir=", "race.rpl"}, "option --output-dir needs a value, found an empty one"},
      {{"--vehicle"}, "option --vehicle needs a value"},
      {{"--quiet=yes", "race.rpl"}, "option --quiet takes no value"},
      {{"--json", "race.rpl"}, "--json goes with --list"},
      {{"--list", "-v", "1", "race.rpl"}, "--vehicle does not go with --list"},
      {{"--from", "1:60", "race.rpl"}, "option --from needs a time, seconds or m:ss.s, found \"1:60\""},
      {{"--to=-1", "race.rpl"}, "option --to needs a time, seconds or m:ss.s, found \"-1\""},
      {{"--from", "2", "--to", "1.5", "race.rpl"}, "--from 0:02.0 comes after --to 0:01.5"},
      {{"--list", "--to", "1", "race.rpl"}, "--from and --to do not go with --list"},
  };
  for (const auto& [args, problem] : usage) {
    const Outcome outcome = Run(args);
    // Usage errors exit with 2, where a failed replay gives 1.
    EXPECT_EQ(outcome.status, 2) << problem;
    EXPECT_EQ(outcome.err, "vehisect-cli: " + problem + see);
  }
  // Help is accepted in each form, even clustered after -q; its text starts with the usage lines
  // and mentions --list.
  for (const char* help : {"--help", "-h", "-qh"}) {
    const Outcome outcome = Run({help});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out.rfind("usage: vehisect-cli [--use-record-ptr] [-o DIR] [-v WHICH]... [--from TIME] [--to TIME]\n"
                                "                    [--replace | --keep-both] [-q] REPLAY...\n", 0), 0u);
    EXPECT_NE(outcome.out.find("  --list "), std::string::npos);
  }
  // Only the program name at the start of the version line is checked.
  for (const char* version : {"--version", "-V"}) {
    const Outcome outcome = Run({version});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out.rfind("vehisect-cli ", 0), 0u);
  }
  // None of these runs wrote anything into the folder.
  EXPECT_TRUE(folder.Names().empty());
}

#ifdef VEHISECT_APP
// The window program answers --help and --version with no display at all, and refuses an
// option it does not know as the command line does.
TEST_F(CliTest, TheWindowProgramAnswersWithoutADisplay) {
  // Runs the window program through sh with the display variables unset and Qt's platform plugin
  // left empty, so it has no display to reach; "$@" passes the arguments on.
  const std::vector<std::string> bare = {
      "sh", "-c", std::string("exec env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM= ") + VEHISECT_APP + " \"$@\""};
  Outcome outcome = CliProcess(folder.path(), {"--version"}, bare).Wait();
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "vehisect 1.0.0\n");
  outcome = CliProcess(folder.path(), {"-h"}, bare).Wait();
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out.rfind("Usage: vehisect [--choose] [REPLAY...]\n", 0), 0u) << outcome.out;
  // -v is an option of the command line only; the window program refuses it with the usage status.
  outcome = CliProcess(folder.path(), {"-v"}, bare).Wait();
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, "vehisect: unknown option -v; see 'vehisect --help'\n");
}
#endif

TEST_F(CliTest, TakesOptionsInEveryFormGetoptDoes) {
  folder.Write("race.rpl", replay.Build());
  folder.Write("-race.rpl", replay.Build());
  // Clustered short options, an attached value, separate values, a long option with = and with its
  // value apart, and "--" before the replay must all act the same.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-qo", "a", "race.rpl"}, {"-oa", "race.rpl"}, {"-q", "-o", "a", "race.rpl"},
           {"--output-dir=a", "race.rpl"}, {"--output-dir", "a", "--", "race.rpl"}}) {
    const Outcome outcome = Run(args);
    EXPECT_EQ(outcome.status, 0) << args[0] << outcome.err;
    EXPECT_EQ(outcome.out, "a/VH_CANYON_Ann.rpl\na/VH_CANYON_Bo.rpl\n") << args[0];
    // Each form starts again with no folder "a".
    std::filesystem::remove_all(folder.path() / "a");
  }
  // After "--" a replay may start with a dash.
  EXPECT_EQ(Run({"-q", "-ob", "--", "-race.rpl"}).status, 0);
  // -ob gave -o the value "b", so the outputs land in b.
  EXPECT_EQ(TempFolder::NamesIn(folder.path() / "b"), (Names{"VH_CANYON_Ann.rpl", "VH_CANYON_Bo.rpl"}));
}

TEST_F(CliTest, ABatchThatWouldReplaceItsOwnOutputsFailsTheLaterReplay) {
  folder.Write("race1.rpl", replay.Build());
  replay.records.push_back(Shared("s2"));
  // race2 is race1 with one more shared record, so both replays name the same outputs in "out".
  folder.Write("race2.rpl", replay.Build());
  // race1 comes first, so its outputs are written first.
  const Outcome outcome = Run({"-o", "out", "race1.rpl", "race2.rpl"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "out/VH_CANYON_Ann.rpl\nout/VH_CANYON_Bo.rpl\n");
  // The later replay fails rather than replace what race1 wrote in the same run.
  EXPECT_EQ(outcome.err, "vehisect-cli: race2.rpl: expected outputs of its own, found out/VH_CANYON_Ann.rpl "
                         "already written from race1.rpl in this run; split it into another folder\n");
  // race2's extra record is absent from Ann's output, so race1's file stands.
  EXPECT_EQ(folder.Read("out/VH_CANYON_Ann.rpl").find("s2 ipos"), std::string::npos);
}

// No output replaces a replay of the run, in either order, nor the replay itself under a
// name that differs only in case, as FAT and exFAT see names.
TEST_F(CliTest, NeverReplacesAReplayOfTheRun) {
  folder.Write("a.rpl", replay.Build());
  ReplayBuilder other = replay;
  // A different race saved under the very name of a.rpl's first output, and split in the same run.
  other.vehicles = {{"x.trk", "Zed"}, {"y.trk", "Yo"}};
  const std::string otherRace = other.Build();
  folder.Write("VH_CANYON_Ann.rpl", otherRace);
  const std::string refused = "vehisect-cli: a.rpl: expected outputs that replace no replay of this run, found "
                              "VH_CANYON_Ann.rpl, which this run splits too; split it into another folder\n";
  // In either order, the other race is split under its own names, a.rpl is refused, and the file
  // under its output's name stays byte for byte.
  for (const auto& order : {std::vector<std::string>{"a.rpl", "VH_CANYON_Ann.rpl"},
                            std::vector<std::string>{"VH_CANYON_Ann.rpl", "a.rpl"}}) {
    const Outcome outcome = Run(order);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "VH_CANYON_Zed.rpl\nVH_CANYON_Yo.rpl\n");
    EXPECT_EQ(outcome.err, refused);
    EXPECT_EQ(folder.Read("VH_CANYON_Ann.rpl"), otherRace);
  }

  const TempFolder alone;
  // The output's name differs from the replay's only in case, so it counts as the replay itself
  // and nothing is written.
  alone.Write("vh_canyon_ann.rpl", replay.Build());
  const Outcome outcome = RunCli(alone.path(), {"vh_canyon_ann.rpl"});
  EXPECT_EQ(outcome.err, "vehisect-cli: VH_CANYON_Ann.rpl: expected an output name other than the replay being "
                         "split, found the replay itself\n");
  EXPECT_EQ(alone.Names(), Names{"vh_canyon_ann.rpl"});
}

TEST_F(CliTest, AsksLeaveToReplaceAnotherRacesOutputs) {
  folder.Write("race1.rpl", replay.Build());
  replay.records.push_back(Shared("s2"));
  folder.Write("race2.rpl", replay.Build());
  // race1 is split first; race2 is a different race that then finds race1's outputs under its own
  // output names.
  ASSERT_EQ(Run({"-q", "race1.rpl"}).status, 0);
  const std::string first = folder.Read("VH_CANYON_Ann.rpl");
  Outcome outcome = Run({"-q", "race2.rpl"});
  EXPECT_EQ(outcome.status, 1);
  // Without --replace or --keep-both, the other race's output is refused and left as it was.
  EXPECT_EQ(outcome.err, "vehisect-cli: VH_CANYON_Ann.rpl: expected an output of this race or no file, found another "
                         "race's output; use --replace to replace it or --keep-both to keep both\n");
  EXPECT_EQ(folder.Read("VH_CANYON_Ann.rpl"), first);

  // The listing tells what stands under each output's name: "same race" for race1 and "another
  // race" for race2.
  outcome = Run({"--list", "race1.rpl"});
  EXPECT_NE(outcome.out.find("  1  buggy.trk  Ann     VH_CANYON_Ann.rpl  1        0:00.0  \u2013         \u2013          same race\n"),
            std::string::npos)
      << outcome.out;
  outcome = Run({"--list", "race2.rpl"});
  EXPECT_NE(outcome.out.find("  #  vehicle    driver  output             records  time    distance  top speed  existing file\n"
                             "  1  buggy.trk  Ann     VH_CANYON_Ann.rpl  1        0:00.0  \u2013         \u2013          another race\n"),
            std::string::npos) << outcome.out;

  // race2 goes first and numbers its outputs "(2)", since race1's files hold the plain names;
  // race1 then takes its plain names again.
  outcome = Run({"-q", "--keep-both", "race2.rpl", "race1.rpl"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "VH_CANYON_Ann (2).rpl\nVH_CANYON_Bo (2).rpl\nVH_CANYON_Ann.rpl\nVH_CANYON_Bo.rpl\n");
  // Kept both before: the numbered files of this race are its outputs already.
  EXPECT_EQ(Run({"-q", "--keep-both", "race2.rpl"}).out, "VH_CANYON_Ann (2).rpl\nVH_CANYON_Bo (2).rpl\n");
  // The way out of the batch rule, too: a copy of race 1 in the same run.
  std::filesystem::copy_file(folder.path() / "race1.rpl", folder.path() / "copy.rpl");
  // copy.rpl is the same race as race1, but one run may not write the same file twice, so
  // --keep-both gives it "(3)", after race2's "(2)".
  outcome = Run({"-q", "--keep-both", "race1.rpl", "copy.rpl"});
  EXPECT_EQ(outcome.out, "VH_CANYON_Ann.rpl\nVH_CANYON_Bo.rpl\nVH_CANYON_Ann (3).rpl\nVH_CANYON_Bo (3).rpl\n");
  // --replace and --keep-both together are a usage error.
  EXPECT_EQ(Run({"--replace", "--keep-both", "race2.rpl"}).status, 2);
  // --replace alone lets race2 replace Ann's output, which then holds race2's extra record.
  EXPECT_EQ(Run({"-q", "--replace", "race2.rpl"}).status, 0);
  EXPECT_NE(folder.Read("VH_CANYON_Ann.rpl").find("s2 ipos"), std::string::npos);
}

TEST_F(CliTest, WritesOnlyTheChosenVehiclesByteForByteAsAFullSplit) {
  // A third vehicle, whose output these runs expect to be named ROCKET3 rather than after its
  // driver.
  replay.vehicles.push_back({"rocket.trk", "Computer"});
  replay.records = {Shared("s1"), Vehicle("v0", "0"), Vehicle("v1", "1"), Vehicle("v2", "2"), Shared("s2")};
  folder.Write("race.rpl", replay.Build());
  // A full split into "all", to compare the chosen outputs against.
  ASSERT_EQ(Run({"-q", "-o", "all", "race.rpl"}).status, 0);
  // -v rocket3 and --vehicle=1 choose the third and first vehicles. The name matches though
  // written in lower case, and the outputs come in vehicle order.
  const Outcome outcome = Run({"-v", "rocket3", "--vehicle=1", "-o", "some", "race.rpl"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "some/VH_CANYON_Ann.rpl\nsome/VH_CANYON_ROCKET3.rpl\n");
  EXPECT_EQ(TempFolder::NamesIn(folder.path() / "some"), (Names{"VH_CANYON_Ann.rpl", "VH_CANYON_ROCKET3.rpl"}));
  // A chosen vehicle's output must equal the full split's output byte for byte.
  for (const char* name : {"VH_CANYON_Ann.rpl", "VH_CANYON_ROCKET3.rpl"}) {
    EXPECT_EQ(folder.Read(std::string("some/") + name), folder.Read(std::string("all/") + name)) << name;
  }

  // Positions together, as one -v.
  EXPECT_EQ(Run({"-q", "-v", "1,3", "-o", "some", "race.rpl"}).out, "some/VH_CANYON_Ann.rpl\nsome/VH_CANYON_ROCKET3.rpl\n");

  // A driver is also known by the name its output gives it.
  replay.vehicles[1].second = "Ann";
  // With two drivers named Ann, the second's output is VH_CANYON_Ann2.rpl, and -v Ann2 picks that
  // vehicle by its output name.
  folder.Write("twice.rpl", replay.Build());
  const Outcome named = Run({"-v", "Ann2", "-o", "twice", "twice.rpl"});
  EXPECT_EQ(named.out, "twice/VH_CANYON_Ann2.rpl\n") << named.err;

  // An unknown choice fails the replay, lists the replay's vehicles by position and name, and
  // writes nothing into "none".
  const Outcome wrong = Run({"-v", "Zed", "-o", "none", "race.rpl"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.err, "vehisect-cli: race.rpl: expected a vehicle position from 1 to 3 or a driver, "
                       "found \"Zed\"; its vehicles are 1 Ann, 2 Bo, 3 ROCKET3\n");
  EXPECT_TRUE(TempFolder::NamesIn(folder.path() / "none").empty());
}

// A part of the race, from the command line: its outputs named for it beside the full ones,
// which it never replaces, and its picture of that part alone.
TEST_F(CliTest, WritesAndDrawsAPartOfTheRace) {
  // Each vehicle has records at 0, 16384 and 32768 ticks, that is at 0, 0.25 and 0.5 s.
  replay.records = {Moving("0", 0, "0,0,0", "1,0,0"), Moving("1", 0, "5,0,5", "1,0,0"),
                    Moving("0", 16384, "10,0,0", "1,0,0"), Moving("1", 16384, "5,0,15", "1,0,0"),
                    Moving("0", 32768, "20,0,0", "1,0,0"), Moving("1", 32768, "5,0,25", "1,0,0")};
  folder.Write("race.rpl", replay.Build());
  ASSERT_EQ(Run({"-q", "race.rpl"}).status, 0);
  // The part runs from 0.25 s to 0:00.5 for Ann alone; the tag rounds 0.25 s to tenths, 2.5 to 3,
  // hence "0m00.3s".
  const Outcome part = Run({"-q", "--from", "0.25", "--to=0:00.5", "-v", "Ann", "race.rpl"});
  EXPECT_EQ(part.status, 0) << part.err;
  EXPECT_EQ(part.out, "VH_CANYON_Ann 0m00.3s-0m00.5s.rpl\n");
  const std::string full = folder.Read("VH_CANYON_Ann.rpl");
  // The start of Ann's second record, at 0.25 s, in the full output.
  const std::size_t second = full.find("type,time", full.find("type,time") + 1);
  // The part's output is the full output less its first record at 0 s: the same header, then the
  // records at 0.25 and 0.5 s.
  EXPECT_EQ(folder.Read("VH_CANYON_Ann 0m00.3s-0m00.5s.rpl"), full.substr(0, full.find("type,time")) + full.substr(second));
  // A picture from 0.5 s to the end, written beside the outputs.
  const Outcome map = Run({"--map", "part.svg", "--from", "0.5", "race.rpl"});
  EXPECT_EQ(map.status, 0) << map.err;
  EXPECT_NE(folder.Read("part.svg").find(">Ann, buggy.trk, 0:00.0, 1 mph<"), std::string::npos) << folder.Read("part.svg");
}

// An output keeps the race's record count and holds its own vehicle's records: listed, it is
// one vehicle with the records it holds, and the same race as the file of its name, itself.
TEST_F(CliTest, ListsOneOfItsOwnOutputs) {
  replay.records = {Shared("s1"), Vehicle("v0", "0"), Vehicle("v0", "0"), Vehicle("v1", "1")};
  folder.Write("race.rpl", replay.Build());
  ASSERT_EQ(Run({"-q", "race.rpl"}).status, 0);
  // Bo's output holds the shared record and Bo's one record, 2 of the race's 4. It names itself as
  // its own output, so the existing file is the same race.
  const Outcome outcome = Run({"--list", "VH_CANYON_Bo.rpl"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "VH_CANYON_Bo.rpl\n"
            "  level CANYON.SIT, weather 0, detail level 2\n"
            "  2 of the race's 4 records here (1 shared), 1 object location\n"
            "  #  vehicle  driver  output            records  time    distance  top speed  existing file\n"
            "  1  van.trk  Bo      VH_CANYON_Bo.rpl  1        0:00.0  \u2013         \u2013          same race\n"
            "  one vehicle: nothing to split\n");
}

// On a terminal the bar is drawn on one line and blanked before the paths are printed, with
// spaces: a console that does not draw escape sequences shows them as they stand.
TEST_F(CliTest, ClearsItsProgressLineWithBlanks) {
  // script(1) gives the run a terminal; without it the test is skipped.
  if (std::system("command -v script >/dev/null") != 0) GTEST_SKIP() << "needs script";
  // 200 records of the first vehicle, so the bar ends at 200/200.
  replay.records.assign(200, Vehicle("v", "0"));
  folder.Write("race.rpl", replay.Build());
  // A terminal of its own, as script(1) gives, with standard error on it.
  const std::string command = "cd '" + folder.path().string() + "' && script -qec \"'" + VEHISECT_CLI +
                              "' race.rpl\" /dev/null < /dev/null";
  std::string shown;
  // script's -e passes the program's exit status on, which pclose must then give as 0.
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  for (int c; (c = std::fgetc(pipe)) != EOF;) shown += static_cast<char>(c);
  EXPECT_EQ(pclose(pipe), 0);
  const std::string bar = "race.rpl [##############################] 200/200";
  // The full bar is followed by as many spaces as it has characters, between carriage returns,
  // which blanks the line before the paths are printed.
  EXPECT_NE(shown.find("\r" + bar + "\r" + std::string(bar.size(), ' ') + "\r"), std::string::npos) << shown;
  // No escape byte appears anywhere in what the terminal received.
  EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
}

// A replay's name that is not UTF-8 is listed as valid JSON, the bytes it cannot be replaced.
TEST_F(CliTest, ListsAsJsonAReplayWhoseNameIsNotUtf8) {
  // A lone byte 0xE9 in the name is invalid UTF-8; the JSON must still parse, with U+FFFD in that
  // byte's place.
  folder.Write("r\xe9.rpl", replay.Build());
  const Outcome outcome = Run({"--list", "--json", "r\xe9.rpl"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(nlohmann::json::parse(outcome.out).at("file"), "r\ufffd.rpl");
}

TEST_F(CliTest, ListsWhatEachReplayHolds) {
  // The driver's é is a single byte 0xE9 in the replay, and the listing and output names show it
  // in UTF-8.
  replay.vehicles = {{"buggy.trk", "Jos\xe9"}, {"rocket.trk", "Computer"}};
  replay.records = {Shared("s1"), Vehicle("v0", "0"), Vehicle("v0", "0"), Vehicle("v1", "1")};
  folder.Write("race.rpl", replay.Build());
  ReplayBuilder one;
  one.vehicles.resize(1);
  // A replay of one vehicle and no records is listed with its refusal noted, not as an error.
  folder.Write("one.rpl", one.Build());
  folder.Write("bad.rpl", "demoLevel\r\n");

  Outcome outcome = Run({"--list", "race.rpl", "one.rpl"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "race.rpl\n"
            "  level CANYON.SIT, weather 0, detail level 2\n"
            "  4 records (1 shared), 1 object location\n"
            "  #  vehicle     driver   output                 records  time    distance  top speed\n"
            "  1  buggy.trk   Jos\u00e9     VH_CANYON_Jos\u00e9.rpl     2        0:00.0  \u2013         \u2013\n"
            "  2  rocket.trk  ROCKET2  VH_CANYON_ROCKET2.rpl  1        0:00.0  \u2013         \u2013\n"
            "\n"
            "one.rpl\n"
            "  level CANYON.SIT, weather 0, detail level 2\n"
            "  0 records (0 shared), 1 object location\n"
            "  #  vehicle    driver  output             records  time  distance  top speed\n"
            "  1  buggy.trk  Ann     VH_CANYON_Ann.rpl  0        \u2013     \u2013         \u2013\n"
            "  one vehicle: nothing to split\n");
  // Listing writes nothing; the folder still holds just the three replays.
  EXPECT_EQ(folder.Names(), (Names{"race.rpl", "one.rpl", "bad.rpl"}));

  // With --json, each replay is one line of JSON, and a failed replay is a line holding its error.
  outcome = Run({"--list", "--json", "race.rpl", "bad.rpl"});
  EXPECT_EQ(outcome.status, 1);
  // The error goes only into the JSON, so standard error stays empty even though the status is 1.
  EXPECT_EQ(outcome.err, "");
  std::istringstream lines(outcome.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(nlohmann::json::parse(line), nlohmann::json::parse(R"({"file": "race.rpl", "level": "CANYON.SIT",
      "weather": "0", "detailLevel": "2", "recordPtr": "777", "records": 4, "recordsHeld": 4, "objects": 1,
      "sharedRecords": 1, "seconds": 0.0, "marks": [],
      "vehicles": [{"position": 1, "vehicle": "buggy.trk", "driver": "Jos\u00e9", "output": "VH_CANYON_Jos\u00e9.rpl", "records": 2,
                    "seconds": 0.0, "distanceFeet": null, "topSpeedMph": null, "existing": null, "marks": []},
                   {"position": 2, "vehicle": "rocket.trk", "driver": "ROCKET2", "output": "VH_CANYON_ROCKET2.rpl", "records": 1,
                    "seconds": 0.0, "distanceFeet": null, "topSpeedMph": null, "existing": null, "marks": []}]})"));
  std::getline(lines, line);
  EXPECT_EQ(nlohmann::json::parse(line),
            nlohmann::json({{"file", "bad.rpl"},
                            {"error", "bad.rpl:2: expected the \"demoLevel\" value line, found the end of the file"}}));
  EXPECT_FALSE(std::getline(lines, line));

  // What a split refuses, a listing refuses with the same words: a name too long, a record
  // cut short or out of line, whichever path reads it.
  replay.level = std::string(300, 'L');
  // An output name longer than 255 characters.
  folder.Write("long.rpl", replay.Build());
  replay.level = "canyon.sit";
  // A record count of 5 over only 4 records.
  replay.recordCount = "5";
  folder.Write("short.rpl", replay.Build());
  replay.recordCount = "";
  // " 1.0" is accepted, since the error names only the later line; the nines are not a whole
  // number and are refused, though as a double they would round to 1.
  replay.records.push_back(Vehicle("v9", " 1.0"));
  replay.records.push_back(Vehicle("v9", "0.99999999999999999999"));
  folder.Write("number.rpl", replay.Build());
  // Listing and splitting must fail with the same words, whichever reader takes the record.
  for (const char* file : {"long.rpl", "short.rpl", "number.rpl"}) {
    const Outcome listed = Run({"--list", file});
    const Outcome split = Run({"-q", "-o", "none", file});
    EXPECT_EQ(listed.status, 1) << file;
    EXPECT_EQ(listed.err, split.err) << file;
  }
  EXPECT_EQ(Run({"--list", "long.rpl"}).err, "vehisect-cli: long.rpl: expected output names of at most 255 characters, "
                                             "found one of 308 for vehicle 1\n");
  EXPECT_EQ(Run({"--list", "short.rpl"}).err, "vehisect-cli: short.rpl:92: expected the \"type,time\" label line, "
                                              "found the end of the file, in record 5 of 5\n");
  EXPECT_EQ(Run({"--list", "number.rpl"}).err, "vehisect-cli: number.rpl:123: expected a vehicle number from 0 to 1, "
                                               "found \"0.99999999999999999999\"\n");
}


// A listing says what a split would do: it refuses what stands under an output's name as a
// split does, without opening it, and shows a driver's control characters escaped.
TEST_F(CliTest, ListsWhatASplitWouldDo) {
  // A driver whose name holds an escape sequence that would clear a terminal.
  replay.vehicles[1].second = "Bo\x1b[2J";
  folder.Write("race.rpl", replay.Build());
  // A FIFO under Ann's output name. List and split both refuse it by its type without opening it,
  // since opening a FIFO for reading waits for a writer.
  ASSERT_EQ(mkfifo((folder.path() / "VH_CANYON_Ann.rpl").c_str(), 0600), 0);
  const std::string refused = "vehisect-cli: VH_CANYON_Ann.rpl: expected a file name free for the output, found "
                              "something other than a file there\n";
  EXPECT_EQ(Run({"--list", "race.rpl"}).err, refused);
  EXPECT_EQ(Run({"-q", "race.rpl"}).err, refused);
  std::filesystem::remove(folder.path() / "VH_CANYON_Ann.rpl");
  const Outcome listed = Run({"--list", "race.rpl"});
  // The listing shows the driver's ESC as \x1b, and the output name puts '_' in its place.
  EXPECT_NE(listed.out.find("  2  van.trk    Bo\\x1b[2J  VH_CANYON_Bo_[2J.rpl  1        0:00.0"), std::string::npos) << listed.out;
  // The replay now stands under its own first output's name, and list and split refuse it with the
  // same words.
  std::filesystem::rename(folder.path() / "race.rpl", folder.path() / "VH_CANYON_Ann.rpl");
  EXPECT_EQ(Run({"--list", "VH_CANYON_Ann.rpl"}).err, Run({"-q", "VH_CANYON_Ann.rpl"}).err);
}

// The paths printed are the result: an output that cannot take them fails the run.
TEST_F(CliTest, FailsWhenItsOutputCannotBeWritten) {
  folder.Write("race.rpl", replay.Build());
  // VEHISECT_CLI is joined as a string literal, and the shell then redirects the program's output
  // as each call below needs.
  const std::string command = "cd '" + folder.path().string() + "' && " VEHISECT_CLI " -q race.rpl";
  // /dev/full fails every write with ENOSPC. The printed paths are the run's result, so losing
  // them fails the run with 1.
  EXPECT_EQ(WEXITSTATUS(std::system((command + " >/dev/full 2>err.txt").c_str())), 1);
  EXPECT_EQ(folder.Read("err.txt"),
            "vehisect-cli: standard output: expected to write the results, found No space left on device\n");
  // With standard output closed, writes fail with EBADF, and the run fails the same way.
  EXPECT_EQ(WEXITSTATUS(std::system((command + " >&- 2>err.txt").c_str())), 1);
  EXPECT_EQ(folder.Read("err.txt"),
            "vehisect-cli: standard output: expected to write the results, found Bad file descriptor\n");
}

}  // namespace
}  // namespace vehisect
