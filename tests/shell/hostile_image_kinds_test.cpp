// Damaged CloneCD sets, cdrdao tables, Nero images and Alcohol descriptors, made at test time
// from a sound image of a small disc, each run through the program as a user runs it: `qf list`
// names the fault and ends with status 2, and a headless run shows the not-a-disc screen. None
// may crash, hang, leak (the sanitized build runs these with leak checking) or read outside the
// image, whatever its table claims.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>

#include "tests/support/command.h"
#include "tests/support/image_dumps.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wav.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

// A small disc with a clip, as the builder's dump (a BIN a track), read-only for every case.
const fs::path& dump_cue() {
  // The folder is declared before the cue because the initializer below writes into it. Both are
  // made once, on the first call, and live until the program ends, so the path returned stays good
  // for every case.
  static const test::TempFolder t;
  static const fs::path cue = [] {
    t.write("src/disc.txt", "database: db\n");
    t.write("src/db/database.txt", "code: DB\ntitle: Hostile kinds\nkind: text\n");
    t.write("src/db/contents.txt", "doc: a.txt\n");
    t.write("src/db/a.txt", "Title: Alpha\n\nThe first lamb.\n");
    test::write_wav(t.path() / "src" / "audio" / "00080001.wav", 75, 0, 75);
    const fs::path c = t.path() / "dump" / "disc.cue";
    fs::create_directories(c.parent_path());
    const auto r = test::run_command(std::string(QFMKDISC_EXECUTABLE) + " " + (t.path() / "src").string() + " " +
                                     c.string() + " --bin-per-track");
    // EXPECT and not ASSERT, since ASSERT returns without a value and would not compile in a
    // lambda that yields a path. A failed build is therefore reported here, and the path is
    // returned all the same.
    EXPECT_EQ(r.status, 0) << r.out;
    return c;
  }();
  return cue;
}

// --- Byte and text surgery on an image's files. ---

std::string bytes_of(const fs::path& p) { return test::read_file(p); }
// The stream is a temporary, so it is flushed and closed at the end of the statement. A read or a
// program run that follows sees the whole file.
void write_bytes(const fs::path& p, const std::string& b) { std::ofstream(p, std::ios::binary | std::ios::trunc) << b; }

// Overwrites n bytes in place with the low n bytes of v, so the file keeps its size. The range
// must lie inside the file: at() throws beyond it rather than letting the file grow.
void put(const fs::path& p, std::size_t at, std::uint64_t v, int n, bool big_endian) {
  std::string b = bytes_of(p);
  for (int i = 0; i < n; ++i) {
    // With n = 4 and big_endian the shifts run 24, 16, 8, 0, so 0x7FFFFFFF is written 7F FF FF FF.
    // Little-endian they run 0, 8, 16, 24, and 0xFFFFFFF0 is written F0 FF FF FF.
    const int shift = 8 * (big_endian ? n - 1 - i : i);
    b.at(at + static_cast<std::size_t>(i)) = static_cast<char>(v >> shift & 0xFF);
  }
  write_bytes(p, b);
}
void put_be(const fs::path& p, std::size_t at, std::uint64_t v, int n) { put(p, at, v, n, true); }
void put_le(const fs::path& p, std::size_t at, std::uint64_t v, int n) { put(p, at, v, n, false); }

// Changes the first occurrence and no other. The two texts may differ in length, in which case
// what follows moves. When the text is absent, ASSERT fails the test and leaves this helper alone:
// the caller's next steps still run.
void replace_text(const fs::path& p, const std::string& from, const std::string& to) {
  std::string t = bytes_of(p);
  const std::size_t at = t.find(from);
  ASSERT_NE(at, std::string::npos) << from << " in " << p;
  t.replace(at, from.size(), to);
  write_bytes(p, t);
}

void cut_to(const fs::path& p, std::uintmax_t size) { fs::resize_file(p, size); }

// The old file goes first because mkfifo fails on a path that exists. Opening a FIFO to read
// normally waits for a writer, and none ever comes here, so a program that opened it without
// looking at its type would hang until the timeout.
void make_fifo(const fs::path& p) {
  fs::remove(p);
  ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0) << p;
}

