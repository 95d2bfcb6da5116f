// qf export on the demo disc, as a user runs it: every document in each format, the figures
// as the figure screen shows them, the tables as HTML tables, the clips as the disc's audio,
// the site's HTML parsed strictly, and the JSON Lines loaded into SQLite FTS5.
#include <fstream>
#include <gtest/gtest.h>
#include <png.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "export/figure_png.h"
#include "platform/audio_track.h"
#include "platform/cue_tracks.h"
#include "platform/host/host_modules.h"
#include "platform/host/host_output_folder.h"
#include "shell/headless_runner.h"
#include "shell/shell_tools.h"
#include "tests/support/command.h"
#include "tests/support/temp_folder.h"
#include "tests/support/recorded_frames.h"
#include "tests/support/tool_host.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

// The build tree holds the demo disc as a folder. Its audio sheet is a sibling of that folder,
// named by appending ".cue" to this path, so callers join strings and not path components.
fs::path demo_disc() { return fs::path(QF_BINARY_DIR) / "demo-disc"; }

// The test host, with the demo disc's audio named when no disc is given, and clips encoded.
ToolHost export_host() {
  ToolHost host = test::tool_host_for(demo_disc());
  // An empty name stands for the demo disc, and only then is the cue sheet attached. A disc named
  // explicitly keeps whatever audio disc_source gave it. When disc_source yields nothing, the
  // empty optional and its error go back unchanged.
  host.disc = [](const std::string& disc, std::string& error) -> std::optional<platform::DiscSource> {
    auto d = platform::disc_source(disc.empty() ? demo_disc() : fs::path(disc), error);
    if (d && disc.empty()) d->audio = demo_disc().string() + ".cue";
    return d;
  };
  // The encoder comes from a shared module that is looked up when the host calls this, not when
  // the host is built, so runs that never ask for an encoder do not load it here.
  host.audio_encoder = [] {
    return platform::open_host_module<platform::AudioEncoder>(platform::host_module_folders(), "qf-file-encoders.so",
                                                              "qf_make_audio_encoder");
  };
  return host;
}

// The demo disc exported once in each format for all the tests of this file.
class ExportDemo : public ::testing::Test {
 protected:
  // googletest calls this once, before the first test of the suite. Without MENUTEXT.DAT it
  // returns with out_ still null, which is the sign SetUp looks for. Exit codes are only stored
  // here; the first test checks them.
  static void SetUpTestSuite() {
    if (!fs::exists(demo_disc() / "MENUTEXT.DAT")) return;
    out_ = new test::TempFolder;
    for (const char* format : {"html", "markdown", "jsonl"}) {
      // The two page formats go to folders named after the format, while jsonl goes to a single
      // file, "jsonl.jsonl". site(), markdown() and jsonl() rebuild these same paths, so a change
      // here must be made there too.
      const fs::path to = out_->path() / (std::string(format) + (std::string(format) == "jsonl" ? ".jsonl" : ""));
      runs_[format] = run_tool_command({"export", "--format", format, to.string()}, export_host());
    }
    // The bulk export is kept beside the plain ones in runs_, so loops over runs_ check it as
    // well. The name "discs" given here is the index that each action line must carry.
    runs_["bulk"] = run_tool_command({"export", "--format", "jsonl", "--bulk", "discs",
                                      (out_->path() / "bulk.jsonl").string()},
                                     export_host());
  }
  // Runs after the last test, and also when nothing was exported; deleting a null out_ does
  // nothing.
  static void TearDownTestSuite() {
    delete out_;
    out_ = nullptr;
  }
  // A skip raised in SetUp keeps the test body from running, so the bodies and the path helpers
  // may dereference out_ without a check of their own.
  void SetUp() override {
    if (!out_) GTEST_SKIP() << "no demo disc at " << demo_disc();
  }
  static fs::path site() { return out_->path() / "html"; }
  static fs::path markdown() { return out_->path() / "markdown"; }
  static fs::path jsonl() { return out_->path() / "jsonl.jsonl"; }

