// qf search, show and list, run as a script runs them, against what the screens show for the
// same questions on discs made by the disc builder and on the demo disc.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "format/user_text.h"
#include "shell/headless_runner.h"
#include "shell/program.h"
#include "shell/search_command.h"
#include "shell/shell_tools.h"
#include "tests/search/screen_fixture.h"
#include "tests/support/command.h"
#include "tests/support/temp_folder.h"
#include "tools/qfmkdisc/builder.h"
#include "tools/qfmkdisc/listing.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

// Two databases. In the first, a few documents with lambs, lions, bread and wine, their authors
// and titles, then 40 that cycle through the same words so that counts are not trivial; "the"
// is excluded. The second holds a lamb and a dove.
struct ToolDiscSource {
  // The builder reads the text files under source and writes both discs under out, so the input
  // tree and the built discs stay apart. One test also uses source/db as a folder that exists but
  // is no disc.
  test::TempFolder source, out;
  fs::path disc, packed;
  // Holds whether both builds succeeded. Tests that use the discs assert it first, so a failed
  // build stops them at once instead of producing a run of misleading mismatches.
  bool built = false;

  // Writes the source tree, then builds it twice from the same files: once with the default
  // options and once packed. A test can then ask both layouts the same question and expect equal
  // answers.
  ToolDiscSource() {
    // The order of the databases matters: db comes first, so Enter in the database list takes it,
    // and DB heads the output when all databases are searched.
    source.write("disc.txt", "title: Tool test disc\ndatabase: db sb\n");
    source.write("db/database.txt", "code: DB\ntitle: Test base\nkind: text\nprefix: TB\nexclude: the\n");
    source.write("sb/database.txt", "code: SB\ntitle: Second base\nkind: text\nprefix: SB\n");
    struct Doc {
      const char* file;
      const char* title;
      const char* author;
      const char* subject;
      const char* body;
    };
    // The order of this table sets the document names the tests expect: prefix TB and a number
    // counted from 000, so lion.txt becomes TB001.txt and lament.txt TB004.txt. Insert new
    // documents after these, or change the names in the tests. Words matter too: "lament",
    // "shepherds" and "lamb of god" must each stay in a single document, since the context test
    // needs F10 to open it directly.
    const std::vector<Doc> docs = {
        {"lamb.txt", "The Lamb of God", "Smith, John Q", "Animals; Sheep", "The lamb of god was here.\nA lamb and a lion lay down.\n"},
        {"lion.txt", "Lion Tales", "Smith, Jane", "Animals; Cats", "The lion roared at night.\nThe lamb slept near the lion.\n"},
        {"shep.txt", "Shepherds", "Jones, Mary", "People", "Shepherds keep the sheep by night.\n"},
        {"bread.txt", "Bread and Wine", "Jones, Mark A", "Food", "Bread and wine upon the table.\nThe lamb is lost, the lion is found.\n"},
        {"lament.txt", "Lamentations \"Old\" and Caf\xc3\xa9", "Brown, John", "Poems",
         "Lamenting, lamentation, lament, lamb, lambs.\n"},
    };
    std::string contents = "Stories\n";
    for (const Doc& d : docs) {
      contents += std::string("    doc: ") + d.file + "\n";
      source.write(std::string("db/") + d.file, std::string("Title: ") + d.title + "\nAuthor: " + d.author +
                                                    "\nSubject: " + d.subject + "\n\n" + d.body);
    }
    // Eight words, matching the eight steps of w below; the partner word is taken modulo 8, so the
    // index stays within the array.
    const char* words[] = {"lamb", "lion", "bread", "wine", "dove", "sheep", "night", "table"};
    // The fillers follow the stories in the contents, so their number can change without renaming
    // the documents that tests ask for by name.
    contents += "Fillers\n";
    for (int i = 0; i < 40; ++i) {
      const std::string name = "f" + std::to_string(i) + ".txt";
      contents += "    doc: " + name + "\n";
      std::string body;
      // Word w is used when bit w % 4 of i is set or i + w is a multiple of 5. For i = 1 that is w
      // = 0 and w = 4: "lamb and the lion. dove and the sheep. ". Eight successive values of i + w
      // include a multiple of 5, so no filler body is empty. The words "and the" put the excluded
      // word between two searchable ones.
      for (int w = 0; w < 8; ++w)
        if ((i >> (w % 4)) & 1 || (i + w) % 5 == 0) body += std::string(words[w]) + " and the " + words[(w + i) % 8] + ". ";
      source.write("db/" + name, "Title: Filler " + std::to_string(i) + "\nAuthor: Filler, Fred\n\n" + body + "\n");
    }
    source.write("db/contents.txt", contents);
    // The second database has one document and no heading above it, and its text holds both a lamb
    // and a dove, so a search of all databases has something to find here too.
    source.write("sb/contents.txt", "    doc: dove.txt\n");
    source.write("sb/dove.txt", "Title: The Dove\n\nA lamb and a dove.\n");
    std::string error;
    disc = out.path() / "disc";
    packed = out.path() / "packed";
    qfmkdisc::BuildOptions packing;
    packing.packed = true;
    // The second build runs only if the first returned 0, so error still holds the message of the
    // build that failed when it is printed below.
    built = qfmkdisc::build_disc(source.path(), disc, {}, error) == 0 &&
            qfmkdisc::build_disc(source.path(), packed, packing, error) == 0;
    // A fatal ASSERT cannot be used in a constructor, because it returns a value expression; the
    // failure is recorded here and the tests stop on built.
    EXPECT_TRUE(built) << error;
  }
};

