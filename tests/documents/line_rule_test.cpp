// The viewer's window and what hands a document's text on (qf show, qf export) cut it into the
// same lines, however its line ends fall: alone or in pairs, across the pieces each reads, or
// not at all for longer than the viewer's slice.
#include "documents/line_rule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "documents/text_window.h"
#include "export/document_text.h"
#include "tests/documents/disc_fixture.h"

namespace qf {
namespace {

// The document's lines as the viewer's window holds them, the closing empty line left out.
std::vector<std::string> viewer_lines(const std::string& bytes) {
  TextWindow window(TEXT_WINDOW_MAX_SLOTS, static_cast<std::int64_t>(bytes.size()),
                    [&bytes](long block, int count, char* out) -> long {
                      const auto from = static_cast<std::size_t>(block) * BLOCK_SIZE;
                      if (from >= bytes.size()) return 0;
                      const std::size_t n = std::min(static_cast<std::size_t>(count) * BLOCK_SIZE, bytes.size() - from);
                      std::memcpy(out, bytes.data() + from, n);
                      return static_cast<long>(n);
                    });
  window.load(1);
  std::vector<std::string> lines;
  for (int at = 0; at >= 0 && at < window.last_line(); at = window.next_line(at))
    lines.emplace_back(window.line(at), static_cast<std::size_t>(window.line_length(at)));
  return lines;
}

// The same document's lines as qf show and qf export take them.
std::vector<std::string> handed_on_lines(const std::string& bytes) {
  test::DiscFixture f;
  f.disc.write("QF/LINE/LINE0001.txt", bytes);
  DocumentFile file = f.store().open("LINE0001.txt");
  EXPECT_TRUE(file);
  std::vector<std::string> lines;
  for_each_body_line(file, 0, [&lines](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

// Lines of `width` characters with CR LF, each telling its number, to `length` bytes.
std::string numbered_lines(std::size_t length, std::size_t width, std::vector<std::string>& lines) {
  std::string s;
  while (s.size() + width + 2 <= length) {
    std::string line = std::to_string(lines.size()) + " ";
    line.resize(width, static_cast<char>('a' + lines.size() % 26));
    lines.push_back(line);
    s += line + "\r\n";
  }
  return s;
}

TEST(LineRule, TheViewerAndTheCommandsCutTheSameLines) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
    // Where the viewer shows a line in slices, the lines it shows; else the same lines.
    std::vector<std::string> viewer = {};
  };
  std::vector<Case> cases = {
      {"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
      {"LF alone takes the byte after it", "one\ntwo\nthree", {"one", "wo", "hree"}},
      {"CR alone takes the byte after it", "one\rtwo\r", {"one", "wo"}},
      {"LF CR", "one\n\rtwo\n\r", {"one", "two"}},
      {"CR CR CR LF: a line end and an empty line", "a\r\r\r\nb", {"a", "", "b"}},
      {"NUL and other controls read as blanks", std::string("a\0b\tc\x1a", 6), {"a b c"}},
      {"empty lines and a line of blanks inside the text stay", "a\r\n\r\n   \r\n\r\nb\r\n", {"a", "", "   ", "", "b"}},
      {"trailing blanks, controls and line ends go", "text  \r\n \t \r\n\r\n \x1a ", {"text"}},
      {"a document of line ends only", "\r\n\r\n\r\n", {""}},
      {"an empty document", "", {""}},
      {"a line end split across the viewer's blocks", std::string(BLOCK_SIZE - 1, 'x') + "\r\nnext",
       {std::string(BLOCK_SIZE - 1, 'x'), "next"}},
  };
  {
    // CR as the last byte of show's first read and LF as the first of its second.
    Case c{"a line end split across the pieces read for qf show", {}, {}};
    c.bytes = numbered_lines(65000, 998, c.lines);
    const std::string last(65535 - c.bytes.size(), 'z');
    c.bytes += last + "\r\nafter";
    c.lines.push_back(last);
    c.lines.emplace_back("after");
    cases.push_back(c);
  }
  {
    // 40 KB without a line end: the commands hand it on whole; the viewer cuts it at the slice
    // boundary, whose last two bytes become a line end.
    std::string line;
    for (int i = 0; line.size() < 40 * 1024; ++i) line += "w" + std::to_string(i) + " ";
    line.resize(40 * 1024);
    line.back() = 'x';
    const auto slice = static_cast<std::size_t>(LINE_SLICE);
    cases.push_back({"a 40 KB line with no end", line, {line}, {line.substr(0, slice - LINE_END_BYTES), line.substr(slice)}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(handed_on_lines(c.bytes), c.lines);
    EXPECT_EQ(viewer_lines(c.bytes), c.viewer.empty() ? c.lines : c.viewer);
  }
}

}  // namespace
}  // namespace qf
