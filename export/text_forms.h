#pragma once
// The disc's code page 437 text in the forms the exported files hold it: UTF-8 escaped for
// HTML, for a JSON (or YAML) string and for Markdown.
#include <string>
#include <string_view>

namespace qf {

// UTF-8; control characters become blanks.
std::string utf8_text(std::string_view cp437);
// UTF-8 with &, <, > and " escaped; control characters become blanks.
std::string html_text(std::string_view cp437);
// A line of a document in HTML: as html_text, its leading blanks kept as no-break spaces.
std::string html_line(std::string_view cp437);
// A quoted JSON string in UTF-8 (also a YAML double-quoted scalar).
std::string json_text(std::string_view cp437);
// A JSON string of text that is UTF-8 already.
std::string json_utf8(std::string_view utf8);
// A line of a document in Markdown: the characters that would make markup escaped, so the line
// reads as the text it is.
std::string markdown_line(std::string_view cp437);
// The two parts of markdown_line, for a line that comes in pieces: the indent of its leading
// blanks, and its text after them (`line_start`: the text begins the line's, so markup that
// only counts at a line's start is escaped too).
std::string markdown_indent(std::size_t blanks);
std::string markdown_text(std::string_view cp437, bool line_start);

}  // namespace qf