// Makes a host whose standard input is the given string, so query files can be tested without a
// process or a pipe. The reader owns a copy of the string and its own position, so it stays valid
// after this function returns and goes on where the last call stopped.
ToolHost host_with_input(std::string input = {}) {
  ToolHost host;
  host.disc = [](const std::string& disc, std::string& error) { return platform::disc_source(disc, error); };
  host.read_line = [input, at = std::size_t{0}](std::string& line, std::size_t max_bytes) mutable {
    // After a final line feed the position equals the size, so "lamb\n" gives one line and then
    // the end, not an extra empty line.
    if (at >= input.size()) return InputLine::end;
    std::size_t end = input.find('\n', at);
    // A last line without a line feed runs to the end of the input. The position then becomes size
    // + 1, which the test above also takes as the end.
    if (end == std::string::npos) end = input.size();
    // Looks at most one character past the limit, which is enough to tell the cases apart. With a
    // limit of 512, a line of 512 gives n = 512 and is returned whole; one of 513 or more gives n
    // = 513 and is refused, with its first 512 characters in line.
    const std::size_t n = std::min(end - at, max_bytes + 1);
    line = input.substr(at, std::min(n, max_bytes));
    if (n > max_bytes) {
      // Nothing after an overlong line is handed out: the next call reports the end, in keeping
      // with the message that the rest of the input is not read.
      at = input.size();
      return InputLine::too_long;
    }
    at = end + 1;
    return InputLine::line;
  };
  return host;
}

// Runs one command inside the test process and returns its output, errors and status. A new host
// is made for each call, so no input position carries over from one command to the next.
ToolOutput tool(const std::vector<std::string>& args, std::string input = {}) {
  return run_tool_command(args, host_with_input(std::move(input)));
}

// Strips blanks at both ends, but not tabs or line feeds. A string of blanks alone gives an empty
// one; past that check a last non-blank is sure to exist, so the length cannot wrap.
std::string trimmed(const std::string& s) {
  const std::size_t b = s.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : s.substr(b, s.find_last_not_of(' ') - b + 1);
}

using test::lines_of;

// What one query line shows: its count or message, and the combined count (none after a
// message, which covers that column on the screen).
struct Shown {
  std::string count;  // a number, or the message
  std::string combined;
  bool operator==(const Shown&) const = default;
};

// Lets a failed comparison print rows such as "[12 | 5]" instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Shown& s) { return os << "[" << s.count << " | " << s.combined << "]"; }

// One question in a form that both sides can be asked: on_screen turns it into keystrokes and
// search_args into arguments. The operator of the first line is read by neither; the tables below
// fill it with OR.
struct Query {
  IndexKind kind;
  std::vector<ToolQueryLine> lines;
};

// Indexed by the value of QueryOperator, so the order must match the enumeration. The same value
// is the number of times the space bar is pressed on the screen: none for and, two for not.
const char* const OPERATOR_WORDS[] = {"and", "or", "not", "off"};

// The search screen: the index kind from the Search menu, then each line typed with its
// operator chosen by the space bar.
std::vector<Shown> on_screen(const fs::path& disc, const std::string& to_search_menu, const Query& q) {
  // A new home folder and session for each query, so nothing left by an earlier search can affect
  // the counts.
  test::TempFolder home;
  HeadlessSession s(home.path(), {disc});
  std::string keys = to_search_menu;
  // The value of the index kind is also its place in the Search menu: words needs no Down, authors
  // one, subjects two, titles three.
  for (int i = 0; i < static_cast<int>(q.kind); ++i) keys += " Down";
  keys += " Enter";
  for (std::size_t i = 0; i < q.lines.size(); ++i) {
    // The first line has no operator to choose. Before a later one the program waits on the
    // operator, and Enter accepts it even when no Space was needed.
    if (i > 0) {
      for (int k = 0; k < static_cast<int>(q.lines[i].op); ++k) keys += " Space";
      keys += " Enter";
    }
    keys += test::typed(q.lines[i].text) + " Enter";
  }
  s.run(keys);
  std::vector<Shown> out;
  for (std::size_t i = 0; i < q.lines.size(); ++i) {
    std::string plain;  // the cells as written: no frame glyph shifts the columns
    for (int c = 0; c < 80; ++c) plain.push_back(static_cast<char>(s.machine().video.char_at(4 + static_cast<int>(i), c)));
    // The count lies in columns 58 to 70 and the combined count in 71 to 77. A message runs across
    // both, so the field must be tested for digits before it is known how wide a slice to read.
    const std::string count = trimmed(plain.substr(58, 13));
    const bool number = !count.empty() && count.find_first_not_of("0123456789") == std::string::npos;
    if (!number) {
      out.push_back({trimmed(plain.substr(58, 20)), ""});
    } else {
      // The screen writes a combined count of nothing as "Zero" where the command writes 0;
      // bringing both to "0" lets the two be compared directly.
      const std::string combined = trimmed(plain.substr(71, 7));
      out.push_back({count, combined == "Zero" ? "0" : combined});
    }
  }
  return out;
}

// Builds the command line for the same question. The kinds below stand in the order of IndexKind,
// as in the menu, and each line is passed as one argument, so a phrase such as "lamb and" stays
// one query line.
std::vector<std::string> search_args(const fs::path& disc, const Query& q) {
  static const char* const kinds[] = {"words", "authors", "subjects", "titles"};
  std::vector<std::string> args = {"search", "--disc", disc.string(), "--index", kinds[static_cast<int>(q.kind)]};
  for (std::size_t i = 0; i < q.lines.size(); ++i) {
    if (i > 0) args.push_back(OPERATOR_WORDS[static_cast<int>(q.lines[i].op)]);
    args.push_back(q.lines[i].text);
  }
  return args;
}

// qf search's rows: operator, line, count or message, combined.
std::vector<Shown> from_tool(const ToolOutput& r, std::size_t lines) {
  std::vector<Shown> out;
  const std::vector<std::string> rows = lines_of(r.out);
  // Row 0 is the heading, so query line i is expected in row i + 1. With too few rows the result
  // is shorter and the comparison fails, rather than reading past the end. A note row between the
  // lines would shift this count, so queries compared here should not cause one.
  for (std::size_t i = 0; i < lines && i + 1 < rows.size(); ++i) {
    const std::string& row = rows[i + 1];
    // The count or message fills columns 36 to 55, with the combined count after it.
    const std::string count = row.size() > 56 ? trimmed(row.substr(36, 20)) : "";
    const bool number = !count.empty() && count.find_first_not_of("0123456789") == std::string::npos;
    // The command prints a combined count beside a message as well, as in "No Documents Found
    // 0". It is dropped here because the message hides that column on the screen.
    out.push_back({count, number && row.size() > 57 ? trimmed(row.substr(57)) : ""});
  }
  return out;
}

