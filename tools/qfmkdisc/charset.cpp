/*
 * Turns UTF-8 text into code page 437, copying runs of ASCII whole and decoding other characters
 * one at a time. A decoded character is looked up in the upper half of the code page first and
 * then among the plain substitutes. The first one found in neither stops the conversion, and `out`
 * then holds only the text before it.
 */
#include "tools/qfmkdisc/charset.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "format/cp437.h"

namespace qfmkdisc {
namespace {

// The text is in disc characters, not UTF-8: "\xF9" is a single code page byte. It may be longer
// than one character, as for the ellipsis.
struct Plain {
  std::uint32_t code;
  const char* text;
};

// Characters that a writer's editor puts in for plain ones.
constexpr std::array<Plain, 12> PLAIN_FORMS = {{{0x2018, "'"},
                                                {0x2019, "'"},
                                                {0x201A, "'"},
                                                {0x201C, "\""},
                                                {0x201D, "\""},
                                                {0x201E, "\""},
                                                {0x2013, "-"},
                                                {0x2014, "--"},
                                                {0x2026, "..."},
                                                {0x2022, "\xF9"},
                                                {0x00AD, "-"},
                                                {0x2212, "-"}}};

std::string describe(std::uint32_t code) {
  char buf[32];
  // At least four hex digits, as code points are usually written: 0x20AC gives "character U+20AC".
  std::snprintf(buf, sizeof buf, "character U+%04X", static_cast<unsigned>(code));
  return buf;
}

}  // namespace

bool to_disc_charset(std::string_view utf8, std::string& out, std::string& problem) {
  out.clear();
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      std::size_t end = i + 1;  // a run of ASCII goes over as it stands
      while (end < utf8.size() && static_cast<unsigned char>(utf8[end]) < 0x80) ++end;
      out.append(utf8.substr(i, end - i));
      i = end;
      continue;
    }
    int extra = 0;
    std::uint32_t code = 0;
    // The lead byte's high bits tell how many bytes follow, and its low bits start the code point.
    // For C3 A9, extra is 1 and code starts as 3; the second byte makes it (3 << 6) | 0x29 = 0xE9.
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      code = c & 0x07;
    } else {
      // A continuation byte with no lead byte before it ends up here, as do the bytes from 0xF8
      // up.
      problem = "a byte that is not UTF-8 text";
      return false;
    }
    // The last byte needed is at i + extra, so a sequence cut off by the end of the text is
    // refused before the loop reads past it.
    if (i + static_cast<std::size_t>(extra) >= utf8.size()) {
      problem = "a byte that is not UTF-8 text";
      return false;
    }
    for (int k = 1; k <= extra; ++k) {
      const auto cc = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((cc & 0xC0) != 0x80) {
        problem = "a byte that is not UTF-8 text";
        return false;
      }
      code = (code << 6) | (cc & 0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    bool done = false;
    // Below 128 a disc's text is ASCII: the pictures the screen shows for control codes are no text.
    const std::u32string_view points = qf::platform::cp437_codepoints();
    for (std::size_t b = 0x80; b < points.size(); ++b) {
      if (points[b] == code) {
        out.push_back(static_cast<char>(b));
        done = true;
        break;
      }
    }
    for (const Plain& p : PLAIN_FORMS) {
      // A character found in the code page keeps its own byte; the substitutes serve only those it
      // lacks.
      if (!done && p.code == code) {
        out += p.text;
        done = true;
      }
    }
    if (!done) {
      problem = describe(code) + ", which the disc's character set lacks";
      return false;
    }
  }
  return true;
}

}  // namespace qfmkdisc
