// The exporter's pieces: tables cut into cells, the disc's text in each output's form, the
// names the program gives its files, and an export of a small disc with items that cannot be
// exported, in both storage layouts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "export/exporter.h"
#include "export/table_cells.h"
#include "export/text_forms.h"
#include "platform/host/host_output_folder.h"
#include "platform/output_folder.h"
#include "shell/shell_tools.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_host.h"
#include "tools/qfmkdisc/builder.h"

namespace qf {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

// Case one checks that a dash run fixes where a column starts, not how far it reaches. Genesis has
// seven letters over four dashes and still comes back whole. The All row has nothing under No., so
// its first cell is empty instead of the later cells sliding left.
TEST(TableCells, ColumnsComeFromTheRuleElseFromTheGutters) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    // Without a rule line the heading is expected empty and the text goes into rows. Blank lines
    // give no row, but a row that stops early is filled up with empty cells: "be     22 z" ends
    // before the column of y, so its fourth cell is "".
    Rows heading, rows;
  } cases[] = {
      {"a rule under the headings: right-aligned numbers, a last column with blanks in it",
       {"No. Book      Words  Opening", "--- ----      -----  -------", "  1 Genesis   38265  In the beginning",
        "", " 12 2 Kings      12", "    All       99999"},
       {{"No.", "Book", "Words", "Opening"}},
       {{"1", "Genesis", "38265", "In the beginning"}, {"12", "2 Kings", "12", ""}, {"", "All", "99999", ""}}},
      {"two heading rows above the rule",
       {"     Verses", "Ch.  in it", "---  ------", "1       31"},
       {{"", "Verses"}, {"Ch.", "in it"}},
       {{"1", "31"}}},
      {"no rule: the columns blank on every line part the cells",
       {"alpha  1  x y", "be     22 z"},
       {},
       {{"alpha", "1", "x", "y"}, {"be", "22", "z", ""}}},
      {"a dash inside a line is no rule", {"a - b", "c - d"}, {}, {{"a", "-", "b"}, {"c", "-", "d"}}},
      {"nothing but blank lines", {"", "   "}, {}, {}},
  };
  // The whole heading and rows are compared, so a missing trailing empty cell fails as surely as a
  // wrong word.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TableCells t = table_cells(c.lines);
    EXPECT_EQ(t.heading, c.heading);
    EXPECT_EQ(t.rows, c.rows);
  }
}

TEST(ExportText, EachFormKeepsTheTextAsItReads) {
  // Code page 437: 0x82 is e acute, 0xC4 a box line; a control byte is its glyph, as on the
  // screen (0x09 "○", 0x01 "☺", a line feed "◙").
  EXPECT_EQ(html_text("caf\x82 <b> & \"x\""), "caf\xc3\xa9 &lt;b&gt; &amp; &quot;x&quot;");
  // Leading blanks turn into &nbsp; because HTML would otherwise collapse them. The tab is not
  // treated as white space: it comes out as the glyph of byte 0x09.
  EXPECT_EQ(html_line("   indented\ttab"), "&nbsp;&nbsp;&nbsp;indented\u25CBtab");
  // The result carries its own surrounding quotes. The line feed becomes its glyph and not the
  // JSON escape \n, since control bytes are characters here.
  EXPECT_EQ(json_text("a\"b\\c\x82\x01\n"), "\"a\\\"b\\\\c\xc3\xa9\u263A\u25D9\"");
  // Each byte is converted on its own, so two input bytes become two characters of three UTF-8
  // bytes each.
  EXPECT_EQ(json_text("\xc4\xc4"), "\"\xe2\x94\x80\xe2\x94\x80\"");
  // Marks such as # or "12." are escaped where they open a line, because Markdown reads them as
  // blocks there; "a - b, 3. c" has them further in and stays as it is. Inline marks are escaped
  // wherever they stand. Four leading blanks would make a code block, so they become &nbsp;, while
  // two are harmless and stay.
  struct Case {
    const char* line;
    const char* markdown;
  } cases[] = {
      {"# not a heading", "\\# not a heading"},
      {"- not an item", "\\- not an item"},
      {"12. not a list", "12\\. not a list"},
      {"> not a quote", "\\> not a quote"},
      {"a *b* _c_ [d](e) <f> `g` | h & i", "a \\*b\\* \\_c\\_ \\[d\\](e) \\<f\\> \\`g\\` \\| h \\& i"},
      {"  two blanks stay", "  two blanks stay"},
      {"    four would be code", "&nbsp;&nbsp;&nbsp;&nbsp;four would be code"},
      {"a - b, 3. c", "a - b, 3. c"},
      {"caf\x82", "caf\xc3\xa9"},
  };
  for (const Case& c : cases) EXPECT_EQ(markdown_line(c.line), c.markdown) << c.line;
}