// Names the query in a failure message, for example: kind 0: 'lamb' and 'lion'.
std::string describe(const Query& q) {
  std::string d = "kind " + std::to_string(static_cast<int>(q.kind)) + ":";
  for (std::size_t i = 0; i < q.lines.size(); ++i)
    d += (i > 0 ? std::string(" ") + OPERATOR_WORDS[static_cast<int>(q.lines[i].op)] : std::string()) + " '" +
         q.lines[i].text + "'";
  return d;
}

// Asks the command and the screen each query and expects equal rows, then checks the status
// against what the screen showed.
void expect_same_as_screen(const fs::path& disc, const std::string& to_search_menu, const std::vector<Query>& queries) {
  for (const Query& q : queries) {
    const ToolOutput r = tool(search_args(disc, q));
    const std::vector<Shown> screen = on_screen(disc, to_search_menu, q);
    EXPECT_EQ(from_tool(r, q.lines.size()), screen) << describe(q) << "\n" << r.out << r.err;
    // Documents were found when the last line shows a combined count other than 0. A message on
    // the last line counts as nothing found, which fits "lamb and xyzzy". It does not fit "lament
    // or xyzzy", which ends with a message yet has status 0, so such a query belongs in a test of
    // its own.
    const bool found = !screen.empty() && !screen.back().combined.empty() && screen.back().combined != "0";
    EXPECT_EQ(r.code, found ? 0 : 1) << describe(q);
  }
}

// The discs are built once and shared by all tests of the suite, so a test must not change them;
// one that needs altered bytes works on a copy. The pointer is owned by the suite's set-up and
// tear-down.
class ShellToolsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { disc_ = new ToolDiscSource; }
  static void TearDownTestSuite() {
    delete disc_;
    disc_ = nullptr;
  }
  static ToolDiscSource* disc_;
  // Welcome screen, then the database list (Enter takes the first).
  static constexpr const char* TO_SEARCH_MENU = "Enter Enter";
};
ToolDiscSource* ShellToolsTest::disc_ = nullptr;

// Covers the four operators, phrases, place holders, proximity, wildcards, refused lines and the
// four index kinds. To add a case, add a row; the expected numbers come from the screen, so none
// are written here.
TEST_F(ShellToolsTest, SearchCountsAreTheSearchScreens) {
  ASSERT_TRUE(disc_->built);
  const std::vector<Query> queries = {
      {IndexKind::words, {{"lamb", QueryOperator::OR}}},
      {IndexKind::words, {{"lamb", QueryOperator::OR}, {"lion", QueryOperator::AND}}},
      {IndexKind::words, {{"lamb", QueryOperator::OR}, {"bread", QueryOperator::OR}}},
      {IndexKind::words, {{"lamb", QueryOperator::OR}, {"lion", QueryOperator::NOT}}},
      {IndexKind::words, {{"lamb", QueryOperator::OR}, {"lion", QueryOperator::OFF}, {"wine", QueryOperator::AND}}},
      {IndexKind::words,
       {{"lamb", QueryOperator::OR}, {"dove", QueryOperator::OR}, {"night", QueryOperator::NOT}, {"table", QueryOperator::AND}}},
      {IndexKind::words, {{"lamb and", QueryOperator::OR}}},            // a phrase
      {IndexKind::words, {{"and a lion", QueryOperator::OR}}},          // a place holder in a phrase
      {IndexKind::words, {{"lion [3] lamb", QueryOperator::OR}}},       // proximity
      {IndexKind::words, {{"lam*", QueryOperator::OR}, {"l?on", QueryOperator::AND}}},  // wildcards
      {IndexKind::words, {{"Bread", QueryOperator::OR}}},               // typed in upper case
      {IndexKind::words, {{"lamb", QueryOperator::OR}, {"xyzzy", QueryOperator::AND}}},
      {IndexKind::words, {{"the lamb", QueryOperator::OR}}},
      {IndexKind::words, {{"lamb", QueryOperator::OR}, {"z", QueryOperator::AND}}},
      {IndexKind::words, {{"lamb [1000] lion", QueryOperator::OR}}},
      {IndexKind::words, {{"lam* lion", QueryOperator::OR}}},
      {IndexKind::words, {{"l*m?", QueryOperator::OR}}},
      {IndexKind::words, {{"lion lamb shepherds", QueryOperator::OR}}},  // words that never stand so
      {IndexKind::authors, {{"smith", QueryOperator::OR}}},
      {IndexKind::authors, {{"smith, j", QueryOperator::OR}, {"jones", QueryOperator::OR}}},
      {IndexKind::authors, {{"jones, mark a", QueryOperator::OR}}},
      {IndexKind::authors, {{"nobody", QueryOperator::OR}}},
      {IndexKind::subjects, {{"animals", QueryOperator::OR}, {"sheep", QueryOperator::NOT}}},
      {IndexKind::titles, {{"lion tales", QueryOperator::OR}}},
      {IndexKind::titles, {{"filler", QueryOperator::OR}, {"bread and wine", QueryOperator::OR}}},
  };
  expect_same_as_screen(disc_->disc, TO_SEARCH_MENU, queries);
}

TEST(ShellToolsOnDemoDisc, SearchCountsAreTheSearchScreens) {
  const fs::path demo = fs::path(QF_BINARY_DIR) / "demo-disc";
  // The demo disc is a separate build product, so a tree without it skips these tests rather than
  // failing them.
  if (!fs::exists(demo / "MENUTEXT.DAT")) GTEST_SKIP() << "no demo disc at " << demo;
  const std::vector<Query> queries = {
      {IndexKind::words, {{"love", QueryOperator::OR}, {"hate", QueryOperator::AND}}},
      {IndexKind::words, {{"thou shalt not", QueryOperator::OR}, {"kill", QueryOperator::AND}}},
      {IndexKind::words, {{"love [2] neighbour", QueryOperator::OR}, {"lov*", QueryOperator::NOT}}},
      {IndexKind::words, {{"b?ead", QueryOperator::OR}, {"wine", QueryOperator::OR}}},
      {IndexKind::titles, {{"genesis", QueryOperator::OR}}},
  };
  // Welcome, disclaimer, database list.
  expect_same_as_screen(demo, "Enter Enter Enter", queries);
}