  // Static because googletest builds a new fixture object for each test; members of the object
  // would not outlive one test, and the export would have to be run again.
  static test::TempFolder* out_;
  static std::map<std::string, ToolOutput> runs_;
};
test::TempFolder* ExportDemo::out_ = nullptr;
std::map<std::string, ToolOutput> ExportDemo::runs_;

using test::lines_of;

// The documents `qf list` counts.
int listed_documents() {
  const ToolOutput list = run_tool_command({"list"}, export_host());
  const std::vector<std::string> lines = lines_of(list.out);
  // The count is the number that starts the second line of the listing; stoi stops at the first
  // character that is no digit. A listing of fewer than two lines gives -1, which the caller's
  // lower bound rejects.
  return lines.size() > 1 ? std::stoi(lines[1]) : -1;
}

// Files below a folder with that extension, and with `digits` digits before it when given.
int count_files(const fs::path& folder, const std::string& extension, std::size_t digits = 0) {
  // With digits = 5, "00001.html" counts, while "index.html" and "contents-001.html" do not, so
  // the pages of documents can be told from the pages that lead to them. With 0, the extension
  // alone decides.
  int n = 0;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string stem = e.path().stem().string();
    if (e.is_regular_file() && e.path().extension() == extension &&
        (digits == 0 || (stem.size() == digits && std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; }))))
      ++n;
  }
  return n;
}

TEST_F(ExportDemo, EveryFormatHoldsEveryDocumentThatQfListCounts) {
  const int listed = listed_documents();
  // The comparisons below are all against this number, so it must be plausible first; otherwise a
  // failed listing could be matched by an empty export.
  ASSERT_GT(listed, 2000);
  for (const auto& [format, run] : runs_) {
    EXPECT_EQ(run.code, 0) << format << ": " << run.err;
    EXPECT_EQ(run.err, "") << format;
    EXPECT_NE(run.out.find("Exported " + std::to_string(listed) + " documents of " + std::to_string(listed) +
                           " from 3 databases"),
              std::string::npos)
        << format << ": " << run.out;
  }
  EXPECT_EQ(count_files(site(), ".html", 5), listed);
  // The site's title search knows every page.
  const std::vector<std::string> titles = lines_of(test::read_file(site() / "search-index.js"));
  // Only lines that open an entry with [" are counted, which leaves out the lines of script around
  // the list.
  EXPECT_EQ(std::count_if(titles.begin(), titles.end(), [](const std::string& l) { return l.rfind("[\"", 0) == 0; }), listed);
  EXPECT_NE(std::find(titles.begin(), titles.end(), R"(["KJV/00001.html","Genesis 1","KJV"],)"), titles.end());
  EXPECT_EQ(count_files(markdown(), ".md", 5), listed);
  EXPECT_EQ(static_cast<int>(lines_of(test::read_file(jsonl())).size()), listed);
  // The bulk file: an action line before each document, each naming the index and a new id.
  const std::vector<std::string> bulk = lines_of(test::read_file(out_->path() / "bulk.jsonl"));
  // Stops the test on a wrong count, since the loop below takes lines in pairs and reads bulk[i +
  // 1] without a bounds check.
  ASSERT_EQ(static_cast<int>(bulk.size()), 2 * listed);
  std::set<std::string> ids;
  const std::string head = R"({"index":{"_index":"discs","_id":")", tail = R"("}})";
  for (std::size_t i = 0; i < bulk.size(); i += 2) {
    const std::string& action = bulk[i];
    // The length is tested first, and strictly: head and tail then cannot overlap, the id has at
    // least one character, and the subtraction for the tail's position cannot wrap around.
    ASSERT_TRUE(action.size() > head.size() + tail.size() && action.compare(0, head.size(), head) == 0 &&
                action.compare(action.size() - tail.size(), tail.size(), tail) == 0)
        << action;
    const std::string id = action.substr(head.size(), action.size() - head.size() - tail.size());
    // A quote inside the cut-out id would mean that the action line holds further fields: _id "a"
    // followed by another field still matches head and tail, but leaves a","... as the id.
    EXPECT_EQ(id.find('"'), std::string::npos) << action;
    EXPECT_TRUE(ids.insert(id).second) << "id twice: " << id;
    EXPECT_EQ(bulk[i + 1].rfind("{\"database\":", 0), 0u) << bulk[i + 1];
  }
}