// A code that cannot serve as a folder name is replaced by "database-" and its position counted
// from one. "kjv" is replaced though its letters are fine, since on a file system that ignores
// case it would share a folder with "KJV". "LONGCODE9" is plain letters and digits, but nine of
// them.
TEST(ExportNames, NothingOnTheDiscNamesAFileOutsideOut) {
  std::vector<ExportDatabase> dbs(6);
  const char* codes[] = {"KJV", "../etc", "kjv", "", "A.B", "LONGCODE9"};
  for (std::size_t i = 0; i < dbs.size(); ++i) dbs[i].code = codes[i];
  EXPECT_EQ(database_folders(dbs), (std::vector<std::string>{"KJV", "database-2", "database-3", "database-4",
                                                              "database-5", "database-6"}));
  // The empty name passes this check of form, yet a folder output still turns it down in create,
  // as the next test shows. Refused are a step upwards anywhere in the path, a leading, doubled or
  // trailing slash, a leading dot, a backslash, a blank and a non-ASCII letter.
  struct Name {
    const char* name;
    bool taken;
  } names[] = {{"KJV/00001.html", true}, {"", true},           {"index.html", true}, {"../x", false},
               {"/etc/passwd", false},   {"a//b", false},      {".hidden", false},   {"KJV/..", false},
               {"a\\b", false},          {"a b", false},       {"KJV/", false},      {"d\xc3\xa9", false}};
  for (const Name& n : names) EXPECT_EQ(platform::is_output_name(n.name), n.taken) << n.name;
}

TEST(ExportNames, TheHostFolderRefusesWhatItIsNotToWrite) {
  test::TempFolder t;
  std::string error;
  // The out folder lies one level inside the temporary folder, so a "../" name that got through
  // would land where the test can look for it.
  auto folder = platform::open_host_output(t.path() / "out", platform::OutputShape::folder, false, error);
  ASSERT_TRUE(folder) << error;
  EXPECT_FALSE(folder->create("../escaped.html", error));
  EXPECT_FALSE(folder->create("", error));  // a folder has no file of its own
  // The test never makes the DB folder itself; the output has to supply it from the name.
  auto f = folder->create("DB/page.html", error);
  ASSERT_TRUE(f) << error;
  ASSERT_TRUE(f->write("<p>"));
  // Not in place until it is whole.
  EXPECT_FALSE(fs::exists(t.path() / "out" / "DB" / "page.html"));
  // Commit takes the file over by move, so f must not be used after this line.
  ASSERT_TRUE(folder->commit(std::move(f), error)) << error;
  EXPECT_EQ(t.read("out/DB/page.html"), "<p>");
  EXPECT_FALSE(fs::exists(t.path() / "escaped.html"));
  // A file given up leaves nothing behind.
  { auto dropped = folder->create("DB/dropped.html", error); }
  // Listing the whole folder, not just looking for dropped.html, also catches a working file left
  // under some other name.
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(t.path() / "out" / "DB")) left.push_back(e.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"page.html"});
}

