/*
 * Converts between the screen's character codes, Unicode, UTF-8 and plain ASCII. POINTS, indexed
 * by code, is the one table behind the Unicode conversions: GLYPHS is built from it at compile
 * time, and the way back searches it from the start. Only the ASCII fallback has a table of its
 * own, which must be kept in the same order.
 */
#include "format/cp437.h"

#include <array>

namespace qf::platform {

namespace {

// Code page 437 as Unicode, NUL shown as a blank.
constexpr char32_t POINTS[] = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ";

struct Glyph {
  char bytes[4] = {};
  std::size_t size = 0;
};

// The same characters as UTF-8 text, for the terminal.
constexpr std::array<Glyph, 256> GLYPHS = [] {
  std::array<Glyph, 256> out{};
  for (std::size_t i = 0; i < out.size(); ++i) {
    const char32_t c = POINTS[i];
    Glyph& g = out[i];
    auto put = [&g](char32_t bits) { g.bytes[g.size++] = static_cast<char>(bits); };
    if (c < 0x80) {
      put(c);
    } else if (c < 0x800) {
      put(0xC0 | (c >> 6));
      put(0x80 | (c & 0x3F));
    } else {
      // Three bytes are enough for the characters of the table, which all lie below 10000h. The
      // double line U+2550 becomes E2 95 90.
      put(0xE0 | (c >> 12));
      put(0x80 | ((c >> 6) & 0x3F));
      put(0x80 | (c & 0x3F));
    }
  }
  return out;
}();

}  // namespace

// The view points into the static table, so it stays valid after the call.
std::string_view cp437_to_utf8(std::uint8_t ch) {
  const Glyph& g = GLYPHS[ch];
  return std::string_view(g.bytes, g.size);
}

// The explicit length leaves out the terminating NUL of the literal.
std::u32string_view cp437_codepoints() { return std::u32string_view(POINTS, 256); }

char cp437_to_ascii(std::uint8_t ch) {
  // Accented letters lose their accents; frames become + - |; shades and blocks #.
  static constexpr char ASCII[] =
      " ***********oo**><|!PS_|^v><L-^v !\"#$%&'()*+,-./0123456789:;<=>?"
      "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~^"
      "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--?\?!<>###|++++++|+++++"
      "++++-++++++++-+++++++++++++#####aBGpSsutFOOd8fen=+><()/~o..vn2# ";
  // 256 characters and the NUL: a character dropped or added by an edit would shift the codes
  // after it.
  static_assert(sizeof ASCII == 257);
  return ASCII[ch];
}

int utf32_to_cp437(char32_t c) {
  const std::u32string_view all = cp437_codepoints();
  // Starts at 1 because entry 0 is a blank too; a blank must map to code 32, not to 0.
  for (std::size_t i = 1; i < all.size(); ++i)
    if (all[i] == c) return static_cast<int>(i);
  return -1;
}

std::string utf8_to_cp437(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto c = static_cast<unsigned char>(utf8[i++]);
    if (c < 0x80) {
      // Control characters are replaced because their codes would show as symbols on the screen.
      out.push_back(c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c));
      continue;
    }
    // The lead byte tells how many bytes follow; a stray continuation byte gives -1 and so a
    // single '?'.
    const int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    char32_t code = extra == 1 ? c & 0x1Fu : extra == 2 ? c & 0x0Fu : c & 0x07u;
    bool whole = extra > 0;
    // A byte that does not continue the sequence is not consumed but read again as the start of
    // the next character: C3 41 gives "?A".
    for (int k = 0; whole && k < extra; ++k) {
      if (i >= utf8.size() || (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) whole = false;
      else code = (code << 6) | (static_cast<unsigned char>(utf8[i++]) & 0x3Fu);
    }
    const int mapped = whole ? utf32_to_cp437(code) : -1;
    out.push_back(mapped > 0 ? static_cast<char>(mapped) : '?');
  }
  return out;
}

}  // namespace qf::platform