// The program itself, as a script runs it: the counts of the search screen and the titles.
TEST(ShellToolsOnDemoDisc, LoveAndHateAsJson) {
  const fs::path demo = fs::path(QF_BINARY_DIR) / "demo-disc";
  if (!fs::exists(demo / "MENUTEXT.DAT")) GTEST_SKIP() << "no demo disc at " << demo;
  // Starts the real executable through a shell, which the in-process tests do not do. The quotes
  // around the path keep a folder name with blanks in one argument.
  const test::CommandRun r =
      test::run_command(std::string(QF_EXECUTABLE) + " search --disc '" + demo.string() + "' --json love and hate");
  EXPECT_EQ(r.status, 0) << r.out;
  // Calling rfind with position 0 tests a prefix: it can match at the start alone and returns 0 if
  // it does. The same idiom is used throughout these tests.
  EXPECT_EQ(r.out.rfind("{\"database\": \"KJV\", \"index\": \"words\", \"lines\": ["
                        "{\"line\": \"love\", \"operator\": \"use\", \"count\": 211, \"message\": null, \"combined\": 211, \"excluded_words\": []}, "
                        "{\"line\": \"hate\", \"operator\": \"and\", \"count\": 99, \"message\": null, \"combined\": 52, \"excluded_words\": []}], "
                        "\"titles\": [{\"name\": \"KJ000.txt\", \"title\": \"Genesis, the whole book\"}, ",
                        0),
            0u)
      << r.out.substr(0, 400);
  // Counts the titles by their "name" keys. The total must equal the last combined count, 52,
  // which shows that the list is complete and not cut to a screenful.
  std::size_t titles = 0;
  for (std::size_t at = r.out.find("\"name\": "); at != std::string::npos; at = r.out.find("\"name\": ", at + 1)) ++titles;
  EXPECT_EQ(titles, 52u);
  EXPECT_EQ(r.out.substr(r.out.size() - 3), "]}\n");
}

TEST_F(ShellToolsTest, TitlesAreTheTitleListsWithTheirDocumentNames) {
  ASSERT_TRUE(disc_->built);
  const ToolOutput r = tool({"search", "--disc", disc_->disc.string(), "lion", "and", "lamb", "not", "wine"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> rows = lines_of(r.out);
  test::TempFolder home;
  HeadlessSession s(home.path(), {disc_->disc});
  // After Enter picks the word index, a bare Enter accepts "and" before lamb, two Spaces reach
  // "not" before wine, and F10 opens the list of titles.
  s.run(std::string(TO_SEARCH_MENU) + " Enter lion Enter Enter lamb Enter Space Space Enter wine Enter F10");
  // The title list's rows, inside its frame.
  std::vector<std::string> listed;
  for (int row = 10; row < 24; ++row) {
    const std::string t = s.row_text(row);
    // The list ends at the first row without a frame side at its left edge. The side is three
    // bytes long in UTF-8, which is why the next step takes 3 bytes off the front and 6 off the
    // length.
    if (t.rfind("│", 0) != 0) break;
    listed.push_back(trimmed(t.substr(3, t.size() - 6)));
  }
  // After the header, the three lines and the count come the titles, in document order.
  ASSERT_GT(listed.size(), 1u) << s.screen_text();
  // The loop can read 14 rows. The bound fails the test if the list grows to fill them, where part
  // of it might be out of view and the comparison would no longer cover it all.
  ASSERT_LT(listed.size(), 13u);
  ASSERT_EQ(rows.size(), 5u + listed.size()) << r.out;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    // The title starts at column 14 of a row, after the document name.
    EXPECT_EQ(rows[5 + i].substr(14), listed[i]);
    EXPECT_EQ(rows[5 + i].substr(0, 2), "TB") << rows[5 + i];
  }
}

// A double-quoted run in an argument is one word and never an operator, as it is in a line of
// --queries: the phrase is searched as a phrase, the operator word as a word; an argument
// without quotes is taken whole, as the shell hands it on.
TEST_F(ShellToolsTest, AQuotedPhraseOnTheCommandLineIsAsInQueries) {
  ASSERT_TRUE(disc_->built);
  const std::string d = disc_->disc.string();
  // Each case pairs arguments with the line of --queries that must mean the same. An unquoted
  // argument holding "and" matches a quoted phrase, while an argument that holds quotes is split
  // at the operator outside them.
  struct Case {
    std::vector<std::string> args;
    std::string query_line;
  } cases[] = {
      {{"\"lamb of god\""}, "\"lamb of god\""},
      {{"lamb", "\"and\"", "lion"}, "lamb \"and\" lion"},
      {{"bread and wine"}, "\"bread and wine\""},
      {{"\"bread\" and \"wine\""}, "\"bread\" and \"wine\""},
      {{"lion", "or", "\"lamb of\""}, "lion or \"lamb of\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query_line);
    std::vector<std::string> args = {"search", "--disc", d};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolOutput given = tool(args);
    const ToolOutput read = tool({"search", "--disc", d, "--queries", "-"}, c.query_line + "\n");
    EXPECT_EQ(given.out, read.out);
    EXPECT_EQ(given.code, read.code);
    // Quotation marks only group words; they must not reach the output as part of the query line.
    EXPECT_EQ(given.out.find('"'), std::string::npos) << given.out;
  }
  const ToolOutput phrase = tool({"search", "--disc", d, "\"lamb of god\""});
  EXPECT_EQ(phrase.code, 0) << phrase.err;
  ASSERT_GE(lines_of(phrase.out).size(), 2u);
  EXPECT_TRUE(lines_of(phrase.out)[1].starts_with("use  lamb of god ")) << phrase.out;
  // One document holds the phrase, although many hold lamb: proof that it was searched as a
  // phrase.
  EXPECT_TRUE(lines_of(phrase.out)[1].ends_with(" 1        1")) << phrase.out;
}

// --limit lists the first titles and says how many more there are; the counts are unchanged.
TEST_F(ShellToolsTest, LimitListsTheFirstTitles) {
  ASSERT_TRUE(disc_->built);
  const std::string d = disc_->disc.string();
  const std::vector<std::string> all = lines_of(tool({"search", "--disc", d, "lamb"}).out);
  // More than six rows means at least four titles, so the limits 0, 2 and titles - 1 below are
  // different cases.
  ASSERT_GT(all.size(), 6u);
  // Three rows are not titles: the heading, the one query line and the count.
  const std::size_t titles = all.size() - 3;
  // The limits cover no titles, a few, one short of all (which needs the singular "1 more title"),
  // exactly all and more than there are. The last two must add no closing line.
  for (const std::size_t limit : {std::size_t{0}, std::size_t{2}, titles - 1, titles, titles + 5}) {
    SCOPED_TRACE(limit);
    const ToolOutput r = tool({"search", "--disc", d, "--limit", std::to_string(limit), "lamb"});
    std::vector<std::string> expected(all.begin(), all.begin() + 3 + static_cast<long>(std::min(limit, titles)));
    if (limit < titles)
      expected.push_back("and " + std::to_string(titles - limit) + (titles - limit == 1 ? " more title" : " more titles"));
    EXPECT_EQ(lines_of(r.out), expected);
    // The status tells whether documents were found, not whether any were listed, so a limit of 0
    // still gives 0.
    EXPECT_EQ(r.code, 0);
  }
  const ToolOutput json = tool({"search", "--disc", d, "--json", "--limit", "1", "lamb"});
  EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '{'), 3) << json.out;  // the object, its line, one title
}