// A small disc: three documents, the first with a table, a figure and a text of its own, and
// text that looks like markup.
struct SmallDisc {
  test::TempFolder source, out;
  fs::path plain, packed;
  // Filled by the plain build alone. It maps a source path such as "db/a.txt" to the name that
  // file got on the disc.
  qfmkdisc::BuildSummary summary;

  SmallDisc() {
    source.write("disc.txt", "database: db\n");
    source.write("db/database.txt", "code: DB\ntitle: A <small> & plain base\nkind: text\nprefix: TB\n");
    // The semicolon parts the authors and the comma stays inside a name, so this line gives two:
    // "Doe, Jane" and "Roe, Rick".
    source.write("db/a.txt",
                 "Title: First\nAuthor: Doe, Jane; Roe, Rick\nTable: Sums = sums.tab\nFigure: A square = sq.ppm\n"
                 "Text: Notes = notes.txt\n\n# not a heading <b>&\nsecond line\n\nnext paragraph\n");
    source.write("db/b.txt", "Title: Second\n\nThe second text.\n");
    source.write("db/c.txt", "Title: Third\n\nThe third text.\n");
    source.write("db/sums.tab", "Title: The sums\n\nA  B\n-  --\n1  22\n");
    source.write("db/notes.txt", "Title: The notes\n\nA note.\n");
    source.write("db/sq.ppm", "P3\n2 2\n255\n255 0 0  0 255 0\n0 0 255  255 255 255\n");
    // The Documents heading above the three entries is what later shows up as the contents path
    // and as the outer item of the index.
    source.write("db/contents.txt", "Documents\n    doc: a.txt\n    doc: b.txt\n    doc: c.txt\n");
    std::string error;
    plain = out.path() / "plain";
    packed = out.path() / "packed";
    qfmkdisc::BuildOptions packing;
    packing.packed = true;
    // EXPECT is used because gtest's fatal assertions cannot stand in a constructor. A failed
    // build is reported, but the test body still runs.
    EXPECT_EQ(qfmkdisc::build_disc(source.path(), plain, {}, error, &summary), 0) << error;
    EXPECT_EQ(qfmkdisc::build_disc(source.path(), packed, packing, error), 0) << error;
  }
  // A file of the plain disc, by its source's path.
  fs::path on_disc(const std::string& source_file) const {
    // A source path the build did not record makes at() throw, so a mistyped name cannot pass
    // unnoticed.
    const std::string name = summary.file_names.at(source_file);
    // The folder under QF is named by the first four characters of the file's name.
    return plain / "QF" / name.substr(0, 4) / name;
  }
};

using test::tool_host_for;

