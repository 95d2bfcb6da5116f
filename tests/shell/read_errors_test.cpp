// Reads that fail or end early, as a user meets them: a disc image whose BIN is cut short while
// the program reads it, a BIN cut in half before, a scratched disc (a data track whose reads
// fail in stretches of sectors: some documents and a figure's pixels, or the list of excluded
// words) and a damaged words index. The tools end with their error status
// and the reason, each cause said once with the documents it struck; the screens show the
// program's dialog with the reason below it, and never "Not Found" for a word that could not be
// read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/cue_tracks.h"
#include "platform/disc_image.h"
#include "platform/vga/adapter_spec.h"
#include "shell/headless_runner.h"
#include "shell/shell_tools.h"
#include "tests/figures/image_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/recorded_frames.h"
#include "tests/support/tool_host.h"
#include "tools/qfmkdisc/builder.h"
#include "tools/qfmkdisc/image.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

constexpr int DOCUMENTS = 24;
constexpr int WORDS_EACH = 250;  // words of its own in each document: an index of many blocks
constexpr int FIGURES = 2;       // documents 0 and 1 each show a figure of their own
constexpr std::uint32_t RAW_SECTOR = 2352;
const std::string BIN = "disc (Track 1).bin";

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// The k-th word of the disc: each stands in one document only.
std::string word(int k) {
  char b[16];
  std::snprintf(b, sizeof b, "w%05d", k);
  return b;
}

// The pixels of figure k: plain pictures (301 KB, more than an image's sector cache holds) that
// differ from each other.
std::vector<std::uint8_t> figure_pixels(int k) {
  std::vector<std::uint8_t> px(640 * 480);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i % 640 * 7 + i / 640 * 13 + static_cast<std::size_t>(k) * 50);
  return px;
}

// One database, code ZZ, whose index and excluded words lie after the documents on the disc
// (its folder sorts after QF), so that a cut in the documents' middle takes the index off too;
// its figures lie after the documents, past that cut. Built once, as a folder and as a cue
// sheet with a BIN a track, as disc dumps are kept.
struct ReadErrorDisc {
  test::TempFolder src, out;
  fs::path folder = out.path() / "disc";
  fs::path image = out.path() / "image";
  std::vector<std::string> names;                           // by document number
  std::vector<std::string> figures;                         // the figure of document k
  std::map<std::string, std::pair<std::uint32_t, std::uint32_t>> sectors;  // first and end, by name
  std::uint32_t excluded_sector = 0;                       // exclude.wrd's one sector
  std::pair<std::uint32_t, std::uint32_t> catalogue_sectors;  // MENUTEXT.DAT's first and end
  std::uint32_t all_sectors = 0;                           // of the data track
  std::uint32_t index_first = 0;                           // the index files' first sector
  int last_block = 0;                                      // of WORDS.IDX

  ReadErrorDisc() {
    src.write("disc.txt", "title: Read errors\ndatabase: db\n");
    src.write("db/database.txt", "code: ZZ\ntitle: The parts\nkind: text\nexclude: the\n");
    std::string contents;
    for (int k = 0; k < FIGURES; ++k) src.write("db/f" + std::to_string(k) + ".scf", test::plain_image(figure_pixels(k)));
    for (int d = 0; d < DOCUMENTS; ++d) {
      char file[16];
      std::snprintf(file, sizeof file, "d/%02d.txt", d);
      std::string text = "Title: Part " + std::to_string(d) + "\n";
      if (d < FIGURES) text += "Figure: The picture of part " + std::to_string(d) + " = f" + std::to_string(d) + ".scf\n";
      text += "\nThe lamb of part " + std::to_string(d) + ".\n";
      // Its words five times: each document takes a few sectors, so that the documents past a
      // cut lie in sectors no read before the cut took in.
      for (int again = 0; again < 5; ++again)
        for (int k = 0; k < WORDS_EACH; ++k) text += word(d * WORDS_EACH + k) + (k % 10 == 9 ? "\n" : " ");
      src.write(std::string("db/") + file, text);
      contents += std::string("doc: ") + file + "\n";
    }
    src.write("db/contents.txt", contents);
    std::string error;
    qfmkdisc::BuildSummary summary;
    EXPECT_EQ(qfmkdisc::build_disc(src.path(), folder, {}, error, &summary), 0) << error;
    names = summary.document_names;
    fs::create_directories(image);
    qfmkdisc::CueLayout layout;
    layout.bin_per_track = true;
    EXPECT_EQ(qfmkdisc::write_cue_image(folder, src.path() / "audio", image / "disc.cue", error, layout), 0) << error;
    const auto volume = platform::open_cue_image(image / "disc.cue", error);
    EXPECT_TRUE(volume) << error;
    if (!volume) return;
    all_sectors = static_cast<std::uint32_t>(fs::file_size(image / BIN) / RAW_SECTOR);
    for (const auto& e : fs::directory_iterator(folder / "QF"))
      for (const auto& f : fs::directory_iterator(e.path()))
        if (f.path().extension() == ".scf") figures.push_back(f.path().filename().string());
    std::sort(figures.begin(), figures.end());  // numbered in the order the documents name them
    EXPECT_EQ(figures.size(), std::size_t{FIGURES});
    std::vector<std::string> files = names;
    files.insert(files.end(), figures.begin(), figures.end());
    for (const std::string& n : files) {
      const platform::DiscEntry* e = volume->find("QF/" + n.substr(0, 4), n);
      EXPECT_TRUE(e) << n;
      if (e) sectors[n] = {e->first_sector, e->first_sector + (e->size + 2047) / 2048};
    }
    excluded_sector = volume->find("ZZ", "exclude.wrd")->first_sector;
    const platform::DiscEntry* dat = volume->find("", "MENUTEXT.DAT");
    EXPECT_TRUE(dat);
    if (dat) catalogue_sectors = {dat->first_sector, dat->first_sector + (dat->size + 2047) / 2048};
    index_first = volume->find("ZZ", "words.idx")->first_sector;
    const std::string idx = test::read_file(folder / "ZZ" / "words.idx");
    last_block = static_cast<unsigned char>(idx[2]) | static_cast<unsigned char>(idx[3]) << 8;
  }
  // The documents laid from `sector` on.
  int documents_from(std::uint32_t sector) const {
    return static_cast<int>(std::count_if(names.begin(), names.end(), [&](const std::string& n) { return sectors.at(n).second > sector; }));
  }
};