// --context: under each title the lines where the words stand, the hits those the viewer
// marks after the same search (a word, a phrase, a pattern, words in brackets), marked as
// grep --color marks them on a terminal and plain elsewhere.
TEST_F(ShellToolsTest, ContextShowsTheLinesWithTheViewersHits) {
  ASSERT_TRUE(disc_->built);
  const std::string d = disc_->disc.string();
  // Each query finds one document, which F10 opens at once.
  for (const std::string& query : {std::string("lament"), std::string("lamb of god"), std::string("lament*"),
                                   std::string("god [2] here"), std::string("shepherds")}) {
    SCOPED_TRACE(query);
    test::TempFolder home;
    HeadlessSession s(home.path(), {disc_->disc});
    s.run(std::string(TO_SEARCH_MENU) + " Enter" + test::typed(query) + " Enter F10");
    // The viewer's rows with their hits bracketed: "3: The [lamb] of god".
    std::vector<std::string> viewer;
    // Row 0 holds the title, so text line n stands in screen row n as long as the document is not
    // scrolled. These documents are short enough for the row to serve as the line number.
    for (int row = 1; row < 24; ++row) {
      const std::string text = s.row_text(row);
      std::string marked;
      bool in_hit = false;
      for (int c = 0; c < 80; ++c) {
        // The attribute in column 79 stands for plain text, and a cell that differs from it is a
        // hit. Column 79 compared with itself is no hit, so a bracket opened earlier in the row is
        // closed by then.
        const bool hit = s.attr(row, c) != s.attr(row, 79);
        if (hit != in_hit) marked += hit ? "[" : "]";
        in_hit = hit;
        // Takes one byte per column, which holds only for rows of plain ASCII; queries added here
        // should find such documents.
        marked += text[static_cast<std::size_t>(c)];
      }
      if (marked.find('[') != std::string::npos) viewer.push_back(std::to_string(row) + ": " + trimmed(marked));
    }
    ASSERT_FALSE(viewer.empty()) << s.screen_text();
    ToolHost host = host_with_input();
    host.colour = true;
    const std::vector<std::string> args = {"search", "--disc", d, "--context", "--limit", "1", query};
    const ToolOutput r = run_tool_command(args, host);
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> context;
    for (const std::string& line : lines_of(r.out)) {
      // Picks the context lines by their start: two blanks, then the colour of the line number.
      // Those are 2 + 5 + 3 = 10 bytes, which is why the number is read from position 10 below.
      if (!line.starts_with("  \x1b[32m\x1b[K")) continue;
      const std::size_t number_end = line.find("\x1b[m\x1b[K");
      const std::string separator = "\x1b[36m\x1b[K:\x1b[m\x1b[K ";
      std::string rest = line.substr(line.find(separator) + separator.size());
      const std::string match = "\x1b[01;31m\x1b[K", plain = "\x1b[m\x1b[K";
      // Turns the start of a match into "[" and the reset after it into "]", giving the form
      // collected from the viewer. Each replacement removes an escape sequence, so both loops come
      // to an end.
      for (std::size_t at; (at = rest.find(match)) != std::string::npos;) rest.replace(at, match.size(), "[");
      for (std::size_t at; (at = rest.find(plain)) != std::string::npos;) rest.replace(at, plain.size(), "]");
      context.push_back(line.substr(10, number_end - 10) + ": " + rest);
    }
    EXPECT_EQ(context, viewer) << r.out;
    // Plain where standard output is no terminal: the same lines, unmarked.
    const ToolOutput plain = tool(args);
    EXPECT_EQ(plain.out.find('\x1b'), std::string::npos) << plain.out;
    // Equal numbers of line feeds show that leaving out the colour drops no row.
    EXPECT_EQ(std::count(plain.out.begin(), plain.out.end(), '\n'), std::count(r.out.begin(), r.out.end(), '\n'));
  }
}