TEST(ExportSmallDisc, BothLayoutsGiveTheSamePages) {
  SmallDisc d;
  test::TempFolder out;
  // Each layout is exported to its own folder, and both are kept so that the pictures can be
  // compared after the loop.
  for (const char* layout : {"plain", "packed"}) {
    SCOPED_TRACE(layout);
    const fs::path disc = std::string(layout) == "plain" ? d.plain : d.packed;
    const ToolOutput r = run_tool_command({"export", "--format", "html", (out.path() / layout).string()}, tool_host_for(disc));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Exported 3 documents of 3 from 1 database as a website to " + (out.path() / layout).string() +
                         ": 1 table, 1 text, 1 figure, 0 clips\n");
    const std::string first = test::read_file(out.path() / layout / "DB" / "00000.html");
    EXPECT_NE(first.find("<dt>Author</dt><dd data-pagefind-filter=\"author\">Doe, Jane</dd>\n<dt>Author</dt>"
                         "<dd data-pagefind-filter=\"author\">Roe, Rick</dd>"),
              std::string::npos);
    // Inside pre the line breaks and the # survive untouched; just the HTML marks are escaped.
    EXPECT_NE(first.find("<pre class=\"text\" data-pagefind-body>\n# not a heading &lt;b&gt;&amp;\nsecond line\n\n"
                         "next paragraph\n</pre>"),
              std::string::npos)
        << first;
    EXPECT_NE(first.find("<li><a href=\"table-001.html\">Sums</a></li>\n<li><a href=\"figure-001.html\">A square</a>"
                         "</li>\n<li><a href=\"text-001.html\">Notes</a></li>"),
              std::string::npos);
    EXPECT_NE(test::read_file(out.path() / layout / "DB" / "table-001.html")
                  .find("<thead>\n<tr><th>A</th><th>B</th></tr>\n</thead>\n<tbody>\n<tr><td class=\"n\">1</td>"
                        "<td class=\"n\">22</td></tr>"),
              std::string::npos);
    EXPECT_NE(test::read_file(out.path() / layout / "index.html")
                  .find("<a href=\"DB/index.html\">A &lt;small&gt; &amp; plain base</a> (3 documents)"),
              std::string::npos);
  }
  const std::string png = test::read_file(out.path() / "plain" / "media" / "figure-001.png");
  // Checked first, because two empty reads would compare equal below.
  EXPECT_FALSE(png.empty());
  // A plain comparison inside EXPECT_TRUE keeps the picture's bytes out of the failure message.
  EXPECT_TRUE(png == test::read_file(out.path() / "packed" / "media" / "figure-001.png"));
}