// An entry's text on a contents page: its list item without the markup and the count of a
// heading on a page of its own, the entities read.
std::string item_text(std::string line) {
  // Tags are dropped by jumping to their ">", which the loop's own step then passes. A tag that is
  // never closed ends the text there.
  std::string text;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '<') {
      i = line.find('>', i);
      if (i == std::string::npos) break;
    } else {
      text.push_back(line[i]);
    }
  }
  // "&amp;" comes last on purpose: an escaped "&amp;lt;" then ends as the literal text "&lt;".
  // Read first, it would be turned into "<" by a later pass.
  for (const auto& [entity, ch] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}})
    for (std::size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, entity.size(), ch);
  // Only a closing "(N entries)" or "(1 entry)" is cut, from the last " (" on, so "The Old
  // Testament (39 entries)" becomes "The Old Testament" while other brackets in a title stay.
  if (const std::size_t count = text.rfind(" ("); count != std::string::npos && (text.ends_with(" entries)") || text.ends_with(" entry)")))
    text.resize(count);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The entries of a contents page as "LEVEL TEXT", a heading that has a page of its own followed
// by that page's entries a level deeper.
void contents_entries(const fs::path& folder, const std::string& page, int level, std::vector<std::string>& out) {
  const std::string html = test::read_file(folder / page);
  const std::size_t from = html.find("<nav class=\"contents\"");
  ASSERT_NE(from, std::string::npos) << page;
  // One less than the level asked for, because the page's own outermost <ul> raises it again
  // before the first item is met.
  int depth = level - 1;
  for (const std::string& line : lines_of(html.substr(from, html.find("</nav>", from) - from))) {
    if (line == "<ul>") ++depth;
    else if (line == "</ul>") --depth;
    else if (line.rfind("<li", 0) == 0) {
      out.push_back(std::to_string(depth) + " " + item_text(line));
      // An item is followed when it links to a contents page, shows a count of entries and opens
      // no <details>. The 9 skips the characters of <a href=" so that the file name up to the next
      // quote is left. The recursion appends to the same list directly after the heading, which
      // keeps the order of the listing.
      const std::size_t own = line.find("<a href=\"contents-");
      if (line.find("<details") == std::string::npos && own != std::string::npos && line.find(" entr") != std::string::npos)
        contents_entries(folder, line.substr(own + 9, line.find('"', own + 9) - own - 9), depth + 1, out);
    }
  }
}

TEST_F(ExportDemo, TheContentsPagesHoldTheTreeThatQfListShows) {
  // qf list: a database's line, then its entries indented two blanks a level, a leaf followed
  // by "  = NAME".
  const std::vector<std::string> listed = lines_of(run_tool_command({"list"}, export_host()).out);
  std::map<std::string, std::vector<std::string>> want;
  std::string code;
  for (const std::string& line : listed) {
    // A line with "  [" opens a database and gives its code up to the colon. An empty line clears
    // the code, so whatever follows is passed over until the next such line.
    if (line.empty() || line.find("  [") != std::string::npos) {
      code = line.empty() ? std::string() : line.substr(0, line.find(':'));
      continue;
    }
    if (code.empty()) continue;
    // The indentation gives the level: four blanks are level 2. The same "LEVEL TEXT" form is
    // built by contents_entries, so the two lists can be compared as they are, order included.
    const std::size_t blanks = line.find_first_not_of(' ');
    std::string text = line.substr(blanks);
    text = text.substr(0, text.find("  = "));
    want[code].push_back(std::to_string(blanks / 2) + " " + text);
  }
  ASSERT_EQ(want.size(), 3u);
  for (const auto& [database, entries] : want) {
    SCOPED_TRACE(database);
    std::vector<std::string> got;
    // Starts at level 1 because the listing indents a database's topmost entries by two blanks,
    // and 2 / 2 = 1.
    contents_entries(site() / database, "index.html", 1, got);
    EXPECT_EQ(got, entries);
  }
  // The Bible's contents are too long for one page: each testament has its own.
  const std::string kjv = test::read_file(site() / "KJV" / "index.html");
  EXPECT_NE(kjv.find("<a href=\"contents-001.html\">The Old Testament</a> ("), std::string::npos);
}

