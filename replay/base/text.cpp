/*
 * Small text helpers for messages and replays: a left-to-right replace that keeps the old tools'
 * 16-bit position limit, trimming of chosen bytes at either end, ASCII upper-casing, and joining
 * items with ", ".
 */
#include "replay/base/text.h"

#include "replay/base/error.h"

namespace vehisect {

std::string ReplaceText(const std::string& source, const std::string& find,
                        const std::string& replacement) {
  // An empty `find` would match everywhere without moving on, so it returns `source` unchanged, as
  // an equal replacement or empty source does.
  if (find.empty() || replacement == find || source.empty()) return source;
  // Positions are 1-based and relative to the unsearched rest, and they were 16-bit
  // signed integers in the game's tools: a position after a match beyond 32767 overflows.
  constexpr std::size_t kMaxPosition = 32767;
  std::string result;
  std::string_view rest = source;
  for (;;) {
    const std::size_t found = rest.find(find);
    if (found == std::string_view::npos) {
      result += rest;
      return result;
    }
    // Worked: rest "abXcd", find "X": found 2, pos 3, next 4; "ab" and the replacement are
    // appended, and rest becomes "cd" from index next-1.
    const std::size_t pos = found + 1;
    const std::size_t next = pos + find.size();
    // Positions restart after each match, so only a match ending at 32767 or beyond within the
    // unsearched rest raises, however long `source` is.
    if (next > kMaxPosition) {
      throw ReplayError("", 0, "text to replace ending before character 32767",
                        "\"" + find + "\" ending at character " + std::to_string(next - 1));
    }
    result.append(rest.substr(0, found));
    result += replacement;
    rest = next > rest.size() ? std::string_view() : rest.substr(next - 1);
  }
}

std::string_view Trim(std::string_view text, std::string_view leading, std::string_view trailing) {
  const std::size_t first = text.find_first_not_of(leading);
  // Every byte is a leading one, so nothing is left: Trim("  ", " ", " ") gives "".
  if (first == std::string_view::npos) return {};
  text.remove_prefix(first);
  const std::size_t last = text.find_last_not_of(trailing);
  // The rest may still be all trailing bytes: Trim("x", " ", "x") gives "".
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::string CommaList(const std::vector<std::string>& items) {
  std::string text;
  // The separator goes only after non-empty text, so {"", "b"} gives "b" and {"a", "b"} gives "a,
  // b".
  for (const std::string& item : items) text.append(text.empty() ? "" : ", ").append(item);
  return text;
}

}  // namespace vehisect