const ReadErrorDisc& fixture() {
  static const ReadErrorDisc disc;
  return disc;
}

// The cut: the first sector of the middle document; half the documents, and the index, lie
// past it.
std::uint32_t cut_sector() { return fixture().sectors.at(fixture().names[DOCUMENTS / 2]).first; }
using Stretches = std::vector<std::pair<std::uint32_t, std::uint32_t>>;  // first and end sectors

// The scratch: the sectors of documents 4 to 7, but for document 4's first three (its header
// and the start of its text can be read, the rest of it cannot), and those of document 0's
// figure after its first (its header and palette can be read, most of its pixels cannot).
Stretches scratch() {
  const auto& at = fixture().sectors;
  return {{at.at(fixture().names[4]).first + 3, at.at(fixture().names[7]).second},
          {at.at(fixture().figures[0]).first + 1, at.at(fixture().figures[0]).second}};
}

// A data track whose reads fail in stretches of sectors, as a scratched disc's do in a drive,
// which says no more than that they failed.
class ScratchedTrack : public platform::SectorSource {
 public:
  ScratchedTrack(std::unique_ptr<platform::SectorSource> track, Stretches scratched)
      : track_(std::move(track)), scratched_(std::move(scratched)) {}
  std::uint32_t first() const override { return track_->first(); }
  std::uint32_t end() const override { return track_->end(); }
  bool read(std::uint32_t sector, std::uint32_t count, char* into) override {
    for (const auto& [from, to] : scratched_)
      if (sector < to && sector + count > from) return false;
    return track_->read(sector, count, into);
  }
  std::string name() const override { return track_->name(); }

 private:
  std::unique_ptr<platform::SectorSource> track_;
  Stretches scratched_;
};

// scratched_exclusions: the scratch lies on exclude.wrd alone, scratched_catalogue on
// MENUTEXT.DAT alone; catalogue_cut_short: a disc folder whose MENUTEXT.DAT ends before the
// middle document's title entry.
enum class Fault {
  cut_during_run,
  cut_in_half,
  scratched,
  scratched_exclusions,
  damaged_words_index,
  scratched_catalogue,
  catalogue_cut_short
};

// The title records that MENUTEXT.IDX names, by document.
std::vector<int> title_records() {
  const std::string idx = test::read_file(fixture().folder / "MENUTEXT.IDX");
  std::vector<int> out;
  for (std::size_t i = 0; i + 4 <= idx.size(); i += 4)
    out.push_back(static_cast<unsigned char>(idx[i]) | static_cast<unsigned char>(idx[i + 1]) << 8);
  return out;
}
// catalogue_cut_short's records: those before the middle document's title entry.
int catalogue_cut() { return title_records().at(DOCUMENTS / 2) - 1; }

// A fresh copy of the disc with its fault, and the host the commands run on: the cue sheet, or
// the folder for the damaged index. `strike` brings a fault that comes during the run.
struct Setup {
  test::TempFolder t;
  fs::path disc;
  fs::path bin = t.path() / BIN;
  ToolHost host;
  std::function<void()> strike = [] {};
};

std::unique_ptr<Setup> set_up(Fault fault) {
  auto s = std::make_unique<Setup>();
  if (fault == Fault::catalogue_cut_short) {
    s->disc = s->t.path() / "disc";
    fs::copy(fixture().folder, s->disc, fs::copy_options::recursive);
    fs::resize_file(s->disc / "MENUTEXT.DAT", static_cast<std::uintmax_t>(catalogue_cut()) * 128);
  } else if (fault == Fault::damaged_words_index) {
    s->disc = s->t.path() / "disc";
    fs::copy(fixture().folder, s->disc, fs::copy_options::recursive);
    // The header, its table of block keys and two blocks: the blocks after them are gone.
    const fs::path idx = s->disc / "ZZ" / "words.idx";
    const std::string bytes = test::read_file(idx);
    const int first = static_cast<unsigned char>(bytes[0]) | static_cast<unsigned char>(bytes[1]) << 8;
    fs::resize_file(idx, static_cast<std::uintmax_t>(first + 2) * 2048);
  } else {
    for (const auto& e : fs::directory_iterator(fixture().image)) fs::copy(e.path(), s->t.path() / e.path().filename());
    s->disc = s->t.path() / "disc.cue";
  }
  s->host = test::tool_host_for(s->disc);
  const fs::path bin = s->bin;
  const std::uintmax_t cut = std::uintmax_t{cut_sector()} * RAW_SECTOR;
  if (fault == Fault::cut_in_half) fs::resize_file(bin, cut);
  if (fault == Fault::cut_during_run) s->strike = [bin, cut] { fs::resize_file(bin, cut); };
  if (fault == Fault::scratched || fault == Fault::scratched_exclusions || fault == Fault::scratched_catalogue) {
    const fs::path cue = s->disc;
    const Stretches scratched = fault == Fault::scratched              ? scratch()
                                : fault == Fault::scratched_exclusions ? Stretches{{fixture().excluded_sector, fixture().excluded_sector + 1}}
                                                                       : Stretches{fixture().catalogue_sectors};
    s->host.mount = [cue, scratched](platform::FolderDos& dos, char letter, const platform::DiscSource&) {
      dos.map_disc_drive(letter, [cue, scratched](std::string& error, std::vector<std::string>&) {
        auto track = platform::open_cue_data_track(cue, error);
        return track ? platform::open_volume(std::make_unique<ScratchedTrack>(std::move(track), scratched), error)
                     : nullptr;
      });
    };
  }
  return s;
}