// Where a Nero image's chunk begins (its id).
std::size_t nero_chunk(const fs::path& nrg, const std::string& id) {
  const std::string b = bytes_of(nrg);
  // The search runs from the end because the sectors come before the chunks, and their data might
  // hold the same four letters.
  const std::size_t at = b.rfind(id);
  EXPECT_NE(at, std::string::npos) << id;
  return at;
}
// A row of the image's DAOX table, and of its ETN2 table.
std::size_t dao_row(const fs::path& nrg, int track) { return nero_chunk(nrg, "DAOX") + 8 + 22 + 42 * std::size_t(track - 1); }
// Tracks count from 1. The 8 bytes skipped are the chunk's id and its length, 4 each, and a row
// takes 32, so track 2 begins 40 bytes after the chunk does.
std::size_t tao_row(const fs::path& nrg, int track) { return nero_chunk(nrg, "ETN2") + 8 + 32 * std::size_t(track - 1); }
// The entry of a track in the descriptor the test writer makes: after the head, the session
// and the three entries of points A0h, A1h and A2h.
std::size_t mds_entry(int track) { return 88 + 24 + 80 * std::size_t(2 + track); }

struct Hostile {
  const char* name;
  const char* form;  // the image's form (test::image_forms)
  // Runs on a fresh image already written to disk, and gets the path of the file the program will
  // be given. The files that go with it are reached through beside().
  std::function<void(const fs::path& image)> damage;
  std::string reason;  // what `qf list` says
  bool whole = true;   // the reason is the whole message, else a part of it
};

constexpr const char* CANARY = "CANARY-FROM-OUTSIDE-THE-IMAGE";

// A file outside the image's folder, full of the canary, that a table names.
void name_outside(const fs::path& image, const std::string& from, const std::string& to) {
  // The word is repeated to fill at least 40 raw sectors of 2352 bytes, 94080 in all, so that a
  // read at nearly any place in the file would bring up a whole copy for expect_survived to find.
  std::string sectors;
  while (sectors.size() < 2352 * 40) sectors += CANARY;
  // The image stands in a subfolder of the test's temporary folder, so two steps up from the file
  // is where "../outside.bin" leads from the image's own folder, and still inside what the test
  // cleans up.
  write_bytes(image.parent_path().parent_path() / "outside.bin", sectors);
  replace_text(image, from, to);
}

fs::path beside(const fs::path& image, const std::string& extension) {
  fs::path p = image;
  p.replace_extension(extension);
  return p;
}

std::string hundred_tracks() {
  std::string t = "CD_DA\n";
  for (int i = 0; i < 100; ++i) t += "TRACK AUDIO\nSILENCE 00:02:00\n";
  return t;
}