TEST(ExportSmallDisc, WhatCannotBeExportedIsNamedAndTheRestIsWritten) {
  SmallDisc d;
  // The file goes after the disc is built, so the database still lists the document and the export
  // meets the gap while reading.
  fs::remove(d.on_disc("db/b.txt"));
  // The figure cut off inside its pixels.
  const fs::path figure = d.on_disc("db/sq.ppm");
  fs::resize_file(figure, fs::file_size(figure) / 2);
  test::TempFolder out;
  const ToolOutput r = run_tool_command({"export", "--format", "markdown", (out.path() / "md").string()}, tool_host_for(d.plain));
  // Status 1 means the export ran but left something out; 0 is a complete export and 2 a refused
  // command line.
  EXPECT_EQ(r.code, 1);
  const std::string b = d.summary.file_names.at("db/b.txt"), sq = d.summary.file_names.at("db/sq.ppm");
  // The figure is reported first because it belongs to the first document, and the missing file is
  // the second. Both go by their names on the disc.
  EXPECT_EQ(r.err, "qf export: DB " + sq + ": The picture file is cut short.\nqf export: DB " + b + ": cannot be opened\n");
  EXPECT_NE(r.out.find("Exported 2 documents of 3"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(out.path() / "md" / "DB" / "00000.md"));
  // The missing document keeps its number, so Third is still 00002 and does not move up.
  EXPECT_FALSE(fs::exists(out.path() / "md" / "DB" / "00001.md"));
  EXPECT_TRUE(fs::exists(out.path() / "md" / "DB" / "00002.md"));
  const std::string index = test::read_file(out.path() / "md" / "DB" / "index.md");
  // Second stays in the index as bare text, since a link would lead nowhere.
  EXPECT_EQ(index, "# A \\<small\\> \\& plain base\n\n- Documents\n  - [First](00000.md)\n  - Second\n  - [Third](00002.md)\n");
  const std::string first = test::read_file(out.path() / "md" / "DB" / "00000.md");
  // Cutting at the first heading lets the front matter be compared in full, so an added or
  // reordered key fails too.
  EXPECT_EQ(first.substr(0, first.find("# First")),
            "---\ndatabase: \"DB\"\nname: \"" + d.summary.file_names.at("db/a.txt") +
                "\"\nnumber: 0\ntitle: \"First\"\nheader_title: \"First\"\nauthors: [\"Doe, Jane\", \"Roe, Rick\"]\n"
                "contents_path: [\"Documents\"]\n---\n\n");
  // The two blanks after the first line are Markdown's hard line break; a paragraph's last line
  // needs none. The damaged figure is listed without a link.
  EXPECT_NE(first.find("# First\n\n\\# not a heading \\<b\\>\\&  \nsecond line\n\nnext paragraph\n\n"
                       "## Figures, tables and clips\n\n- [Sums](table-001.md)\n- A square\n- [Notes](text-001.md)\n"),
            std::string::npos)
      << first;
}

// A table too large to cut into cells at once is given as its text, every line of it, so that
// its size never decides the memory an export takes.
TEST(ExportSmallDisc, AVastTableIsGivenAsItsText) {
  SmallDisc d;
  const fs::path table = d.on_disc("db/sums.tab");
  {
    // Binary mode keeps "\r\n" as written on any platform, and the enclosing block closes the
    // stream so that the size read next is the full one.
    std::ofstream grow(table, std::ios::binary | std::ios::app);
    // The rows run from "0  0" to "299999  599998" and come to 4,633,335 bytes, above the
    // 4,194,304 asserted below. Fewer rows could fall short of it.
    for (int i = 0; i < 300000; ++i) grow << i << "  " << i * 2 << "\r\n";
    grow << "last  row\r\n";
  }
  ASSERT_GT(fs::file_size(table), 4u << 20);
  test::TempFolder out;
  for (const char* format : {"html", "markdown"}) {
    SCOPED_TRACE(format);
    const ToolOutput r =
        run_tool_command({"export", "--format", format, (out.path() / format).string()}, tool_host_for(d.plain));
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string page =
        test::read_file(out.path() / format / "DB" / (std::string("table-001.") + (format[0] == 'h' ? "html" : "md")));
    // Neither an HTML table nor a Markdown delimiter row may appear, which shows that no cells
    // were made.
    EXPECT_EQ(page.find(format[0] == 'h' ? "<table>" : "| --- |"), std::string::npos);
    // The last two samples come from the very end of the file, so a page cut short would fail.
    // Their double blanks must survive as well.
    for (const char* line : {"1  22", "299999  599998", "last  row"}) EXPECT_NE(page.find(line), std::string::npos) << line;
  }
}

TEST(ExportSmallDisc, BadArgumentsAreRefusedWithStatusTwo) {
  SmallDisc d;
  test::TempFolder out;
  const std::string to = (out.path() / "x").string();
  struct Case {
    std::vector<std::string> args;
    // An empty message means that the wording is not checked, just the status.
    const char* message;
  } cases[] = {
      {{"export", to}, "give --format html, markdown or jsonl (see qf export --help)"},
      {{"export", "--format", "pdf", to}, "--format takes html, markdown or jsonl, not 'pdf'"},
      {{"export", "--format", "html", "--bulk", "i", to}, "--bulk goes with --format jsonl"},
      {{"export", "--format", "html"}, "give one OUT, the folder (or for jsonl the file) to write"},
      {{"export", "--format", "html", "--database", "NONE", to}, "the disc has no database NONE"},
      {{"export", "--format", "html", "--audio-format", "mp3", to}, "--audio-format takes wav or flac, not 'mp3'"},
      {{"export", "--format", "html", "--audio", (out.path() / "none.cue").string(), to}, ""},
      {{"export", "--format", "jsonl", out.path().string()}, ""},
  };
  for (const Case& c : cases) {
    // The disc itself is sound, so a refusal can be put down to the arguments.
    const ToolOutput r = run_tool_command(c.args, tool_host_for(d.plain));
    EXPECT_EQ(r.code, 2) << c.message;
    if (*c.message) {
      EXPECT_EQ(r.err, std::string("qf export: ") + c.message + "\n");
    }
  }
  // Checked after all the cases: a refused command must not even have created its output.
  EXPECT_FALSE(fs::exists(to));
}

}  // namespace
}  // namespace qf