TEST_F(ExportDemo, TheSiteParsesWithoutErrors) {
  // Tries the import with the same interpreter that runs the checker below, so a missing html5lib
  // skips the test and is not reported as bad HTML.
  if (test::run_command("/usr/bin/python3 -c 'import html5lib'").status != 0)
    GTEST_SKIP() << "python3-html5lib is not installed";
  const test::CommandRun r = test::run_command("/usr/bin/python3 " + std::string(QF_SOURCE_DIR) +
                                               "/tests/export/check_html.py " + site().string());
  EXPECT_EQ(r.status, 0) << r.out;
}

// The href of the link whose text is `text` on a page.
std::string link_to(const std::string& page, const std::string& text) {
  // The tail starts with the quote that closes the last attribute and ends with </a>, so the text
  // must be the whole of the link's text and href must be its last attribute. The nearest href
  // before it is the link's own; the 6 skips href=" itself. No match gives an empty string.
  const std::string tail = "\">" + text + "</a>";
  const std::size_t end = page.find(tail);
  if (end == std::string::npos) return {};
  const std::size_t start = page.rfind("href=\"", end);
  return page.substr(start + 6, end - start - 6);
}

platform::Frame read_png(const fs::path& file) {
  png_image image{};
  // libpng's simplified interface checks the version before it reads, so it must be set on the
  // zeroed structure first. A file that cannot be read gives an empty frame, which the caller's
  // size checks then report.
  image.version = PNG_IMAGE_VERSION;
  platform::Frame f;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return f;
  // The format must be chosen before PNG_IMAGE_SIZE is used, as it decides the bytes per pixel:
  // 640 x 480 in RGB needs 640 * 480 * 3 = 921600 bytes.
  image.format = PNG_FORMAT_RGB;
  f.width = static_cast<int>(image.width);
  f.height = static_cast<int>(image.height);
  f.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, f.rgb.data(), 0, nullptr)) return {};
  return f;
}

TEST_F(ExportDemo, FiguresAreTheFramesTheFigureScreenShows) {
  const std::string contents = test::read_file(site() / "KJV" / "index.html");
  struct Shown {
    const char* keys;  // from the welcome screen to the figure, chosen in the contents
    const char* entry;
  } cases[] = {
      {"Enter Enter Enter Right Right Down Enter",
       "A chart of the verses in each book of the Bible, the Old Testament in blue and the New Testament in red"},
      {"Enter Enter Enter Right Right Down Down Enter",
       "A map of every chapter of the Bible: a row for each book, a cell for each chapter, darker for more verses"},
  };
  for (const Shown& c : cases) {
    SCOPED_TRACE(c.entry);
    test::TempFolder frames;
    HeadlessSession session(fs::path(), {demo_disc()});
    session.machine().adapter.configure(platform::AdapterSpec{});
    // Recording has to be on before the keys run, or the frames they lead to would not be written.
    session.machine().record_frames(frames.path());
    session.run(c.keys);
    const std::vector<platform::Frame> written = test::recorded_frames(frames.path());
    ASSERT_FALSE(written.empty());
    // The key script ends with the Enter that chooses the figure, so the last frame recorded is
    // the one to compare.
    platform::Frame shown = written.back();
    ASSERT_EQ(shown.width, 640);
    // Brings the recorded colour values to the levels of the PNG through the exporter's own
    // png_level; the comparison below is exact and allows no tolerance.
    for (std::uint8_t& v : shown.rgb) v = png_level(v);

    const std::string page = link_to(contents, c.entry);
    ASSERT_NE(page, "") << "no link to the figure in the contents";
    // The figure's page shows its PNG, which lies in the export's media folder.
    const std::string figure_page = test::read_file(site() / "KJV" / page);
    const std::size_t img = figure_page.find("<img src=\"../media/");
    ASSERT_NE(img, std::string::npos);
    // Skips the 10 characters of <img src=" and keeps the leading "../media/". The path is
    // relative to the page, so it resolves from the KJV folder, in the site as in the Markdown
    // export.
    const std::string png = figure_page.substr(img + 10, figure_page.find('"', img + 10) - img - 10);
    const platform::Frame exported = read_png(site() / "KJV" / png);
    EXPECT_EQ(exported.width, 640);
    EXPECT_EQ(exported.height, 480);
    EXPECT_TRUE(exported == shown) << png << " differs from the frame shown";
    // Markdown keeps the same file beside its pages.
    EXPECT_EQ(test::read_file(markdown() / "KJV" / png), test::read_file(site() / "KJV" / png));
  }
}

