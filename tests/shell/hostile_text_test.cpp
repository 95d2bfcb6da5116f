// Hostile bytes from a disc, a cue sheet and host file names, through every front end that
// shows them: qf show, qf search (text and JSON), qf list, the disc builder's listing, qf
// export in each form, and the messages. What comes out is valid UTF-8 in which no control
// byte is left, the text kept as its code-page glyphs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "format/user_text.h"
#include "shell/shell_tools.h"
#include "tests/support/command.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_host.h"
#include "tools/qfmkdisc/builder.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

// Every line of the text is valid UTF-8 without a control character: the rule for host
// bytes leaves it as it is.
::testing::AssertionResult clean(const std::string& text) {
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (host_text(line) != line) return ::testing::AssertionFailure() << "a line that is not clean: " << line;
    at = end + 1;
  }
  return ::testing::AssertionSuccess();
}

std::string bytes(int from, int to) {
  std::string s;
  for (int b = from; b <= to; ++b) s.push_back(static_cast<char>(b));
  return s;
}

// What a terminal would obey: the window's title (OSC 2), a colour, a cleared screen.
const std::string ESCAPES = "\x1b]2;pwned\x07\x1b[31m\x1b[2J";
const std::string ESC_GLYPHS = "\u2190]2;pwned\u2022\u2190[31m\u2190[2J";  // ← and • are ESC and BEL

// The catalogue's texts are fixed records: every byte may stand in them, line ends and NUL too.
const std::string CONTROLS = bytes(0, 31) + "\x7f" + ESCAPES;  // 56 bytes
const std::string LOW_HIGH = bytes(0x80, 0xBF);                // 64
const std::string TOP_HIGH = bytes(0xC0, 0xFF);                // 64
// A document's text is read by lines: its line ends and Ctrl-Z are its structure.
const std::string BODY = bytes(1, 9) + "\x0b\x0c" + bytes(14, 25) + bytes(27, 31) + "\x7f" + ESCAPES + bytes(0x80, 0xFF);

// Words of two letters, as long as the hostile text that takes their place.
std::string placeholder(char first, std::size_t length) {
  std::string s;
  for (char second = 'a'; s.size() < length; second = second == 'z' ? 'a' : static_cast<char>(second + 1))
    s += std::string(1, first) + second + " ";
  s.resize(length);
  if (s.back() == ' ') s.back() = first;
  return s;
}

// Every place the text stands in the file (a title stands in the contents and in the title
// entry) takes the other.
void replace_in(const fs::path& file, const std::string& from, const std::string& to) {
  std::string all = test::read_file(file);
  std::size_t at = all.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << file;
  for (; at != std::string::npos; at = all.find(from, at + to.size())) all.replace(at, from.size(), to);
  std::ofstream(file, std::ios::binary) << all;
}

// The code of a database entry (the second code of an "S:" record) made of other bytes.
void replace_code(const fs::path& dat, const std::string& code, const std::string& to) {
  std::string all = test::read_file(dat);
  for (std::size_t at = 0; at + 20 <= all.size(); at += 128)
    if (all.compare(at, 2, "S:") == 0 && all.compare(at + 11, code.size(), code) == 0) all.replace(at + 11, to.size(), to);
  std::ofstream(dat, std::ios::binary) << all;
}

// A document's text as the viewer reads it: every control byte but a line end is a blank.
std::string viewer_reading(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return text;
}

// A disc of two databases: the first's title, a heading of its contents, a document's title
// (in its title entry and its header) and a selection's description hold CONTROLS, LOW_HIGH
// and TOP_HIGH, the document's text BODY; the second's code is made of escapes, so that its
// index cannot be found and the message quotes it.
struct HostileDisc {
  test::TempFolder source, out;
  fs::path disc = out.path() / "disc";
  const std::string title = placeholder('t', CONTROLS.size());
  const std::string heading = placeholder('h', LOW_HIGH.size());
  const std::string document = placeholder('d', TOP_HIGH.size());
  const std::string selection = placeholder('s', LOW_HIGH.size());

