/*
 * Converts the Windows-1252 text of replays to UTF-8 and, on Windows, converts between UTF-8 and
 * UTF-16 through the system's conversion calls. Cp1252CodePoint maps one byte to a code point,
 * AppendUtf8 encodes it, and Utf8FromCp1252 chains the two over a whole string.
 * PrintableFromCp1252 does the same but writes control bytes as "\x" and two hex digits.
 */
#include "replay/base/encoding.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace vehisect {
namespace {

// Code points of the Windows-1252 bytes 0x80 to 0x9F; the five bytes it leaves undefined
// keep their own value, as in Latin-1.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char32_t Cp1252CodePoint(char byte) {
  // char may be signed, so the byte is widened through unsigned char; otherwise 0xE9 would be
  // negative, index the table wrongly and give a wrong code point.
  const auto b = static_cast<unsigned char>(byte);
  // Only bytes 0x80 to 0x9F consult the table. Every other byte is its own code point, as in
  // Latin-1.
  return b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char32_t{b};
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf8FromCp1252(std::string_view text) {
  std::string utf8;
  for (const char byte : text) AppendUtf8(utf8, Cp1252CodePoint(byte));
  return utf8;
}

#ifdef _WIN32
std::wstring Utf16FromUtf8(std::string_view utf8) {
  // A zero length makes the conversion call fail, so empty input returns early. The first call
  // only measures the output and the second fills a buffer of that size.
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string Utf8FromUtf16(std::wstring_view utf16) {
  // As in Utf16FromUtf8: an early return for empty input, then one call to measure and one to
  // convert.
  if (utf16.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}
#endif

std::string PrintableFromCp1252(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // The undefined five stand for C1 controls.
    if (b < 0x20 || b == 0x7F || b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
      static const char kHex[] = "0123456789abcdef";
      out.append("\\x").append(1, kHex[b >> 4]).append(1, kHex[b & 15]);
    } else {
      out += Utf8FromCp1252(std::string_view(&c, 1));
    }
  }
  return out;
}

}  // namespace vehisect
