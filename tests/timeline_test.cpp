#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "replay/run/listing.h"
#include "replay/run/timeline.h"

namespace vehisect {
namespace {

// Between two frames a vehicle is where the game's playback shows it: its place and speed in
// proportion, its heading turned the shortest way round (psi is not wrapped), its gear and
// damage those of the earlier frame; across a reset it jumps; before its first frame and
// after its last it is nowhere.
TEST(TimelineTest, InterpolatesAsThePlaybackDoes) {
  VehicleTimeline truck;
  truck.samples = {{0.00f, 0, 0, 6.2f, 10, 4, 0, false},
                   {0.25f, 10, -20, 0.1f, 30, 5, 1, false},
                   {0.50f, 20, -20, 12.6f, 30, 5, 1, false},
                   {0.75f, 900, 900, 0, 0, 4, 1, true}};
  const std::optional<Sample> quarter = SampleAt(truck, 0.0625);
  ASSERT_TRUE(quarter);
  EXPECT_FLOAT_EQ(quarter->x, 2.5f);
  EXPECT_FLOAT_EQ(quarter->z, -5);
  EXPECT_FLOAT_EQ(quarter->speedMph, 15);
  EXPECT_NEAR(quarter->heading, 6.2 + (0.1 - 6.2 + 2 * 3.14159265) / 4, 1e-5);  // through 2π, not back
  EXPECT_EQ(quarter->gear, 4);
  EXPECT_EQ(quarter->damage, 0);
  // 0.1 to 12.6 is two turns and 0.217 more: a vehicle turns by 0.217.
  EXPECT_NEAR(SampleAt(truck, 0.375)->heading, 0.1 + (12.6 - 0.1 - 4 * 3.14159265) / 2, 1e-5);
  EXPECT_FLOAT_EQ(SampleAt(truck, 0.7)->x, 20);  // not drawn across the reset
  EXPECT_FLOAT_EQ(SampleAt(truck, 0.75)->x, 900);
  EXPECT_FALSE(SampleAt(truck, -0.01));
  EXPECT_FALSE(SampleAt(truck, 0.76));
}

// The kept sample (generated: Ann reset half way, ROCKET2 in a collision a quarter of the way,
// an object crushed every eighth frame): its marks at those times, on both ways of reading a
// record, and each vehicle's samples from its first record to its last.
TEST(TimelineTest, MarksWhatHappenedInAGeneratedRace) {
  std::ifstream file(VEHISECT_SAMPLE, std::ios::binary);
  const std::string plain{std::istreambuf_iterator<char>(file), {}};
  std::string spaced;  // kind and time apart, as the line-by-line reading takes them
  for (std::size_t at = 0, next; at < plain.size(); at = next) {
    next = plain.find("type,time\r\n", at + 1);
    spaced.append(plain, at, next == std::string::npos ? std::string::npos : next - at);
    if (next != std::string::npos) spaced.append("type,time\r\n "), next += 11;
  }
  for (const std::string& text : {plain, spaced}) {
    std::istringstream in(text);
    const ReplayListing listing = ListReplay(in, "sample.rpl");
    const Timeline& t = listing.timeline;
    EXPECT_DOUBLE_EQ(t.seconds, 2.75);
    ASSERT_EQ(t.vehicles.size(), 3u);
    const auto marks = [](const std::vector<RaceMark>& list) {
      std::string text;
      for (const RaceMark& m : list) text += m.kind + " " + std::to_string(m.seconds).substr(0, 4) + (m.object >= 0 ? " #" + std::to_string(m.object) : "") + "; ";
      return text;
    };
    EXPECT_EQ(marks(t.vehicles[0].marks), "reset 1.50; ");
    EXPECT_EQ(marks(t.vehicles[1].marks), "collision 0.75; ");
    EXPECT_EQ(marks(t.vehicles[2].marks), "");
    EXPECT_EQ(marks(t.marks), "crushed 1.00 #2; ");
    EXPECT_EQ(t.vehicles[1].samples.size(), 12u);
    EXPECT_FLOAT_EQ(t.vehicles[1].samples.front().seconds, 0);
    EXPECT_FLOAT_EQ(t.vehicles[1].samples.back().seconds, 2.75);
    EXPECT_EQ(t.vehicles[1].samples[3].damage, 1);
  }
}

}  // namespace
}  // namespace vehisect
