#pragma once
// The disc's code page 437 text in the forms the exported files hold it: UTF-8 escaped for
// HTML, for a JSON (or YAML) string and for Markdown. Each byte is the character of
// format/user_text.h's rule (its code-page glyph, a control byte's too).
#include <string>
#include <string_view>

#include "format/user_text.h"

namespace qf {

// UTF-8 with &, <, > and " escaped.
std::string html_text(std::string_view cp437);
// A line of a document in HTML: as html_text, its leading blanks kept as no-break spaces.
std::string html_line(std::string_view cp437);
// A quoted JSON string in UTF-8 (also a YAML double-quoted scalar).
inline std::string json_text(std::string_view cp437) { return disc_json(cp437); }
// A line of a document in Markdown: the characters that would make markup escaped, so the line
// reads as the text it is.
std::string markdown_line(std::string_view cp437);
// The two parts of markdown_line, for a line that comes in pieces: the indent of its leading
// blanks, and its text after them (`line_start`: the text begins the line's, so markup that
// only counts at a line's start is escaped too).
std::string markdown_indent(std::size_t blanks);
std::string markdown_text(std::string_view cp437, bool line_start);

}  // namespace qf
