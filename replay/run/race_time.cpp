/*
 * Turns record time items into seconds, prints and reads race times as players write them, names a
 * part of a race in text and in file names, and tells which records of a stream lie within a part.
 * The game's ticks are converted by RecordSeconds, which both PartFilter and the listing code
 * build on; RaceTimeText is the single formatter that PartText and PartTag reuse.
 */
#include "replay/run/race_time.h"

#include <cmath>
#include <cstdlib>

#include "replay/format/numbers.h"
#include "replay/run/listing.h"

namespace vehisect {
namespace {

// One second is 65536 ticks, so a time item of 131072 reads as 2.0 s.
constexpr double kTicksPerSecond = 65536;

// Record times are whole ticks, a part's ends tenths of a second: the tolerance of the one's
// reading of the other.
constexpr double kSlack = 1e-6;

}  // namespace

std::optional<double> RecordSeconds(std::string_view item) {
  const std::optional<double> ticks = ParseNumber(item);
  // A number that parses but is infinite or NaN is treated like text that is not a number.
  if (!ticks || !std::isfinite(*ticks)) return std::nullopt;
  return *ticks / kTicksPerSecond;
}

std::string RaceTimeText(const std::optional<double>& seconds) {
  // The range test is written negated so that NaN, failing both comparisons, also prints as the
  // dash.
  if (!seconds || !(*seconds >= 0 && *seconds <= kLongestRaceSeconds)) return "\u2013";
  // Rounding to tenths before splitting keeps the carry: 59.96 s gives 600 tenths, whole 60, and
  // so "1:00.0" rather than "0:60.0".
  const long long tenths = std::llround(*seconds * 10);
  const long long whole = tenths / 10;
  std::string text = std::to_string(whole / 60);
  text += whole % 60 < 10 ? ":0" : ":";
  text += std::to_string(whole % 60);
  text += '.';
  text += static_cast<char>('0' + tenths % 10);
  return text;
}

std::optional<double> ParseRaceTime(std::string_view text) {
  const std::size_t colon = text.find(':');
  double minutes = 0;
  if (colon != std::string_view::npos) {
    const std::string_view m = text.substr(0, colon);
    if (m.empty() || m.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    minutes = std::stod(std::string(m));
    text.remove_prefix(colon + 1);
    // m:ss.s: the seconds below a minute, in two digits.
    if (text.size() < 2 || text[0] < '0' || text[0] > '5' || text[1] < '0' || text[1] > '9') return std::nullopt;
  }
  // What is left must be digits with at most one dot, neither first nor last: "1:02.5" leaves
  // "02.5" and gives 62.5 s.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string_view::npos ||
      text.find('.') != text.rfind('.') || text.front() == '.' || text.back() == '.') {
    return std::nullopt;
  }
  const double seconds = minutes * 60 + std::strtod(std::string(text).c_str(), nullptr);
  if (!(seconds <= kLongestRaceSeconds)) return std::nullopt;
  return seconds;
}

std::string PartText(const RacePart& part) {
  return RaceTimeText(part.from) + " to " + (part.to < kLongestRaceSeconds ? RaceTimeText(part.to) : "the end");
}

std::string PartTag(const RacePart& part) {
  const auto tag = [](double seconds) {
    std::string text = RaceTimeText(seconds);
    // The colon becomes 'm' so the tag holds no colon: "0:10.0" becomes "0m10.0s".
    text[text.find(':')] = 'm';
    return text + "s";
  };
  return tag(part.from) + "-" + (part.to < kLongestRaceSeconds ? tag(part.to) : "end");
}

bool PartFilter::Holds(std::string_view time) {
  // The first numeric time becomes the race's 0:00.0; a record whose time is not a number keeps
  // the previous answer. With a start of 65536 ticks and a part of 10 to 20 s, a record at 720896
  // ticks is at 10.0 s and inside.
  if (const std::optional<double> seconds = RecordSeconds(time)) {
    if (!start_) start_ = seconds;
    const double at = *seconds - *start_;
    inside_ = at >= part_.from - kSlack && at <= part_.to + kSlack;
  }
  return inside_;
}

}  // namespace vehisect
