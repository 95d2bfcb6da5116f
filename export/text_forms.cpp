/*
 * Turns code page 437 bytes into UTF-8 for HTML and Markdown, one byte at a time. Markup
 * characters are matched on the source byte, before conversion, and what is not replaced by an
 * entity passes through put_utf8. The line functions split off the leading blanks first, as these
 * would be lost or change how the line is read, and hand the rest to the text functions.
 */
#include "export/text_forms.h"

namespace qf {

namespace {

void put_utf8(std::string& out, char ch) { append_disc_text(out, std::string_view(&ch, 1)); }

}  // namespace

std::string html_text(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 8);
  for (char ch : cp437) {
    switch (ch) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: put_utf8(out, ch);
    }
  }
  return out;
}

std::string html_line(std::string_view cp437) {
  // A line of blanks alone becomes no-break spaces throughout.
  std::size_t lead = 0;
  while (lead < cp437.size() && cp437[lead] == ' ') ++lead;
  std::string out;
  for (std::size_t i = 0; i < lead; ++i) out += "&nbsp;";
  return out + html_text(cp437.substr(lead));
}

std::string markdown_indent(std::size_t blanks) {
  std::string out;
  // Four blanks would start a code block: the indent is kept as no-break spaces instead.
  for (std::size_t i = 0; i < blanks; ++i) out += blanks >= 4 ? "&nbsp;" : " ";
  return out;
}

std::string markdown_text(std::string_view cp437, bool line_start) {
  std::string out;
  // What makes a line a heading, a list item, a quote or a rule where it begins.
  std::size_t digits = 0;
  while (line_start && digits < cp437.size() && cp437[digits] >= '0' && cp437[digits] <= '9') ++digits;
  // A number with a dot or bracket would start a list, so that mark is escaped: 12. x becomes 12\.
  // x, while a bare 1990 stays as it is.
  const bool numbered = digits > 0 && digits < cp437.size() && (cp437[digits] == '.' || cp437[digits] == ')');
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const char ch = cp437[i];
    // Escaping the first character is enough to undo a rule: --- becomes \---.
    const bool at_start = line_start && i == 0;
    const bool special = ch == '\\' || ch == '`' || ch == '*' || ch == '_' || ch == '[' || ch == ']' || ch == '<' ||
                         ch == '>' || ch == '|' || ch == '&' || ch == '~' ||
                         (at_start && (ch == '#' || ch == '+' || ch == '-' || ch == '=')) ||
                         (numbered && i == digits);
    if (special) out.push_back('\\');
    put_utf8(out, ch);
  }
  return out;
}

std::string markdown_line(std::string_view cp437) {
  std::size_t lead = 0;
  while (lead < cp437.size() && cp437[lead] == ' ') ++lead;
  // Markdown still accepts markup after up to three blanks, so the text counts as the line's start
  // even when indented.
  return markdown_indent(lead) + markdown_text(cp437.substr(lead), true);
}

}  // namespace qf
