#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "replay/run/listing.h"
#include "replay/run/timeline.h"
#include "window/timeline_player.h"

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
  // The way still to go, drawn faint, starts where the vehicle is and again after the reset.
  const std::vector<GroundPoint> ahead = WayAhead(truck, 0.3);
  ASSERT_EQ(ahead.size(), 2u);
  EXPECT_TRUE(ahead[0].starts && ahead[0].x == 20 && ahead[1].starts && ahead[1].x == 900);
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

// The keys of the timeline, as both dialogs hand them on: speeds from ¼× to 8× and no
// further, a frame of the game back or on from wherever the time stands (and a pause), the
// part set from and to the time shown, Escape clearing it; playing follows the clock times
// the speed and pauses at the end, and starts again from the start.
TEST(TimelineTest, PlaysAsTheKeysSay) {
  TimelinePlayer player(10);
  for (int i = 0; i < 3; ++i) player.Press(TimelineKey::kSlower);
  EXPECT_EQ(player.SpeedText(), "\u00bc\u00d7");
  for (int i = 0; i < 9; ++i) player.Press(TimelineKey::kFaster);
  EXPECT_EQ(player.speed(), 8);
  player.Press(TimelineKey::kPlayPause);
  player.Advance(0.5);
  EXPECT_DOUBLE_EQ(player.time(), 4);
  player.Advance(1);
  EXPECT_DOUBLE_EQ(player.time(), 10);
  EXPECT_FALSE(player.playing());
  player.Seek(3.1);
  player.Press(TimelineKey::kForward);
  EXPECT_DOUBLE_EQ(player.time(), 3.25);
  player.Press(TimelineKey::kBack);
  player.Press(TimelineKey::kBack);
  EXPECT_DOUBLE_EQ(player.time(), 2.75);
  player.Press(TimelineKey::kEnd);
  player.Press(TimelineKey::kPlayPause);
  EXPECT_TRUE(player.playing());
  EXPECT_DOUBLE_EQ(player.time(), 0);
  player.Seek(6);
  player.SetTo();
  EXPECT_EQ(player.PartText(), "Part: 0:00.0 to 0:06.0");
  player.Seek(2.5);
  player.SetFrom();
  EXPECT_EQ(player.PartText(), "Part: 0:02.5 to 0:06.0");
  player.Seek(8);
  player.SetFrom();  // after the end set: to the race's end
  EXPECT_EQ(player.PartText(), "Part: 0:08.0 to 0:10.0");
  EXPECT_TRUE(player.Press(TimelineKey::kClearPart));
  EXPECT_EQ(player.PartText(), "Whole race");
  EXPECT_FALSE(player.Press(TimelineKey::kClearPart));  // Escape then closes the dialog
}

}  // namespace
}  // namespace vehisect
