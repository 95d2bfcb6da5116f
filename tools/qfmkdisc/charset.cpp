#include "tools/qfmkdisc/charset.h"

#include <array>
#include <cstdint>
#include <cstdio>

namespace qfmkdisc {
namespace {

// Unicode code points of the bytes 128-255 of code page 437, in byte order.
constexpr std::array<std::uint16_t, 128> CP437_HIGH = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8,
    0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2,
    0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1,
    0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD,
    0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562,
    0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534,
    0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393,
    0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6,
    0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0,
    0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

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
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    int extra = 0;
    std::uint32_t code = 0;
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
      problem = "a byte that is not UTF-8 text";
      return false;
    }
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
    for (std::size_t b = 0; b < CP437_HIGH.size(); ++b) {
      if (CP437_HIGH[b] == code) {
        out.push_back(static_cast<char>(0x80 + b));
        done = true;
        break;
      }
    }
    for (const Plain& p : PLAIN_FORMS) {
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