const char* fault_name(Fault f) {
  switch (f) {
    case Fault::cut_during_run: return "BIN cut during the run";
    case Fault::cut_in_half: return "BIN cut in half";
    case Fault::scratched: return "scratched disc";
    case Fault::scratched_exclusions: return "scratched exclude.wrd";
    case Fault::damaged_words_index: return "damaged WORDS.IDX";
    case Fault::scratched_catalogue: return "scratched MENUTEXT.DAT";
    case Fault::catalogue_cut_short: return "MENUTEXT.DAT cut short";
  }
  return "";
}

// "disc (Track 1).bin holds 480 of the 960 sectors its volume needs"
std::string cut_cause() {
  return BIN + " holds " + std::to_string(cut_sector()) + " of the " + std::to_string(fixture().all_sectors) +
         " sectors its volume needs";
}
std::string cut_during_run_cause() {
  return BIN + " was cut short while it was read: it now holds " + std::to_string(std::uintmax_t{cut_sector()} * RAW_SECTOR) +
         " of the " + std::to_string(std::uintmax_t{fixture().all_sectors} * RAW_SECTOR) +
         " bytes it held when the disc was opened";
}

// qf export: the items it could not read named, each cause once with the count of the
// documents it struck, counted in the summary too, and status 1; every record it wrote whole.
TEST(ReadErrors, ExportNamesWhatItCouldNotReadAndGivesEachCauseOnce) {
  const int past_cut = fixture().documents_from(cut_sector());
  ASSERT_EQ(past_cut, DOCUMENTS / 2);
  ASSERT_GE(fixture().index_first, fixture().sectors.at(fixture().names.back()).second) << "the index lies after the documents";
  const struct {
    Fault fault;
    int status;
    std::string cause;  // "" for none
    int unread;         // documents it struck; -1: some, not known beforehand (what the cache held)
  } cases[] = {
      {Fault::cut_during_run, 1, cut_during_run_cause(), -1},
      {Fault::cut_in_half, 1, cut_cause(), past_cut},
      {Fault::scratched, 1, BIN + " has sectors that cannot be read", 4},
      {Fault::damaged_words_index, 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fault_name(c.fault));
    const auto s = set_up(c.fault);
    bool struck = false;
    s->host.progress = [&](std::string_view) {
      if (!struck) s->strike();
      struck = true;
    };
    const fs::path out = s->t.path() / "out.jsonl";
    const ToolOutput r = run_tool_command({"export", "--format", "jsonl", out.string()}, s->host);
    EXPECT_EQ(r.code, c.status) << r.err;
    const std::vector<std::string> errors = test::lines_of(r.err);
    const std::vector<std::string> records = test::lines_of(test::read_file(out));
    // The summary: what was exported and what could not be read, which together are all.
    const int unread = static_cast<int>(std::count_if(errors.begin(), errors.end(), [](const std::string& e) {
      return e.ends_with(": could not be read");
    }));
    EXPECT_EQ(static_cast<int>(records.size()) + unread, DOCUMENTS) << r.err;
    std::string summary = "Exported " + std::to_string(records.size()) + " documents of " + std::to_string(DOCUMENTS) +
                          " from 1 database as JSON Lines to " + out.string();
    if (unread > 0) summary += "; " + std::to_string(unread) + " documents could not be read";
    EXPECT_EQ(r.out, summary + "\n");
    if (c.cause.empty()) {
      EXPECT_EQ(unread, 0) << r.err;
    } else {
      if (c.unread >= 0) {
        EXPECT_EQ(unread, c.unread) << r.err;
      }
      EXPECT_GE(unread, 2);
      // The cause once, with the count (a disc cut short was named when it was opened, too);
      // each item named without it.
      EXPECT_EQ(std::count(errors.begin(), errors.end(),
                           "qf export: " + c.cause + ": " + std::to_string(unread) + " documents could not be read"),
                1)
          << r.err;
      for (const std::string& e : errors) {
        if (e.ends_with(": could not be read")) {
          EXPECT_FALSE(has(e, c.cause)) << e;
        }
      }
    }
    // Every record is whole, its text to the document's last word: one that could not be read
    // to its end was taken back.
    for (const std::string& record : records) {
      EXPECT_TRUE(record.starts_with("{\"database\":\"ZZ\"") && record.ends_with("\"}")) << record;
      const std::size_t at = record.find("The lamb of part ");
      ASSERT_NE(at, std::string::npos) << record;
      const int d = std::stoi(record.substr(at + 17));
      EXPECT_TRUE(has(record, word(d * WORDS_EACH + WORDS_EACH - 1) + "\"}")) << record;
    }
  }
}

