// The text font: console fonts read as the window's character set, the built-in glyphs for
// what a font lacks, and fonts that are not fit refused with their reason.
#include "platform/text_font.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "format/cp437.h"
#include "platform/host/console_font.h"
#include "tests/support/temp_folder.h"

namespace qf::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A glyph that tells which glyph of the file it is.
GlyphRows marked(std::uint32_t n) {
  GlyphRows g{};
  g[0] = static_cast<std::uint8_t>(n);
  g[1] = static_cast<std::uint8_t>(n >> 8);
  g[15] = 0xA5;
  return g;
}

void put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void utf8(Bytes& b, char32_t c) {
  std::string s;
  if (c < 0x80) s += static_cast<char>(c);
  else if (c < 0x800) s += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
  else s += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
  b.insert(b.end(), s.begin(), s.end());
}

// Version 1: `count` glyphs; with `table`, glyph n holds the code points table[n].
Bytes psf1(std::uint32_t count, const std::vector<std::vector<char16_t>>* table) {
  Bytes b{0x36, 0x04, static_cast<std::uint8_t>((count == 512 ? 1 : 0) | (table ? 2 : 0)), 16};
  for (std::uint32_t n = 0; n < count; ++n) {
    const GlyphRows g = marked(n);
    b.insert(b.end(), g.begin(), g.end());
  }
  if (table)
    for (std::uint32_t n = 0; n < count; ++n) {
      if (n < table->size())
        for (char16_t c : (*table)[n]) put16(b, c);
      put16(b, 0xFFFF);
    }
  return b;
}

Bytes psf2(std::uint32_t count, const std::vector<std::u32string>& table, std::uint32_t width = 8, std::uint32_t height = 16) {
  Bytes b{0x72, 0xB5, 0x4A, 0x86};
  put32(b, 0);
  put32(b, 32);
  put32(b, table.empty() ? 0 : 1);
  put32(b, count);
  put32(b, height * ((width + 7) / 8));
  put32(b, height);
  put32(b, width);
  for (std::uint32_t n = 0; n < count; ++n) {
    const GlyphRows g = marked(n);
    b.insert(b.end(), g.begin(), g.end());
  }
  for (const std::u32string& chars : table) {
    for (std::size_t i = 0; i < chars.size(); ++i) {
      if (chars[i] == U'\xFE') b.push_back(0xFE);  // a sequence follows
      else utf8(b, chars[i]);
    }
    b.push_back(0xFF);
  }
  return b;
}

Bytes gzipped(const Bytes& in) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, static_cast<uLong>(in.size())) + 32);
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

int code_of(char32_t c) { return utf32_to_cp437(c); }

TEST(TextFont, AFontWithoutATableIsInCodePageOrder) {
  std::string error;
  const std::optional<TextFont> f = read_console_font(psf1(256, nullptr), error);
  ASSERT_TRUE(f) << error;
  EXPECT_EQ(f->from_file, 256);
  for (std::uint32_t c : {0u, 65u, 201u, 255u}) EXPECT_EQ(f->glyphs[c], marked(c)) << c;
}

// Through the Unicode table: each code's character finds its glyph wherever the font keeps it;
// a code whose character the font lacks keeps the built-in glyph, and a sequence is no
// character of its own.
TEST(TextFont, AUnicodeTableMapsGlyphsToTheirCodes) {
  const std::vector<std::vector<char16_t>> table1{{u'A', u'\u0391'}, {u'╔'}, {u'é', 0xFFFE, u'e', 0x0301}};
  std::vector<std::u32string> table2{U"A\u0391", U"╔", U"é\xFE" U"e\u0301"};
  std::string error;
  for (const Bytes& file : {psf1(512, &table1), psf2(3, table2), gzipped(psf2(3, table2))}) {
    const std::optional<TextFont> f = read_console_font(file, error);
    ASSERT_TRUE(f) << error;
    EXPECT_EQ(f->from_file, 3);
    EXPECT_EQ(f->glyphs['A'], marked(0));
    EXPECT_EQ(f->glyphs[static_cast<std::size_t>(code_of(U'╔'))], marked(1));
    EXPECT_EQ(f->glyphs[static_cast<std::size_t>(code_of(U'é'))], marked(2));
    EXPECT_EQ(f->glyphs['e'], builtin_text_font().glyphs['e']);  // only in the sequence
    EXPECT_EQ(f->glyphs['B'], builtin_text_font().glyphs['B']);
  }
}

TEST(TextFont, FontsThatAreNotFitAreRefusedWithTheirReason) {
  Bytes cut = psf1(256, nullptr);
  cut.resize(1000);
  Bytes cut2 = psf2(4, {});
  cut2.resize(32 + 20);
  Bytes tall = psf1(256, nullptr);
  tall[3] = 14;
  Bytes huge = psf2(1, {});
  huge[16] = huge[17] = huge[18] = 0xFF;  // four thousand million glyphs
  Bytes damaged = gzipped(psf1(256, nullptr));
  damaged.resize(damaged.size() / 2);
  const Bytes bomb = gzipped(Bytes(MAX_FONT_BYTES + 10, 0));
  struct Case {
    Bytes file;
    std::string reason;
  } cases[] = {
      {{}, "not a console font (PSF)"},
      {{'h', 'e', 'l', 'l', 'o'}, "not a console font (PSF)"},
      {{0x36, 0x04, 0}, "the font's header is cut short"},
      {cut, "the font's glyphs are cut short"},
      {tall, "the font's glyphs are not 8 x 16 (8 x 14)"},
      {psf2(16, {}, 16, 32), "the font's glyphs are not 8 x 16 (16 x 32)"},
      {huge, "the font's header is damaged"},
      {cut2, "the font's glyphs are cut short"},
      {damaged, "the font's compressed data is damaged"},
      {bomb, "the font is larger than 1 MB unpacked"},
      {Bytes(MAX_FONT_BYTES + 1, 0x36), "the font is larger than 1 MB"},
  };
  for (Case& c : cases) {
    std::string error;
    EXPECT_FALSE(read_console_font(c.file, error)) << c.reason;
    EXPECT_EQ(error, c.reason);
  }
}

// The host's fonts: the first that reads, else the built-in one; the fonts Debian installs
// give nearly every code, and agree with the built-in glyphs, which were taken from them.
TEST(TextFont, TheHostsFontIsTheFirstThatReadsElseTheBuiltInOne) {
  test::TempFolder t;
  t.write("bad.psf", "not a font");
  std::string source;
  const TextFont none = load_text_font({t.path() / "missing.psf", t.path() / "bad.psf"}, source);
  EXPECT_EQ(source, "built-in");
  EXPECT_EQ(none.from_file, 0);
  EXPECT_EQ(none.glyphs, builtin_text_font().glyphs);

  const TextFont host = load_text_font(console_font_candidates(), source);
  if (source == "built-in") GTEST_SKIP() << "no console fonts installed (console-setup-linux)";
  EXPECT_GE(host.from_file, 240) << source;
  EXPECT_EQ(host.glyphs, builtin_text_font().glyphs) << source;
}

}  // namespace
}  // namespace qf::platform