  HostileDisc() {
    source.write("disc.txt", "database: db sb\n");
    source.write("db/database.txt", "code: DB\ntitle: " + title + "\nkind: text\nprefix: TB\n");
    source.write("sb/database.txt", "code: SB\ntitle: Second base\nkind: text\nprefix: SB\n");
    source.write("db/contents.txt", heading + "\n    doc: lamb.txt\n    doc: plain.txt\n");
    source.write("db/lamb.txt", "Title: " + document + "\nTable: " + selection + " = table.tab\n\nA lamb\nBODYLINE\n");
    source.write("db/plain.txt", "Title: Plain\n\nAnother lamb\n");
    source.write("db/table.tab", "Title: A table\n\nName  Count\nlamb  1\n");
    source.write("sb/contents.txt", "    doc: dove.txt\n");
    source.write("sb/dove.txt", "Title: The Dove\n\nA lamb and a dove.\n");
    std::string error;
    EXPECT_EQ(qfmkdisc::build_disc(source.path(), disc, {}, error), 0) << error;
    const fs::path dat = disc / "MENUTEXT.DAT";
    replace_in(dat, title, CONTROLS);
    replace_in(dat, heading, LOW_HIGH);
    replace_in(dat, document, TOP_HIGH);
    replace_code(dat, "SB       ", "\x1b]2;x\x07\xff\x9b");
    for (const auto& e : fs::recursive_directory_iterator(disc / "QF")) {
      if (!e.is_regular_file() || test::read_file(e.path()).find("BODYLINE") == std::string::npos) continue;
      replace_in(e.path(), "BODYLINE", BODY);
      replace_in(e.path(), document, TOP_HIGH);
      replace_in(e.path(), selection, LOW_HIGH);
    }
  }
  ToolOutput run(std::vector<std::string> args) const {
    args.insert(args.begin() + 1, {"--disc", disc.string()});
    return run_tool_command(args, test::tool_host_for(disc));
  }
};

TEST(HostileText, EachFrontEndShowsGlyphsAndNothingElse) {
  const HostileDisc d;
  const std::string shown_controls = disc_text(CONTROLS);
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> shown;  // what must stand in the output, as glyphs
  } cases[] = {
      {{"show", "TB000.txt"}, {disc_text(viewer_reading(BODY))}},
      {{"show", "--header", "TB000.txt"}, {disc_text(TOP_HIGH), disc_text(LOW_HIGH)}},
      {{"list"}, {shown_controls, disc_text(LOW_HIGH), disc_text(TOP_HIGH)}},
      {{"search", "lamb"}, {shown_controls, disc_text(TOP_HIGH)}},
      {{"search", "--json", "lamb"}, {disc_text(TOP_HIGH)}},
      {{"search", "--database", "all", "lamb"}, {shown_controls}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const ToolOutput r = d.run(c.args);
    EXPECT_TRUE(clean(r.out));
    EXPECT_TRUE(clean(r.err));
    for (const std::string& s : c.shown) EXPECT_NE(r.out.find(s), std::string::npos) << r.out;
  }
  // The disc builder lists a disc as qf list does.
  const test::CommandRun listed = test::run_command(std::string(QFMKDISC_EXECUTABLE) + " --list '" + d.disc.string() + "'");
  EXPECT_EQ(listed.status, 0) << listed.out;
  EXPECT_TRUE(clean(listed.out));
  for (const std::string& s : {shown_controls, disc_text(LOW_HIGH), disc_text(TOP_HIGH)})
    EXPECT_NE(listed.out.find(s), std::string::npos) << listed.out;
  // A line feed, a carriage return or a NUL in a title is a glyph: the title stays one line.
  EXPECT_NE(disc_text(CONTROLS).find("\u25D9"), std::string::npos);
  // The second database's code is quoted where its index is missing.
  const ToolOutput all = d.run({"search", "--database", "all", "lamb"});
  EXPECT_NE(all.err.find("qf search: the database \u2190]2;x\u2022\u00a0\u00a2 has no words index"), std::string::npos)
      << all.err;
}

