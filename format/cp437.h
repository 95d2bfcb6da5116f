#pragma once
// Code page 437, the character set of the text screen, and Unicode.
#include <cstdint>
#include <string>
#include <string_view>

namespace qf::platform {

std::string_view cp437_to_utf8(std::uint8_t ch);
// The Unicode character of a code, for the 256 codes.
std::u32string_view cp437_codepoints();
// The nearest plain ASCII character of a code, for a character set without the glyph.
char cp437_to_ascii(std::uint8_t ch);
// The code that shows a Unicode character, or -1.
int utf32_to_cp437(char32_t c);
// A host's UTF-8 text (a file name, a command's message) as screen characters; what the code
// page lacks, a byte that is not UTF-8 or a control character, shows as '?'.
std::string utf8_to_cp437(std::string_view utf8);

}  // namespace qf::platform