// qf search: a word whose index cannot be read is no "Not Found": status 2 and the reason. So
// is a word checked against excluded words that cannot be read. The scratch of the documents
// lies where a search does not read.
TEST(ReadErrors, SearchEndsWithTheReasonAndNeverSaysNotFound) {
  const std::string cut_file = "lies past the end of " + BIN + ", which holds " + std::to_string(cut_sector()) + " of the ";
  const struct {
    Fault fault;
    int status;
    std::string reason;  // a part of the reason on standard error; "" for none
  } cases[] = {
      {Fault::cut_during_run, 2, cut_during_run_cause()},
      {Fault::cut_in_half, 2, cut_file},
      {Fault::scratched, 0, ""},
      {Fault::scratched_exclusions, 2,
       "qf search: " + BIN + " cannot be read at sector " + std::to_string(fixture().excluded_sector)},
      {Fault::damaged_words_index, 2, "qf search: ZZ: WORDS.IDX is damaged: its block "},
  };
  const std::vector<std::string> queries = {"lamb", word(DOCUMENTS * WORDS_EACH - 1)};
  for (const auto& c : cases) {
    SCOPED_TRACE(fault_name(c.fault));
    const auto s = set_up(c.fault);
    std::size_t next = 0;
    s->host.read_line = [&](std::string& line, std::size_t) {
      if (next == 0) s->strike();  // after the disc is open, before the index is read
      if (next == queries.size()) return InputLine::end;
      line = queries[next++];
      return InputLine::line;
    };
    const ToolOutput r = run_tool_command({"search", "--queries", "-"}, s->host);
    EXPECT_EQ(r.code, c.status) << r.err << r.out;
    EXPECT_FALSE(has(r.out, "Not Found")) << r.out;
    if (c.reason.empty()) {
      EXPECT_EQ(r.err, "");
      EXPECT_TRUE(has(r.out, "24 documents\n")) << r.out;
    } else {
      EXPECT_TRUE(has(r.err, c.reason)) << r.err;
    }
  }
  // Author lines are never checked against the excluded words: their search does not need them.
  {
    const auto s = set_up(Fault::scratched_exclusions);
    const ToolOutput r = run_tool_command({"search", "--index", "authors", "lamb"}, s->host);
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_EQ(r.err, "");
  }
  // A block the damaged index does not hold is named.
  const auto s = set_up(Fault::damaged_words_index);
  const ToolOutput r = run_tool_command({"search", word(DOCUMENTS * WORDS_EACH - 1)}, s->host);
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.err.starts_with("qf search: ZZ: WORDS.IDX is damaged: its block ")) << r.err;
  EXPECT_TRUE(r.err.ends_with(" lies past the end of the file\n")) << r.err;
  EXPECT_EQ(r.out, "");
}

// qf show: a document that cannot be read ends with status 2 and the reason; one that can be
// read is shown as ever.
TEST(ReadErrors, ShowEndsWithTheReason) {
  const std::string past = fixture().names[DOCUMENTS - 1], scratched = fixture().names[5];
  const struct {
    Fault fault;
    std::string name;
    int status;
    std::string reason;
  } cases[] = {
      {Fault::cut_in_half, past, 2,
       "qf show: " + BIN + ": the file /QF/" + past.substr(0, 4) + "/" + past + " lies past the end of " + BIN + ", which holds "},
      {Fault::cut_in_half, fixture().names[0], 0, ""},
      {Fault::scratched, scratched, 2, "qf show: " + BIN + " cannot be read at sector "},
      {Fault::scratched, fixture().names[0], 0, ""},
      {Fault::damaged_words_index, past, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(fault_name(c.fault)) + ", " + c.name);
    const auto s = set_up(c.fault);
    const ToolOutput r = run_tool_command({"show", c.name}, s->host);
    EXPECT_EQ(r.code, c.status) << r.err;
    if (c.reason.empty()) {
      EXPECT_TRUE(has(r.out, "The lamb of part ")) << r.out;
    } else {
      EXPECT_TRUE(r.err.find(c.reason) != std::string::npos) << r.err;
      EXPECT_FALSE(has(r.out, "The lamb of part ")) << r.out;
    }
  }
}