TEST(HostileText, EveryExportFormHoldsGlyphs) {
  const HostileDisc d;
  test::TempFolder out;
  for (const char* format : {"html", "markdown", "jsonl"}) {
    SCOPED_TRACE(format);
    const fs::path to = out.path() / format;
    const ToolOutput r = d.run({"export", "--format", format, to.string()});
    EXPECT_TRUE(clean(r.out));
    EXPECT_TRUE(clean(r.err));
    std::string written;
    if (fs::is_regular_file(to)) {
      written = test::read_file(to);
    } else {
      for (const auto& e : fs::recursive_directory_iterator(to))
        if (e.is_regular_file() && e.path().extension() != ".png") written += test::read_file(e.path()) + "\n";
    }
    EXPECT_TRUE(clean(written));
    EXPECT_NE(written.find(disc_text(TOP_HIGH)), std::string::npos);  // the document's title
    EXPECT_NE(written.find(disc_text(LOW_HIGH)), std::string::npos);  // its heading in the contents
    // The database's title on the pages of the site: its line feed, vertical tab, form feed and
    // carriage return as glyphs.
    if (std::string(format) != "jsonl") {
      EXPECT_NE(written.find("\u25D9\u2642\u2640\u266A"), std::string::npos);
    }
  }
}

// A cue sheet's names and tokens, and the name of the sheet itself, quoted in the messages of
// every command.
TEST(HostileText, CueSheetMessagesAreCleanAndSayWhat) {
  test::TempFolder t;
  const std::string sheet_name = "d\xff\xfe\x1b[31m.cue";
  const struct {
    std::string sheet;
    std::string said;  // in the message, as shown
  } cases[] = {
      {"FILE \"" + ESCAPES + "\xc3(.bin\" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n",
       "d\uFFFD\uFFFD\u2190[31m.cue names " + ESC_GLYPHS + "\uFFFD(.bin, which is not beside it"},
      {"FILE \"a.bin\" \x1b]2;x\x07\n", "is a file of type \u2190]2;x\u2022"},
      {"FILE \"a.bin\" BINARY\n  TRACK 01 \xed\xa0\x80\x9b\n", "track 1 is \uFFFD\uFFFD\uFFFD\uFFFD;"},
  };
  t.write("a.bin", std::string(2352 * 20, '\0'));
  const std::string out = (t.path() / "out.jsonl").string();
  const std::vector<std::vector<std::string>> commands = {
      {"list"}, {"show", "TB000.txt"}, {"search", "lamb"}, {"export", "--format", "jsonl", out}};
  for (const auto& c : cases) {
    const fs::path cue = t.write(sheet_name, c.sheet);
    for (std::vector<std::string> args : commands) {
      SCOPED_TRACE(args[0] + ": " + c.said);
      args.insert(args.begin() + 1, {"--disc", cue.string()});
      const ToolOutput r = run_tool_command(args, test::tool_host_for(cue));
      EXPECT_EQ(r.code, 2);
      EXPECT_TRUE(clean(r.err));
      EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    }
  }
}

// The rule itself: every byte of a disc, and host bytes valid and not.
TEST(HostileText, TheRuleForDiscAndHostBytes) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string shown = disc_text(all);
  EXPECT_TRUE(clean(shown));
  EXPECT_EQ(disc_text(" azAZ09~"), " azAZ09~");
  const struct {
    std::string in, out;
  } host[] = {
      {"caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x90\x91", "caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x90\x91"},  // valid stays
      {"a\nb\rc\td\x1b" "e\x7f", "a\u25D9b\u266Ac\u25CBd\u2190e\u2302"},                      // C0 and DEL: glyphs
      {"\xc2\x9b" "31m \xc2\x85", "\uFFFD31m \uFFFD"},                                        // C1 controls
      {"\x80 \xbf", "\uFFFD \uFFFD"},                                                          // stray continuations
      {"\xc3 \xe2\x94 \xf0\x9f\x90", "\uFFFD \uFFFD\uFFFD \uFFFD\uFFFD\uFFFD"},               // cut short
      {"\xc0\xaf \xe0\x80\xaf \xc1\xbf", "\uFFFD\uFFFD \uFFFD\uFFFD\uFFFD \uFFFD\uFFFD"},      // overlong
      {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},                                                  // a surrogate
      {"\xf4\x90\x80\x80 \xf5 \xff", "\uFFFD\uFFFD\uFFFD\uFFFD \uFFFD \uFFFD"},               // past U+10FFFF
  };
  for (const auto& h : host) EXPECT_EQ(host_text(h.in), h.out) << h.in;
  EXPECT_EQ(json_string("a\"b\\c\u25D9\n"), "\"a\\\"b\\\\c\u25D9\\n\"");
  EXPECT_EQ(disc_json("\x01\n\""), "\"\u263A\u25D9\\\"\"");
}

}  // namespace
}  // namespace qf
