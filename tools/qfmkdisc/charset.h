// Text on a disc is 8-bit, in the PC's character set (code page 437); sources are UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace qfmkdisc {

// Converts one line of UTF-8 text to disc characters. Typographic quotes, dashes and
// the ellipsis become their plain ASCII forms. Returns false, with a short description
// of the offending character in `problem`, when the text is not UTF-8 or holds a
// character that the disc's character set lacks.
bool to_disc_charset(std::string_view utf8, std::string& out, std::string& problem);

}  // namespace qfmkdisc