// A catalogue that cannot be read whole, as each command meets it: qf list, search and show end
// with status 2 and the reason, and print nothing that looks whole; qf export writes the
// documents whose titles it could read, says the cause once with the count of those it kept
// back, and ends with status 1.
TEST(ReadErrors, ACatalogueThatCannotBeReadWholeIsSaidByEachCommand) {
  // The documents whose title records the cut leaves out.
  const std::vector<int> titles = title_records();
  int first_lacking = 0, lacking = 0;
  for (const int r : titles)
    if (r > catalogue_cut()) {
      ++lacking;
      if (first_lacking == 0 || r < first_lacking) first_lacking = r;
    }
  ASSERT_EQ(lacking, DOCUMENTS / 2);
  const std::string cut_reason = "MENUTEXT.DAT is damaged: it holds " + std::to_string(catalogue_cut()) +
                                 " records, and MENUTEXT.IDX names record " + std::to_string(first_lacking);
  const std::string scratch_reason = BIN + " cannot be read at sector " + std::to_string(fixture().catalogue_sectors.first);
  const fs::path out_name = "out.jsonl";
  const struct {
    Fault fault;
    std::vector<std::string> args;
    int status;
    std::string err;  // standard error, whole
    std::string out;  // the start of standard output ("" for none)
  } cases[] = {
      {Fault::catalogue_cut_short, {"list"}, 2, "qf list: " + cut_reason + "\n", ""},
      {Fault::catalogue_cut_short, {"list", "--json"}, 2, "qf list: " + cut_reason + "\n", ""},
      {Fault::catalogue_cut_short, {"search", "lamb"}, 2, "qf search: " + cut_reason + "\n", ""},
      {Fault::catalogue_cut_short, {"show", fixture().names[0]}, 2, "qf show: " + cut_reason + "\n", ""},
      {Fault::catalogue_cut_short, {"export", "--format", "jsonl", "OUT"}, 1,
       "qf export: " + cut_reason + ": " + std::to_string(lacking) + " documents could not be read\n",
       "Exported " + std::to_string(DOCUMENTS - lacking) + " documents of " + std::to_string(DOCUMENTS) +
           " from 1 database as JSON Lines to OUT; " + std::to_string(lacking) + " documents could not be read\n"},
      {Fault::scratched_catalogue, {"list"}, 2, "qf list: " + scratch_reason + "\n", ""},
      {Fault::scratched_catalogue, {"search", "lamb"}, 2, "qf search: " + scratch_reason + "\n", ""},
      {Fault::scratched_catalogue, {"show", fixture().names[0]}, 2, "qf show: " + scratch_reason + "\n", ""},
      // Without its database list nothing can be exported: the disc cannot be read.
      {Fault::scratched_catalogue, {"export", "--format", "jsonl", "OUT"}, 2, "qf export: " + scratch_reason + "\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(fault_name(c.fault)) + ", qf " + c.args[0]);
    const auto s = set_up(c.fault);
    const fs::path out = s->t.path() / out_name;
    std::vector<std::string> args = c.args;
    std::string expected_out = c.out;
    if (args.back() == "OUT") args.back() = out.string();
    if (const std::size_t at = expected_out.find("OUT"); at != std::string::npos) expected_out.replace(at, 3, out.string());
    const ToolOutput r = run_tool_command(args, s->host);
    EXPECT_EQ(r.code, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, expected_out);
    if (c.args[0] == "export" && c.status == 1) {
      // What it could read is written whole.
      const std::vector<std::string> records = test::lines_of(test::read_file(out));
      EXPECT_EQ(static_cast<int>(records.size()), DOCUMENTS - lacking);
      for (const std::string& record : records) EXPECT_TRUE(has(record, "The lamb of part ")) << record;
    }
  }
  // The same disc whole: every command as ever.
  const auto whole = set_up(Fault::damaged_words_index);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"list"}, {"search", "lamb"}}) {
    const ToolOutput r = run_tool_command(args, whole->host);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
  }
}