TEST_F(ShellToolsTest, JsonEscapesTitlesAndGivesMessagesAsNull) {
  ASSERT_TRUE(disc_->built);
  // The second word is not found, yet with "or" the combined count stays 1 and the status is 0.
  // The message is null on the line that has a count and holds the text on the line that failed.
  const ToolOutput r = tool({"search", "--disc", disc_->disc.string(), "--json", "lament", "or", "xyzzy"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"database\": \"DB\", \"index\": \"words\", \"lines\": ["
            "{\"line\": \"lament\", \"operator\": \"use\", \"count\": 1, \"message\": null, \"combined\": 1, \"excluded_words\": []}, "
            "{\"line\": \"xyzzy\", \"operator\": \"or\", \"count\": 0, \"message\": \"Word 1 Not Found\", \"combined\": 1, \"excluded_words\": []}], "
            "\"titles\": [{\"name\": \"TB004.txt\", \"title\": \"Lamentations \\\"Old\\\" and Caf\xc3\xa9\"}]}\n");
}

// "the" is excluded in DB: a wildcard that matches it says so, in the text and in the JSON,
// while its counts stay the screen's.
TEST_F(ShellToolsTest, AWildcardNamesTheExcludedWordsItsExpansionLeftOut) {
  ASSERT_TRUE(disc_->built);
  struct Case {
    std::vector<std::string> query;
    std::string json_words;  // the lines' "excluded_words", one after another
    std::string text_line;   // the line the text gives for them (empty: none)
  };
  const std::vector<Case> cases = {
      {{"th*"}, "[\"the\"]", "     left out as excluded: the"},
      {{"t?e"}, "[\"the\"]", "     left out as excluded: the"},
      {{"lamb", "or", "t*"}, "[] [\"the\"]", "     left out as excluded: the"},
      {{"*"}, "[]", ""},  // a one-character line is never searched
      {{"lam*"}, "[]", ""},
      {{"the"}, "[]", ""},  // refused whole: " Word 1 Excluded   "
      {{"t*e lamb"}, "[]", ""},  // no wildcard in a phrase
      {{"--index", "authors", "th*"}, "[]", ""},  // author lines exclude nothing
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"search", "--disc", disc_->disc.string(), "--json"};
    args.insert(args.end(), c.query.begin(), c.query.end());
    const ToolOutput json = tool(args);
    std::string words;
    // Collects the bracketed list of each query line, joined by blanks: "lamb or t*" gives []
    // ["the"]. The key with its colon and blank is 18 characters long, so the position lands on
    // the opening bracket and also moves past this key for the next search.
    for (std::size_t at = 0; (at = json.out.find("\"excluded_words\": ", at)) != std::string::npos;) {
      at += 18;
      words += (words.empty() ? "" : " ") + json.out.substr(at, json.out.find(']', at) + 1 - at);
    }
    EXPECT_EQ(words, c.json_words) << c.query.back() << ": " << json.out;

    // Element 3 is --json, after search, --disc and the path. Removing it asks the same question
    // again for the text form, so the order in which args is filled must stay.
    args.erase(args.begin() + 3);
    const ToolOutput text = tool(args);
    const std::vector<std::string> rows = lines_of(text.out);
    // The lower-case "excluded:" with its colon finds the note but not the message "Word 1
    // Excluded", which the case "the" produces.
    const auto found = std::find_if(rows.begin(), rows.end(), [](const std::string& r) { return r.find("excluded:") != std::string::npos; });
    EXPECT_EQ(found == rows.end() ? std::string() : *found, c.text_line) << c.query.back() << ": " << text.out;
  }
  // The counts are the screen's: the expansion holds no excluded key.
  const ToolOutput r = tool({"search", "--disc", disc_->disc.string(), "t?e"});
  EXPECT_EQ(lines_of(r.out)[1], "use  t?e                              No Documents Found        0") << r.out;
}

TEST_F(ShellToolsTest, EveryDatabaseGivesItsCounts) {
  ASSERT_TRUE(disc_->built);
  const ToolOutput r = tool({"search", "--disc", disc_->disc.string(), "--database", "all", "dove", "and", "lamb"});
  EXPECT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> rows = lines_of(r.out);
  // Row 0 heads DB and row 5 heads SB, whose count in row 8 is the last row. No title follows that
  // count although a document was found: a search of all databases gives counts alone.
  ASSERT_EQ(rows.size(), 9u) << r.out;
  EXPECT_EQ(rows[0], "DB: Test base (words)");
  EXPECT_EQ(rows[5], "SB: Second base (words)");
  EXPECT_EQ(rows[6], "use  dove                                              1        1");
  EXPECT_EQ(rows[7], "and  lamb                                              1        1");
  EXPECT_EQ(rows[8], "1 document");

  // The code is given in lower case and still finds SB. One named database gives a plain object,
  // while "all" below gives an array of them.
  const ToolOutput one = tool({"search", "--disc", disc_->disc.string(), "--database", "sb", "--json", "dove"});
  EXPECT_EQ(one.out.rfind("{\"database\": \"SB\"", 0), 0u) << one.out;
  const ToolOutput none = tool({"search", "--disc", disc_->disc.string(), "--database", "all", "--json", "xyzzy"});
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.out.front(), '[');
  EXPECT_NE(none.out.find("}, {\"database\": \"SB\""), std::string::npos) << none.out;
}

TEST_F(ShellToolsTest, QueriesFromStandardInput) {
  ASSERT_TRUE(disc_->built);
  // The comment and the empty line give no result, and the carriage return before a line feed must
  // not become part of "lion".
  const std::string input =
      "# a comment, then an empty line\n"
      "\n"
      "lamb and lion\r\n"
      "\"bread and wine\" or dove\n";
  const ToolOutput r = tool({"search", "--disc", disc_->disc.string(), "--index", "titles", "--json", "--queries", "-"}, input);
  // One query without a result makes the status 1, even though the query after it finds a
  // document.
  EXPECT_EQ(r.code, 1) << r.err;  // the titles hold no lamb and lion together
  const std::vector<std::string> rows = lines_of(r.out);
  // In JSON each query of the input gives one row, so a script can match the results to its
  // queries by order.
  ASSERT_EQ(rows.size(), 2u) << r.out;
  EXPECT_NE(rows[0].find("{\"line\": \"lion\", \"operator\": \"and\", \"count\": 1,"), std::string::npos) << rows[0];
  EXPECT_NE(rows[1].find("{\"line\": \"bread and wine\", \"operator\": \"use\", \"count\": 1,"), std::string::npos) << rows[1];
  EXPECT_NE(rows[1].find("{\"line\": \"dove\", \"operator\": \"or\", \"count\": 0, \"message\": \"Word 1 Not Found\", \"combined\": 1, \"excluded_words\": []}"),
            std::string::npos)
      << rows[1];

  // Wrong lines do not stop the run: both are reported with their own line numbers, the first
  // query is still answered, and the status is 2 for the whole run.
  const ToolOutput bad = tool({"search", "--disc", disc_->disc.string(), "--queries", "-"}, "lamb\nlamb or and lion\n\"open\n");
  EXPECT_EQ(bad.code, 2);
  EXPECT_EQ(bad.err,
            "qf search: standard input, line 2: the operator 'and' has no query line before it\n"
            "qf search: standard input, line 3: a quotation mark is not closed\n");
  EXPECT_EQ(bad.out.rfind("DB: Test base (words)\nuse  lamb", 0), 0u) << bad.out;
}

