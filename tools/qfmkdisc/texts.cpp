/*
 * Turns the author's text sources into the text files in the disc's root, held as strings. Each
 * builder passes its source lines through the same conversion and width check, collects them in
 * memory, and writes them out with end-of-text blank lines dropped. The help and message builders
 * also read "@word" directives, which decide where the following lines go. A builder stops at the
 * first problem, returning false with a located message in error.
 */
#include "tools/qfmkdisc/texts.h"

#include <cctype>
#include <cstdlib>
#include <set>

#include "format/help_format.h"
#include "tools/qfmkdisc/charset.h"

namespace qfmkdisc {
namespace {

// Topics are numbered from 0, so the highest number is one less than the count.
constexpr int MAX_HELP_TOPIC = qf::HELP_TOPICS - 1;
constexpr std::size_t HELP_PAGE_LINES = qf::HELP_PAGE_LINES;
constexpr std::size_t MAX_HELP_PAGES = qf::HELP_MAX_PAGES;
constexpr std::size_t HELP_LINE_WIDTH = qf::HELP_TEXT_WIDTH;
constexpr std::size_t MESSAGE_LINE_WIDTH = qf::MESSAGE_TEXT_WIDTH;
constexpr std::size_t WELCOME_LINES = qf::MESSAGE_WELCOME_LINES;
constexpr std::size_t EXIT_LINES = qf::MESSAGE_EXIT_LINES;

// The cast keeps disc characters above 127: as negative chars they would compare below a blank and
// be stripped.
std::string rtrim(std::string s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
  return s;
}

// Gives one source line in its final form: disc characters, tabs expanded, no trailing blanks.
// Index counts from 0, while the errors name lines from 1.
bool disc_line(const SourceFile& source, std::size_t index, std::string& out, std::string& error) {
  std::string problem;
  if (!to_disc_charset(source.lines[index], out, problem)) {
    error = located(source.path, static_cast<int>(index) + 1, "the text holds " + problem);
    return false;
  }
  std::string expanded;
  for (char c : out) {
    if (c == '\t') {
      // A tab adds at least one blank and stops at the next multiple of 8: after 3 characters it
      // adds 5, after 8 it adds 8.
      do expanded.push_back(' ');
      while (expanded.size() % 8 != 0);
    } else if (static_cast<unsigned char>(c) < 32) {
      error = located(source.path, static_cast<int>(index) + 1, "the text holds a control character");
      return false;
    } else {
      expanded.push_back(c);
    }
  }
  // Trimming comes last, so trailing tabs vanish too, a blank line becomes truly empty for the
  // callers' empty() tests, and trailing blanks don't count towards the width.
  out = rtrim(expanded);
  return true;
}

// Expects a line from disc_line, so the length is measured in disc characters after tab expansion.
bool check_width(const SourceFile& source, std::size_t index, const std::string& line, std::size_t width,
                 std::string& error) {
  if (line.size() <= width) return true;
  error = located(source.path, static_cast<int>(index) + 1,
                  "the line is " + std::to_string(line.size()) + " characters long; at most " +
                      std::to_string(width));
  return false;
}

// "@word rest": the directive's word in lower case, or empty for a text line.
std::string directive(const std::string& line, std::string& rest) {
  // A lone "@", or "@" followed by a blank, also yields an empty word, so callers take such a line
  // as text.
  if (line.empty() || line[0] != '@') return "";
  std::size_t end = 1;
  while (end < line.size() && !std::isspace(static_cast<unsigned char>(line[end]))) ++end;
  std::string word = line.substr(1, end - 1);
  for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  rest = end < line.size() ? line.substr(end + 1) : "";
  return word;
}

void trim_trailing_empty(std::vector<std::string>& lines) {
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
}

}  // namespace

// Works in two passes: the first sorts lines into topics and pages, the second checks the page
// counts and writes. Because the second can still fail, out may hold only some of the topics when
// this returns false.
bool build_help_file(const SourceFile& source, std::string& out, std::string& error) {
  struct Topic {
    int number;
    int line;
    std::vector<std::vector<std::string>> pages;
  };
  std::vector<Topic> topics;
  std::set<int> seen;
  for (std::size_t i = 0; i < source.lines.size(); ++i) {
    const int line_no = static_cast<int>(i) + 1;
    std::string line;
    if (!disc_line(source, i, line, error)) return false;
    std::string rest;
    const std::string word = directive(line, rest);
    if (word == "topic") {
      char* end = nullptr;
      const long n = std::strtol(rest.c_str(), &end, 10);
      // A number too large for long comes back from strtol as the largest long, so the range test
      // refuses it as well.
      if (end == rest.c_str() || n < 0 || n > MAX_HELP_TOPIC) {
        error = located(source.path, line_no, "a help topic is numbered 0 to 24: '@topic N'");
        return false;
      }
      if (!seen.insert(static_cast<int>(n)).second) {
        error = located(source.path, line_no, "help topic " + std::to_string(n) + " is given twice");
        return false;
      }
      // A topic starts with one empty page, so pages.back() is valid from its first line on.
      topics.push_back({static_cast<int>(n), line_no, {{}}});
      continue;
    }
    if (topics.empty()) {
      if (line.empty()) continue;
      error = located(source.path, line_no, "the text comes before the first '@topic N'");
      return false;
    }
    auto& pages = topics.back().pages;
    if (word == "page") {
      // Pages never begin with an empty line, so this leaves a page empty only if no text came
      // since it began, as after "@page" twice in a row.
      trim_trailing_empty(pages.back());
      if (pages.back().empty()) {
        error = located(source.path, line_no, "the page before '@page' is empty");
        return false;
      }
      pages.emplace_back();
      continue;
    }
    if (!word.empty()) {
      error = located(source.path, line_no, "unknown directive '@" + word + "' (use @topic or @page)");
      return false;
    }
    if (!check_width(source, i, line, HELP_LINE_WIDTH, error)) return false;
    // Text flows on by itself: 20 lines without "@page" make pages of 8, 8 and 4. The new page is
    // opened only when a ninth line with text arrives, so a full last page is not followed by an
    // empty one.
    if (pages.back().size() == HELP_PAGE_LINES) {
      if (line.empty()) continue;  // an empty line where a page breaks anyway
      pages.emplace_back();
    }
    if (pages.back().empty() && line.empty()) continue;
    pages.back().push_back(line);
  }
  if (topics.empty()) {
    error = located(source.path, 0, "the help file holds no '@topic N'");
    return false;
  }
  out.clear();
  // Topics are written in source order, not sorted by number.
  for (Topic& t : topics) {
    trim_trailing_empty(t.pages.back());
    // An "@page" at the end of a topic leaves an empty last page, which is dropped here. A topic
    // without text loses its only page and fails the next test.
    if (t.pages.back().empty()) t.pages.pop_back();
    if (t.pages.empty()) {
      error = located(source.path, t.line, "help topic " + std::to_string(t.number) + " has no text");
      return false;
    }
    if (t.pages.size() > MAX_HELP_PAGES) {
      error = located(source.path, t.line,
                      "help topic " + std::to_string(t.number) + " has " + std::to_string(t.pages.size()) +
                          " pages; at most 15");
      return false;
    }
    out += qf::help_topic_marker(t.number, static_cast<int>(t.pages.size()));
    // Pages of 3 and 5 lines come out as 8 + 5 = 13 lines.
    for (std::size_t p = 0; p < t.pages.size(); ++p) {
      std::vector<std::string> page = t.pages[p];
      // A page is the next eight lines, so every page but the last is filled out.
      if (p + 1 < t.pages.size()) page.resize(HELP_PAGE_LINES);
      for (const std::string& line : page) out += qf::help_text_file_line(line);
    }
  }
  out += qf::HELP_END_MARKER;
  return true;
}

// The blocks may come in any order in the source but are written as welcome, banner, exit. All
// checks precede the writing, so out is unchanged on failure.
bool build_message_file(const SourceFile& source, std::string& out, std::string& error) {
  const char* names[3] = {"welcome", "banner", "exit"};
  const std::size_t limits[3] = {WELCOME_LINES, 1, EXIT_LINES};
  std::vector<std::string> blocks[3];
  // The line each block was opened on, for errors; 0 means not given, as lines count from 1.
  int given[3] = {0, 0, 0};
  int current = -1;
  for (std::size_t i = 0; i < source.lines.size(); ++i) {
    const int line_no = static_cast<int>(i) + 1;
    std::string line;
    if (!disc_line(source, i, line, error)) return false;
    std::string rest;
    const std::string word = directive(line, rest);
    if (!word.empty()) {
      current = -1;
      for (int b = 0; b < 3; ++b) {
        if (word == names[b]) current = b;
      }
      if (current < 0) {
        error = located(source.path, line_no, "unknown block '@" + word + "' (use @welcome, @banner or @exit)");
        return false;
      }
      if (given[current] != 0) {
        error = located(source.path, line_no, "the block '@" + word + "' is given twice");
        return false;
      }
      given[current] = line_no;
      continue;
    }
    if (current < 0) {
      if (line.empty()) continue;
      error = located(source.path, line_no, "the text comes before '@welcome', '@banner' or '@exit'");
      return false;
    }
    if (!line.empty() && line[0] == '#') {
      error = located(source.path, line_no, "a message line must not begin with '#'");
      return false;
    }
    if (!check_width(source, i, line, MESSAGE_LINE_WIDTH, error)) return false;
    blocks[current].push_back(line);
  }
  for (int b = 0; b < 3; ++b) {
    // The program numbers the blocks by their order, so all three must be there.
    if (given[b] == 0) {
      error = located(source.path, 0, std::string("the message file needs a '@") + names[b] + "' block");
      return false;
    }
    // Blank lines at a block's end don't count towards its limit, while leading and inner ones do.
    // A block may be left with no lines.
    trim_trailing_empty(blocks[b]);
    if (blocks[b].size() > limits[b]) {
      error = located(source.path, given[b],
                      std::string("the '@") + names[b] + "' block has " + std::to_string(blocks[b].size()) +
                          " lines; at most " + std::to_string(limits[b]));
      return false;
    }
  }
  out.clear();
  for (int b = 0; b < 3; ++b) {
    out += qf::message_block_marker(b);
    for (const std::string& line : blocks[b]) out += line + "\r\n";
  }
  out += qf::MESSAGE_END_MARKER;
  return true;
}

// Lines starting with "@" are plain text here, and an empty source gives an empty text.
bool build_screen_text(const SourceFile& source, std::size_t max_lines, std::size_t max_width,
                       std::string& out, std::string& error) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < source.lines.size(); ++i) {
    std::string line;
    if (!disc_line(source, i, line, error)) return false;
    if (!check_width(source, i, line, max_width, error)) return false;
    lines.push_back(line);
  }
  trim_trailing_empty(lines);
  if (lines.size() > max_lines) {
    error = located(source.path, static_cast<int>(max_lines) + 1,
                    "the text has " + std::to_string(lines.size()) + " lines; at most " +
                        std::to_string(max_lines));
    return false;
  }
  out.clear();
  for (const std::string& line : lines) out += line + "\r\n";
  return true;
}

// Names are written as given, without conversion or width check, so they must already be in disc
// characters.
std::string menu_file(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += n + "\r\n";
  return out;
}

}  // namespace qfmkdisc