// Unless a row ends in false, its reason is compared with the whole output, so a change of wording
// in the program must be made here too. Each damage has to get past the checks that come before
// the one it aims at, which is why some rows change more than one thing.
const Hostile CASES[] = {
    // CloneCD
    {"CloneCdImageMissing", "clonecd", [](const fs::path& i) { fs::remove(beside(i, ".img")); },
     "disc.ccd names disc.img, which is not beside it: put it beside disc.ccd or correct the name disc.ccd gives it"},
    {"CloneCdImageIsAFifo", "clonecd", [](const fs::path& i) { make_fifo(beside(i, ".img")); },
     "disc.img is not a regular file"},
    {"CloneCdTracksOutOfOrder", "clonecd",
     [](const fs::path& i) {
       replace_text(i, "PLBA=353", "PLBA=0");
       // Track 2's INDEX 0 at 203 would lie after its new start of 0, so the line is taken out
       // together with the old start.
       replace_text(i, "INDEX 0=203\r\n", "");
     },
     "disc.ccd: track 2 does not start after track 1"},
    {"CloneCdTrackPastItsSession", "clonecd", [](const fs::path& i) { replace_text(i, "PLBA=353", "PLBA=2000000"); },
     "disc.ccd: track 2 starts after the end of its session"},
    {"CloneCdTrackPastTheImage", "clonecd",
     [](const fs::path& i) {
       replace_text(i, "PLBA=353", "PLBA=2000000");
       replace_text(i, "INDEX 0=203\r\n", "");
       // Point A2h gives the session's lead-out, its end. With the entry renamed there is no end
       // to compare with, so the fault found is the image's size and not the session's, as in the
       // case above.
       replace_text(i, "Point=0xa2", "Point=0xb0");
     },
     "disc.ccd: track 2 starts past the end of disc.img"},
    {"CloneCdTableCutShort", "clonecd",
     [](const fs::path& i) {
       const std::string t = bytes_of(i);
       // The heading "[Entry 3]" and its CR LF take 11 of the 22 bytes. The 11 left end before the
       // Point line, so the section exists but lacks that key.
       cut_to(i, t.find("[Entry 3]") + 22);
     },
     "disc.ccd: [Entry 3] has no Point"},
    {"CloneCdHugeEntryNumber", "clonecd", [](const fs::path& i) { replace_text(i, "[Entry 0]", "[Entry 4294967296]"); },
     "disc.ccd: line 11: [Entry 4294967296] is not an entry 0 to 999"},
    // cdrdao
    {"CdrdaoDataFileMissing", "toc", [](const fs::path& i) { fs::remove(beside(i, ".bin")); },
     "cdrdao.toc names cdrdao.bin, which is not beside it: put it beside cdrdao.toc or correct the name cdrdao.toc gives it"},
    {"CdrdaoDataFileIsAFifo", "toc", [](const fs::path& i) { make_fifo(beside(i, ".bin")); },
     "cdrdao.bin is not a regular file"},
    {"CdrdaoStretchPastTheEnd", "toc", [](const fs::path& i) { replace_text(i, "\"cdrdao.bin\" 00:02:53", "\"cdrdao.bin\" 99:00:00"); },
     "cdrdao.toc: track 2 starts past the end of cdrdao.bin"},
    {"CdrdaoCdTextLeftOpen", "toc", [](const fs::path& i) { replace_text(i, "// Track 1", "CD_TEXT { LANGUAGE 0 {"); },
     "cdrdao.toc: the CD_TEXT block of line 3 has no closing }"},
    {"CdrdaoHundredTracks", "toc", [](const fs::path& i) { write_bytes(i, hundred_tracks()); },
     "cdrdao.toc: line 200: a disc holds at most 99 tracks"},
    // Nero
    {"NeroChunksPastTheEnd", "nrg",
     [](const fs::path& i) { put_be(i, static_cast<std::size_t>(fs::file_size(i) - 8), 0xFFFFFFFFFFFFull, 8); },
     "disc.nrg: its table of chunks begins past its end"},
    {"NeroChunkPastTheEnd", "nrg", [](const fs::path& i) { put_be(i, nero_chunk(i, "DAOX") + 4, 0x7FFFFFFF, 4); },
     "disc.nrg: its chunk DAOX runs past its end"},
    {"NeroChunksWithoutEnd", "nrg",
     [](const fs::path& i) {
       // The chain after the sectors: five thousand empty chunks, and no END!.
       std::string b = bytes_of(i);
       // The offset is taken while the file on disk is still whole. It serves twice: as the place
       // to cut, and as the address the new footer gives.
       const std::size_t chain = nero_chunk(i, "CUEX");
       b.resize(chain);
       // The length 8 is passed because the text holds NULs, at which a plain literal would stop.
       // Each chunk is an id and a length of zero, so a reader moves on 8 bytes at a time and
       // passes 4096 chunks well before the 5000 run out.
       for (int n = 0; n < 5000; ++n) b += std::string("FREE\0\0\0\0", 8);
       b += "NER5";
       // Writes the chain's offset as eight bytes, highest first, to complete the 12-byte footer.
       // The counter must be signed: the loop ends when s falls to -8.
       for (int s = 56; s >= 0; s -= 8) b += static_cast<char>(chain >> s & 0xFF);
       write_bytes(i, b);
     },
     "disc.nrg: its chain of chunks holds more than 4096 chunks"},
    {"NeroHugeTrackCount", "nrg", [](const fs::path& i) { put_be(i, nero_chunk(i, "DAOX") + 8 + 21, 200, 1); },
     "disc.nrg: its table of tracks runs from track 1 to 200"},
    {"NeroTrackEndsBeforeItBegins", "nrg", [](const fs::path& i) { put_be(i, dao_row(i, 1) + 34, 0, 8); },
     "disc.nrg: track 1 ends before it begins"},
    {"NeroTrackIntoTheChunks", "nrg", [](const fs::path& i) { put_be(i, dao_row(i, 2) + 34, 1ull << 40, 8); },
     "disc.nrg: track 2 runs into the table of chunks"},
    {"NeroOverlappingTracks", "nrg-one-at-a-time", [](const fs::path& i) { put_be(i, tao_row(i, 2) + 20, 10, 4); },
     "tao.nrg: track 2 overlaps track 1"},
    {"NeroCutInHalf", "nrg", [](const fs::path& i) { cut_to(i, fs::file_size(i) / 2); },
     "disc.nrg has no Nero footer at its end"},
    // Alcohol
    {"AlcoholSectorsMissing", "mds", [](const fs::path& i) { fs::remove(beside(i, ".mdf")); },
     "disc.mds names disc.mdf, which is not beside it: put it beside disc.mds or correct the name disc.mds gives it"},
    {"AlcoholSectorsAreAFifo", "mds", [](const fs::path& i) { make_fifo(beside(i, ".mdf")); },
     "disc.mdf is not a regular file"},
    {"AlcoholDescriptorCutShort", "mds", [](const fs::path& i) { cut_to(i, 150); },
     "disc.mds ends before the entries of session 1"},
    {"AlcoholSessionsPastTheEnd", "mds", [](const fs::path& i) { put_le(i, 80, 0xFFFFFFF0, 4); },
     "disc.mds ends before the blocks of its sessions"},
    {"AlcoholHugeSessionCount", "mds", [](const fs::path& i) { put_le(i, 20, 0xFFFF, 2); },
     "disc.mds: it holds 65535 sessions, not 1 to 99"},
    {"AlcoholOverlappingTracks", "mds", [](const fs::path& i) { put_le(i, mds_entry(2) + 36, 100, 4); },
     "disc.mds: track 2 overlaps track 1"},
    {"AlcoholOffsetPastTheEnd", "mds", [](const fs::path& i) { put_le(i, mds_entry(2) + 40, 1ull << 40, 8); },
     "disc.mds: track 2 starts past the end of disc.mdf"},
    {"AlcoholNameWithoutEnd", "mds", [](const fs::path& i) { cut_to(i, fs::file_size(i) - 1); },
     "disc.mds ends before the end of the file name of track 1"},
    // Files outside the image's folder are never read.
    {"CdrdaoFileOutsideTheFolder", "toc",
     [](const fs::path& i) { name_outside(i, "FILE \"cdrdao.bin\" 00:00:00", "FILE \"../outside.bin\" 00:00:00"); },
     "outside.bin", false},
    {"AlcoholFileOutsideTheFolder", "mds",
     [](const fs::path& i) { name_outside(i, std::string("*.mdf\0", 6), std::string("../outside.bin\0", 15)); },
     "outside.bin", false},
};

