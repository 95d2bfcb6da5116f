// The exported website as its readers meet it: every page in its language and named after its
// database and disc, documents that lead to one another, links that lead somewhere, each
// picture and clip once with a player wherever a clip is named, few writes a file; and in
// headless Chromium, opened from a folder, the search page giving qf search's counts and a
// title opening its document with the hits marked, the text keeping its columns.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "export/browser/shipped_files.h"
#include "export/browser/site_query.h"
#include "export/exporter.h"
#include "export/site_files.h"
#include "platform/host/host_modules.h"
#include "platform/host/host_output_folder.h"
#include "shell/shell_tools.h"
#include "tests/support/chromium.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_host.h"
#include "tools/qfmkdisc/builder.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

// The folder form of the demo disc has no audio track of its own, so a run that should yield clips
// must also pass the .cue beside it with --audio. Both lie in the build folder, and a test that
// needs the disc checks for it first or is skipped with its fixture.
fs::path demo_disc() { return fs::path(QF_BINARY_DIR) / "demo-disc"; }
fs::path demo_audio() { return fs::path(QF_BINARY_DIR) / "demo-disc.cue"; }
bool have_module() { return fs::exists(fs::path(QF_BINARY_DIR) / "qf-search.js"); }

// Where a page's <link rel="prev"> or rel="next" leads, or "" where it has none.
std::string link_of(const std::string& page, const std::string& rel) {
  // The match is on exact text: rel directly before href, one blank between them, and the tag
  // closed straight after the quote. For rel "next", <link rel="next" href="00001.html"> gives
  // 00001.html. A page written with the attributes in another order would read as having no link
  // at all.
  const std::string head = "<link rel=\"" + rel + "\" href=\"";
  const std::size_t at = page.find(head);
  if (at == std::string::npos) return "";
  const std::size_t from = at + head.size(), to = page.find("\">", from);
  return to == std::string::npos ? "" : page.substr(from, to - from);
}

// Whether `text` holds `word` (its first letter in either case) as a whole word.
bool holds_word(const std::string& text, const std::string& word) {
  // Only ASCII letters count as parts of a word, so a digit, a hyphen, an apostrophe or a byte of
  // a UTF-8 character ends one. "man" is found in "Man's" but not in "woman", where the letter
  // before it rules it out.
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
    // Just the text's letter is lowered, so `word` has to begin in lower case. The rest is
    // compared as it stands: "Man" matches "man", "MAN" does not. The loop's bound keeps at + 1
    // inside the text.
    if (std::tolower(static_cast<unsigned char>(text[at])) != word[0] || text.compare(at + 1, word.size() - 1, word, 1) != 0)
      continue;
    const std::size_t end = at + word.size();
    if ((at == 0 || !letter(text[at - 1])) && (end == text.size() || !letter(text[end]))) return true;
  }
  return false;
}

ToolHost encoding_host(const fs::path& disc) {
  ToolHost host = test::tool_host_for(disc);
  // This sets a factory and not an encoder: the module is looked for when an export calls it, in
  // the host's module folders. Hosts taken straight from tool_host_for lack this setting, which is
  // why the runs that export audio come through here.
  host.audio_encoder = [] {
    return platform::open_host_module<platform::AudioEncoder>(platform::host_module_folders(), "qf-file-encoders.so",
                                                              "qf_make_audio_encoder");
  };
  return host;
}

// The .html files below a folder, by their path from it.
std::vector<std::string> pages_of(const fs::path& site) {
  std::vector<std::string> pages;
  for (const auto& e : fs::recursive_directory_iterator(site))
    if (e.is_regular_file() && e.path().extension() == ".html") pages.push_back(fs::relative(e.path(), site).string());
  // Directory iteration gives no promised order; sorting makes the pages, and so the failure
  // messages, come in the same order on each run.
  std::sort(pages.begin(), pages.end());
  return pages;
}

// Every value of an attribute on a page.
std::vector<std::string> attributes(const std::string& page, const std::string& name) {
  std::vector<std::string> values;
  // The leading blank keeps the name whole: asking for "href" passes over data-href="...". A value
  // runs to the next double quote, and entities in it are left undecoded.
  const std::string key = " " + name + "=\"";
  for (std::size_t at = page.find(key); at != std::string::npos; at = page.find(key, at + 1)) {
    const std::size_t from = at + key.size();
    values.push_back(page.substr(from, page.find('"', from) - from));
  }
  return values;
}

// The count of documents `qf search` gives for a query in a database.
int program_count(const std::vector<std::string>& query) {
  // The "--" ends the options, so query words after it are taken as words whatever they begin
  // with. The database is fixed to KJV, so the result may only be compared with searches of that
  // one.
  std::vector<std::string> args = {"search", "--database", "KJV", "--json", "--"};
  args.insert(args.end(), query.begin(), query.end());
  const ToolOutput r = run_tool_command(args, test::tool_host_for(demo_disc()));
  // The last "combined" in the output is the one read, which for a query of several lines is the
  // count after all of them. The 12 skips the key, its quotes, the colon and the blank. Output
  // without the key gives -1, which no count of documents can be.
  const std::size_t at = r.out.rfind("\"combined\": ");
  return at == std::string::npos ? -1 : std::stoi(r.out.substr(at + 12));
}

