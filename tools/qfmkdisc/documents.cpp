#include "tools/qfmkdisc/documents.h"

#include <cstdint>
#include <iterator>

#include "format/package_format.h"

namespace qfmkdisc {
namespace {

constexpr std::size_t FIELD_LINE_WIDTH = 76;

// Breaks a text of single blanks into lines of about `width` characters at blanks.
std::vector<std::string> fold(const std::string& text, std::size_t width) {
  std::vector<std::string> lines;
  std::string current;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(pos, end - pos);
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

void put_folded(std::string& out, const char* tag, const std::string& value) {
  const std::vector<std::string> lines = fold(value, FIELD_LINE_WIDTH);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += (i == 0 ? std::string(tag) : std::string()) + lines[i];
    if (i + 1 == lines.size()) out += '}';
    out += "\r\n";
  }
}

// The header ends at the first line that does not begin with '$': a body whose first line
// does gets an empty line before it.
bool needs_guard(const SourceText& text) {
  return !text.body.empty() && !text.body.front().empty() && text.body.front()[0] == '$';
}

}  // namespace

std::vector<std::string> written_body(const SourceText& text) {
  std::vector<std::string> body;
  body.reserve(text.body.size() + 1);
  if (needs_guard(text)) body.emplace_back();
  body.insert(body.end(), text.body.begin(), text.body.end());
  return body;
}

std::vector<std::string> take_written_body(SourceText& text) {
  std::vector<std::string> body;
  if (needs_guard(text)) {
    body.reserve(text.body.size() + 1);
    body.emplace_back();
    std::move(text.body.begin(), text.body.end(), std::back_inserter(body));
  } else {
    body = std::move(text.body);
  }
  text.body.clear();
  return body;
}

std::string written_authors(const SourceText& text) {
  std::string out;
  for (const std::string& a : text.authors) {
    if (!out.empty()) out += "; ";
    out += a;
  }
  return out;
}

std::string document_bytes(const SourceText& text, const std::vector<LogItem>& log) {
  std::string out;
  for (const std::string& c : text.comments) out += "#" + c + "\r\n";
  if (!text.unique_id.empty()) out += "$Unique_ID{" + text.unique_id + "}\r\n";
  // Always a title: without any field the program would take short first lines and
  // '#' lines of the body for header comments.
  put_folded(out, "$Title{", text.title);
  if (!text.authors.empty()) {
    std::string line = "$Author{";
    for (std::size_t i = 0; i < text.authors.size(); ++i) {
      const std::string& name = text.authors[i];
      if (line.size() + name.size() + 2 > FIELD_LINE_WIDTH) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\r\n";  // ends with ';': the names go on on the next line
        line.clear();
      }
      line += name;
      line += i + 1 < text.authors.size() ? ";" : "}";
      if (i + 1 < text.authors.size()) line += ' ';
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\r\n";
  }
  if (!text.subject.empty()) put_folded(out, "$Subject{", text.subject);
  if (!text.journal.empty()) out += "$Journal{" + text.journal + "}\r\n";
  if (!text.volume.empty()) out += "$Volume{" + text.volume + "}\r\n";
  if (!text.date.empty()) out += "$Date{" + text.date + "}\r\n";
  if (!log.empty()) {
    out += "$Log{\r\n";
    for (std::size_t i = 0; i < log.size(); ++i) {
      out += log[i].description + "*" + log[i].name;
      if (!log[i].clip.empty()) out += ", " + log[i].clip;
      if (i + 1 == log.size()) out += "}";
      out += "\r\n";
    }
  }
  std::size_t body_size = 2;
  for (const std::string& line : text.body) body_size += line.size() + 2;
  out.reserve(out.size() + body_size);
  if (needs_guard(text)) out += "\r\n";
  for (const std::string& line : text.body) {
    out += line;
    out += "\r\n";
  }
  return out;
}

std::string package_bytes(const std::vector<MemberBytes>& members) {
  std::vector<std::pair<std::string, std::size_t>> sizes;
  for (const MemberBytes& m : members) sizes.emplace_back(m.name, m.data.size());
  std::string out = qf::encode_package_head(sizes);
  for (const MemberBytes& m : members) out += m.data;
  return out;
}

}  // namespace qfmkdisc
