#pragma once
// The one rule for text that reaches the user from outside the program: a terminal, a JSON
// output, an exported page or file.
//
// - A disc's text is code page 437, and each of its bytes is shown as the character the text
//   screen shows for it, in UTF-8: printable ASCII as itself, every other byte as its code-page
//   glyph, the control bytes 0-31 and DEL among them (a line feed as "◙", a carriage return as
//   "♪", ESC as "←", DEL as "⌂"). A record of a disc is then always one line of output, and no
//   byte of a disc can act on a terminal.
// - Bytes of the host (the names of host files, a cue sheet's names and tokens, a command
//   line's words, and the messages that quote them) are taken as UTF-8: a valid sequence stays
//   as it is, a control character among them (C0 and DEL) becomes its code-page glyph as a
//   disc's would, a C1 control (U+0080-U+009F, which a terminal may obey as ESC sequences)
//   becomes U+FFFD, and so does every byte that is no part of a valid sequence (a stray or
//   missing continuation byte, an overlong form, a surrogate, a value past U+10FFFF).
// - JSON holds the same characters, in a quoted string with `"` and `\` escaped; the only
//   control characters in it are the program's own (the line ends between a document's lines,
//   written as \n).
//
// What comes out is always valid UTF-8 without a control character, whatever went in.
#include <string>
#include <string_view>

namespace qf {

// A disc's text as the user is shown it.
std::string disc_text(std::string_view cp437);
void append_disc_text(std::string& out, std::string_view cp437);
// The same written at `d`, which has room for 3 * cp437.size() + 1 bytes (three bytes of UTF-8
// a character at most): the end of what was written.
char* write_disc_text(char* d, std::string_view cp437);

// Host bytes as the user is shown them.
std::string host_text(std::string_view bytes);

// A quoted JSON string of text that is valid UTF-8 (what the two functions above return): `"`
// and `\` escaped, and control characters as JSON escapes (\n, \r, \t, \u0001, ...).
std::string json_string(std::string_view utf8);
// A disc's text as a quoted JSON string.
inline std::string disc_json(std::string_view cp437) { return json_string(disc_text(cp437)); }
// Host bytes as a quoted JSON string.
inline std::string host_json(std::string_view bytes) { return json_string(host_text(bytes)); }

}  // namespace qf
