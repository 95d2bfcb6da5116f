/*
 * Turns code page 437 bytes into UTF-8, code points or plain ASCII, and code points back into
 * bytes. The tables are indexed by the byte itself and hold 256 places, so a std::uint8_t cannot
 * run past their ends. The way back has no table of its own: it searches the code points, so the
 * two directions agree as long as the place in that string is the character's code.
 */
#include "platform/cp437.h"

#include <array>

namespace qf::platform {

namespace {

// Code page 437 as Unicode text, NUL shown as a blank.
constexpr std::array<const char8_t*, 256> GLYPHS{
    u8" ", u8"☺", u8"☻", u8"♥", u8"♦", u8"♣", u8"♠", u8"•",
    u8"◘", u8"○", u8"◙", u8"♂", u8"♀", u8"♪", u8"♫", u8"☼",
    u8"►", u8"◄", u8"↕", u8"‼", u8"¶", u8"§", u8"▬", u8"↨",
    u8"↑", u8"↓", u8"→", u8"←", u8"∟", u8"↔", u8"▲", u8"▼",
    u8" ", u8"!", u8"\"", u8"#", u8"$", u8"%", u8"&", u8"'",
    u8"(", u8")", u8"*", u8"+", u8",", u8"-", u8".", u8"/",
    u8"0", u8"1", u8"2", u8"3", u8"4", u8"5", u8"6", u8"7",
    u8"8", u8"9", u8":", u8";", u8"<", u8"=", u8">", u8"?",
    u8"@", u8"A", u8"B", u8"C", u8"D", u8"E", u8"F", u8"G",
    u8"H", u8"I", u8"J", u8"K", u8"L", u8"M", u8"N", u8"O",
    u8"P", u8"Q", u8"R", u8"S", u8"T", u8"U", u8"V", u8"W",
    u8"X", u8"Y", u8"Z", u8"[", u8"\\", u8"]", u8"^", u8"_",
    u8"`", u8"a", u8"b", u8"c", u8"d", u8"e", u8"f", u8"g",
    u8"h", u8"i", u8"j", u8"k", u8"l", u8"m", u8"n", u8"o",
    u8"p", u8"q", u8"r", u8"s", u8"t", u8"u", u8"v", u8"w",
    u8"x", u8"y", u8"z", u8"{", u8"|", u8"}", u8"~", u8"⌂",
    u8"Ç", u8"ü", u8"é", u8"â", u8"ä", u8"à", u8"å", u8"ç",
    u8"ê", u8"ë", u8"è", u8"ï", u8"î", u8"ì", u8"Ä", u8"Å",
    u8"É", u8"æ", u8"Æ", u8"ô", u8"ö", u8"ò", u8"û", u8"ù",
    u8"ÿ", u8"Ö", u8"Ü", u8"¢", u8"£", u8"¥", u8"₧", u8"ƒ",
    u8"á", u8"í", u8"ó", u8"ú", u8"ñ", u8"Ñ", u8"ª", u8"º",
    u8"¿", u8"⌐", u8"¬", u8"½", u8"¼", u8"¡", u8"«", u8"»",
    u8"░", u8"▒", u8"▓", u8"│", u8"┤", u8"╡", u8"╢", u8"╖",
    u8"╕", u8"╣", u8"║", u8"╗", u8"╝", u8"╜", u8"╛", u8"┐",
    u8"└", u8"┴", u8"┬", u8"├", u8"─", u8"┼", u8"╞", u8"╟",
    u8"╚", u8"╔", u8"╩", u8"╦", u8"╠", u8"═", u8"╬", u8"╧",
    u8"╨", u8"╤", u8"╥", u8"╙", u8"╘", u8"╒", u8"╓", u8"╫",
    u8"╪", u8"┘", u8"┌", u8"█", u8"▄", u8"▌", u8"▐", u8"▀",
    u8"α", u8"ß", u8"Γ", u8"π", u8"Σ", u8"σ", u8"µ", u8"τ",
    u8"Φ", u8"Θ", u8"Ω", u8"δ", u8"∞", u8"φ", u8"ε", u8"∩",
    u8"≡", u8"±", u8"≥", u8"≤", u8"⌠", u8"⌡", u8"÷", u8"≈",
    u8"°", u8"∙", u8"·", u8"√", u8"ⁿ", u8"²", u8"■", u8" ",
};

}  // namespace

// The view points into a string literal and so stays valid for the whole run. Its length is found
// from the literal's closing NUL, which works for code 0 too because that place holds a blank.
std::string_view cp437_to_utf8(std::uint8_t ch) {
  const char8_t* g = GLYPHS[ch];
  return std::string_view(reinterpret_cast<const char*>(g));
}

// The place in the text is the code, so a character put in or left out would shift all those after
// it. The length is given as 256 to keep the literal's closing NUL out of the view.
std::u32string_view cp437_codepoints() {
  static constexpr char32_t POINTS[] = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼ !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~⌂ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ";
  return std::u32string_view(POINTS, 256);
}

// One character stands for each code, so columns keep their width: the frame piece C4h gives '-',
// and 80h gives 'C'.
char cp437_to_ascii(std::uint8_t ch) {
  // Accented letters lose their accents; frames become + - |; shades and blocks #.
  static constexpr char ASCII[] =
      " ***********oo**><|!PS_|^v><L-^v !\"#$%&'()*+,-./0123456789:;<=>?"
      "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~^"
      "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--?\?!<>###|++++++|+++++"
      "++++-++++++++-+++++++++++++#####aBGpSsutFOOd8fen=+><()/~o..vn2# ";
  // 256 characters and the closing NUL; a row of the wrong length stops the build.
  static_assert(sizeof ASCII == 257);
  return ASCII[ch];
}

int utf32_to_cp437(char32_t c) {
  const std::u32string_view all = cp437_codepoints();
  // The search starts at 1 so that a blank gives 32, not the 0 whose NUL is shown as a blank too.
  // Callers must check for -1, as 0 is never returned.
  for (std::size_t i = 1; i < all.size(); ++i)
    if (all[i] == c) return static_cast<int>(i);
  return -1;
}

}  // namespace qf::platform