TEST_F(ExportDemo, TablesAreHtmlTablesOfTheirColumns) {
  const std::string contents = test::read_file(site() / "KJV" / "index.html");
  const std::string page =
      test::read_file(site() / "KJV" / link_to(contents, "The books of the Bible, with their chapters, verses and words"));
  EXPECT_NE(page.find("<thead>\n<tr><th>No.</th><th>Book</th><th>Part</th><th>Chapters</th><th>Verses</th>"
                      "<th>Words</th><th>Opening words</th></tr>\n</thead>"),
            std::string::npos);
  EXPECT_NE(page.find("<tr><td class=\"n\">22</td><td>Song of Solomon</td><td>Old</td><td class=\"n\">8</td>"),
            std::string::npos);
  // 66 books and the line of their sums, every row of seven cells (the last row's opening
  // words empty).
  int rows = 0;
  for (const std::string& line : lines_of(page)) {
    // Rows of data start with a <td> and the heading row with a <th>, so this counts the body
    // only. Each row is expected on a line of its own.
    if (line.rfind("<tr><td", 0) != 0) continue;
    ++rows;
    std::size_t cells = 0;
    for (std::size_t at = line.find("<td"); at != std::string::npos; at = line.find("<td", at + 1)) ++cells;
    EXPECT_EQ(cells, 7u) << line;
  }
  EXPECT_EQ(rows, 67);
  EXPECT_NE(page.find("<td>All books</td>"), std::string::npos);
  // The same table in Markdown: a heading row, its rule and the rows.
  const std::string md = test::read_file(markdown() / "KJV" / "table-001.md");
  EXPECT_NE(md.find("| No. | Book | Part | Chapters | Verses | Words | Opening words |\n| --- | --- | --- | --- | --- | --- | --- |\n"
                    "| 1 | Genesis | Old | 50 | 1533 | 38265 | In the beginning God created the heaven and the earth. |\n"),
            std::string::npos)
      << md.substr(0, 400);
}

// The frames of a WAV file's data chunk.
std::string wav_data(const std::string& wav) {
  // The samples start 8 bytes after the chunk's name begins: 4 for "data" and 4 for its length.
  // Everything to the end of the file is taken, so a chunk after the samples would fail the size
  // check. A file that is no RIFF gives an empty string.
  const std::size_t at = wav.find("data");
  return at == std::string::npos || wav.compare(0, 4, "RIFF") != 0 ? std::string() : wav.substr(at + 8);
}

TEST_F(ExportDemo, ClipsAreTheirSectorsOfTheDiscsAudioTrack) {
  std::string error;
  const std::unique_ptr<platform::AudioTrack> track = platform::open_cue_audio(demo_disc().string() + ".cue", error);
  ASSERT_TRUE(track) << error;
  const std::string readings = test::read_file(site() / "READ" / "index.html");
  struct Clip {
    const char* entry;
    // The first sector counts from the start of the track, at 75 sectors a second: 131.2 s * 75 =
    // 9840, less the two seconds of lead-in (150 sectors), is 9690. Likewise 170.8 s gives 12810 -
    // 150 = 12660.
    std::uint32_t first, seconds;
  } clips[] = {{"Psalm 23, read aloud", 9690, 39},                   // 02112039.aud: 131.2 s in, less the lead-in
               {"Genesis 1, verses 1 to 5, read aloud", 12660, 30}};  // 02508030.aud: 170.8 s
  for (const Clip& c : clips) {
    SCOPED_TRACE(c.entry);
    const std::string file = link_to(readings, c.entry);
    ASSERT_NE(file, "");
    const std::string data = wav_data(test::read_file(site() / "READ" / file));
    // Must stop the test on a mismatch: the buffer below takes its size from the exported data,
    // while the read fills as many bytes as the clip's sectors need, 39 * 75 = 2925 sectors for
    // the psalm.
    ASSERT_EQ(data.size(), std::size_t{c.seconds} * 75 * platform::CD_AUDIO_SECTOR);
    std::string sectors(data.size(), '\0');
    ASSERT_TRUE(track->read(c.first, c.seconds * 75, reinterpret_cast<std::uint8_t*>(sectors.data())));
    EXPECT_TRUE(data == sectors) << "the samples are not the clip's";
  }
}

