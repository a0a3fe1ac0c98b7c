#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "memory_files.h"
#include "recorded_files.h"
#include "replay/base/error.h"
#include "replay/run/background_taker.h"
#include "replay/run/listing.h"
#include "replay/run/race_picture.h"
#include "replay_builder.h"

namespace vehisect {
namespace {

using namespace testing;  // the replay builder

// Ann drives 50 ft and 50 ft more, then is reset 7,000 ft away; Bo's positions are not numbers.
ReplayBuilder Race() {
  ReplayBuilder race;
  race.objects = {"100,5,200,0,0,0", "8000,0,8100,1,2,3"};
  race.records = {Shared("s", "7", "1,-16384"),
                  Moving("0", 0, "0,1,0", "3,0,4"),
                  Moving("1", 0, "a,b,c", "1,1,1"),
                  Moving("0", 16384, "30,2,40", "0,12,0"),
                  Moving("0", 32768, "60,3,80", "6,8,0"),
                  Moving("0", 49152, "5000,0,5000", "1,1,1"),
                  Moving("1", 65536, "x,y,z", "2,2,2")};
  return race;
}

ReplayListing List(const ReplayBuilder& race) {
  std::istringstream in(race.Build());
  return ListReplay(in, "race.rpl");
}

TEST(RaceTest, CountsEachVehiclesTimeDistanceAndTopSpeed) {
  const ReplayListing listing = List(Race());
  const RaceMap& race = listing.race;
  EXPECT_EQ(race.seconds, 81920 / 65536.0);
  const VehicleRace& ann = listing.vehicles[0].race;
  EXPECT_EQ(ann.seconds, 0.75);
  EXPECT_EQ(ann.distanceFeet, 100.0);  // the reset is not driven
  EXPECT_DOUBLE_EQ(*ann.topSpeedMph, 12 * 0.681818);
  ASSERT_EQ(ann.path.size(), 4u);
  EXPECT_TRUE(ann.path[0].starts && !ann.path[1].starts && !ann.path[2].starts && ann.path[3].starts);
  EXPECT_EQ(ann.path[3].x, 5000);
  EXPECT_EQ(ann.path[3].z, 5000);
  const VehicleRace& bo = listing.vehicles[1].race;
  EXPECT_EQ(bo.seconds, 1.0);
  EXPECT_EQ(bo.distanceFeet, std::nullopt);
  EXPECT_DOUBLE_EQ(*bo.topSpeedMph, std::sqrt(12.0) * 0.681818);
  EXPECT_TRUE(bo.path.empty());
  ASSERT_EQ(race.objects.size(), 2u);
  EXPECT_EQ(race.objects[1].z, 8100);
  EXPECT_EQ(race.maxZ, 8192);  // the level's edge, which nothing passes

  EXPECT_EQ(RaceTimeText(ann.seconds), "0:00.8");
  EXPECT_EQ(RaceTimeText(61.25), "1:01.3");
  EXPECT_EQ(DistanceText(12345.4), "12,345 ft");
  EXPECT_EQ(SpeedText(bo.topSpeedMph), "2 mph");
  EXPECT_EQ(DistanceText(bo.distanceFeet), "\u2013");
}

// Crushed objects' records (kind 2, twelve lines, numbered by object) count as shared and move
// no vehicle, on either path; the race's time runs to the last, an object's.
TEST(RaceTest, CountsCrushedObjectsAsSharedAndMovesNoVehicleByThem) {
  const ReplayListing plain = List(Race());
  for (const std::string& tag : {std::string("car"), std::string(300000, 'c')}) {
    ReplayBuilder crushed = Race();
    const auto car = [&](int ticks, std::string number) {
      return TestRecord{"2," + std::to_string(ticks), std::move(number), tag, true, "9000,0,9000", "99,0,99"};
    };
    crushed.records.insert(crushed.records.begin() + 2, car(0, "0"));
    crushed.records.insert(crushed.records.begin() + 5, car(16384, "57"));
    crushed.records.push_back(car(98304, "1"));
    const ReplayListing listing = List(crushed);
    EXPECT_EQ(listing.sharedRecords, plain.sharedRecords + 3);
    for (std::size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(listing.vehicles[k].records, plain.vehicles[k].records);
      EXPECT_EQ(listing.vehicles[k].race.distanceFeet, plain.vehicles[k].race.distanceFeet);
      EXPECT_EQ(listing.vehicles[k].race.topSpeedMph, plain.vehicles[k].race.topSpeedMph);
      EXPECT_EQ(listing.vehicles[k].race.path.size(), plain.vehicles[k].race.path.size());
    }
    EXPECT_EQ(listing.race.seconds, (98304 + 16384) / 65536.0);
  }
}

// A step longer than a frame's drive is a reset only where it is longer than the time between
// its records allows: 200 ft in a second is driven, 200 ft in a quarter of one is not.
TEST(RaceTest, TellsAResetByTheTimeBetweenRecords) {
  ReplayBuilder race;
  race.records = {Moving("0", 0, "0,0,0", "0,0,1"), Moving("0", 65536, "200,0,0", "0,0,1"),
                  Moving("0", 81920, "400,0,0", "0,0,1")};
  const VehicleRace ann = List(race).vehicles[0].race;
  EXPECT_EQ(ann.distanceFeet, 200.0);
  ASSERT_EQ(ann.path.size(), 3u);
  EXPECT_TRUE(ann.path[0].starts && !ann.path[1].starts && ann.path[2].starts);
}

// Every record reaches the taker once and in order, however slowly it takes them, one batch at
// a time or, on a single core, at once; what it raises comes out of Finish.
TEST(BackgroundTakerTest, HandsEveryRecordInOrderAndRaisesWhatItsTakerRaised) {
  for (const unsigned cores : {2u, 1u}) {
    std::vector<std::string> times;
    {
      BackgroundTaker taker([&](const RecordFields& record) {
        if (times.size() % 1000 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        times.push_back(std::string(record.time) + "|" + std::string(record.position) + "|" +
                        std::string(record.velocity) + "|" + std::string(record.angles) + "|" +
                        std::string(record.number) + "|" + std::string(record.damage) +
                        (record.crushable ? "|crushable" : ""));
      }, cores);
      for (int i = 0; i < 20000; ++i) {
        const std::string time = std::to_string(i);
        taker.Take({true, 0, time, "1,2,3", "4,5,6", i % 2 == 0, "0,0,1", "7", i % 2 == 0 ? "" : "3,2"});
      }
      taker.Finish();
    }
    ASSERT_EQ(times.size(), 20000u);
    for (int i = 0; i < 20000; ++i) {
      ASSERT_EQ(times[static_cast<std::size_t>(i)], std::to_string(i) + "|1,2,3|4,5,6|0,0,1|7|" +
                                                        (i % 2 == 0 ? "|crushable" : "3,2"));
    }
    int taken = 0;
    BackgroundTaker failing([&taken](const RecordFields& record) {
      if (record.time == "5000") throw ReplayError("race.rpl", 0, "a time", "5000");
      ++taken;
    }, cores);
    for (int i = 0; i < 10000; ++i) failing.Take({false, 0, std::to_string(i), "1,2,3", "4,5,6", false, {}, {}, {}});
    EXPECT_THROW(failing.Finish(), ReplayError) << cores;
    EXPECT_EQ(taken, 5000) << cores;
  }
}

// The picture of the vehicles chosen draws their paths alone; a name taken meanwhile is never
// replaced unasked, whatever keeps the file system from a rename that never replaces.
TEST(RaceTest, DrawsTheVehiclesChosenAndNeverReplacesUnasked) {
  const ReplayListing listing = List(Race());
  std::ostringstream out;
  WriteRaceSvg(out, listing, {1});
  EXPECT_EQ(out.str().find(VehicleColour(0)), std::string::npos);
  EXPECT_EQ(out.str().find(">Ann"), std::string::npos);
  struct NoRenameNew : ForwardingFiles {
    using ForwardingFiles::ForwardingFiles;
    std::error_code RenameNew(const std::filesystem::path&, const std::filesystem::path&) override {
      return std::make_error_code(std::errc::io_error);
    }
  };
  MemoryFiles files;
  files.Write("/r/race.svg", "mine");
  NoRenameNew failing(files);
  EXPECT_THROW(SaveRacePicture(failing, listing, {0}, "/r/race.rpl", "/r/race.svg", false), ReplayError);
  EXPECT_EQ(std::as_const(files).Read("/r/race.svg"), "mine");
  EXPECT_EQ(files.Names("/r"), std::set<std::string>{"race.svg"});
}

// A path of many records keeps a bounded number of points, and every reset.
TEST(RaceTest, ThinsALongPathButKeepsItsResets) {
  ReplayBuilder race;
  race.records.clear();
  for (int r = 0; r < 20000; ++r) {
    // Back and forth along 400 ft at 4 ft/s, and once reset far away and back.
    const std::string x = r == 12345 ? "9000" : std::to_string(r % 800 < 400 ? r % 800 : 800 - r % 800);
    race.records.push_back(Moving("0", r * 16384, x + ",0,10", "0,0,1"));
  }
  const ReplayListing listing = List(race);
  const VehicleRace& ann = listing.vehicles[0].race;
  EXPECT_LE(ann.path.size(), kMaxPathPoints);
  EXPECT_GT(ann.path.size(), kMaxPathPoints / 2);
  EXPECT_EQ(std::count_if(ann.path.begin(), ann.path.end(), [](const GroundPoint& p) { return p.starts; }), 3);
  EXPECT_EQ(ann.path.back().x, 1);
  EXPECT_EQ(ann.distanceFeet, 19997.0);
  // A replay that breaks off far into its records fails its listing, and leaves nothing running.
  const std::string whole = race.Build();
  std::istringstream broken(whole.substr(0, whole.size() * 3 / 4));
  EXPECT_THROW(ListReplay(broken, "race.rpl"), ReplayError);
}

// Names with control bytes, places far beyond any level, and times that run backwards: the
// picture stays well-formed XML of the level's frame, and a time that is no duration is "–".
TEST(RaceTest, DrawsAWellFormedPictureWhateverTheReplayHolds) {
  ReplayBuilder race = Race();
  race.level = std::string("can\x1fyon\0.sit", 12);
  race.vehicles = {{std::string("buggy\0.trk", 10), "A\x01<&\"B"}, {"van.trk", "Bo"}};
  race.records.push_back(Moving("1", 65536, "1e308,0,99999999999999999999999999", "1,1,1"));
  race.records.push_back(Moving("0", -65536, "n,0,n", "1,1,1"));
  const ReplayListing listing = List(race);
  EXPECT_EQ(listing.race.seconds, std::nullopt);
  EXPECT_EQ(listing.vehicles[0].race.seconds, std::nullopt);
  EXPECT_TRUE(listing.vehicles[1].race.path.empty());
  std::ostringstream out;
  WriteRaceSvg(out, listing, {0, 1});
  const std::string svg = out.str();
  EXPECT_TRUE(std::none_of(svg.begin(), svg.end(), [](char c) { return c >= 0 && c < 0x20 && c != '\n'; }));
  EXPECT_NE(svg.find("viewBox=\"0 0 8592 10032\""), std::string::npos);
  EXPECT_NE(svg.find("<title>CAN\\x1fYON\\x00.SIT</title>"), std::string::npos);
  EXPECT_NE(svg.find(">A\\x01&lt;&amp;&quot;B, buggy\\x00.trk, \u2013, 8 mph</text>"), std::string::npos) << svg;
  EXPECT_EQ(RaceTimeText(-0.5), "\u2013");
  EXPECT_EQ(RaceTimeText(1e300), "\u2013");
}

// The picture of a small race, byte for byte as kept: the level's name and the key to its marks
// below the level, then the legend. A long name widens the picture to hold its legend line.
TEST(RaceTest, DrawsTheRaceAsKept) {
  std::ostringstream svg;
  WriteRaceSvg(svg, List(Race()), {0, 1});
  std::ifstream kept(std::string(VEHISECT_TEST_DATA) + "/race.svg", std::ios::binary);
  EXPECT_EQ(svg.str(), std::string(std::istreambuf_iterator<char>(kept), {}));
  ReplayBuilder wide = Race();
  wide.vehicles[1].second = std::string(60, 'W');
  std::ostringstream out;
  WriteRaceSvg(out, List(wide), {0, 1});
  const std::string line = std::string(60, 'W') + ", van.trk, 0:01.0, 2 mph";
  ASSERT_NE(out.str().find(">" + line + "</text>"), std::string::npos);
  const double width = std::stod(out.str().substr(out.str().find("viewBox=\"0 0 ") + 13));
  EXPECT_GE(width, 520 + 0.6 * 200 * static_cast<double>(line.size()) + 200);  // the font's average width
}

}  // namespace
}  // namespace vehisect