// The index files go into the site as base64 in scripts: the padding of each length, and bytes
// with the top bit set, which a sign slip would turn into other digits.
TEST(SiteScripts, Base64IsTheStandardOne) {
  // The bytes ff fe 80 00 need the explicit length 4, since a plain literal would end at its zero
  // byte. Their first three give the digits 63, 63, 58, 0, which is "//6A"; the lone 00 gives "AA"
  // and two padding signs. fb ff gives 62, 63, 60, so "+/8" and one sign, and covers both digits
  // that are not letters or numerals.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},
      {"foo", "Zm9v"},    {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x80\x00", 4), "//6AAA=="},
      {"\xfb\xff", "+/8="},
  };
  for (const auto& [bytes, digits] : cases) EXPECT_EQ(base64(bytes), digits) << digits;
}

// The demo disc exported as a website once, with its audio track, for every test here.
class SiteDemo : public ::testing::Test {
 protected:
  // Runs once before the suite's first test. Without the disc it leaves out_ and run_ null, and
  // SetUp then skips each test before it can touch them. SiteBrowser inherits this function, so
  // its suite makes an export of its own into the same two static pointers.
  static void SetUpTestSuite() {
    if (!fs::exists(demo_disc() / "MENUTEXT.DAT")) return;
    out_ = new test::TempFolder;
    // The result is kept and not judged here; the first test checks the exit code and prints the
    // error text, so a failed export is reported as a test failure.
    run_ = new ToolOutput(run_tool_command(
        {"export", "--format", "html", "--audio", demo_audio().string(), (out_->path() / "site").string()},
        encoding_host(demo_disc())));
  }
  static void TearDownTestSuite() {
    // Deleting out_ removes the exported site. The pointers go back to null because a derived
    // suite uses them again, and SetUp reads a null out_ as the sign that there is no export.
    delete out_;
    delete run_;
    out_ = nullptr;
    run_ = nullptr;
  }
  void SetUp() override {
    // The skip returns from this function only. A derived SetUp that calls it has to ask
    // IsSkipped() before going on.
    if (!out_) GTEST_SKIP() << "no demo disc at " << demo_disc();
  }
  // Valid only while out_ is set, that is after SetUp has let the test through.
  static fs::path site() { return out_->path() / "site"; }

  static test::TempFolder* out_;
  static ToolOutput* run_;
};
test::TempFolder* SiteDemo::out_ = nullptr;
ToolOutput* SiteDemo::run_ = nullptr;

TEST_F(SiteDemo, EveryPageSaysItsLanguageAndNamesItsDatabaseAndTheDisc) {
  EXPECT_EQ(run_->code, 0) << run_->err;
  int documents = 0;
  for (const std::string& name : pages_of(site())) {
    const std::string page = test::read_file(site() / name);
    EXPECT_NE(page.find("<html lang=\"en\">"), std::string::npos) << name;
    EXPECT_NE(page.find("Quillfinder demonstration disc</title>"), std::string::npos) << name;
    // Document pages have names that begin with digits, contents and index pages do not.
    // KJV/00000.html is taken here and KJV/index.html is not, so the checks below fall on
    // documents alone.
    if (name.starts_with("KJV/0")) {
      ++documents;
      EXPECT_NE(page.find(" &ndash; The Holy Bible, King James Version &ndash; "), std::string::npos) << name;
      // The text a search indexes is the document's, without the labels around it.
      EXPECT_NE(page.find("<pre class=\"text\" data-pagefind-body>"), std::string::npos) << name;
      EXPECT_NE(page.find("<header class=\"site\" data-pagefind-ignore>"), std::string::npos) << name;
    }
  }
  // A floor, so that the loop cannot pass by finding no document pages. The same purpose is served
  // by the counts at the end of the other tests that walk the site.
  EXPECT_GT(documents, 1000);
}

TEST_F(SiteDemo, NoPictureOrClipIsWrittenTwice) {
  // Keyed by the whole content and not by name, so two files with different names and equal bytes
  // collide.
  std::map<std::string, std::string> seen;  // bytes: the file that holds them
  int media = 0;
  for (const auto& e : fs::recursive_directory_iterator(site())) {
    const std::string ext = e.path().extension().string();
    if (!e.is_regular_file() || (ext != ".png" && ext != ".wav" && ext != ".tif")) continue;
    ++media;
    EXPECT_EQ(e.path().parent_path().filename(), "media") << e.path();
    // emplace leaves the map as it was when the bytes are already there: fresh is then false and
    // `at` points to the earlier file, whose path the message gives.
    const auto [at, fresh] = seen.emplace(test::read_file(e.path()), e.path().string());
    EXPECT_TRUE(fresh) << e.path() << " holds what " << at->second << " holds";
  }
  // The demo's figures (one of them named twice, with and without its sound) and its clips,
  // which two databases name.
  EXPECT_EQ(media, 5);
}