TEST_F(ExportDemo, FlacClipsAreAsLongAsTheClip) {
  test::TempFolder out;
  const ToolOutput r = run_tool_command(
      {"export", "--database", "READ", "--audio-format", "flac", "--format", "markdown", (out.path() / "m").string()},
      export_host());
  EXPECT_EQ(r.code, 0) << r.err;
  const std::string index = test::read_file(out.path() / "m" / "READ" / "index.md");
  EXPECT_NE(index.find("[Psalm 23, read aloud](../media/clip-001.flac)"), std::string::npos) << index;
  const std::string flac = test::read_file(out.path() / "m" / "media" / "clip-001.flac");
  EXPECT_EQ(flac.substr(0, 4), "fLaC");
  // The stream's length in samples: 36 bits of its STREAMINFO block, 39 seconds of them.
  ASSERT_GT(flac.size(), 26u);
  // Goes through unsigned char first, since a byte of 0x80 or more in a signed char would be
  // widened with its sign and spoil the sum of bits below.
  const auto byte = [&flac](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(flac[i])); };
  // STREAMINFO's data starts at byte 8, after the marker and the block header. Ten bytes of block
  // and frame sizes and 28 bits of rate, channels and depth come before the count, which so starts
  // in the low half of byte 21. 39 s * 44100 = 1719900 is 0x1A3E5C, held in bytes 23 to 25.
  const std::uint64_t samples = (byte(21) & 0x0F) << 32 | byte(22) << 24 | byte(23) << 16 | byte(24) << 8 | byte(25);
  EXPECT_EQ(samples, 39u * 44100u);
}

TEST_F(ExportDemo, ADiscWithoutAudioLeavesItsClipsOutWithANote) {
  test::TempFolder out;
  ToolHost host = export_host();
  // Replaces the fixture host's disc function with one that attaches no cue sheet, so the same
  // disc is exported without its audio track. The export still ends with code 0: a clip left out
  // is a note, not an error.
  host.disc = [](const std::string&, std::string& error) { return platform::disc_source(demo_disc(), error); };
  const ToolOutput r = run_tool_command({"export", "--database", "READ", "--format", "html", (out.path() / "s").string()}, host);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("0 clips (2 clips left out: the disc has no audio track)"), std::string::npos) << r.out;
  const std::string page = test::read_file(out.path() / "s" / "READ" / "index.html");
  EXPECT_NE(page.find("<li>Psalm 23, read aloud (This clip is on the disc's audio track, which this disc has not.)</li>"),
            std::string::npos);
  EXPECT_EQ(count_files(out.path() / "s", ".wav"), 0);
}

// The count of documents `qf search` gives for a word in a database.
int program_count(const std::string& database, const std::string& word) {
  const ToolOutput r = run_tool_command({"search", "--database", database, "--json", word}, export_host());
  // The 12 is the length of the key with its quotes, colon and blank. Without the key the result
  // is -1, which cannot equal the count of matches, as that is checked to be above zero.
  const std::size_t at = r.out.find("\"combined\": ");
  return at == std::string::npos ? -1 : std::stoi(r.out.substr(at + 12));
}

// The load docs/export.md gives, with the file's bytes in place of readfile().
constexpr const char* FTS5_LOAD =
    "CREATE VIRTUAL TABLE docs USING fts5(database, name, title, text);"
    "INSERT INTO docs SELECT value->>'database', value->>'name', value->>'title', value->>'text' "
    "FROM json_each('[' || replace(rtrim(?1, char(10)), char(10), ',') || ']');";

