// Printing documents and tables as the viewers do: by path through the document store, plain
// files and packages alike, with the banner of the disc's message file.
#include <gtest/gtest.h>

#include "documents/document_store.h"
#include "output/print.h"
#include "tests/documents/disc_fixture.h"
#include "ui/messages.h"

namespace qf {
namespace {

using test::DiscFixture;

// The comment line and the $Title line stand before the text, so a printout of this document
// starts its body at "The Lord is my shepherd;". The source ends its lines with CR LF and so does
// the printer output; a line end sent twice would show as an extra CR or an empty line.
const std::string DOCUMENT = "# a comment\r\n$Title{Psalm 23}\r\nThe Lord is my shepherd;\r\nI shall not want.\r\n";
const std::string END_OF_TEXT = "\r\n" + std::string(31, ' ') + "<< End of Text >>\f";

// The catalogue title and the one-line search set here are what the page heads show. A test that
// wants other values has to change them before it calls print(), which hands over a pointer to the
// program's own criteria.
struct StoreFixture : DiscFixture {
  StoreFixture() {
    p().catalogue.current.title = "Psalms and Hymns";
    p().search.criteria.operators[0] = QueryOperator::AND;
    p().search.criteria.lines[0] = "shepherd";
  }
  std::string printed() const { return machine.printer.output("LPT1"); }
  PrintResult print(std::string_view path, std::string_view database_title) {
    return print_document({p().screen, p().printer, p().output}, p().documents.store, path,
                          {database_title, "", &p().search.criteria});
  }
  // The catalogue's current title is the database here, while for a document the caller names it.
  // `from` becomes the "From:" line of a table's head.
  PrintResult print(const TableToPrint& table, std::string_view from = "") {
    return print_table({p().screen, p().printer, p().output}, p().documents.store, table,
                       {p().catalogue.current.title, from, &p().search.criteria});
  }
};

// When the criteria line is not found the whole output comes back, so a failed comparison shows
// everything that was printed. The search string ends with the line's own end and two empty lines.
std::string after_header(const std::string& out) {
  const std::string criteria = "Searched: shepherd\r\n\r\n\r\n";
  const auto at = out.find(criteria);
  return at == std::string::npos ? out : out.substr(at + criteria.size());
}

TEST(PrintDocumentFromTheStore, PlainAndPackedPrintTheSameBody) {
  for (bool packed : {false, true}) {
    StoreFixture f;
    const std::string path = document_path("PSA00023.txt");
    if (packed) {
      f.packed(true);
      // Another member stands before the wanted one, so taking the first member of the package
      // would print "other". The same path is asked for in both rounds; only the place of the
      // bytes on the disc differs.
      f.disc.write("QF/PS/PSA.pkg", test::package_bytes({{"00022", "other\r\n"}, {"00023", DOCUMENT}}));
    } else {
      f.disc.write("QF/PSA0/PSA00023.txt", DOCUMENT);
    }
    const std::string date = date_text(f.machine.clock.now());
    EXPECT_EQ(f.print(path, "Psalms and Hymns"), PrintResult::printed) << packed;
    const std::string out = f.printed();
    EXPECT_TRUE(out.starts_with("\r\n" + built_in_banner() + "\r\n    File: \\QF\\PSA0\\PSA00023.txt")) << packed;
    EXPECT_NE(out.find(date + "        Page: 1   \r\n\r\nDataBase: Psalms and Hymns\r\n   Title: Psalm 23\r\n"),
              std::string::npos)
        << packed;
    // A member prints as the document's own file does: its line ends once, its last line whole.
    EXPECT_EQ(after_header(out), "The Lord is my shepherd;\r\nI shall not want.\r\n" + END_OF_TEXT) << packed;
  }
}

// A document that is not there is said so, and nothing reaches the printer.
TEST(PrintDocumentFromTheStore, MissingDocumentIsReportedAndPrintsNothing) {
  // Each "@screen" takes row 9 of the dialog that is up and the "x" after it closes that dialog.
  // The two prints therefore leave two entries, the document's first and the table's second.
  StoreFixture f;
  std::vector<std::string> dialogs;
  f.machine.keyboard.on_snapshot([&] { dialogs.push_back(f.row(9)); });
  f.keys("@screen x @screen x");
  EXPECT_EQ(f.print(document_path("PSA00099.txt"), "Db"), PrintResult::failed);
  EXPECT_EQ(f.print({document_path("PSAT0001.tab"), PathPlace::document, {}, 80, 0}), PrintResult::failed);
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_NE(dialogs[0].find(" Cannot open file: \\QF\\PSA0\\PSA00099.txt "), std::string::npos) << dialogs[0];
  EXPECT_NE(dialogs[1].find(" Cannot open file: \\QF\\PSAT\\PSAT0001.tab "), std::string::npos) << dialogs[1];
  EXPECT_TRUE(f.machine.printer.jobs.empty());
}

TEST(PrintDocumentFromTheStore, BannerOfTheMessageFileKeepsItsLineEnd) {
  StoreFixture f;
  f.disc.write("msgtext", "#M0\r\nWelcome\r\n#M1\r\n    Our Press    Reading in Seconds\r\n#E\r\n");
  // The index has to be loaded after msgtext is written and before the print, since the banner is
  // taken from its #M1 section.
  load_message_index(f.p(), f.p().disc.disc_drive_letter);
  f.disc.write("QF/PSA0/PSA00023.txt", DOCUMENT);
  f.print(document_path("PSA00023.txt"), "Db");
  // An empty line between the banner and the file line.
  EXPECT_TRUE(f.printed().starts_with("\r\n    Our Press    Reading in Seconds\r\n\r\n    File: ")) << f.printed();
}

TEST(PrintTableFromTheStore, TitleLinesAndTheDocumentItCameFrom) {
  StoreFixture f;
  // Clearing the search the fixture set gives the "No search criteria specified." line, which is
  // followed by one empty line instead of two.
  f.p().search.criteria = SearchCriteria{};
  const std::string head = "$Title{Weights}\r\n";
  f.disc.write("QF/PSAT/PSAT0001.tab", head + "shekel   11.4 g\r\nmina    570 g\r\n");
  const std::vector<std::string> titles{"Weights", "  of the temple", "unused", "unused"};
  // The body starts after "$Title{Weights}\n" as text mode reads it: 16 characters, less one.
  const std::string path = document_path("PSAT0001.tab");
  // Only the first two titles are handed over, so "unused" must not appear. The table is 15
  // columns wide, as "shekel   11.4 g" is, and fits in one part. Reading starts at 15, on the line
  // end of the title line, which prints as the empty line before the first row.
  EXPECT_EQ(f.print({path, PathPlace::document, std::span(titles).first(2), 15, 15}, "Weights and measures"), PrintResult::printed);
  const std::string out = f.printed();
  EXPECT_NE(out.find("Part: 1   \r\n\r\nDataBase: Psalms and Hymns\r\n    From: Weights and measures\r\n"
                     "Searched: No search criteria specified.\r\n\r\nWeights\r\n  of the temple\r\n\r\n"
                     "\r\nshekel   11.4 g\r\nmina    570 g\r\n\r\n" + std::string(31, ' ') + "<< End of Table >>\f"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("unused"), std::string::npos);
  EXPECT_EQ(out.find("Part: 2"), std::string::npos);
}

}  // namespace
}  // namespace qf