// qf export of a form with figures: a figure that could not be read is named, its cause said
// once with the documents and figures it struck, each counted in the summary; the others are
// written.
TEST(ReadErrors, ExportGroupsTheFiguresItCouldNotReadByTheirCause) {
  for (const std::string& f : fixture().figures) ASSERT_GE(fixture().sectors.at(f).first, cut_sector()) << "past the cut";
  const struct {
    Fault fault;
    int status;
    std::string cause;  // "" for none
    int documents;      // that it struck; -1: some, not known beforehand (what the cache held)
    int figures;
  } cases[] = {
      {Fault::cut_in_half, 1, cut_cause(), DOCUMENTS / 2, FIGURES},
      {Fault::scratched, 1, BIN + " has sectors that cannot be read", 4, 1},
      {Fault::cut_during_run, 1, cut_during_run_cause(), -1, -1},
      {Fault::damaged_words_index, 0, "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fault_name(c.fault));
    const auto s = set_up(c.fault);
    bool struck = false;
    s->host.progress = [&](std::string_view) {
      if (!struck) s->strike();
      struck = true;
    };
    const fs::path out = s->t.path() / "site";
    const ToolOutput r = run_tool_command({"export", "--format", "markdown", out.string()}, s->host);
    EXPECT_EQ(r.code, c.status) << r.err;
    const std::vector<std::string> errors = test::lines_of(r.err);
    int figures_unread = 0;
    for (const std::string& f : fixture().figures) {
      const std::string named = "qf export: ZZ " + f + ": could not be read";
      figures_unread += static_cast<int>(std::count(errors.begin(), errors.end(), named));
    }
    const int pngs = fs::exists(out / "media") ? static_cast<int>(std::distance(fs::directory_iterator(out / "media"), fs::directory_iterator())) : 0;
    EXPECT_EQ(pngs + figures_unread, FIGURES) << r.err;
    if (c.figures >= 0) {
      EXPECT_EQ(figures_unread, c.figures) << r.err;
    }
    const int documents_unread = static_cast<int>(std::count_if(errors.begin(), errors.end(), [](const std::string& e) {
      return e.ends_with(".txt: could not be read");
    }));
    if (c.documents >= 0) {
      EXPECT_EQ(documents_unread, c.documents) << r.err;
    }
    std::string struck_text = std::to_string(documents_unread) + " documents";
    if (figures_unread > 0) struck_text += " and " + std::to_string(figures_unread) + (figures_unread == 1 ? " figure" : " figures");
    EXPECT_TRUE(has(r.out, ", " + std::to_string(pngs) + (pngs == 1 ? " figure, " : " figures, "))) << r.out;
    if (c.cause.empty()) {
      EXPECT_EQ(r.err, "");
      EXPECT_FALSE(has(r.out, "could not be read")) << r.out;
      continue;
    }
    // The cause once, with what it struck; the figures named without it.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "qf export: " + c.cause + ": " + struck_text + " could not be read"), 1)
        << r.err;
    EXPECT_TRUE(r.out.ends_with("; " + struck_text + " could not be read\n")) << r.out;
    EXPECT_FALSE(has(r.err, "The picture file is cut short.")) << r.err;
    EXPECT_FALSE(has(r.err, "cannot be opened")) << r.err;
  }
}

// The screens, on the 80 x 25 cells. A session on the disc of a case.
struct Session {
  test::TempFolder home;
  std::unique_ptr<Setup> setup;
  HeadlessSession s;
  explicit Session(Fault fault) : setup(set_up(fault)), s(home.path(), std::vector<fs::path>{setup->disc}) {
    if (setup->host.mount) setup->host.mount(s.machine().dos, 'D', {});
  }
};

// The characters of `width` cells from a column on, as the screen holds them (code page 437).
std::string cells(HeadlessSession& s, int row, int column, int width) {
  std::string out;
  for (int c = column; c < column + width; ++c) out.push_back(static_cast<char>(s.machine().video.char_at(row, c)));
  return out;
}

// "Cannot open file" for `path` as the program gives it, with the reason (its start) on the rows
// below, in the dialog's colours.
void expect_cannot_open_dialog(HeadlessSession& s, const std::string& path, const std::string& reason) {
  const std::string title = " Cannot open file: " + path + " ";
  EXPECT_EQ(cells(s, 9, (79 - static_cast<int>(title.size())) / 2, static_cast<int>(title.size())), title)
      << s.screen_text();
  EXPECT_EQ(cells(s, 10, 9, 56), " Possible reasons:  CD-ROM drive not properly installed ");
  EXPECT_EQ(cells(s, 11, 9, 56), " or recognized; config.sys has files= set too low.      ");
  std::string shown;
  for (int row = 12; row <= 15; ++row) {
    std::string line = cells(s, row, 10, 54);
    line.erase(line.find_last_not_of(' ') + 1);
    shown += (shown.empty() ? "" : " ") + line;
  }
  EXPECT_TRUE(has(shown, reason.substr(0, 100))) << s.screen_text();
  for (int row = 10; row <= 12; ++row) {
    EXPECT_EQ(s.attr(row, 9), 0x31) << row;
    EXPECT_EQ(s.attr(row, 64), 0x31) << row;
  }
  EXPECT_EQ(s.attr(9, 25), 0x4F);
}

// The reason, broken at blanks into lines of at most `width`.
std::vector<std::string> wrapped(const std::string& reason, std::size_t width) {
  std::vector<std::string> lines;
  std::string_view rest = reason;
  while (!rest.empty()) {
    std::size_t cut = rest.size() <= width ? rest.size() : rest.rfind(' ', width);
    lines.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(cut);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  return lines;
}

// Opening document `n` from the contents: past the welcome screen to the search screen (a
// disc of one database opens the Search menu at once), back, then Contents and the document's
// line.
std::string open_from_contents(int n) {
  std::string keys = "Enter Enter Esc c";
  for (int i = 0; i < n; ++i) keys += " Down";
  return keys + " @screen Enter";
}

// The viewer: "Cannot open file" as the program gives it, and the true reason on the rows
// below, in the dialog's colours; any key leaves it for the contents.
TEST(ReadErrors, ADocumentThatCannotBeReadShowsItsDialogAndTheReason) {
  const std::string past = fixture().names[DOCUMENTS - 1], scratched = fixture().names[5];
  const struct {
    Fault fault;
    int document;
    std::string reason;  // its start
  } cases[] = {
      {Fault::cut_in_half, DOCUMENTS - 1,
       BIN + ": the file /QF/" + past.substr(0, 4) + "/" + past + " lies past the end of " + BIN + ", which holds " +
           std::to_string(cut_sector()) + " of the " + std::to_string(fixture().all_sectors) + " sectors its volume needs"},
      // Past the cut, away from the sectors that the start-up's reads took in.
      {Fault::cut_during_run, DOCUMENTS * 3 / 4, cut_during_run_cause()},
      {Fault::scratched, 5, BIN + " cannot be read at sector "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fault_name(c.fault));
    Session session(c.fault);
    HeadlessSession& s = session.s;
    // The cut comes as the document's line is chosen, after the contents were read.
    s.machine().keyboard.on_snapshot([&] { session.setup->strike(); });
    s.run(open_from_contents(c.document) + " @screen");
    const std::string name = fixture().names[static_cast<std::size_t>(c.document)];
    const std::string path = "\\QF\\" + name.substr(0, 4) + "\\" + name;
    expect_cannot_open_dialog(s, path, c.reason);
  }
  // The reason's lines: broken at blanks, each a line of the box.
  Session session(Fault::cut_in_half);
  HeadlessSession& s = session.s;
  s.run(open_from_contents(DOCUMENTS - 1) + " @screen");
  const std::vector<std::string> lines = wrapped(cases[0].reason, 54);
  ASSERT_EQ(lines.size(), 3u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = " " + lines[i];
    line.resize(56, ' ');
    EXPECT_EQ(cells(s, 12 + static_cast<int>(i), 9, 56), line) << s.screen_text();
  }
  EXPECT_EQ(s.attr(15, 9), s.attr(16, 9));  // nothing more below
  // A document the cut left whole opens as ever.
  Session whole(Fault::cut_in_half);
  whole.s.run(open_from_contents(0) + " @screen");
  EXPECT_TRUE(has(whole.s.screen_text(), "The lamb of part 0.")) << whole.s.screen_text();
}

// The start: a catalogue that cannot be read whole gives the dialog of a catalogue that cannot
// be read, with the reason on the rows between its questions and its farewell, in its colours;
// never the database list or the bar. Any key ends the program.
TEST(ReadErrors, ACatalogueThatCannotBeReadWholeShowsCannotFindDatabaseAndTheReason) {
  const struct {
    Fault fault;
    std::string reason;
  } cases[] = {
      {Fault::catalogue_cut_short, "MENUTEXT.DAT is damaged: it holds " + std::to_string(catalogue_cut()) +
                                       " records, and MENUTEXT.IDX names record " +
                                       std::to_string(title_records().at(DOCUMENTS / 2))},
      {Fault::scratched_catalogue, BIN + " cannot be read at sector " + std::to_string(fixture().catalogue_sectors.first)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fault_name(c.fault));
    Session session(c.fault);
    HeadlessSession& s = session.s;
    s.run("Enter");
    EXPECT_EQ(cells(s, 8, 20, 23), " Cannot find database. ") << s.screen_text();
    EXPECT_EQ(cells(s, 16, 14, 38), "     Quillfinder exiting now..        ");
    const std::vector<std::string> lines = wrapped(c.reason, 40);
    ASSERT_LE(lines.size(), 3u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string line = " " + lines[i];
      line.resize(42, ' ');
      const int row = 13 + static_cast<int>(i);
      EXPECT_EQ(cells(s, row, 12, 42), line) << s.screen_text();
      for (int col = 12; col < 54; ++col) EXPECT_EQ(s.attr(row, col), 0x4F) << row << ", " << col;
    }
    EXPECT_FALSE(has(s.screen_text(), " Search ")) << s.screen_text();
    // Any key: the program ends.
    Session left(c.fault);
    left.s.run("Enter x");
    EXPECT_FALSE(left.s.ended_by_script());
    EXPECT_TRUE(has(left.s.screen_text(), "Quillfinder -- Search in Seconds")) << left.s.screen_text();
  }
}

// The search screen: a line whose index cannot be read, or whose words were checked against
// excluded words that cannot be read, gives the box of an index that cannot be opened with the
// reason below it, never a count or "Not Found"; Escape leaves the search, and what the reason
// covered comes back.
TEST(ReadErrors, ASearchWhoseIndexCannotBeReadShowsTheNoIndexesBoxAndTheReason) {
  const std::string last_word = word(DOCUMENTS * WORDS_EACH - 1);
  const struct {
    const char* what;
    std::function<std::unique_ptr<Session>()> session;
    std::string keys;     // from the Search menu's Word row on
    std::string reason;   // its start
  } cases[] = {
      {"a block past the end of WORDS.IDX", [] { return std::make_unique<Session>(Fault::damaged_words_index); },
       "Enter " + last_word + " Enter @screen", "ZZ: WORDS.IDX is damaged: its block "},
      {"WORDS.MAS cut short",
       [] {
         auto session = std::make_unique<Session>(Fault::damaged_words_index);
         const fs::path disc = session->setup->disc;
         fs::copy_file(fixture().folder / "ZZ" / "words.idx", disc / "ZZ" / "words.idx", fs::copy_options::overwrite_existing);
         fs::resize_file(disc / "ZZ" / "words.mas", 2048);
         return session;
       },
       "Enter " + last_word + " Enter @screen", "ZZ: WORDS.MAS is damaged: the postings of a key run past its end"},
      {"the index past the cut of the BIN", [] { return std::make_unique<Session>(Fault::cut_in_half); },
       "Enter @screen", BIN + ": the file /ZZ/"},
      {"exclude.wrd scratched", [] { return std::make_unique<Session>(Fault::scratched_exclusions); },
       "Enter lamb Enter @screen", BIN + " cannot be read at sector " + std::to_string(fixture().excluded_sector)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto session = c.session();
    HeadlessSession& s = session->s;
    s.run("Enter @screen " + c.keys + " Esc @screen");
    ASSERT_EQ(s.snapshots().size(), 3u) << s.screen_text();
    const std::string& menu = s.snapshots()[0];
    const std::string& box = s.snapshots()[1];
    const std::vector<std::string> rows = test::lines_of(box);
    EXPECT_TRUE(has(rows[9], "  No indexes available for this selection  ")) << box;
    EXPECT_TRUE(has(rows[10], "         Press ESCAPE to continue          ")) << box;
    EXPECT_TRUE(has(rows[12], c.reason.substr(0, 40))) << box;
    EXPECT_FALSE(has(box, "Not Found")) << box;
    EXPECT_FALSE(has(rows[4], " 0 ")) << box;
    // Escape: the search is left, and the screen is the Search menu's again.
    EXPECT_EQ(s.snapshots()[2], menu);
  }
  // The reason's cells: below the box, as wide as it, in its colours.
  Session session(Fault::damaged_words_index);
  HeadlessSession& s = session.s;
  s.run("Enter Enter " + last_word + " Enter");
  const std::string prefix = " ZZ: WORDS.IDX is damaged: its block ";
  const std::string first = cells(s, 12, 35, 45);
  ASSERT_TRUE(first.starts_with(prefix)) << s.screen_text();
  const std::string block = first.substr(prefix.size(), first.find(' ', prefix.size()) - prefix.size());
  const std::vector<std::string> lines =
      wrapped("ZZ: WORDS.IDX is damaged: its block " + block + " lies past the end of the file", 43);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = " " + lines[i];
    line.resize(45, ' ');
    EXPECT_EQ(cells(s, 12 + static_cast<int>(i), 35, 45), line) << s.screen_text();
    for (int c = 35; c <= 79; ++c) EXPECT_EQ(s.attr(12 + static_cast<int>(i), c), 0x4F) << c;
  }
  EXPECT_EQ(cells(s, 4, 58, 20), std::string(20, ' ')) << s.screen_text();
}

// The frame a figure's pixels imply on a Super VGA: each pixel's palette entry (i / 4 grey).
platform::Frame figure_frame(int k) {
  platform::Frame f{640, 480, {}};
  for (const std::uint8_t px : figure_pixels(k)) f.rgb.insert(f.rgb.end(), 3, static_cast<std::uint8_t>(px / 4));
  return f;
}

// A session with a Super VGA whose frames are kept.
struct FigureSession : Session {
  test::TempFolder frames;
  explicit FigureSession(Fault fault) : Session(fault) {
    platform::AdapterSpec spec;
    std::string error;
    EXPECT_TRUE(platform::parse_adapter_spec("vesa", spec, error)) << error;
    s.machine().adapter.configure(spec);
    s.machine().record_frames(frames.path());
  }
  std::vector<platform::Frame> written() const { return test::recorded_frames(frames.path()); }
};

// The figure screen: a figure that cannot be read shows "Cannot open file" as the program gives
// it in text mode, and the true reason on the rows below in the dialog's colours; any key leads
// back to its document. A figure the fault left whole is shown as ever.
TEST(ReadErrors, AFigureThatCannotBeReadShowsItsDialogAndTheReason) {
  const std::string first = fixture().figures[0];
  const struct {
    Fault fault;
    int document;        // whose figure is opened
    std::string reason;  // its start
  } cases[] = {
      {Fault::cut_in_half, 0,
       BIN + ": the file /QF/" + first.substr(0, 4) + "/" + first + " lies past the end of " + BIN + ", which holds " +
           std::to_string(cut_sector()) + " of the " + std::to_string(fixture().all_sectors) + " sectors its volume needs"},
      {Fault::cut_during_run, 1, cut_during_run_cause()},
      // Its header and palette can be read, its pixels not: drawn in part, then the dialog.
      {Fault::scratched, 0, BIN + " cannot be read at sector "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fault_name(c.fault));
    FigureSession session(c.fault);
    HeadlessSession& s = session.s;
    s.machine().keyboard.on_snapshot([&] { session.setup->strike(); });
    s.run(open_from_contents(c.document) + " F9 Enter @screen");
    EXPECT_FALSE(s.machine().adapter.graphics_on());
    const std::string figure = fixture().figures[static_cast<std::size_t>(c.document)];
    expect_cannot_open_dialog(s, "D:\\QF\\" + figure.substr(0, 4) + "\\" + figure, c.reason);
  }
  // Any key leads back to the document.
  FigureSession back(Fault::cut_in_half);
  back.s.run(open_from_contents(0) + " F9 Enter @screen x @screen");
  ASSERT_EQ(back.s.snapshots().size(), 3u);
  EXPECT_TRUE(has(back.s.snapshots()[1], " Cannot open file: ")) << back.s.snapshots()[1];
  EXPECT_TRUE(has(back.s.screen_text(), "The lamb of part 0.")) << back.s.screen_text();
  // The figure that the scratch left whole is drawn as its pixels say, and Escape leads back.
  FigureSession whole(Fault::scratched);
  whole.s.run(open_from_contents(1) + " F9 Enter @screen Esc @screen");
  const std::vector<platform::Frame> frames = whole.written();
  ASSERT_FALSE(frames.empty());
  EXPECT_TRUE(frames.back() == figure_frame(1));
  EXPECT_FALSE(has(whole.s.screen_text(), "Cannot open file")) << whole.s.screen_text();
  EXPECT_TRUE(has(whole.s.screen_text(), "The lamb of part 1.")) << whole.s.screen_text();
}

// F7 on a figure whose picture could be read when it was drawn but not when it is printed: the
// printer error, and the reason on the lines below it; nothing reaches the printer.
TEST(ReadErrors, AFigurePrintoutThatCannotReadThePictureSaysWhy) {
  FigureSession session(Fault::cut_during_run);
  HeadlessSession& s = session.s;
  // The cut comes while the figure is shown (the Super VGA display reads no key as it draws).
  std::vector<std::string> shots;
  s.machine().keyboard.on_snapshot([&] {
    session.setup->strike();
    shots.push_back(s.screen_text());
  });
  s.run("Enter Enter Esc c Down Enter F9 Enter @screen F7 @screen x @screen");
  EXPECT_TRUE(s.machine().printer.jobs.empty());
  ASSERT_EQ(shots.size(), 3u);
  // Written at the cursor, as the program writes it, each line below from its first column.
  const std::vector<std::string> rows = test::lines_of(shots[1]);
  const auto at = static_cast<std::size_t>(
      std::find_if(rows.begin(), rows.end(), [](const std::string& r) { return has(r, "Printer Error -2 "); }) - rows.begin());
  ASSERT_LT(at + 4, rows.size()) << shots[1];
  EXPECT_TRUE(rows[at + 1].starts_with("Hit any key to continue. ")) << shots[1];
  const std::vector<std::string> lines = wrapped(cut_during_run_cause(), 79);
  ASSERT_EQ(lines.size(), 2u);
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_TRUE(rows[at + 2 + i].starts_with(lines[i] + " ")) << shots[1];
  EXPECT_EQ(rows[at + 4], std::string(80, ' '));
  // Any key: back in the document.
  EXPECT_TRUE(has(s.screen_text(), "The lamb of part 1.")) << s.screen_text();
}

}  // namespace
}  // namespace qf
