// The tables of contents of CloneCD, cdrdao, Nero and Alcohol images as their readers take them:
// what each grammar reads, what it refuses and in which words, how tracks are laid on the disc
// (sessions, pregaps, stretches of files), and which files are known by their bytes.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "platform/cdrdao_toc.h"
#include "platform/clonecd_image.h"
#include "platform/image_kinds.h"
#include "platform/image_tracks.h"
#include "platform/mds_image.h"
#include "platform/nrg_image.h"
#include "tests/support/temp_folder.h"

namespace qf::platform {
namespace {

namespace fs = std::filesystem;

// A ByteSource over bytes held in memory, so that the Nero and Alcohol readers and the recognition
// by bytes can be fed an image built in the test, with no file on the host. The name given is the
// one their messages speak of.
class MemoryFile : public ByteSource {
 public:
  explicit MemoryFile(std::string bytes, std::string name = "disc") : bytes_(std::move(bytes)), name_(std::move(name)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  const std::string& name() const override { return name_; }
  bool read(std::uint64_t offset, std::size_t count, char* into) override {
    // A read gives the whole count or nothing: 8 bytes at offset 5 of a 10-byte file return false
    // and leave the buffer as it was. The offset is compared first, since the subtraction would
    // wrap for one past the end; adding offset and count instead could overflow. Zero bytes
    // exactly at the end are a good read.
    if (offset > bytes_.size() || bytes_.size() - offset < count) return false;
    bytes_.copy(into, count, static_cast<std::size_t>(offset));
    return true;
  }

 private:
  std::string bytes_;
  std::string name_;
};

// A layout as text: "FIRST+COUNT@OFFSET/STRIDE+SKIP" a run, "a" after an audio one, "-" for a gap.
std::string text_of(const TrackLayout& layout) {
  std::string out;
  for (const TrackPiece& p : layout.pieces) {
    if (!out.empty()) out += " ";
    out += std::to_string(p.first) + "+" + std::to_string(p.count);
    // A piece without a file has no place to read from, so its offset, stride and skip are left
    // out. "203+797@477456/2352+0a" is 797 audio sectors from disc sector 203, found at byte
    // 477456 of the file, 2352 bytes apart, with nothing to skip in each.
    if (p.file) out += "@" + std::to_string(p.offset) + "/" + std::to_string(p.stride) + "+" + std::to_string(p.skip);
    else out += "-";
    if (p.audio) out += "a";
  }
  return out;
}

// --- CloneCD ---

std::string ccd_entry(int n, const std::string& point, int control, long plba, int session = 1) {
  // An entry takes six lines with its header, which the line numbers in the expected messages
  // count on. Point is passed as text so that a case can write it in hex, in decimal or as no
  // number; control is just zero or not, not zero giving 0x04, a data track.
  return "[Entry " + std::to_string(n) + "]\nSession=" + std::to_string(session) + "\nPoint=" + point +
         "\nADR=0x01\nControl=0x" + (control ? "04" : "00") + "\nPLBA=" + std::to_string(plba) + "\n";
}

// Puts the parsed table on one line for comparison: number, session, mode and start of each track,
// its INDEX 0 where one was given, then the lead-outs by session.
std::string clonecd_text(const CloneCdToc& toc) {
  std::string out;
  for (const CloneCdTrack& t : toc.tracks)
    out += std::to_string(t.number) + " s" + std::to_string(t.session) + " m" + std::to_string(t.mode) + " " +
           std::to_string(t.start) + (t.index0 ? " i0 " + std::to_string(*t.index0) : "") + "; ";
  for (const auto& [s, at] : toc.lead_outs) out += "out s" + std::to_string(s) + " " + std::to_string(at) + "; ";
  return out;
}

TEST(CloneCdToc, ATableAsWrittenWithTwoSessions) {
  // The table is untidy on purpose: a byte order mark, both kinds of line end, remarks, names in
  // mixed case, spaces around a value, a CDText section whose lines are no KEY=VALUE. Points A0h
  // and B0h leave no trace in the result, and A0h may lack a PLBA. Entry 3 has a time instead of a
  // PLBA: 6 * 75 + 53 = 503 frames, less the 150 before sector 0, is 353.
  const std::string text =
      "\xEF\xBB\xBF[CloneCD]\r\nVersion=3\r\n; a remark\r\n[Disc]\r\nTocEntries=7\r\nDataTracksScrambled=0\r\n"
      "[CDText]\r\nEntries=1\r\nEntry 0=80 00 00 00\r\nanything at all\r\n"
      "[ENTRY 0]\r\n  point = 0xA0 \r\nPMin=1\r\nPSec=0\r\nPFrame=0\r\n" +
      ccd_entry(1, "0xa2", 0, 1000) + ccd_entry(2, "1", 1, 0) +
      "[Entry 3]\nSession=1\nPoint=0x02\nControl=0x00\nPMin=0\nPSec=6\nPFrame=53\n" +  // 353 from its time
      ccd_entry(4, "0xb0", 0, 99999) + "ADR=0x05\n" + ccd_entry(5, "0x03", 1, 12000, 2) +
      ccd_entry(6, "0xA2", 1, 13000, 2) + "[TRACK 1]\nMODE=1\nINDEX 1=0\n[track 2]\nMODE=0\nINDEX 0=203\nINDEX 1=353\n"
      "[TRACK 3]\nMODE=2\nINDEX 1=12000\n";
  std::string error;
  const auto toc = parse_clonecd_toc(text, "disc.ccd", error);
  ASSERT_TRUE(toc) << error;
  EXPECT_EQ(clonecd_text(*toc), "1 s1 m1 0; 2 s1 m0 353 i0 203; 3 s2 m2 12000; out s1 1000; out s2 13000; ");

  // The image holds the second session after the first, without the gap between them.
  const test::TempFolder t;
  t.write("disc.ccd", text);
  // Session 1 has 1000 sectors, up to its lead-out, and session 2 has 13000 - 12000 = 1000.
  // Sectors 1000 to 11999 of the disc have no bytes here.
  t.write("disc.img", std::string(std::size_t{1000 + 1000} * 2352, '\0'));
  const auto layout = lay_out_clonecd(t.path() / "disc.ccd", error);
  ASSERT_TRUE(layout) << error;
  // Track 1 ends at track 2's INDEX 0, so the pregap goes with track 2: 203 * 2352 = 477456. Track
  // 3 is at disc sector 12000 but at sector 1000 of the file, byte 2352000. The skip is 16 bytes
  // for mode 1 (sync and header) and 24 for mode 2, whose subheader adds 8.
  EXPECT_EQ(text_of(*layout), "0+203@0/2352+16 203+797@477456/2352+0a 12000+1000@2352000/2352+24");
}

TEST(CloneCdToc, RefusedTablesSayWhy) {
  const std::string one = ccd_entry(0, "0x01", 1, 0);
  // Faults tied to one line are told with its number; those that show when entries are compared
  // name the track, entry or session instead. The INDEX 0=5 case fails against the start 0 that
  // the entry gave, and a PLBA too large to hold counts as no number. The text with a NUL has its
  // length, 22, spelled out, as a plain literal would end at the NUL.
  const struct {
    std::string text, error;
  } cases[] = {
      {"[Disc]\nDataTracksScrambled=1\n" + one, "disc.ccd: line 2: its data tracks are scrambled, which the program does not read"},
      {one + "[Entry 0]\n", "disc.ccd: line 7: [Entry 0] is given twice"},
      {one + ccd_entry(1, "0x01", 1, 10), "disc.ccd: track 1 is given twice"},
      {one + ccd_entry(1, "0x02", 0, 0), "disc.ccd: track 2 does not start after track 1"},
      {one + ccd_entry(1, "0x02", 0, 100, 2) + ccd_entry(2, "0x03", 0, 50, 1), "disc.ccd: track 3 lies in a session before track 2's"},
      {one + "[TRACK 1]\nMODE=3\n", "disc.ccd: line 8: MODE=3 is no mode the program reads (0 audio, 1, 2)"},
      {one + "[TRACK 1]\nINDEX 0=5\n", "disc.ccd: track 1 has its INDEX 0 after its INDEX 1"},
      {one + "[TRACK 100]\n", "disc.ccd: line 7: [TRACK 100] is not a track 1 to 99"},
      {one + "[TRACK 1]\nINDEX 100=5\n", "disc.ccd: line 8: INDEX 100 is not an INDEX 0 to 99"},
      {"[Entry 0]\nPoint=0x01\n", "disc.ccd: [Entry 0] gives no address (PLBA)"},
      {"[Entry 0]\nPLBA=0\n", "disc.ccd: [Entry 0] has no Point"},
      {"[Entry 0]\nPoint=one\n", "disc.ccd: line 2: Point=one is not a number"},
      {"[Entry 0]\nPoint=0x01\nPLBA=99999999999\n", "disc.ccd: line 3: PLBA=99999999999 is not a number"},
      {ccd_entry(0, "0x01", 1, 0, 100), "disc.ccd: [Entry 0] is in session 100, not 1 to 99"},
      {one + ccd_entry(1, "0xa2", 0, 5) + ccd_entry(2, "0xa2", 0, 6), "disc.ccd: session 1 has two lead-outs"},
      {"[Entry 0\n", "disc.ccd: line 1: a section name has no closing ]"},
      {"[Entry 0]\njunk\n", "disc.ccd: line 2: junk is no KEY=VALUE line"},
      {std::string("[Entry 0]\nPoint=0x01\0\n", 22), "disc.ccd: line 2: holds a NUL byte"},
      {"[CloneCD]\nVersion=3\n", "disc.ccd names no track"},
      {std::string(LARGEST_CLONECD_TOC + 1, ' '), "disc.ccd is too large to be a CloneCD table of contents"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(parse_clonecd_toc(c.text, "disc.ccd", error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text.substr(0, 200);
  }
}

// --- cdrdao ---

std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

std::string toc_text(const TocDisc& disc) {
  // Indexed by the numeric value of the mode, so the order here has to be that of the mode's
  // enumerators, and a new mode needs its word here or the lookup runs past the end.
  static const char* MODES[] = {"AUDIO", "MODE1", "MODE1_RAW", "MODE2_FORM1", "MODE2_FORM_MIX", "MODE2_RAW"};
  std::string out;
  for (const TocTrack& t : disc.tracks) {
    out += std::to_string(t.number) + " " + MODES[static_cast<int>(t.mode)] + (t.subcode ? "+RW" : "") + ":";
    for (const TocItem& i : t.items) {
      // An item with no file stands for silence or zeros and is shown as "zero". One without a
      // length runs to the end of its file, which the parser leaves open because it does not look
      // at the file.
      out += " [" + (i.file.empty() ? "zero" : i.file) + (i.wave ? " wave" : "") + " @" + std::to_string(i.offset) +
             (i.sectors ? " " + std::to_string(*i.sectors) : " to end") + "]";
    }
    // A start is kept in one of two ways. START 00:00:30 gives 30 sectors; a bare START gives the
    // number of items before it, as their length may not be known yet: after a ZERO and a DATAFILE
    // it is 2. A PREGAP becomes a zero item with the start after it.
    if (t.start_sectors) out += " start " + std::to_string(*t.start_sectors);
    if (t.start_items) out += " start after " + std::to_string(*t.start_items);
    out += "; ";
  }
  return out;
}

TEST(CdrdaoToc, TheGrammarReadsEveryStatement) {
  // Times are minutes, seconds and frames of 1/75 second: 00:02:53 is 2 * 75 + 53 = 203 sectors. A
  // plain number is bytes in a data track, 409600 / 2048 = 200, but samples of 4 bytes in an audio
  // one, so 588 is one sector, 2352 bytes. An offset and a start add up: #8 and 00:00:01 make
  // 2360. Braces inside a CD_TEXT string do not count, INDEX leaves no trace, and \101 in a name
  // is octal for A.
  const struct {
    std::string text, tracks;
  } cases[] = {
      {"CD_ROM\nTRACK MODE1_RAW\nDATAFILE \"a.bin\" 00:02:53 // length in bytes: 477456\n",
       "1 MODE1_RAW: [a.bin @0 203]; "},
      {"TRACK MODE1\nDATAFILE \"a.iso\" #4096 409600\n", "1 MODE1: [a.iso @4096 200]; "},
      {"TRACK MODE2_FORM1\nDATAFILE \"a.iso\"\n", "1 MODE2_FORM1: [a.iso @0 to end]; "},
      {"TRACK MODE2_FORM_MIX RW_RAW\nZERO MODE2_FORM_MIX RW_RAW 00:00:10\nDATAFILE \"x\" 00:01:00\nSTART\n",
       "1 MODE2_FORM_MIX+RW: [zero @0 10] [x @0 75] start after 2; "},
      {"CD_DA\nCATALOG \"1234567890123\"\nCD_TEXT { LANGUAGE_MAP { 0 : EN } LANGUAGE 0 { TITLE \"}{\" } }\n"
       "TRACK AUDIO\nNO COPY\nCOPY\nNO PRE_EMPHASIS\nPRE_EMPHASIS\nTWO_CHANNEL_AUDIO\nFOUR_CHANNEL_AUDIO\n"
       "ISRC \"GBAAA0000001\"\nPREGAP 00:02:00\nFILE \"a b.wav\" 588 1176\nAUDIOFILE \"c.cdr\" #8 00:00:01 00:00:02\n"
       "INDEX 00:00:01\nSILENCE 1176\n",
       "1 AUDIO: [zero @0 150] [a b.wav wave @2352 2] [c.cdr @2360 2] [zero @0 2] start after 1; "},
      {"TRACK AUDIO\nFILE \"x\" 0\nSTART 00:00:30\nTRACK AUDIO\nFILE \"\\\"q\\\\\\101\" 00:01:00\n",
       "1 AUDIO: [x @0 to end] start 30; 2 AUDIO: [\"q\\A @176400 to end]; "},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto disc = parse_cdrdao_toc(c.text, "disc.toc", error);
    // An ASSERT, not an EXPECT, because the next line looks into the disc.
    ASSERT_TRUE(disc) << c.text << "\n" << error;
    EXPECT_EQ(toc_text(*disc), c.tracks) << c.text;
  }
}

TEST(CdrdaoToc, RefusedTablesSayWhy) {
  // A number out of range is told as a missing one: seconds end at 59 and frames at 74, so
  // 00:60:00 is no start and 00:00:75 no length. FILE needs a start where DATAFILE can do without.
  // An open string is told with the line it began on, an open CD_TEXT block likewise. An empty
  // track or a table without tracks is told without a line.
  const struct {
    std::string text, error;
  } cases[] = {
      {"TRACK MODE2\nDATAFILE \"x\"\n",
       "disc.toc: line 1: track 1: MODE2 tracks are not read; the tracks read are AUDIO, MODE1, MODE1_RAW, MODE2_FORM1, "
       "MODE2_FORM_MIX and MODE2_RAW"},
      {"TRACK VIDEO\n", "disc.toc: line 1: track 1: VIDEO is no mode; the tracks read are AUDIO, MODE1, MODE1_RAW, "
                        "MODE2_FORM1, MODE2_FORM_MIX and MODE2_RAW"},
      {"DATAFILE \"x\"\n", "disc.toc: line 1: DATAFILE before any TRACK"},
      {"TRACK MODE1\nDATAFILE x\n", "disc.toc: line 2: DATAFILE is followed by the file's \"name\""},
      {"TRACK AUDIO\nFILE \"x\"\n", "disc.toc: line 2: FILE \"x\" is followed by where it starts in the file"},
      {"TRACK AUDIO\nFILE \"x\" SILENCE\n", "disc.toc: line 2: FILE \"x\" is followed by where it starts in the file"},
      {"TRACK MODE1\nDATAFILE \"x\" 1000\n", "disc.toc: line 2: 1000 bytes are not a whole number of sectors of 2048 bytes"},
      {"TRACK MODE1\nDATAFILE \"x\" #12a\n", "disc.toc: line 2: #12a is not an offset #BYTES"},
      {"TRACK AUDIO\nFILE \"x\" 00:60:00\n", "disc.toc: line 2: FILE \"x\" is followed by where it starts in the file"},
      {"TRACK AUDIO\nSILENCE 00:00:75\n", "disc.toc: line 2: SILENCE is followed by its length"},
      {"TRACK AUDIO\nFILE \"x\" 0\nPREGAP 00:02:00\n", "disc.toc: line 3: the PREGAP of track 1 comes after its data"},
      {"TRACK AUDIO\nSTART\nSTART\nFILE \"x\" 0\n", "disc.toc: line 3: track 1 has two starts"},
      {"TRACK AUDIO\nFIFO \"/tmp/f\" 100\n", "disc.toc: line 2: a FIFO is not read; give the data in a file"},
      {"TRACK AUDIO\nSWAP\n", "disc.toc: line 2: SWAP is no word of a table of contents"},
      {"TRACK AUDIO\nNO SWAP\n", "disc.toc: line 2: NO is followed by COPY or PRE_EMPHASIS"},
      {"TRACK AUDIO\nISRC x\n", "disc.toc: line 2: ISRC is followed by a \"string\""},
      {"CD_TEXT {\n{ }\n", "disc.toc: the CD_TEXT block of line 1 has no closing }"},
      {"CD_TEXT LANGUAGE\n", "disc.toc: line 1: CD_TEXT is followed by {"},
      {"{\n", "disc.toc: line 1: a table of contents has no { here"},
      {"TRACK AUDIO\nFILE \"x\n\" 0\n", "disc.toc: line 2: a string has no closing quote"},
      {"TRACK AUDIO\nFILE \"" + std::string(5000, 'n') + "\" 0\n", "disc.toc: line 2: a string is longer than any name"},
      {std::string("TRACK AUDIO\n\0", 13), "disc.toc: line 2: holds a NUL byte"},
      {"TRACK AUDIO\nZERO 00:00:01\nTRACK MODE1\n", "disc.toc: track 2 holds nothing"},
      {"// nothing\nCD_DA\n", "disc.toc names no track"},
      {std::string(LARGEST_TOC + 1, ' '), "disc.toc is too large to be a cdrdao table of contents"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(parse_cdrdao_toc(c.text, "disc.toc", error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text.substr(0, 200);
  }
}

// The stretches laid on the disc: sector 0 where the first track proper begins, a data track's
// pregap cut off, a WAVE file counted from its samples, raw audio turned round.
TEST(CdrdaoToc, StretchesLaidOnTheDisc) {
  const test::TempFolder t;
  // Ten sectors, which the lengths and the refusals below are reckoned from.
  t.write("data.bin", std::string(10 * 2352, 'd'));
  // A header of 44 bytes: 12 for RIFF and WAVE, 4 + 20 for the format (two channels, 44100 samples
  // a second, 16 bits), 8 for the data chunk's name and length. That length, 24C0h, is 9408 = 4 *
  // 2352, four sectors. The binary parts give their lengths because they hold NUL bytes. The RIFF
  // size is four dots, so this file reads only if that size is not relied on.
  std::string wave = "RIFF....WAVEfmt " + std::string("\x10\0\0\0\x01\0\x02\0\x44\xac\0\0\x10\xb1\x02\0\x04\0\x10\0", 20) +
                     "data" + std::string("\xC0\x24\0\0", 4) + std::string(2352 * 4, '\0');
  t.write("audio.wav", wave);
  t.write("high.cdr", std::string("\x01\x02", 2) + std::string(2352 * 2 - 2, '\0'));
  // In the first, START cuts off the two ZERO sectors, and #2352 leaves 10 - 1 = 9 sectors of
  // data.bin; the audio follows at 9, from byte 44. In the second, sector 0 comes after the
  // PREGAP, and sample 588 is at 44 + 2352 = 2396, which leaves 3 sectors; the data track's first
  // sector is its pregap, so disc sector 3 is in no piece. In the third, SILENCE is a piece
  // without a file.
  const struct {
    std::string toc, layout;
  } cases[] = {
      {"TRACK MODE1_RAW\nZERO 00:00:02\nDATAFILE \"data.bin\" #2352\nSTART 00:00:02\nTRACK AUDIO\nFILE \"audio.wav\" 0\n",
       "0+9@2352/2352+16 9+4@44/2352+0a"},
      {"TRACK AUDIO\nPREGAP 00:00:05\nFILE \"audio.wav\" 588\nTRACK MODE1_RAW\nDATAFILE \"data.bin\" 00:00:04\nSTART 00:00:01\n",
       "0+3@2396/2352+0a 4+3@2352/2352+16"},
      {"TRACK AUDIO\nSILENCE 00:00:01\nFILE \"high.cdr\" 0\n", "0+1-a 1+2@0/2352+0a"},
  };
  for (const auto& c : cases) {
    t.write("disc.toc", c.toc);
    std::string error;
    const auto layout = lay_out_cdrdao_toc(t.path() / "disc.toc", error);
    ASSERT_TRUE(layout) << c.toc << "\n" << error;
    EXPECT_EQ(text_of(*layout), c.layout) << c.toc;
  }
  // Raw samples are stored high byte first: they are played turned round.
  std::string error;
  // Reads the disc.toc that the last case above left behind, so the case with high.cdr has to stay
  // last.
  auto layout = lay_out_cdrdao_toc(t.path() / "disc.toc", error);
  ASSERT_TRUE(layout);
  const auto audio = layout_audio(std::move(*layout), "disc.toc", error);
  ASSERT_TRUE(audio) << error;
  std::string frame(2352, 'x');
  // Sector 0 is the silence; sector 1 is the first of high.cdr, whose first two bytes are 01 02.
  ASSERT_TRUE(audio->read(1, 1, reinterpret_cast<std::uint8_t*>(frame.data())));
  EXPECT_EQ(frame.substr(0, 2), std::string("\x02\x01", 2));

  // The two stretches of the first case lie at sectors 0 and 4 of data.bin, so they cannot be
  // joined. A start at sector 10 of a ten-sector file is already past its end. 9999 minutes are
  // 44,995,500 sectors, and 48 times that is 2,159,784,000, more than a signed 32-bit number
  // holds, while 47 times would still fit. A data.bin beside the table does not answer for
  // data.wav.
  const struct {
    std::string toc, error;
  } refused[] = {
      {"TRACK MODE1_RAW\nDATAFILE \"data.bin\" 00:00:02\nDATAFILE \"data.bin\" #9408 00:00:02\n",
       "disc.toc: track 1 holds its data in several stretches; the program reads a data track held by one"},
      {"TRACK AUDIO\nFILE \"data.bin\" 00:00:10\n", "disc.toc: track 1 starts past the end of data.bin"},
      {"TRACK AUDIO\nFILE \"data.bin\" 0\nSTART 00:00:11\n", "disc.toc: track 1 starts after its end"},
      {"TRACK AUDIO\n" + repeated("SILENCE 9999:00:00\n", 48), "disc.toc: its tracks run past the end of any disc"},
      {"TRACK AUDIO\nFILE \"data.bin\" 0\nFILE \"gone.wav\" 0\n", "disc.toc names gone.wav, which is not beside it: put it beside disc.toc or correct the name disc.toc gives it"},
      {"TRACK AUDIO\nFILE \"data.wav\" 0\n", "disc.toc names data.wav, which is not beside it: put it beside disc.toc or correct the name disc.toc gives it"},
      {"TRACK AUDIO\nFILE \"fake.wav\" 0\n", "fake.wav is not a WAVE file"},
  };
  // This one has to exist, or its case would be refused as missing before its bytes are looked at.
  t.write("fake.wav", "RIFX");
  for (const auto& c : refused) {
    t.write("disc.toc", c.toc);
    EXPECT_FALSE(lay_out_cdrdao_toc(t.path() / "disc.toc", error)) << c.toc;
    // The same string serves every case, so a refusal has to replace the text of the one before,
    // not add to it.
    EXPECT_EQ(error, c.error) << c.toc;
  }
}

// --- Nero ---

struct Nero {
  // Builds a Nero image from its three parts: sectors, chunks, and a footer telling where the
  // chunks begin. The version picks just the footer; the chunk names and the widths inside them
  // are up to the caller and have to agree with it.
  int version = 2;
  std::string sectors = std::string(4 * 2352, 's');
  std::string chunks;
  // Appends the low n bytes of v, highest first; bits above them are dropped.
  void be(std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) chunks += static_cast<char>(v >> (8 * i) & 0xFF);
  }
  // A chunk is its name, a length of 4 bytes that counts the data alone, and the data. The name
  // has to be four characters, which is not checked here.
  void chunk(const std::string& id, const std::string& data) {
    chunks += id;
    be(data.size(), 4);
    chunks += data;
  }
  std::string image() const {
    // The chunks begin where the sectors end, so the footer's offset is the size of the sectors: 4
    // * 2352 = 9408, 24C0h, unless a test changes them. Version 2 writes it in 8 bytes after NER5,
    // version 1 in 4 after NERO.
    std::string b = sectors + chunks + (version == 2 ? "NER5" : "NERO");
    for (int i = (version == 2 ? 8 : 4) - 1; i >= 0; --i) b += static_cast<char>(sectors.size() >> (8 * i) & 0xFF);
    return b;
  }
};
std::string be_bytes(std::uint64_t v, int n) {
  std::string s;
  for (int i = n - 1; i >= 0; --i) s += static_cast<char>(v >> (8 * i) & 0xFF);
  return s;
}
// A DAOX or DAOI table of tracks `first`.. with rows of (size, mode, index0, index1, end).
std::string dao(int version, int first, const std::vector<std::array<std::uint64_t, 5>>& rows) {
  // The head is 4 + 14 + 2 + 1 + 1 = 22 bytes and ends with the first and last track; a single row
  // from track 0 gives 0 to 0. A row is 18 bytes and three file offsets, so 42 bytes in version 2
  // and 30 in version 1.
  std::string d = be_bytes(0, 4) + std::string(14, '\0') + be_bytes(0, 2) + static_cast<char>(first) +
                  static_cast<char>(first + static_cast<int>(rows.size()) - 1);
  for (const auto& r : rows) {
    d += std::string(12, '\0') + be_bytes(r[0], 2) + static_cast<char>(r[1]) + std::string(3, '\0');
    for (int i = 2; i < 5; ++i) d += be_bytes(r[static_cast<std::size_t>(i)], version == 2 ? 8 : 4);
  }
  return d;
}

// Takes the start of each track without asking whether it is set, so it is for images that
// read_nrg has accepted.
std::string nrg_text(const NrgImage& image) {
  std::string out;
  for (const NrgTrack& t : image.tracks)
    out += std::to_string(t.number) + " s" + std::to_string(t.session) + " " + std::to_string(t.sector_size) + " at " +
           std::to_string(*t.start) + "; ";
  return out;
}

TEST(NeroImage, SessionsAndTracksWrittenOneAtATime) {
  // Two sessions written at once (version 1): the second's first track lies at its cue point.
  Nero n;
  n.version = 1;
  // A cue point is 8 bytes: 41h, the track, the index, a zero, and an address that counts from 150
  // before sector 0. So 150 is sector 0, and 11550 is 11400. AAh is the lead-out.
  n.chunk("CUES", std::string("\x41\x01\x01\x00", 4) + be_bytes(150, 4) + std::string("\x41\x02\x01\x00", 4) +
                      be_bytes(11550, 4) + std::string("\x41\xAA\x01\x00", 4) + be_bytes(20000, 4));
  n.chunk("DAOI", dao(1, 1, {{{2048, 0x00, 0, 0, 2048}}}));
  n.chunk("SINF", be_bytes(1, 4));
  // The tracks of the table after SINF come out in session 2. Track 3 has no cue point, so it
  // follows track 2, which is one sector long: 11400 + 1 = 11401. The offsets are bytes in the
  // file and go on from the 2048 bytes of track 1.
  n.chunk("DAOI", dao(1, 2, {{{2352, 0x07, 2048, 2048, 2048 + 2352}}, {{2352, 0x06, 2048 + 2352, 2048 + 2352, 2048 + 2 * 2352}}}));
  n.chunk("END!", "");
  std::string error;
  MemoryFile file(n.image(), "disc.nrg");
  auto image = read_nrg(file, error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(nrg_text(*image), "1 s1 2048 at 0; 2 s2 2352 at 11400; 3 s2 2352 at 11401; ");

  // Written one at a time (version 2): each track where its row says.
  Nero tao;
  // A row is 32 bytes: offset, size, mode, start sector and 8 more. It gives no sector size, which
  // follows from the mode: 2352 for 07h, 2048 for 00h. The image has no END! chunk, so the chunks
  // may also end at the footer.
  tao.chunk("ETN2", be_bytes(0, 8) + be_bytes(2 * 2352, 8) + be_bytes(0x07, 4) + be_bytes(0, 4) + be_bytes(0, 8) +
                        be_bytes(2 * 2352, 8) + be_bytes(2048, 8) + be_bytes(0x00, 4) + be_bytes(500, 4) + be_bytes(0, 8));
  MemoryFile tao_file(tao.image(), "tao.nrg");
  image = read_nrg(tao_file, error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(nrg_text(*image), "1 s1 2352 at 0; 2 s1 2048 at 500; ");
}

TEST(NeroImage, RefusedImagesSayWhy) {
  // Makes an image of four sectors whose table holds the one chunk under test.
  auto with = [](const std::string& id, const std::string& data, int version = 2) {
    Nero n;
    n.version = version;
    n.chunk(id, data);
    return n.image();
  };
  const std::string one = dao(2, 1, {{{2352, 0x07, 0, 0, 2352}}});
  // The cuts fall just inside a part: 60 bytes end within the first row, which needs 22 + 42 = 64,
  // and 21 are one short of the head. Track 1Ah is no number in binary-coded decimal. Mode 107h
  // would pass for 07h if its low byte alone were looked at. In the last ETNF case, 2352 +
  // FFFFFFFFh wraps to 2351 in 32 bits, which lies within the sectors, so the end has to be
  // reckoned in 64 bits.
  const struct {
    std::string image, error;
  } cases[] = {
      {"NER5", "disc.nrg has no Nero footer at its end"},
      {with("DAOX", dao(2, 1, {{{2352, 0x42, 0, 0, 2352}}})), "disc.nrg: track 1 is of mode 42h, which is not read"},
      {with("DAOX", dao(2, 1, {{{2048, 0x07, 0, 0, 2048}}})),
       "disc.nrg: track 1 has sectors of 2048 bytes, which its mode 07h does not"},
      {with("DAOX", dao(2, 1, {{{0, 0x07, 0, 0, 2048}}})), "disc.nrg: track 1 has sectors of 0 bytes"},
      {with("DAOX", dao(2, 1, {{{2352, 0x07, 0, 0, 2000}}})), "disc.nrg: track 1 is not a whole number of sectors"},
      {with("DAOX", dao(2, 1, {{{2352, 0x07, 0, 0, 2352}}, {{2352, 0x07, 2352, 2352, 2352}}}).substr(0, 60)),
       "disc.nrg: its table of tracks is cut short"},
      {with("DAOX", one.substr(0, 21)), "disc.nrg: its table of tracks is cut short"},
      {with("DAOX", dao(2, 0, {{{2352, 0x07, 0, 0, 2352}}})), "disc.nrg: its table of tracks runs from track 0 to 0"},
      {with("DAOX", std::string(70000, '\0')), "disc.nrg: its chunk DAOX is larger than any table of tracks"},
      {with("DAOI", one), "disc.nrg names no track"},  // a version 2 image reads DAOX, not DAOI
      {with("CUEX", std::string("\x41\x1A\x01\x00\0\0\0\0", 8)), "disc.nrg: a cue point names track 1Ah, index 01h"},
      {with("CUEX", std::string("\x41\x01\x01\x00\0\0\0\0\x41\x01\x01\x00\0\0\0\0", 16)),
       "disc.nrg: the cue points give track 1 twice"},
      {with("CUEX", std::string(7, '\0')), "disc.nrg: its cue points are cut short"},
      {with("ETN2", std::string(33, '\0')), "disc.nrg: its table of tracks written one at a time is cut short"},
      {with("ETNF", be_bytes(0, 4) + be_bytes(2352, 4) + be_bytes(0x107, 4) + be_bytes(0, 8), 1),
       "disc.nrg: track 1 is of mode 107h, which is not read"},
      {with("ETNF", be_bytes(2352, 4) + be_bytes(0xFFFFFFFF, 4) + be_bytes(0x07, 4) + be_bytes(0, 8), 1),
       "disc.nrg: track 1 runs into the table of chunks"},
      {with("END!", ""), "disc.nrg names no track"},
  };
  for (const auto& c : cases) {
    std::string error;
    MemoryFile file(c.image, "disc.nrg");
    // A failure is labelled with the message expected, as the image is binary.
    EXPECT_FALSE(read_nrg(file, error)) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

// --- Alcohol ---

// A descriptor of one session whose tracks are (mode, sector size, start, offset, files).
std::string descriptor(const std::vector<std::array<std::uint32_t, 5>>& tracks, const std::string& name = "*.mdf",
                       bool wide = false, std::uint8_t version = 1) {
  auto le = [](std::uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>(v >> (8 * i) & 0xFF);
    return s;
  };
  // The parts lie at fixed places: an 88-byte head, a session of 24 bytes, then 80 bytes a track
  // from 112, a footer of 16 and the file name. With two tracks the footer is at 112 + 160 = 272
  // and the name at 288. The offsets written below are these, so a part that changes its length
  // moves what follows it.
  const std::size_t entries = 112, footer = entries + 80 * tracks.size(), text = footer + 16;
  // The two bytes after the signature are the version: 1 and 3 here, while a case passing 2 is
  // refused as version 2.3.
  std::string d = "MEDIA DESCRIPTOR" + std::string(1, static_cast<char>(version)) + "\x03" + le(0, 2) + le(1, 2);
  d += std::string(80 - d.size(), '\0') + le(88, 4) + le(0, 4);
  d += le(static_cast<std::uint32_t>(-150), 4) + le(100000, 4) + le(1, 2) + static_cast<char>(tracks.size()) + '\0' +
       le(1, 2) + le(tracks.size(), 2) + le(0, 4) + le(entries, 4);
  int point = 1;
  for (const auto& t : tracks) {
    // In an entry the mode is at byte 0, the track number at 4, the sector size at 16, the start
    // at 36, the offset in the file at 40, the count of files at 48 and the place of the footer at
    // 52. The tracks share one footer, so they name the same file.
    std::string e = std::string(1, static_cast<char>(t[0])) + std::string(3, '\0') + static_cast<char>(point++) +
                    std::string(7, '\0') + le(0, 4) + le(t[1], 2);
    e += std::string(36 - e.size(), '\0') + le(t[2], 4) + le(t[3], 8) + le(t[4], 4) + le(footer, 4);
    d += e + std::string(80 - e.size(), '\0');
  }
  d += le(text, 4) + le(wide ? 1 : 0, 4) + std::string(8, '\0');
  // Each byte of the name becomes one UTF-16 unit. It goes through unsigned char because a signed
  // DCh would be widened to FFDCh.
  for (char c : name) d += wide ? le(static_cast<unsigned char>(c), 2) : std::string(1, c);
  d += wide ? std::string(2, '\0') : std::string(1, '\0');
  return d;
}

TEST(MdsImage, TracksAndTheFileTheyNameAndRefusals) {
  std::string error;
  MemoryFile good(descriptor({{{0xAA, 2048, 0, 0, 1}}, {{0xA9, 2448, 300, 2048 * 300, 1}}}), "disc.mds");
  // The star in "*.mdf" is filled from the path given here, not from the source's own name, and
  // its folder is dropped: "dir/Disc One.mds" gives "Disc One.mdf".
  const auto disc = read_mds(good, "dir/Disc One.mds", error);
  ASSERT_TRUE(disc) << error;
  ASSERT_EQ(disc->tracks.size(), 2u);
  EXPECT_EQ(disc->tracks[0].file, "Disc One.mdf");
  EXPECT_EQ(disc->tracks[1].sector_size, 2448u);
  EXPECT_EQ(disc->tracks[1].start, 300);
  // A name in UTF-16 (here units below 100h), read as UTF-8.
  MemoryFile wide(descriptor({{{0xAC, 2352, 0, 0, 1}}}, "\xDCn\xEF.mdf", true), "disc.mds");
  const auto named = read_mds(wide, "disc.mds", error);
  ASSERT_TRUE(named) << error;
  EXPECT_EQ(named->tracks[0].file, "\xC3\x9Cn\xC3\xAF.mdf");

  // The size of a sector is judged together with the mode: 2048 bytes are good for AAh but not for
  // A9h. The signature alone is too short, while 100 bytes of x are long enough and fail on the
  // signature. An empty name still has its closing NUL.
  const struct {
    std::string bytes, error;
  } cases[] = {
      {"MEDIA DESCRIPTOR", "disc.mds is too short to be a media descriptor"},
      {descriptor({{{0xAA, 2048, 0, 0, 1}}}, "*.mdf", false, 2),
       "disc.mds is a media descriptor of version 2.3, which is not read"},
      {std::string(100, 'x'), "disc.mds is not a media descriptor"},
      {descriptor({{{0xAD, 2352, 0, 0, 1}}}), "disc.mds: track 1 is of a kind (mode 173) that is not read"},
      {descriptor({{{0xA9, 2048, 0, 0, 1}}}), "disc.mds: track 1 has sectors of 2048 bytes, which are not read"},
      {descriptor({{{0xAA, 2000, 0, 0, 1}}}), "disc.mds: track 1 has sectors of 2000 bytes, which are not read"},
      {descriptor({{{0xAA, 2048, 0, 0, 2}}}), "disc.mds: track 1 lies in 2 files; one file a track is read"},
      {descriptor({{{0xAA, 2048, 0, 0, 1}}}, ""), "disc.mds: track 1 names no file"},
      {descriptor({{{0xAA, 2048, 0, 0, 1}}}, std::string(1100, 'n')), "disc.mds: the file name of track 1 is longer than any name"},
  };
  for (const auto& c : cases) {
    MemoryFile file(c.bytes, "disc.mds");
    const bool read = read_mds(file, "disc.mds", error).has_value();
    // The string is shared with the reads above, so a descriptor that is read counts as "" and
    // text left from an earlier case cannot pass for its refusal.
    EXPECT_EQ(read ? "" : error, c.error);
  }
}

// --- The checks every kind's runs pass, and recognition by bytes ---

TEST(ImageRuns, RunsThatCannotBeLaid) {
  const auto file = std::make_shared<MemoryFile>(std::string(10 * 2352, '\0'), "x.img");
  auto run = [&](int track, std::int64_t first, std::int64_t count, std::uint64_t offset, std::uint32_t stride,
                 std::uint32_t skip, bool audio) {
    ImageRun r;
    r.track = track;
    // Filled by position, so the values have to follow the order of the piece's fields.
    r.piece = {first, count, file, offset, stride, skip, audio, "x.img"};
    return r;
  };
  // The first case cuts at both ends: a run from -2 loses two sectors, leaving 3 from byte 2 *
  // 2352 = 4704, and one of 100 sectors from byte 11760 keeps the 5 that the ten-sector file still
  // has. A run may touch the next but not share a sector with it: 0 to 4 and 4 overlap. Data needs
  // skip + 2048 bytes, and 400 + 2048 is more than 2352; audio needs all 2352. A run that begins
  // exactly at the file's end is refused, not laid empty.
  const struct {
    std::vector<ImageRun> runs;
    std::string laid;  // or the reason
  } cases[] = {
      {{run(1, -2, 5, 0, 2352, 16, false), run(2, 3, 100, 5 * 2352, 2352, 0, true)}, "0+3@4704/2352+16 3+5@11760/2352+0a"},
      {{run(1, 0, 5, 0, 2352, 16, false), run(2, 4, 1, 0, 2352, 0, true)}, "x.ccd: track 2 overlaps track 1"},
      {{run(1, 0, 5, 0, 2352, 16, false), run(1, 4, 1, 0, 2352, 0, false)}, "x.ccd: track 1 lays its sectors over one another"},
      {{run(1, 0, 5, 0, 2352, 400, false)}, "x.ccd: track 1 has sectors of 2352 bytes, too small for its data"},
      {{run(1, 0, 5, 0, 2048, 0, true)}, "x.ccd: track 1 has sectors of 2048 bytes, too small for its audio"},
      {{run(1, 0x7ffffff0, 100, 0, 2352, 0, true)}, "x.ccd: its tracks run past the end of any disc"},
      {{run(1, 0, 1, 10 * 2352, 2352, 0, true)}, "x.ccd: track 1 starts past the end of x.img"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto layout = lay_image_runs(c.runs, "x.ccd", error);
    EXPECT_EQ(layout ? text_of(*layout) : error, c.laid);
  }
}

TEST(ImageKinds, KnownByTheirBytes) {
  Nero v1, v2;
  v1.version = 1;
  // Recognition and parsing differ: a table that starts with TRACK can be parsed but is not
  // claimed by its bytes, since the disc type has to come first, as a whole word, after remarks at
  // most. The Nero images have no chunks, so the footer is enough, and 18 bytes do for Alcohol.
  const struct {
    std::string bytes, kind;
  } cases[] = {
      {"[CloneCD]\r\nVersion=3\r\n", "CloneCD image"},
      {"\xEF\xBB\xBF[clonecd]\n", "CloneCD image"},
      {"// made by hand\n\nCD_ROM_XA\nTRACK MODE2_RAW\n", "cdrdao table of contents"},
      {"CD_DA", "cdrdao table of contents"},
      {"TRACK AUDIO\n", ""},
      {"CD_ROMX\n", ""},
      {v2.image(), "Nero image"},
      {v1.image(), "Nero image"},
      {"MEDIA DESCRIPTOR\x01\x03", "Alcohol image"},
      {"MEDIA DESCRIPTO", ""},
      {"FILE \"a.bin\" BINARY\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string found;
    // Goes on after a match and joins the names, so a file that two kinds claim fails the
    // comparison instead of passing on the first. A kind without a recognises function is passed
    // over.
    for (const ImageKind& k : image_kinds()) {
      MemoryFile file(c.bytes);
      if (k.recognises && k.recognises(file)) found += (found.empty() ? "" : ", ") + std::string(k.name);
    }
    EXPECT_EQ(found, c.kind) << c.bytes.substr(0, 40);
  }
}

}  // namespace
}  // namespace qf::platform
