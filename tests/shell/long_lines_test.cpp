// A line that runs on for many blocks without a line end: the viewer shows it in slices, but qf
// show and qf export hand it on whole and in order, and F8 copies the document's bytes as they
// are.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "format/user_text.h"
#include "shell/headless_runner.h"
#include "shell/shell_tools.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_host.h"
#include "tools/qfmkdisc/builder.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

// Words numbered one after another, so that a byte lost or moved anywhere changes the text.
std::string numbered_words(std::size_t length) {
  std::string s;
  for (int i = 0; s.size() < length; ++i) s += "w" + std::to_string(i) + " ";
  s.resize(length);
  if (s.back() == ' ') s.back() = 'x';
  return s;
}

// Three slices and more of one line, between two short ones.
const std::string LONG_LINE = numbered_words(100000);

// The disc builder wraps what it is given, so the long line is written over the built disc's
// document after its header.
struct LongLineDisc {
  test::TempFolder source, out;
  fs::path plain = out.path() / "plain";
  qfmkdisc::BuildSummary summary;
  bool built = false;
  std::string header;  // the long document's header, as the builder wrote it
  LongLineDisc() {
    source.write("disc.txt", "database: db\n");
    source.write("db/database.txt", "code: DB\ntitle: Long lines\nkind: text\nprefix: LL\n");
    source.write("db/long.txt", "Title: The long line\n\nBODY zebra\n");
    source.write("db/contents.txt", "Documents\n    doc: long.txt\n");
    std::string error;
    built = qfmkdisc::build_disc(source.path(), plain, {}, error, &summary) == 0;
    EXPECT_TRUE(built) << error;
    if (!built) return;
    const std::string whole = test::read_file(file());
    header = whole.substr(0, whole.find("BODY"));
    write_body("Before zebra\r\n" + LONG_LINE + "\r\nAfter the line\r\n");
  }
  std::string name() const { return summary.file_names.at("db/long.txt"); }
  fs::path file() const { return plain / "QF" / name().substr(0, 4) / name(); }
  void write_body(const std::string& body) const {
    std::ofstream(file(), std::ios::binary | std::ios::trunc) << header << body;
  }
};

using test::tool_host_for;

ToolOutput show(const LongLineDisc& d) { return run_tool_command({"show", d.name()}, tool_host_for(d.plain)); }

TEST(LongLines, ShowAndExportHandTheLineOnWhole) {
  LongLineDisc d;
  ASSERT_TRUE(d.built);
  const ToolOutput r = show(d);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.out == "Before zebra\n" + LONG_LINE + "\nAfter the line\n") << r.out.size();

  test::TempFolder out;
  const ToolOutput j = run_tool_command({"export", "--format", "jsonl", (out.path() / "docs.jsonl").string()}, tool_host_for(d.plain));
  EXPECT_EQ(j.code, 0) << j.err;
  EXPECT_NE(test::read_file(out.path() / "docs.jsonl").find("\"text\":\"Before zebra\\n" + LONG_LINE + "\\nAfter the line\"}"),
            std::string::npos);
  for (const std::string format : {"html", "markdown"}) {
    const fs::path folder = out.path() / format;
    const ToolOutput e = run_tool_command({"export", "--format", format, folder.string()}, tool_host_for(d.plain));
    EXPECT_EQ(e.code, 0) << e.err;
    const bool html = format == "html";
    const std::string page = test::read_file(folder / "DB" / (html ? "00000.html" : "00000.md"));
    const std::string expected = html ? "<pre class=\"text\" data-pagefind-body>\nBefore zebra\n" + LONG_LINE + "\nAfter the line\n</pre>"
                                      : "Before zebra  \n" + LONG_LINE + "  \nAfter the line\n";
    EXPECT_NE(page.find(expected), std::string::npos) << format;
  }
}