TEST_F(SiteDemo, EveryClipNamedHasAPlayer) {
  int clips = 0;
  for (const std::string& name : pages_of(site())) {
    const std::string page = test::read_file(site() / name);
    for (const std::string& href : attributes(page, "href")) {
      if (!href.ends_with(".wav")) continue;
      ++clips;
      // The player must name the very href of the link, so a player for some other clip on the
      // same page does not count.
      EXPECT_NE(page.find("<audio controls preload=\"none\" src=\"" + href + "\"></audio>"), std::string::npos)
          << name << ": " << href;
    }
  }
  EXPECT_GT(clips, 3);
}

TEST_F(SiteDemo, EveryLinkLeadsToAFileOfTheSite) {
  int links = 0;
  for (const std::string& name : pages_of(site())) {
    const std::string page = test::read_file(site() / name);
    for (std::string href : attributes(page, "href")) {
      // A query or anchor is cut off, since neither is part of a file name: search.html?db=KJV
      // becomes search.html. A link that is nothing but an anchor becomes empty and is not
      // counted. The loop variable is a copy because it is changed here.
      href = href.substr(0, href.find_first_of("?#"));
      if (href.empty()) continue;
      ++links;
      // Links are resolved from the folder of the page that holds them, as a browser does for a
      // site opened from disk. An href starting at the root would replace the whole path and fail
      // unless such a file exists on the machine.
      EXPECT_TRUE(fs::exists((site() / name).parent_path() / href)) << name << ": " << href;
    }
    // An anchor a breadcrumb names stands on its page.
    for (const std::string& href : attributes(page, "href")) {
      const std::size_t hash = href.find('#');
      if (hash == std::string::npos) continue;
      // The anchor is looked for on the page the link leads to and not on the one that holds it.
      // For contents-001.html#x, that page has to hold id="x".
      const std::string target = test::read_file((site() / name).parent_path() / href.substr(0, hash));
      EXPECT_NE(target.find(" id=\"" + href.substr(hash + 1) + "\""), std::string::npos) << name << ": " << href;
    }
  }
  EXPECT_GT(links, 9000);
}

TEST_F(SiteDemo, DocumentsLeadToTheNextAndThePrevious) {
  for (const char* database : {"KJV", "DEVIL"}) {
    SCOPED_TRACE(database);
    // The set sorts the names, so its first and last entries are where the walk has to begin and
    // end. Index and contents pages lie in the same folder but begin with a letter and stay out.
    std::set<std::string> documents;
    for (const auto& e : fs::directory_iterator(site() / database))
      if (std::isdigit(static_cast<unsigned char>(e.path().filename().string()[0]))) documents.insert(e.path().filename().string());
    ASSERT_FALSE(documents.empty());
    // From the first page, each next link leads on until the last; each page's previous is the
    // page it was reached from.
    std::string at = *documents.begin(), before;
    std::size_t walked = 0;
    // The bound ends the walk if the next links form a ring. With three documents in a ring the
    // loop stops after a fourth page, and walked is then 4 against 3, which the check below
    // reports.
    while (!at.empty() && walked <= documents.size()) {
      const std::string page = test::read_file(site() / database / at);
      ++walked;
      // On the first page `before` is still empty, so that page must have no prev link at all.
      EXPECT_EQ(link_of(page, "prev"), before) << at;
      before = at;
      at = link_of(page, "next");
    }
    EXPECT_EQ(walked, documents.size());
    // Together with the count this shows that the walk ended at the last document and did not
    // merely take the right number of steps.
    EXPECT_EQ(before, *documents.rbegin());
  }
}

TEST_F(SiteDemo, AContentsPageHoldsAtMostAThousandEntries) {
  int pages = 0;
  for (const std::string& name : pages_of(site())) {
    // The slash matters: a database's index such as KJV/index.html is taken, while the index.html
    // at the root of the site has no slash before it and is passed over.
    if (name.find("/contents-") == std::string::npos && !name.ends_with("/index.html")) continue;
    ++pages;
    const std::string page = test::read_file(site() / name);
    std::size_t entries = 0;
    for (std::size_t at = page.find("<li"); at != std::string::npos; at = page.find("<li", at + 1)) ++entries;
    EXPECT_LE(entries, 1000u) << name;
  }
  EXPECT_GT(pages, 20);
}

