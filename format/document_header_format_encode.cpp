// A document's header lines as the disc builder writes them.
#include <string>
#include <vector>

#include "format/document_header_format.h"

namespace qf {

namespace {

// Breaks a text of single blanks into lines of about `width` characters at blanks.
std::vector<std::string> fold(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string current;
  std::size_t pos = 0;
  // The bound takes in text.size() so that an empty text still gives one empty line, on which
  // append_folded_field can write the tag and the brace.
  while (pos <= text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view word = text.substr(pos, end - pos);
    // The 1 is the joining blank: at width 76, a line of 70 takes a word of 5 but not one of 6. A
    // word wider than the width goes unbroken on its own line.
    if (!current.empty() && current.size() + 1 + word.size() > width) {
      lines.push_back(current);
      current.clear();
    }
    if (!current.empty()) current += ' ';
    current += word;
    pos = end + 1;
  }
  lines.push_back(current);
  return lines;
}

}  // namespace

void append_comment_line(std::string& out, std::string_view comment) {
  out += '#';
  out += comment;
  out += "\r\n";
}

void append_field_line(std::string& out, std::string_view tag, std::string_view value) {
  out += tag;
  out += value;
  out += "}\r\n";
}

void append_folded_field(std::string& out, std::string_view tag, std::string_view text) {
  // The tag and the brace are not counted in the width, so a subject's line may reach 76 + 9 + 1 =
  // 86 characters, still far below what the parser reads whole.
  const std::vector<std::string> lines = fold(text, HEADER_FIELD_LINE_WIDTH);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i == 0) out += tag;
    out += lines[i];
    if (i + 1 == lines.size()) out += '}';
    out += "\r\n";
  }
}

void append_author_field(std::string& out, std::span<const std::string> authors) {
  std::string line(TAG_AUTHOR);
  for (std::size_t i = 0; i < authors.size(); ++i) {
    const std::string& name = authors[i];
    // The 2 stands for the ';' and the blank after it: a line of 60 takes a name of 14, and one of
    // 15 begins a new line. Here the tag is counted.
    if (line.size() + name.size() + 2 > HEADER_FIELD_LINE_WIDTH) {
      while (!line.empty() && line.back() == ' ') line.pop_back();
      out += line + "\r\n";  // ends with ';': the names go on on the next line
      line.clear();
    }
    line += name;
    line += i + 1 < authors.size() ? ";" : "}";
    if (i + 1 < authors.size()) line += ' ';
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  out += line + "\r\n";
}

void append_log_field(std::string& out, std::span<const Selection> selections) {
  out += TAG_LOG;
  out += "\r\n";
  for (std::size_t i = 0; i < selections.size(); ++i) {
    // One item to a line, because the parser takes only the first item it finds on each.
    out += selections[i].description + "*" + selections[i].name;
    if (!selections[i].name2.empty()) out += ", " + selections[i].name2;
    if (i + 1 == selections.size()) out += "}";
    out += "\r\n";
  }
}

}  // namespace qf