// Bodies that put the line's ends where the slices fall.
TEST(LongLines, ShowKeepsEveryByteWhereverTheSlicesFall) {
  LongLineDisc d;
  ASSERT_TRUE(d.built);
  const std::size_t slice = 32 * 1024;
  const std::string to_two_slices = numbered_words(2 * slice - d.header.size());
  const std::string blanks(70000, ' ');
  struct Case {
    const char* what;
    std::string body;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"one line to the end of the file, which ends where a slice does", to_two_slices, to_two_slices + "\n"},
      {"blanks for two slices inside the line, and blanks and line ends after it", "x" + blanks + "y  \r\n\r\n \t \r\n",
       "x" + blanks + "y\n"},
      {"empty lines around the long line, and controls shown as blanks", "a\r\n\r\n" + LONG_LINE + "\x01\x1a\r\n\r\nb\r\n",
       "a\n\n" + LONG_LINE + "  \n\nb\n"},
  };
  for (const Case& c : cases) {
    d.write_body(c.body);
    const ToolOutput r = show(d);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.out == c.shown) << c.what << ": " << r.out.size() << " bytes, " << c.shown.size() << " expected";
  }
}

// A text of several megabytes is handed on in pieces as it grows: what the host is handed, put
// together, is the text shown whole without such a host, each character in its place (the
// drawing characters, three bytes of UTF-8 each, fall at the ends of lines and of pieces alike),
// and so is what a host writing it as it stands is given.
TEST(LongLines, ShowHandsOnALargeTextInPiecesThatMakeItWhole) {
  LongLineDisc d;
  ASSERT_TRUE(d.built);
  std::string body, shown;
  for (int i = 0; body.size() < 3u * 1024 * 1024; ++i) {
    const std::string line = numbered_words(static_cast<std::size_t>(1 + i * 37 % 200));
    const std::string high(static_cast<std::size_t>(i % 19), '\xC4');  // a horizontal line
    body += (i % 3 == 0 ? high + line : line + high) + "\r\n";
    shown += disc_text(i % 3 == 0 ? high + line : line + high) + "\n";
  }
  d.write_body(body);
  const ToolOutput whole = show(d);
  EXPECT_EQ(whole.code, 0) << whole.err;
  EXPECT_TRUE(whole.out == shown) << whole.out.size() << " bytes, " << shown.size() << " expected";

  ToolHost host = tool_host_for(d.plain);
  std::string handed;
  int pieces = 0;
  host.flush = [&](ToolOutput& out) {
    handed += out.out;
    out.out.clear();
    ++pieces;
  };
  const ToolOutput r = run_tool_command({"show", d.name()}, host);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_GE(pieces, 2);
  EXPECT_TRUE(handed + r.out == shown) << handed.size() + r.out.size() << " bytes, " << shown.size() << " expected";

  // A host that takes the text as it stands is given it straight, in pieces, after what the
  // output held before.
  handed.clear();
  pieces = 0;
  host.write_out = [&](std::string_view text) {
    handed += text;
    ++pieces;
  };
  const ToolOutput w = run_tool_command({"show", d.name()}, host);
  EXPECT_EQ(w.code, 0) << w.err;
  EXPECT_GE(pieces, 2);
  EXPECT_TRUE(handed + w.out == shown) << handed.size() + w.out.size() << " bytes, " << shown.size() << " expected";
}

// The search opens the document at its hit; F8 copies it and F7 prints it. The copy holds the
// document's bytes as the disc does, after its heading, and the printout holds every byte of
// the long line in order.
TEST(LongLines, CopyAndPrintKeepEveryByte) {
  LongLineDisc d;
  ASSERT_TRUE(d.built);
  test::TempFolder home;
  HeadlessSession s(home.path(), std::vector<fs::path>{d.plain});
  s.run("Enter Enter Enter zebra Enter F10 F8 C:\\COPY.TXT Enter F7");
  const std::string document = test::read_file(d.file());
  const std::string copy = test::read_file(home.path() / "COPY.TXT");
  ASSERT_GE(copy.size(), document.size());
  EXPECT_TRUE(copy.substr(copy.size() - document.size()) == document) << copy.size();

  // The pieces of 79 characters run on in the printout, the pages' headings between them.
  std::string printed = s.machine().printer.output("LPT1");
  const std::string heading_end = "   Title: The long line\r\n\r\n\r\n";
  for (std::size_t page = printed.find('\f'); page != std::string::npos; page = printed.find('\f', page)) {
    const std::size_t end = printed.find(heading_end, page);
    if (end == std::string::npos) break;
    printed.erase(page, end + heading_end.size() - page);
  }
  EXPECT_NE(printed.find("Before zebra\r\n" + LONG_LINE + "\r\nAfter the line\r\n"), std::string::npos) << printed.size();
}

}  // namespace
}  // namespace qf