// GoogleTest finds this by the argument's namespace, so it must stay beside Hostile. Without it a
// failing case would be printed as the raw bytes of the struct.
void PrintTo(const Hostile& h, std::ostream* os) { *os << h.name; }

class HostileImageKind : public ::testing::TestWithParam<Hostile> {};

void expect_survived(const test::CommandRun& r, const std::string& what) {
  EXPECT_TRUE(r.status >= 0 && r.status <= 2) << what << " ended with " << r.status << "\n" << r.out;
  // The status alone is not enough: AddressSanitizer ends with 1 by default, which is in the range
  // allowed, and the undefined-behaviour checks by default print "runtime error" and go on. Their
  // reports go to standard error, so the command must send that into its output.
  for (const char* bad : {"Sanitizer", "runtime error", "LeakSanitizer", CANARY})
    EXPECT_EQ(r.out.find(bad), std::string::npos) << what << ": " << bad << "\n" << r.out;
}

TEST_P(HostileImageKind, SaysWhatIsWrongAndSurvives) {
  const Hostile& h = GetParam();
  const test::TempFolder t;
  // The image is made anew from the shared dump for each case, so damage to one never reaches
  // another.
  const test::Dump dump(dump_cue());
  const auto& forms = test::image_forms();
  const auto form = std::find_if(forms.begin(), forms.end(), [&](const test::ImageForm& f) { return f.name == h.form; });
  // Must stop the test here, since form is dereferenced next. A misspelt form in the table ends up
  // at this line.
  ASSERT_NE(form, forms.end()) << h.form;
  const fs::path image = t.path() / "image" / form->file;
  fs::create_directories(image.parent_path());
  form->make(dump, image);
  h.damage(image);
  const std::string disc = " --disc '" + image.string() + "'";
  // A hang is killed after 60 seconds, and timeout then gives a status outside 0 to 2, so it fails
  // as a crash does.
  const auto listed = test::run_command("timeout -s KILL 60 " + std::string(QF_EXECUTABLE) + " list" + disc + " 2>&1");
  EXPECT_EQ(listed.status, 2) << listed.out;
  // The comparison takes in the prefix and the line end, so one extra line of output fails the
  // case as well.
  if (h.whole) EXPECT_EQ(listed.out, "qf list: " + h.reason + "\n");
  else EXPECT_NE(listed.out.find(h.reason), std::string::npos) << listed.out;
  expect_survived(listed, "qf list");
  const test::TempFolder home;
  const auto walked = test::run_command("timeout -s KILL 60 " + std::string(QF_EXECUTABLE) + " --headless --home '" +
                                        home.path().string() + "'" + disc + " --keys Enter 2>&1");
  // No exact status is asked of the headless run, just one from 0 to 2; what it must show is
  // checked in the next step.
  expect_survived(walked, "a headless run");
  EXPECT_NE(walked.out.find("The CD-ROM in your CD-ROM drive in not a Quillfinder disc."), std::string::npos) << walked.out;
}

// The case's name becomes the last part of the test's name, so it must be unique in the table and
// hold letters, digits and underscores alone.
INSTANTIATE_TEST_SUITE_P(Kinds, HostileImageKind, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Hostile>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace qf
