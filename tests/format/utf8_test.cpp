// The UTF-8 writer that the image readers' UTF-16 names go through: each length of sequence at
// its bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "format/utf8.h"

namespace qf {
namespace {

TEST(Utf8, EachLengthAtItsBounds) {
  const struct {
    std::uint32_t c;
    std::string bytes;
  } cases[] = {
      {0x00, std::string(1, '\0')}, {0x41, "A"},
      {0x7F, "\x7F"},               {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},           {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},      {0xFFFD, "\xEF\xBF\xBD"},
      {0xFFFF, "\xEF\xBF\xBF"},     {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& k : cases) {
    std::string out = "x";
    append_utf8(out, k.c);
    EXPECT_EQ(out, "x" + k.bytes) << std::hex << k.c;
  }
}

}  // namespace
}  // namespace qf