TEST(SiteExport, AFolderDiscsClipsComeFromTheAudioTrackNamed) {
  test::TempFolder out;
  const fs::path to = out.path() / "read";
  const ToolOutput r = run_tool_command(
      {"export", "--database", "READ", "--audio", demo_audio().string(), "--format", "markdown", to.string()},
      encoding_host(demo_disc()));
  EXPECT_EQ(r.code, 0) << r.err;
  // The count in the command's own report is checked beside the file, since the report and the
  // writing could disagree.
  EXPECT_NE(r.out.find(", 2 clips"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(to / "media" / "clip-001.wav"));
  // Without it the folder disc has no audio track.
  const ToolOutput none = run_tool_command({"export", "--database", "READ", "--format", "markdown", (out.path() / "x").string()},
                                           encoding_host(demo_disc()));
  // The missing track is reported with the number of clips lost. Only the message is checked in
  // this run.
  EXPECT_NE(none.out.find("(2 clips left out: the disc has no audio track)"), std::string::npos) << none.out;
  // A track that is not there is refused before anything is written.
  const ToolOutput missing = run_tool_command(
      {"export", "--audio", (out.path() / "gone.wav").string(), "--format", "html", (out.path() / "y").string()},
      encoding_host(demo_disc()));
  // Exit code 2 is also what the refused index names below give. The absent folder shows that the
  // track was checked before the output was opened.
  EXPECT_EQ(missing.code, 2);
  EXPECT_FALSE(fs::exists(out.path() / "y"));
}

TEST(SiteExport, BulkIndexNamesAreThoseASearchEngineTakes) {
  test::TempFolder out;
  // Each message must match to the letter. "My Index" breaks two rules, the upper-case letter and
  // the blank, and the letter is the one reported, so the order of the checks counts too. The name
  // of 256 letters is one byte over the limit.
  struct Case {
    std::string name;
    const char* why;  // "" for a name taken
  } cases[] = {
      {"discs", ""},
      {"kjv-2027.verses", ""},
      {"My Index", "holds an upper-case letter (index names are lower case)"},
      {"UPPER", "holds an upper-case letter (index names are lower case)"},
      {"my index", "holds a blank or a control character"},
      {"tab\there", "holds a blank or a control character"},
      {"-dash", "begins with '-' (an index name may not begin with -, _ or +)"},
      {"_under", "begins with '_' (an index name may not begin with -, _ or +)"},
      {"+plus", "begins with '+' (an index name may not begin with -, _ or +)"},
      {"a/b", "holds '/', which an index name may not hold (nor any of \\ / * ? \" < > | , #)"},
      {"a\\b", "holds '\\', which an index name may not hold (nor any of \\ / * ? \" < > | , #)"},
      {"what?", "holds '?', which an index name may not hold (nor any of \\ / * ? \" < > | , #)"},
      {"a,b", "holds ',', which an index name may not hold (nor any of \\ / * ? \" < > | , #)"},
      {"a#b", "holds '#', which an index name may not hold (nor any of \\ / * ? \" < > | , #)"},
      {".", "is ., which no index may be called"},
      {"..", "is .., which no index may be called"},
      {std::string(256, 'a'), "is longer than 255 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path to = out.path() / "bulk.jsonl";
    // All cases share one path. Without the removal, the file left by an accepted name would still
    // be there for the next case and the check that a refused name writes nothing would fail.
    fs::remove(to);
    const ToolOutput r = run_tool_command({"export", "--database", "READ", "--format", "jsonl", "--bulk", c.name, to.string()},
                                          test::tool_host_for(demo_disc()));
    if (*c.why == '\0') {
      EXPECT_EQ(r.code, 0) << r.err;
      continue;
    }
    EXPECT_EQ(r.code, 2);
    // The message shows the tab as a visible sign, U+25CB, and the other names just as they were
    // given. The tab case therefore needs its expected text built by hand.
    EXPECT_EQ(r.err, "qf export: --bulk: the index name '" + (c.name == "tab\there" ? std::string("tab\u25CBhere") : c.name) +
                         "' " + c.why + "\n");
    EXPECT_FALSE(fs::exists(to));
  }
}

// An output that counts the writes each of its files gets, on the way to the host's folder.
class CountingOutput final : public platform::OutputFolder {
 public:
  // Takes ownership of the real folder but only refers to the map, which has to outlive this
  // object and the files it hands out.
  explicit CountingOutput(std::unique_ptr<platform::OutputFolder> real, std::map<std::string, int>& writes)
      : real_(std::move(real)), writes_(writes) {}
  std::unique_ptr<platform::OutputFile> create(std::string_view name, std::string& error) override {
    auto f = real_->create(name, error);
    if (!f) return nullptr;
    // The file keeps a reference to its own counter. That holds while further files are created,
    // since a std::map does not move its entries on insertion; a vector or a hash map with open
    // addressing would break it. The entry starts at 0, and a name created twice goes on counting
    // from where it was.
    return std::make_unique<Counted>(std::move(f), writes_[std::string(name)]);
  }
  bool commit(std::unique_ptr<platform::OutputFile> file, std::string& error) override {
    // The real folder must get back the file it made, so the wrapper is taken off first. The cast
    // holds because create hands out nothing but Counted files; a file from elsewhere must not be
    // passed in.
    return real_->commit(std::move(static_cast<Counted&>(*file).inner), error);
  }
  bool finish(std::string& error) override { return real_->finish(error); }

 private:
  struct Counted final : platform::OutputFile {
    Counted(std::unique_ptr<platform::OutputFile> f, int& n) : inner(std::move(f)), writes(n) {}
    bool write(const void* data, std::size_t size) override {
      // Counts calls and not bytes, before the outcome is known, so a failed write counts as well.
      // Seeks and reads pass through uncounted.
      ++writes;
      return inner->write(data, size);
    }
    bool seek(std::int64_t p) override { return inner->seek(p); }
    std::int64_t tell() override { return inner->tell(); }
    std::int64_t length() override { return inner->length(); }
    std::size_t read(void* into, std::size_t size) override { return inner->read(into, size); }
    std::unique_ptr<platform::OutputFile> inner;
    int& writes;
  };
  std::unique_ptr<platform::OutputFolder> real_;
  std::map<std::string, int>& writes_;
};

TEST(SiteExport, EachFileIsWrittenInAFewLargeWrites) {
  if (!fs::exists(demo_disc() / "MENUTEXT.DAT")) GTEST_SKIP() << "no demo disc";
  test::TempFolder out;
  // Declared before the host, whose output callback holds it by reference, so that it is still
  // alive whenever the callback runs.
  std::map<std::string, int> writes;
  ToolHost host = encoding_host(demo_disc());
  host.output = [&writes](const std::string& to, bool one_file, bool force, std::string& error) -> std::unique_ptr<platform::OutputFolder> {
    // Opens the same kind of folder the command would be given by the host, so files really reach
    // the disk. On failure the null and the error text go back unchanged.
    auto real = platform::open_host_output(to, one_file ? platform::OutputShape::one_file : platform::OutputShape::folder, force, error);
    if (!real) return nullptr;
    return std::make_unique<CountingOutput>(std::move(real), writes);
  };
  const ToolOutput r =
      run_tool_command({"export", "--format", "html", "--audio", demo_audio().string(), (out.path() / "s").string()}, host);
  ASSERT_EQ(r.code, 0) << r.err;
  // Shows that the counting folder was really used: an empty map would otherwise leave max_element
  // with nothing to point to.
  ASSERT_GT(writes.size(), 2000u);
  // The limit is on the worst file, not on an average, so a single page written in small pieces is
  // enough to fail, and the message names it.
  const auto most = std::max_element(writes.begin(), writes.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  EXPECT_LE(most->second, 4) << most->first;
}

TEST(SiteExport, ATifFigureIsCopiedAsTheDiscHoldsItAndLinked) {
  test::TempFolder source, out;
  // The length 8 is needed because the header holds zero bytes: II, 42 and a first directory
  // offset of 8, as a little-endian TIFF begins. What follows is plain text and no picture, so the
  // export can only succeed by copying the bytes without decoding them.
  const std::string tif = std::string("II*\0\x08\0\0\0", 8) + "a scanned page";
  // The sources name one another: disc.txt the folder db, contents.txt the document, the document
  // its figure. The code DB in database.txt becomes the name of the folder in the export.
  source.write("disc.txt", "database: db\n");
  source.write("db/database.txt", "code: DB\ntitle: Scans\nkind: text\nprefix: TB\n");
  source.write("db/a.txt", "Title: A page\nFigure: The scan = scan.tif\n\nThe page as scanned.\n");
  source.write("db/scan.tif", tif);
  source.write("db/contents.txt", "Documents\n    doc: a.txt\n");
  std::string error;
  ASSERT_EQ(qfmkdisc::build_disc(source.path(), out.path() / "disc", {}, error), 0) << error;
  for (const char* format : {"html", "markdown"}) {
    SCOPED_TRACE(format);
    const fs::path to = out.path() / format;
    const ToolOutput r = run_tool_command({"export", "--format", format, to.string()}, test::tool_host_for(out.path() / "disc"));
    EXPECT_EQ(r.code, 0) << r.err;
    // Compared inside EXPECT_TRUE so that a failure does not print the file's raw bytes.
    EXPECT_TRUE(test::read_file(to / "media" / "figure-001.tif") == tif);
    // The first letter of the format picks the extension and the form of the link. Both forms go
    // up one folder first, because the page lies in DB and the figure in media beside it.
    const std::string page = test::read_file(to / "DB" / (std::string("00000.") + (format[0] == 'h' ? "html" : "md")));
    EXPECT_NE(page.find(format[0] == 'h' ? "<a href=\"../media/figure-001.tif\">The scan</a>" : "[The scan](../media/figure-001.tif)"),
              std::string::npos)
        << page;
  }
}

TEST(SiteExport, TheDiscsNameAndLanguageComeFromItsCatalogueHeader) {
  // With several records the first is passed over and the name comes from the next one. A language
  // line is read in any case, with or without a blank after the colon, and the name then follows
  // it. When its value is no language tag, the language stays empty and the whole line becomes the
  // name, so "><script> never ends up as a language.
  struct Case {
    std::vector<std::string> header;
    const char* name;
    const char* language;
  } cases[] = {
      {{"QUILLFINDER CATALOGUE", "Quillfinder demonstration disc", "Built by"}, "Quillfinder demonstration disc", ""},
      {{"QUILLFINDER CATALOGUE", "Language: de", "Deutsche Texte"}, "Deutsche Texte", "de"},
      {{"QUILLFINDER CATALOGUE", "language:pt-BR", "Textos"}, "Textos", "pt-BR"},
      {{"QUILLFINDER CATALOGUE", "Language: not a tag", "X"}, "Language: not a tag", ""},
      {{"QUILLFINDER CATALOGUE", "Language: \"><script>"}, "Language: \"><script>", ""},
      {{"A disc of one record"}, "A disc of one record", ""},
      {{}, "", ""},
  };
  for (const Case& c : cases) {
    const DiscLabel label = disc_label(c.header);
    EXPECT_EQ(label.name, c.name);
    EXPECT_EQ(label.language, c.language);
  }
}

// The search module's own code, run here over the disc's files as the page hands them over.
class FolderFiles final : public ShippedSource {
 public:
  explicit FolderFiles(fs::path root) : root_(std::move(root)) {}
  // A file that is not there gives -1, which sets it apart from an empty one with size 0.
  long size(const std::string& key) override {
    const fs::path p = path_of(key);
    return p.empty() ? -1 : static_cast<long>(fs::file_size(p));
  }
  long read(const std::string& key, std::uint64_t offset, void* into, long count) override {
    const std::string bytes = test::read_file(path_of(key));
    // At or past the end nothing is copied and 0 is returned. Near the end the count is cut: 20
    // bytes asked for at offset 90 of a file of 100 give 10. The file is read whole on each call.
    if (offset >= bytes.size()) return 0;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), bytes.size() - offset);
    bytes.copy(static_cast<char*>(into), n, offset);
    return static_cast<long>(n);
  }

 private:
  // Turns a key of backslash-separated parts into a path below the root, one folder at a time, and
  // gives an empty path as soon as a part is not found. The walk starts at 1 to step over the
  // leading backslash.
  fs::path path_of(const std::string& key) {
    fs::path p = root_;
    for (std::size_t at = 1; at < key.size();) {
      // For the last part find gives npos, which min turns into the key's length; the step to end
      // + 1 then goes past the end and finishes the loop.
      const std::size_t end = std::min(key.find('\\', at), key.size());
      const std::string part = key.substr(at, end - at);
      bool found = false;
      for (const auto& e : fs::directory_iterator(p)) {
        std::string n = e.path().filename().string();
        // Only the name on the disk is raised to upper case, so keys must arrive in upper case.
        // This lets the lookup work on file systems that tell the cases apart.
        for (char& ch : n) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (n == part) {
          p = e.path();
          found = true;
          break;
        }
      }
      if (!found) return {};
      at = end + 1;
    }
    return p;
  }
  fs::path root_;
};

// Each inner list is the words as separate arguments to the command. A phrase such as "bread of
// life" is a single argument holding blanks. The list covers a single word, operators, a phrase, a
// distance in brackets and a wildcard.
const std::vector<std::vector<std::string>> QUERIES = {
    {"firmament"}, {"love", "not", "hate"}, {"bread of life"}, {"moses [5] aaron"}, {"wom?n"}, {"love", "and", "charity", "or", "hope"},
};

std::string joined(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

TEST(SiteQuery, TheModulesEngineCountsAsQfSearchDoes) {
  if (!fs::exists(demo_disc() / "MENUTEXT.DAT")) GTEST_SKIP() << "no demo disc";
  // The same file source and cache serve all the queries and the refusals after them, so a search
  // that left them in a bad state would show in a later one.
  FolderFiles folder(demo_disc());
  ShippedFiles files(folder);
  for (const auto& query : QUERIES) {
    SCOPED_TRACE(joined(query));
    const std::string r = site_query(files, "KJV", "words", joined(query));
    const std::size_t at = r.find("\"total\":");
    ASSERT_NE(at, std::string::npos) << r;
    EXPECT_EQ(std::stoi(r.substr(at + 8)), program_count(query));
  }
  // Refusals come back as JSON with an error and no total. The three cover an operator with
  // nothing after it, an unknown database and an unknown index.
  EXPECT_EQ(site_query(files, "KJV", "words", "love and"), "{\"error\":\"the last operator has no query line after it\"}");
  EXPECT_EQ(site_query(files, "NONE", "words", "love"), "{\"error\":\"the database NONE has no words index\"}");
  EXPECT_EQ(site_query(files, "KJV", "pictures", "love"), "{\"error\":\"the index is words, authors, subjects or titles\"}");
}

TEST(SiteQuery, HitsAreMarkedByTheViewersRules) {
  struct Case {
    const char* highlight;
    const char* text;
    const char* marks;
  } cases[] = {
      {"groups\n0 1 cat", "catcat dog\ncat's bobcat cat-like\ncat- and cat\n", "[[2,0,3],[2,9,3]]"},
      {"groups\n0 1 wom?n", "Woman and women, not womb\n", "[[0,0,5],[0,10,5]]"},
      // A phrase that runs from one line into the next is marked on both.
      {"groups\n0 2 the earth", "God created the\nearth. And the\n earth\n", "[[0,12,3],[1,0,5]]"},
      {"groups\n1 2 moses aaron", "Aaron spake; and Moses\n", "[[0,0,5],[0,17,5]]"},
      {"term\nfirmament", "the FIRMAMENT\n", "[[0,4,9]]"},
      {"nonsense", "cat\n", "[]"},
      {"groups\n0 9", "cat\n", "[]"},
  };
  for (const Case& c : cases) EXPECT_EQ(site_marks(c.highlight, c.text), c.marks) << c.highlight << " in " << c.text;
  // What a search hands its pages comes back as it went.
  TermList terms;
  // The group count must agree with the entries filled in below it, here two.
  terms.has_groups = true;
  terms.groups.count = 2;
  terms.groups.groups[0] = {2, 0, {"bread", "life"}};
  terms.groups.groups[1] = {1, 1, {"moses,"}};
  int count = 0;
  TermList back;
  ASSERT_TRUE(decode_highlight(encode_highlight(3, terms), count, back));
  // The lists are compared through their encoded form, which covers the count 3 and both groups at
  // once. The comma in "moses," is checked apart, as a sign that punctuation in a term is carried
  // through.
  EXPECT_EQ(encode_highlight(count, back), encode_highlight(3, terms));
  EXPECT_EQ(back.groups.groups[1].terms[0], "moses,");
}

// ---- in the browser

class SiteBrowser : public SiteDemo {
 protected:
  // The base part runs first because everything here needs the export. The browser is started by
  // the first test that gets this far and is kept for the rest; one that failed to start is kept
  // too, so later tests skip without trying again.
  void SetUp() override {
    SiteDemo::SetUp();
    if (IsSkipped()) return;
    if (!have_module()) GTEST_SKIP() << "this build made no search module (no emcc)";
    if (!browser_) browser_ = new test::Chromium;
    if (!browser_->started()) GTEST_SKIP() << browser_->why();
  }
  // Hides the base version, so that one has to be called from here or the exported site would be
  // left behind. The browser is closed first, while the pages it has open still exist.
  static void TearDownTestSuite() {
    delete browser_;
    browser_ = nullptr;
    SiteDemo::TearDownTestSuite();
  }
  static std::string url(const std::string& path) { return "file://" + (site() / path).string(); }
  static test::Chromium* browser_;
};
test::Chromium* SiteBrowser::browser_ = nullptr;

// Escapes byte by byte, so UTF-8 needs no special care. "wom?n" becomes wom%3Fn and "moses [5]
// aaron" becomes moses%20%5B5%5D%20aaron; left bare, characters such as & or # would cut the query
// short in the address.
std::string uri_component(const std::string& s) {
  std::string out;
  for (const char ch : s) {
    // Made unsigned first: isalnum is undefined for negative values, and %02X would print a
    // sign-extended byte with more digits than the buffer of three characters and a terminator can
    // hold.
    const auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') out.push_back(static_cast<char>(c));
    else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

TEST_F(SiteBrowser, TheSearchPageGivesQfSearchsCounts) {
  for (const auto& query : QUERIES) {
    SCOPED_TRACE(joined(query));
    ASSERT_TRUE(browser_->open(url("search.html") + "?db=KJV&q=" + uri_component(joined(query)))) << browser_->why();
    // The search runs after the page has loaded, so the test waits for the count to appear before
    // it reads anything. If it does not come, the page's status line is printed as the reason.
    ASSERT_TRUE(browser_->wait_for("document.getElementById('count')")) << browser_->eval("document.getElementById('status').textContent");
    EXPECT_EQ(browser_->eval("document.getElementById('status').textContent"), "");
    // Number() makes the value a JSON number; as text it would not compare equal to the command's
    // count.
    EXPECT_EQ(browser_->eval("Number(document.getElementById('count').textContent)"), program_count(query));
    // Each line's count and the running count, as the search screen shows them.
    const nlohmann::json lines = browser_->eval(
        "Array.from(document.querySelectorAll('#lines tbody tr')).map(r => r.cells[3].textContent).join(' ')");
    EXPECT_TRUE(lines.is_string() && !lines.get<std::string>().empty());
  }
}

TEST_F(SiteBrowser, ATitleOpensItsDocumentWithTheHitsMarked) {
  ASSERT_TRUE(browser_->open(url("search.html") + "?db=KJV&q=firmament"));
  ASSERT_TRUE(browser_->wait_for("document.querySelector('#hits li p.snippet mark')"));
  EXPECT_EQ(browser_->eval("document.querySelector('#hits li p.snippet mark').textContent"), "firmament");
  // Read before the click, since the click leaves this page and its title is then compared with
  // the heading of the document.
  const nlohmann::json title = browser_->eval("document.querySelector('#hits a').textContent");
  // click() itself yields nothing; the comma gives the expression the value true.
  browser_->eval("document.querySelector('#hits a').click(), true");
  ASSERT_TRUE(browser_->wait_for("document.querySelector('pre.text mark')")) << browser_->why();
  EXPECT_EQ(browser_->eval("document.querySelector('h1').textContent"), title);
  const nlohmann::json marked = browser_->eval(
      "Array.from(document.querySelectorAll('pre.text mark')).map(m => m.textContent.toLowerCase()).join(' ')");
  ASSERT_TRUE(marked.is_string());
  EXPECT_NE(marked.get<std::string>().find("firmament"), std::string::npos);
  // The argument is a set of characters and not a word: any mark with a letter outside it, such as
  // the c of "cat", fails. The check before it makes sure that the word itself was marked.
  EXPECT_EQ(marked.get<std::string>().find_first_not_of("firmament "), std::string::npos) << marked;
}

TEST_F(SiteBrowser, ThePagedTitlesGoOnPastTheFirstPage) {
  ASSERT_TRUE(browser_->open(url("search.html") + "?db=KJV&q=and&page=3"));
  ASSERT_TRUE(browser_->wait_for("document.querySelectorAll('#hits li').length"));
  const int total = program_count({"and"});
  EXPECT_EQ(browser_->eval("Number(document.getElementById('count').textContent)"), total);
  // With 50 titles to a page the third begins at 2 * 50 + 1 = 101. Its numbering has to go on from
  // there, and the query must match at least 150 documents for the page to be full.
  EXPECT_EQ(browser_->eval("document.getElementById('hits').start"), 101);
  EXPECT_EQ(browser_->eval("document.querySelectorAll('#hits li').length"), 50);
}

// Where the site has no search module, its search page looks through the titles, a word of the
// query matching a whole word of a title.
TEST_F(SiteBrowser, WithoutTheModuleTheTitlesAreSearchedWordByWord) {
  test::TempFolder out;
  ToolHost host = test::tool_host_for(demo_disc());
  // An empty result stands for a host without the module; the export then succeeds and leaves
  // qf-search.js out.
  host.search_module = [] { return std::string(); };
  const ToolOutput r = run_tool_command({"export", "--database", "DEVIL", "--format", "html", (out.path() / "s").string()}, host);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(fs::exists(out.path() / "s" / "qf-search.js"));
  ASSERT_TRUE(browser_->open("file://" + (out.path() / "s" / "search.html").string() + "?db=DEVIL&q=man"));
  ASSERT_TRUE(browser_->wait_for("document.getElementById('count')"));
  const nlohmann::json titles = browser_->eval("Array.from(document.querySelectorAll('#hits a')).map(a => a.textContent)");
  ASSERT_TRUE(titles.is_array());
  // Needed because the loop over the titles would pass on an empty list.
  EXPECT_FALSE(titles.empty());
  for (const auto& t : titles) {
    const std::string title = t.get<std::string>();
    EXPECT_TRUE(holds_word(title, "man")) << title;
  }
  // The count must equal the number of titles listed, so for this query they all have to fit on
  // one page.
  EXPECT_EQ(browser_->eval("Number(document.getElementById('count').textContent)"), static_cast<int>(titles.size()));
}

// A small disc whose document holds a box and columns, in a language of its own.
struct BoxDisc {
  test::TempFolder source, out;
  fs::path disc;
  BoxDisc() {
    // The header line puts "Language: de" into the catalogue, from which the export takes the
    // page's language.
    source.write("disc.txt", "title: A box\nheader: Language: de\ndatabase: db\n");
    source.write("db/database.txt", "code: DB\ntitle: Kästen\nkind: text\nprefix: TB\n");
    // The five box lines have equally many characters but not equally many bytes. The last two
    // lines have 13 characters each, one with narrow letters and one with wide ones, and come out
    // equally wide only in a font of fixed pitch.
    source.write("db/a.txt",
                 "Title: Ein Kasten\n\n"
                 "┌──────────┬─────┐\n"
                 "│ Name     │ Zahl│\n"
                 "├──────────┼─────┤\n"
                 "│ Äpfel    │   12│\n"
                 "└──────────┴─────┘\n"
                 "aaa  bbb  ccc\n"
                 "iii  www  mmm\n");
    source.write("db/contents.txt", "Documents\n    doc: a.txt\n");
    disc = out.path() / "disc";
    std::string error;
    // An EXPECT, because the ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_EQ(qfmkdisc::build_disc(source.path(), disc, {}, error), 0) << error;
  }
};

TEST_F(SiteBrowser, TheTextKeepsItsColumns) {
  BoxDisc box;
  test::TempFolder out;
  const ToolOutput r = run_tool_command({"export", "--format", "html", (out.path() / "s").string()}, test::tool_host_for(box.disc));
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string page = test::read_file(out.path() / "s" / "DB" / "00000.html");
  EXPECT_NE(page.find("<html lang=\"de\">"), std::string::npos);
  EXPECT_NE(page.find("<title>Ein Kasten &ndash; Kästen &ndash; A box</title>"), std::string::npos);
  // A wide window and a narrow one: the columns must hold in both, so a line may not be wrapped or
  // squeezed to fit the smaller.
  for (const int width : {1280, 412}) {
    SCOPED_TRACE(width);
    ASSERT_TRUE(browser_->open("file://" + (out.path() / "s" / "DB" / "00000.html").string(), width));
    // The rendered width of each line of the text.
    const nlohmann::json widths = browser_->eval(R"(
      (() => {
        const pre = document.querySelector('pre.text'), text = pre.firstChild, out = [];
        let start = 0;
        for (const line of text.textContent.split('\n')) {
          const r = document.createRange();
          r.setStart(text, start);
          r.setEnd(text, start + line.length);
          out.push(line.length ? Math.round(r.getBoundingClientRect().width * 100) / 100 : 0);
          start += line.length + 1;
        }
        return out;
      })())");
    ASSERT_TRUE(widths.is_array() && widths.size() >= 7) << widths;
    // Entries 0 to 4 are the box, 5 and 6 the two lines of letters. The borders come from
    // line-drawing characters and the row with Äpfel from letters, so a substitute font of another
    // width would show here.
    for (std::size_t i = 1; i < 5; ++i) EXPECT_EQ(widths[i], widths[0]) << "box line " << i;
    EXPECT_EQ(widths[5], widths[6]);
    // Without this, text that was not laid out at all would pass, all its widths being 0.
    EXPECT_GT(widths[0].get<double>(), 0);
  }
}

}  // namespace
}  // namespace qf