// The first word is a query line's, even an operator word; "--" ends the options, so that a
// line may begin with two dashes.
TEST_F(ShellToolsTest, TheFirstWordIsAlwaysAQueryLine) {
  ASSERT_TRUE(disc_->built);
  const std::string d = disc_->disc.string();
  // In "or and lamb" the first word is a query line and the second an operator. In "not lamb" the
  // words form one line, since neighbouring words are joined until an operator comes.
  struct Case {
    std::vector<std::string> args;
    std::string first_row;
  } cases[] = {
      {{"search", "--disc", d, "and"}, "use  and"},
      {{"search", "--disc", d, "or", "and", "lamb"}, "use  or"},
      {{"search", "--disc", d, "not", "lamb"}, "use  not lamb"},
      {{"search", "--disc", d, "--", "--json"}, "use  --json"},
      {{"search", "--disc", d, "--", "lamb", "--index"}, "use  lamb --index"},
  };
  for (const Case& c : cases) {
    const ToolOutput r = tool(c.args);
    const std::vector<std::string> rows = lines_of(r.out);
    ASSERT_GE(rows.size(), 2u) << r.out << r.err;
    EXPECT_EQ(rows[1].substr(0, c.first_row.size()), c.first_row) << r.out << r.err;
    // Whether anything is found does not matter here, so 0 and 1 both pass; only a usage error
    // fails.
    EXPECT_NE(r.code, 2) << r.err;
  }
  // A check of the first row by its prefix would also accept "or and lamb" taken as a single line.
  // The second row shows that "and" really split it.
  const ToolOutput second = tool({"search", "--disc", d, "or", "and", "lamb"});
  const std::vector<std::string> rows = lines_of(second.out);
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[2].substr(0, 9), "and  lamb");
}