TEST_F(ExportDemo, TheJsonLinesLoadIntoSqliteFts5AndFindWhatTheProgramFinds) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  const std::string lines = test::read_file(jsonl());
  // The INSERT makes one JSON array out of the lines: the last line feed is trimmed, the others
  // become commas and brackets go around, so {a} and {b} on two lines become [{a},{b}]. This holds
  // because JSON strings cannot contain a raw line feed.
  const char* rest = FTS5_LOAD;
  while (*rest) {
    sqlite3_stmt* st = nullptr;
    // Compiles one statement and moves rest to the text after it. Each statement must run before
    // the next is compiled, because the INSERT names the table that the CREATE makes.
    ASSERT_EQ(sqlite3_prepare_v2(db, rest, -1, &st, &rest), SQLITE_OK) << sqlite3_errmsg(db);
    if (!st) break;
    // Only the INSERT has a ?1, so the binding has no effect on the CREATE. SQLITE_STATIC makes
    // SQLite use the string's own bytes without a copy; lines must stay unchanged until the
    // statement is finalized.
    sqlite3_bind_text(st, 1, lines.data(), static_cast<int>(lines.size()), SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(st);
  }
  struct Word {
    const char* database;
    const char* word;
  } words[] = {{"KJV", "firmament"}, {"KJV", "jerusalem"}, {"DEVIL", "politician"}};
  for (const Word& w : words) {
    SCOPED_TRACE(w.word);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM docs WHERE docs MATCH ?1", -1, &st, nullptr), SQLITE_OK);
    // FTS5 column filters, such as "database:KJV AND text:firmament". They keep a word in a title
    // or in another database from being counted, as the program's search is limited to one
    // database too.
    const std::string match = std::string("database:") + w.database + " AND text:" + w.word;
    sqlite3_bind_text(st, 1, match.c_str(), -1, SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    const int found = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    EXPECT_GT(found, 0);
    EXPECT_EQ(found, program_count(w.database, w.word));
  }
  sqlite3_close(db);
}

// Writes into the suite's shared html folder and replaces its index page with that of an export of
// READ alone. Tests that read the whole site therefore stand above this one; googletest runs them
// in the order of the file unless told to shuffle.
TEST_F(ExportDemo, AnExistingOutIsRefusedUnlessForced) {
  const fs::path out = out_->path() / "html";
  const ToolOutput refused = run_tool_command({"export", "--database", "READ", "--format", "html", out.string()}, export_host());
  EXPECT_EQ(refused.code, 2);
  EXPECT_EQ(refused.err, "qf export: " + out.string() + " exists already (--force writes over it)\n");
  // A link planted at a page's name is replaced, never written through.
  const fs::path victim = out_->path() / "victim.txt";
  { std::ofstream(victim) << "keep"; }
  // The real page has to go first, because create_symlink fails when the name is taken.
  fs::remove(out / "index.html");
  fs::create_symlink(victim, out / "index.html");
  const ToolOutput forced =
      run_tool_command({"export", "--force", "--database", "READ", "--format", "html", out.string()}, export_host());
  EXPECT_EQ(forced.code, 0) << forced.err;
  EXPECT_EQ(test::read_file(victim), "keep");
  // symlink_status looks at the name itself. Plain is_regular_file would follow a link to
  // victim.txt and pass even if the link were still there.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / "index.html")));
}

TEST_F(ExportDemo, ProgressCountsTheDocumentsOfEachDatabase) {
  test::TempFolder out;
  ToolHost host = export_host();
  std::string shown;
  // Collects the pieces in the order they come. The string is captured by reference, so it must
  // outlive the run.
  host.progress = [&shown](std::string_view s) { shown += s; };
  const ToolOutput r = run_tool_command({"export", "--database", "DEVIL", "--format", "jsonl", (out.path() / "d").string()}, host);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(shown.rfind("\rDEVIL  [", 0), 0u) << shown.substr(0, 80);
  EXPECT_NE(shown.find("\rDEVIL  [##############################]  1004 of 1004 documents\n"), std::string::npos);
  // A line at each thirtieth, not one a document.
  EXPECT_LT(std::count(shown.begin(), shown.end(), '\r'), 40);
}

}  // namespace
}  // namespace qf
