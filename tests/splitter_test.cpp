#include <gtest/gtest.h>

#include <map>

#include "replay/format/reader.h"
#include "split_fixture.h"

namespace vehisect {
namespace {

using namespace testing;  // the fixture, the fakes and the replay builder

TEST_F(SplitterTest, SplitsTwoVehiclesIntoTwoReplays) {
  replay.objects.clear();
  replay.records = {Shared("s1"), Vehicle("v0", "0"), Vehicle("v1", "1")};
  const SplitResult result = Split();
  EXPECT_FALSE(result.refused);
  EXPECT_EQ(result.outputs, (std::vector<std::string>{"VH_CANYON_Ann.rpl", "VH_CANYON_Bo.rpl"}));
  const std::string header =
      "demoLevel\r\nCANYON.SIT\r\nweather\r\n0\r\nvehicleCount\r\n1\r\n";
  const std::string rest =
      "detailLevel\r\n2\r\ndemoRecordPtr\r\n3\r\ndemoRecordCount\r\n3\r\n"
      "Original object locations\r\n0\r\n"
      "type,time\r\n1,0.5\r\nipos\r\ns1 ipos\r\nbvel\r\ns1 bvel\r\ntheta,phi,psi\r\ns1 angles\r\n"
      "p,q,r\r\ns1 rates\r\nnumber\r\n0\r\n";
  const auto vehicleRecord = [](const std::string& tag) {
    return "type,time\r\n2,0.5\r\nipos\r\n" + tag + " ipos\r\nbvel\r\n" + tag +
           " bvel\r\ntheta,phi,psi\r\n" + tag + " angles\r\np,q,r\r\n" + tag +
           " rates\r\nnumber\r\n0\r\nfsteering_angle,rsteering_angle\r\n" + tag +
           " steering\r\nfrtire_theta,fltire_theta,rrtire_theta,rltire_theta\r\n" + tag +
           " tires\r\neng_throttle,faxle_brake_pct,raxle_brake_pct,ap_cnumber\r\n" + tag +
           " controls\r\ndamageCode,gear\r\n" + tag + " damage\r\n";
  };
  EXPECT_EQ(File("VH_CANYON_Ann.rpl"), header + "buggy.trk\r\nAnn\r\n" + rest + vehicleRecord("v0"));
  EXPECT_EQ(File("VH_CANYON_Bo.rpl"), header + "van.trk\r\nBo\r\n" + rest + vehicleRecord("v1"));
}

TEST_F(SplitterTest, ReportsProgressThroughTheWindow) {
  replay.records = {Shared("s1"), Vehicle("v0", "0"), Vehicle("v1", "1")};
  Split();
  EXPECT_EQ(progress.calls, (std::vector<std::string>{"max 3"}));
  EXPECT_EQ(progress.value, 3);
}

// A part of the race: the full split's outputs, each with only the records from its start to
// its end (both included, counted from the first record), of every kind and as written; a
// record whose time is not a number goes with the one before it. A part that holds no record
// of a vehicle chosen is refused, and nothing is written.
TEST_F(SplitterTest, WritesAPartAsTheFullSplitFilteredByTime) {
  const int t0 = 40 * 16384;  // a race that starts 10 s in, as the game's own replays do
  const auto at = [&](const char* kind, int frame) { return std::string(kind) + "," + std::to_string(t0 + frame * 16384); };
  replay.records = {Shared("s0", "0", at("1", 0)), Vehicle("a0", "0", at("2", 0)), Vehicle("b0", "1", at("0", 0)),
                    Vehicle("a1", "0", at("0", 1)), Vehicle("b1", "1", "0,nan"),   Shared("crushed", "3", at("2", 2)),
                    Vehicle("a2", "0", at("0", 2)), Vehicle("b2", "1", at("0", 2)), Vehicle("a3", "0", at("0", 3))};
  Split();
  std::map<std::string, std::string> heads;
  for (const auto& [name, bytes] : store.files()) heads[name] = bytes.substr(0, bytes.find("type,time"));
  struct Case {
    double from, to;
    std::vector<std::size_t> chosen;
    std::vector<std::size_t> records;  // of the replay, in order
    const char* tag;
  };
  const std::vector<Case> cases = {
      {0, 0, {0, 1}, {0, 1, 2}, "0m00.0s-0m00.0s"},               // the very start
      {0.1, 0.6, {0, 1}, {3, 4, 5, 6, 7}, "0m00.1s-0m00.6s"},     // between frames
      {0.75, 0.75, {0}, {8}, "0m00.8s-0m00.8s"},                  // the very end
  };
  for (const Case& c : cases) {
    MemoryOutputStore part;
    SplitOptions options;
    options.part = RacePart{c.from, c.to};
    options.chosen = c.chosen;
    std::istringstream in(replay.Build());
    SplitReplay(in, "race.rpl", options, progress, part);
    ASSERT_EQ(part.files().size(), c.chosen.size()) << c.tag;
    for (const std::size_t k : c.chosen) {
      const std::string driver = k == 0 ? "Ann" : "Bo";
      std::string expected = heads.at("VH_CANYON_" + driver + ".rpl");
      for (const std::size_t r : c.records) {
        const TestRecord& record = replay.records[r];
        if (record.shared || record.number == std::to_string(k)) expected += ReplayBuilder::Written(record);
      }
      EXPECT_EQ(part.files().at("VH_CANYON_" + driver + " " + c.tag + ".rpl"), expected) << c.tag;
    }
  }
  MemoryOutputStore none;
  SplitOptions end;
  end.part = RacePart{0.75, 0.75};
  std::istringstream in(replay.Build());
  try {
    SplitReplay(in, "race.rpl", end, progress, none);
    ADD_FAILURE() << "a part without Bo's records was written";
  } catch (const ReplayError& e) {
    EXPECT_STREQ(e.what(), "race.rpl: expected a record of each vehicle chosen within 0:00.8 to 0:00.8, found none of "
                           "vehicle 2 (Bo)");
  }
  EXPECT_TRUE(none.files().empty());
}

}  // namespace
}  // namespace vehisect