// A stream whose last line never ends (here an endless one) is read only to the line's limit:
// the queries before it are answered, the line is refused, and the run ends with status 2.
TEST_F(ShellToolsTest, AQueryLineWithoutEndIsRefusedAtItsLimit) {
  ASSERT_TRUE(disc_->built);
  // The zero bytes become an endless run of "a" with no line feed. If the program waited for the
  // line to end, timeout would stop it after 60 seconds with another status, so the test fails
  // instead of hanging.
  const test::CommandRun r = test::run_command(
      "{ printf 'lamb\\n'; tr '\\0' a < /dev/zero; } | timeout 60 " + std::string(QF_EXECUTABLE) + " search --disc " +
      disc_->disc.string() + " --queries - 2>&1");
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_EQ(r.out.rfind("DB: Test base (words)\nuse  lamb", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("qf search: standard input, line 2: longer than 512 characters; the rest of the input is not read\n"),
            std::string::npos)
      << r.out;

  // The same limit for a line that does end; a line just at it is read as a query.
  const std::string at_limit(QUERY_INPUT_LINE_MAX, ' ');
  const ToolOutput fits = tool({"search", "--disc", disc_->disc.string(), "--queries", "-"}, at_limit + "\nlamb\n");
  EXPECT_EQ(fits.code, 0) << fits.err;
  const ToolOutput over = tool({"search", "--disc", disc_->disc.string(), "--queries", "-"}, at_limit + " \nlamb\n");
  EXPECT_EQ(over.code, 2);
  EXPECT_EQ(over.out, "");
}

TEST_F(ShellToolsTest, UsageAndDiscErrorsEndWithStatusTwo) {
  ASSERT_TRUE(disc_->built);
  const std::string d = disc_->disc.string();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Each message is a part of the expected error text. Some cases sit just past a limit: eight
  // lines where seven are allowed, and 31 characters where 30 are. The disc cases include a folder
  // that is no disc and one that does not exist; for the latter just the prefix is checked.
  const std::vector<Case> cases = {
      {{"search", "--disc", d}, "no query line"},
      {{"search", "--disc", d, "lamb", "or"}, "the last operator has no query line after it"},
      {{"search", "--disc", d, "lamb", "and", "or", "lion"}, "the operator 'or' has no query line before it"},
      {{"search", "--disc", d, "a", "or", "b", "or", "c", "or", "d", "or", "e", "or", "f", "or", "g", "or", "h"},
       "a query has at most 7 lines"},
      {{"search", "--disc", d, "abcdefghijklmnopqrstuvwxyzabcde"}, "is longer than 30 characters"},
      {{"search", "--disc", d, "caf\xc3\xa9"}, "holds a character that cannot be typed"},
      {{"search", "--disc", d, "--index", "names", "lamb"}, "--index takes words, authors, subjects or titles"},
      {{"search", "--disc", d, "--database", "XX", "lamb"}, "the disc has no database XX (it has DB, SB)"},
      {{"search", "--disc", d, "--colour", "lamb"}, "unknown option --colour"},
      {{"search", "--disc", d, "--queries", "file.txt"}, "--queries takes -"},
      {{"search", "--disc", d, "--queries", "-", "lamb"}, "either as arguments or with --queries -"},
      {{"search", "--disc", (disc_->source.path() / "db").string(), "lamb"}, "not a Quillfinder disc"},
      {{"search", "--disc", (disc_->source.path() / "nothing").string(), "lamb"}, "qf search: "},
      {{"search", "--disc"}, "--disc needs a value"},
      {{"show", "--disc", d}, "give one document name"},
      {{"show", "--disc", d, "TB999.txt"}, "the disc holds no document TB999.txt"},
      {{"show", "--disc", d, "TBFFF.scf"}, "TBFFF.scf is a figure, which qf show does not print"},
      {{"show", "--disc", d, "01230045.aud"}, "01230045.aud is an audio clip, which qf show does not print"},
      {{"show", "--disc", d, "..\\x.txt"}, "the disc holds no document named '..\\x.txt'"},
      {{"show", "--disc", d, "Psalms 23"}, "the disc holds no document named 'Psalms 23': a document's name is the one"},
      {{"search", "--disc", d, "--limit", "some", "lamb"}, "--limit takes a number of titles"},
      {{"search", "--disc", d, "\"lamb", "lion"}, "a quotation mark is not closed"},
      {{"list", "--disc", d, "--header"}, "unknown option --header"},
      {{"list", "--disc", d, "DB"}, "takes no operands"},
  };
  for (const Case& c : cases) {
    const ToolOutput r = tool(c.args);
    EXPECT_EQ(r.code, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Errors begin with the command's name, taken from the first argument, so each case must start
    // with it.
    EXPECT_EQ(r.err.rfind("qf " + c.args[0] + ": ", 0), 0u) << r.err;
  }
  for (const char* command : {"search", "show", "list"}) {
    // Help is given without a disc, on standard output and with status 0, so it is not treated as
    // a usage error.
    const ToolOutput help = tool({command, "--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind(std::string("Usage: qf ") + command, 0), 0u) << help.out;
  }
}

// qf show prints what the viewer shows, row by row: the search for "shepherds" finds one
// document, which the screen opens at once.
TEST_F(ShellToolsTest, ShowPrintsTheViewersRowsOnEitherLayout) {
  ASSERT_TRUE(disc_->built);
  test::TempFolder home;
  HeadlessSession s(home.path(), {disc_->disc});
  s.run(std::string(TO_SEARCH_MENU) + " Enter lament Enter F10");
  // Makes sure that F10 opened the document itself; otherwise row 1 would belong to another screen
  // and the comparison below would mean nothing.
  ASSERT_NE(s.row_text(0).find("Lamentations"), std::string::npos) << s.screen_text();
  const std::string viewer_row = trimmed(s.row_text(1));
  for (const fs::path& disc : {disc_->disc, disc_->packed}) {
    const ToolOutput r = tool({"show", "--disc", disc.string(), "TB004.txt"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, viewer_row + "\n");
    EXPECT_EQ(r.out, "Lamenting, lamentation, lament, lamb, lambs.\n");
    // The name is given in mixed case and still found. With --header the output is the fields
    // alone, without the text.
    const ToolOutput h = tool({"show", "--disc", disc.string(), "--header", "tb004.TXT"});
    EXPECT_EQ(h.out,
              "Title: Lamentations \"Old\" and Caf\xc3\xa9\nAuthor: Brown, John\nSubject: Poems\n");
  }
}

// A long document, read through the viewer's window of blocks: every line once, in order.
TEST(ShellToolsOnDemoDisc, ShowReadsALongDocumentWhole) {
  const fs::path demo = fs::path(QF_BINARY_DIR) / "demo-disc";
  if (!fs::exists(demo / "MENUTEXT.DAT")) GTEST_SKIP() << "no demo disc at " << demo;
  const ToolOutput r = tool({"show", "--disc", demo.string(), "KJ000.txt"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> rows = lines_of(r.out);
  // Genesis as the disc holds it: seven lines of fields, then 3475 lines of text.
  ASSERT_EQ(rows.size(), 3475u);
  EXPECT_EQ(rows.front(), "THE BOOK OF GENESIS");
  EXPECT_EQ(rows.back(), "   and he was put in a coffin in Egypt.");
  // The heading must occur once: a first block read twice would repeat it, which the checks of the
  // first and last rows could not show.
  EXPECT_EQ(std::count(rows.begin(), rows.end(), "THE BOOK OF GENESIS"), 1);
}

TEST_F(ShellToolsTest, ListIsTheDiscBuildersListing) {
  ASSERT_TRUE(disc_->built);
  std::vector<fs::path> discs = {disc_->disc, disc_->packed};
  const fs::path demo = fs::path(QF_BINARY_DIR) / "demo-disc";
  // The demo disc is added if it is there; without it the test still runs on the two built discs,
  // so it does not skip.
  if (fs::exists(demo / "MENUTEXT.DAT")) discs.push_back(demo);
  for (const fs::path& disc : discs) {
    std::string expected, error;
    // The expected text comes from the disc builder's own listing code, so a change of format has
    // to be made on both sides.
    ASSERT_TRUE(qfmkdisc::list_disc(disc, expected, error)) << error;
    const ToolOutput r = tool({"list", "--disc", disc.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, expected) << disc;
  }
}

// A control byte in a disc's title, a line feed or a carriage return too, is shown as its
// code-page glyph: the entry stays one line of the listing.
TEST_F(ShellToolsTest, ControlBytesInATitleStayOnItsLine) {
  ASSERT_TRUE(disc_->built);
  const struct {
    char byte;
    const char* shown;
  } cases[] = {{'\n', "\u25D9"}, {'\r', "\u266A"}, {'\x01', "\u263A"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    // Works on a copy, because the built disc is shared with the other tests.
    test::TempFolder copy;
    fs::copy(disc_->disc, copy.path() / "disc", fs::copy_options::recursive);
    const fs::path dat = copy.path() / "disc" / "MENUTEXT.DAT";
    std::string bytes = test::read_file(dat);
    const std::size_t at = bytes.find("Lion Tales");
    ASSERT_NE(at, std::string::npos);
    // Replaces the blank between the two words. One byte is exchanged for another, so the
    // catalogue keeps its length and the records after this one stay where they are.
    bytes[at + 4] = c.byte;
    // The unnamed stream is closed at the end of this statement, so the bytes are on disk before
    // the command reads them. Binary mode keeps line feeds from being translated on platforms that
    // do so.
    std::ofstream(dat, std::ios::binary) << bytes;
    const ToolOutput r = tool({"list", "--disc", (copy.path() / "disc").string()});
    EXPECT_EQ(r.code, 0) << r.err;
    // The line feeds at both ends of the expected text prove that the whole entry, with its
    // document name, stands on one line.
    EXPECT_NE(r.out.find("\n    Lion" + std::string(c.shown) + "Tales  = TB001.txt\n"), std::string::npos) << r.out;
  }
}

}  // namespace
}  // namespace qf
