#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "replay/format/reader.h"
#include "split_fixture.h"

namespace vehisect {
namespace {

using namespace testing;  // the fixture, the fakes and the replay builder

class RecordTest : public SplitterTest {};

TEST_F(RecordTest, RoutesRecordsByKindAndVehicleNumber) {
  replay.vehicles.push_back({"truck.trk", "Cy"});
  replay.records = {Vehicle("to-cy", "2", "0,0.5"), Shared("all", "7", " 1.0 ,0.5"),
                    Vehicle("to-ann", "0.0"), Vehicle("to-bo", " 1 ", "1.5,9")};
  Split();
  const auto has = [&](const std::string& file, const std::string& tag) {
    return File(file).find(tag + " ipos") != std::string::npos;
  };
  EXPECT_TRUE(has("VH_CANYON_Cy.rpl", "to-cy"));
  EXPECT_TRUE(has("VH_CANYON_Ann.rpl", "to-ann"));
  EXPECT_TRUE(has("VH_CANYON_Bo.rpl", "to-bo"));
  EXPECT_FALSE(has("VH_CANYON_Ann.rpl", "to-cy"));
  EXPECT_FALSE(has("VH_CANYON_Ann.rpl", "to-bo"));
  for (const auto& [name, text] : store.files()) {
    // A shared record keeps its number and its kind and time as they stood, trimmed.
    EXPECT_NE(text.find("type,time\r\n1.0,0.5\r\nipos\r\nall ipos"), std::string::npos) << name;
    EXPECT_NE(text.find("number\r\n7\r\n"), std::string::npos) << name;
  }
  EXPECT_NE(File("VH_CANYON_Bo.rpl").find("type,time\r\n1.5,9\r\n"), std::string::npos);
  // A vehicle record is renumbered 0 and keeps all twenty lines, in input order.
  const std::string& cy = File("VH_CANYON_Cy.rpl");
  EXPECT_NE(cy.find("type,time\r\n0,0.5\r\n"), std::string::npos);
  EXPECT_LT(cy.find("to-cy ipos"), cy.find("all ipos"));
  EXPECT_NE(cy.find("to-cy rates\r\nnumber\r\n0\r\nfsteering_angle,rsteering_angle\r\nto-cy steering\r\n"),
            std::string::npos);
}

TEST_F(RecordTest, WritesKindAndTimeAsTheyStoodWithoutBlanksAndQuotes) {
  replay.records = {Vehicle("a", "0", " 2 , 0.50"), Vehicle("b", "0", "\"2\",\" \t1.50 \""),
                    Vehicle("c", "0", "2,\"1,5\"")};
  Split();
  const std::string& ann = File("VH_CANYON_Ann.rpl");
  EXPECT_NE(ann.find("type,time\r\n2,0.50\r\nipos\r\na ipos"), std::string::npos);
  EXPECT_NE(ann.find("type,time\r\n2,1.50\r\nipos\r\nb ipos"), std::string::npos);
  // Without its quotes this time would read back as two items.
  EXPECT_NE(ann.find("type,time\r\n2,\"1,5\"\r\nipos\r\nc ipos"), std::string::npos);
}

TEST_F(RecordTest, CopiesValueLinesByteForByte) {
  replay.weather = "  rain ,\t2 ";
  replay.detailLevel = std::string("a\0b\xff\nc", 6);
  replay.objects = {" 1, 2 ,3 ", ""};
  replay.records = {Shared(std::string("\x80\0 ", 3))};
  Split();
  const std::string& ann = File("VH_CANYON_Ann.rpl");
  EXPECT_NE(ann.find("weather\r\n  rain ,\t2 \r\n"), std::string::npos);
  EXPECT_NE(ann.find(std::string("detailLevel\r\na\0b\xff\nc\r\n", 21)), std::string::npos);
  EXPECT_NE(ann.find("locations\r\n2\r\n 1, 2 ,3 \r\n\r\ntype,time"), std::string::npos);
  EXPECT_NE(ann.find(std::string("ipos\r\n\x80\0  ipos\r\n", 16)), std::string::npos);
}

// Each output holds every shared record and its own, each numbered 0, whether the reader
// takes a record from its look-ahead or, longer than that, line by line.
TEST_F(RecordTest, CopiesEveryRecordOfAnOutputAsVehicleZeroOnBothPaths) {
  const std::string huge(200000, 'h');
  replay.records = {Vehicle("a", "1"), Shared("s", "5"), Vehicle(huge, "1"), Vehicle("b", "0"), Vehicle("c", "1"),
                    Vehicle(huge, "0"), Vehicle("d", "0")};
  Split();
  for (const auto& [file, number] : {std::pair{"VH_CANYON_Ann.rpl", "0"}, std::pair{"VH_CANYON_Bo.rpl", "1"}}) {
    std::string expected;
    for (const TestRecord& record : replay.records) {
      if (record.shared || record.number == number) expected += ReplayBuilder::Written(record);
    }
    EXPECT_EQ(File(file).substr(File(file).find("type,time")), expected) << file;
  }
}

// An object's record of another kind (the game's crushed cars, kind 2) is twelve lines when the
// next line starts a record or the stream ends; followed by a vehicle's fields it is a vehicle's.
TEST_F(RecordTest, ReadsARecordOfAnotherKindByWhatFollowsItOnBothPaths) {
  for (const std::string& tag : {std::string("c"), std::string(200000, 'h')}) {
    replay.records = {Shared(tag, "57", "2,0.25"), Vehicle("a", "0", "0,0.5"), Shared("k", "1", "2,0.5"),
                      Shared("s", "3"), Vehicle(tag, "1", "2,1"), Shared("z", "0", "7,1.5")};
    const ReplayBuilder crushedLast = replay;
    replay.records.push_back(Shared(tag, "5", "2,2"));
    std::string text = crushedLast.Build();
    for (const std::string& after : {std::string(), replay.Build().substr(crushedLast.Build().size())}) {
      store = {};
      SplitText(text + after);
      for (const auto& [file, number] : {std::pair{"VH_CANYON_Ann.rpl", "0"}, std::pair{"VH_CANYON_Bo.rpl", "1"}}) {
        std::string expected;
        for (const TestRecord& record : crushedLast.records) {
          if (record.shared || record.number == number) expected += ReplayBuilder::Written(record);
        }
        EXPECT_EQ(File(file).substr(File(file).find("type,time")), expected) << file << " " << tag.size();
      }
    }
  }
  replay.records = {Shared("k", "57", "2,0.5"), Vehicle("v", "5", "2,0.5")};
  store = {};
  EXPECT_EQ(ErrorOf(), "race.rpl:43: expected a vehicle number from 0 to 1, found \"5\"");
}

// The kept sample, generated with crushed cars (one of them its last record), split whole and
// with -v, against its records cut by the rule alone, line by line.
TEST_F(RecordTest, SplitsAGeneratedRaceWithCrushedCarsAsTheRuleCutsIt) {
  std::ifstream file(VEHISECT_SAMPLE, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), {}};
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  std::array<std::string, 3> expected;
  int crushed = 0;
  std::size_t i = std::find(lines.begin(), lines.end(), "type,time") - lines.begin();
  while (i < lines.size()) {
    const char kind = lines[i + 1][0];
    const bool object = kind == '1' || (kind != '0' && (i + 12 == lines.size() || lines[i + 12] == "type,time"));
    crushed += object && kind == '2';
    std::string bytes;
    for (std::size_t n = 0; n < (object ? 12u : 20u); ++n) bytes += (n == 11 && !object ? "0" : lines[i + n]) + "\r\n";
    for (std::size_t k = 0; k < expected.size(); ++k) {
      if (object || lines[i + 11] == std::to_string(k)) expected[k] += bytes;
    }
    i += object ? 12 : 20;
  }
  ASSERT_GE(crushed, 2);
  ASSERT_EQ(lines[lines.size() - 11].substr(0, 2), "2,");  // the last record is a crushed car's
  const std::array<std::string, 3> names = {"VH_CANYON_Ann.rpl", "VH_CANYON_ROCKET2.rpl", "VH_CANYON_DriverX3.rpl"};
  SplitText(text);
  for (std::size_t k = 0; k < names.size(); ++k) {
    EXPECT_EQ(File(names[k]).substr(File(names[k]).find("type,time")), expected[k]) << names[k];
  }
  const std::string second = File(names[1]);
  store = {};
  SplitOptions options;
  options.vehicles = {"2"};
  std::istringstream in(text);
  SplitReplay(in, "sample.rpl", options, progress, store);
  EXPECT_EQ(store.files(), (std::map<std::string, std::string>{{names[1], second}}));
}

// A choice of no vehicle writes none, not every one.
TEST_F(RecordTest, AChoiceOfNoVehicleWritesNone) {
  replay.records = {Shared("s"), Vehicle("a", "0"), Vehicle("b", "1")};
  SplitOptions options;
  options.chosen = std::vector<std::size_t>{};
  std::istringstream in(replay.Build());
  EXPECT_TRUE(SplitReplay(in, "race.rpl", options, progress, store).outputs.empty());
  EXPECT_TRUE(store.files().empty());
}

TEST_F(RecordTest, RejectsBadRecordsAndLeavesNoOutput) {
  // The first record starts at line 20: its kind and time are line 21, its number line 31.
  replay.records = {Vehicle("v", "2")};
  EXPECT_EQ(ErrorOf(), "race.rpl:31: expected a vehicle number from 0 to 1, found \"2\"");
  replay.records = {Vehicle("v", "-1")};
  EXPECT_EQ(ErrorOf(), "race.rpl:31: expected a vehicle number from 0 to 1, found \"-1\"");
  replay.records = {Vehicle("v", "0.5")};
  EXPECT_EQ(ErrorOf(), "race.rpl:31: expected a vehicle number from 0 to 1, found \"0.5\"");
  replay.records = {Vehicle("v", "0", "x,0.5")};
  EXPECT_EQ(ErrorOf(), "race.rpl:21: expected a record kind that is a number, found \"x\"");
  replay.records = {Vehicle("v", "0", "2")};
  EXPECT_EQ(ErrorOf(), "race.rpl:21: expected a record kind and time as two items, found \"2\"");
  replay.records = {Vehicle("v", "0", "2,0.5,1")};
  EXPECT_EQ(ErrorOf(), "race.rpl:21: expected a record kind and time as two items, found \"2,0.5,1\"");

  replay.records = {Shared("s1"), Vehicle("v", "0")};
  replay.recordCount = "3";
  EXPECT_EQ(ErrorOf(), "race.rpl:52: expected the \"type,time\" label line, found the end of the file, in record 3 of 3");
  const std::string text = replay.Build();
  EXPECT_EQ(ErrorOf(text.substr(0, text.size() - 10)),
            "race.rpl:51: expected the \"damageCode,gear\" value line, found the end of the file, in record 2 of 3");
}

}  // namespace
}  // namespace vehisect
