/*
 * Turns a disc held as a cue sheet with raw BIN files into other image formats with the same
 * tracks. The Dump constructor puts the BINs on one line of disc addresses; the writers take track
 * bounds from it and sectors through for_each_sector, so the BINs must still be there when a
 * writer runs. Each writer puts out sector data and a table whose offsets have to agree with it.
 * The list of forms binds writers to options and file names, and images_of runs those that suit
 * the disc and are not on disk yet.
 */
#include "tests/support/image_dumps.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "platform/cue_sheet.h"
#include "tests/support/temp_folder.h"

namespace qf::test {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t RAW = 2352;
constexpr std::uint32_t COOKED = 2048;
// Disc address 0 stands at time 00:02:00, two seconds of 75 sectors, so 150 is added to turn an
// address into a time.
constexpr std::uint32_t LEAD_IN = 150;

// A minute is 4500 sectors and a second 75: 4650 gives 1, 62 % 60 = 2 and 0, so 01:02:00. No
// lead-in is added, so lengths can be passed too.
std::string msf_text(std::uint32_t sectors) {
  char b[16];
  std::snprintf(b, sizeof b, "%02u:%02u:%02u", sectors / 4500, sectors / 75 % 60, sectors % 75);
  return b;
}

std::uint8_t bcd(std::uint32_t v) { return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10)); }

// Bytes in the order a format keeps its numbers.
struct Bytes {
  std::string s;
  void u8(std::uint32_t v) { s += static_cast<char>(v & 0xFF); }
  // Appends the low n bytes of v, highest first: be(2352, 2) gives 09 30, where le gives 30 09.
  // Higher bytes are dropped.
  void be(std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) u8(static_cast<std::uint32_t>(v >> (8 * i)));
  }
  void le(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) u8(static_cast<std::uint32_t>(v >> (8 * i)));
  }
  void text(const std::string& t) { s += t; }
  void zeros(std::size_t n) { s.append(n, '\0'); }
};

// The user data of a raw data sector.
const char* user_data(const DumpTrack& t, const char* raw) { return raw + (t.mode2 ? 24 : 16); }

}  // namespace

// Lays the BINs end to end and adds each file's base to the indexes of its tracks. With BINs of
// 1000 and 500 sectors the bases are 0 and 1000, so a track in the second with INDEX 00 at 0 and
// INDEX 01 at 150 gets pregap 1000 and start 1150. Throws when the sheet cannot be parsed or has
// another layout.
Dump::Dump(const fs::path& cue) {
  std::string error;
  const auto sheet = platform::parse_cue_sheet(read_file(cue), cue.filename().string(), error);
  if (!sheet) throw std::runtime_error(error);
  std::vector<std::uint32_t> bases;
  for (const std::string& name : sheet->files) {
    bins_.push_back(cue.parent_path() / name);
    bases.push_back(sectors_);
    bin_sectors_.push_back(static_cast<std::uint32_t>(fs::file_size(bins_.back()) / RAW));
    sectors_ += bin_sectors_.back();
  }
  for (const platform::CueTrack& c : sheet->tracks) {
    // A gap that the sheet only declares has no sectors in the BIN and would shift the addresses
    // after it, and the writers count on sectors of 2352 bytes.
    if (c.pregap || c.postgap || platform::cue_sector_bytes(c.mode) != RAW)
      throw std::runtime_error(cue.string() + " is not laid out as the disc builder lays one out");
    DumpTrack t;
    t.number = c.number;
    t.audio = c.mode == platform::CueMode::audio;
    t.mode2 = c.mode == platform::CueMode::mode2_2352;
    t.start = bases[c.file] + c.index1;
    t.pregap = bases[c.file] + c.index0.value_or(c.index1);
    // A track ends where the next one's pregap begins, so pregap sectors belong to the later track
    // and no sector is counted twice.
    if (!tracks_.empty()) tracks_.back().end = t.pregap;
    tracks_.push_back(t);
  }
  tracks_.back().end = sectors_;
}

// A run may cross from one BIN into the next: with BINs of 1000 and 500 sectors, 200 sectors from
// 900 on are 100 from the end of the first and 100 from the start of the second. The buffer is
// reused, so `each` must copy what it wants to keep. The run ends early when the BINs do.
void Dump::for_each_sector(std::uint32_t first, std::uint32_t count, const std::function<void(const char*)>& each) const {
  std::vector<char> raw(RAW);
  std::uint32_t base = 0;
  for (std::size_t b = 0; b < bins_.size() && count > 0; base += bin_sectors_[b], ++b) {
    if (first >= base + bin_sectors_[b]) continue;
    std::ifstream in(bins_[b], std::ios::binary);
    in.seekg(static_cast<std::streamoff>(std::uint64_t{first - base} * RAW));
    for (; count > 0 && first < base + bin_sectors_[b]; ++first, --count) {
      in.read(raw.data(), RAW);
      each(raw.data());
    }
  }
}

void write_clonecd(const Dump& dump, const fs::path& ccd, bool subcode) {
  fs::path img = ccd, sub = ccd;
  img.replace_extension(".img");
  sub.replace_extension(".sub");
  {
    std::ofstream out(img, std::ios::binary);
    dump.for_each_sector(0, dump.sectors(), [&](const char* raw) { out.write(raw, RAW); });
  }
  if (subcode) {
    std::ofstream out(sub, std::ios::binary);
    const std::string none(96, '\0');
    for (std::uint32_t s = 0; s < dump.sectors(); ++s) out << none;
  }
  const auto& tracks = dump.tracks();
  // The 3 extra entries are the points A0, A1 and A2 written below ahead of the tracks; the count
  // must match the add_entry calls.
  std::string t = "[CloneCD]\r\nVersion=3\r\n[Disc]\r\nTocEntries=" + std::to_string(tracks.size() + 3) +
                  "\r\nSessions=1\r\nDataTracksScrambled=0\r\nCDTextLength=0\r\n[Session 1]\r\nPreGapMode=" +
                  (tracks.front().audio ? "0" : "1") + "\r\nPreGapSubC=0\r\n";
  int entry = 0;
  // PLBA is worked out from the time fields, even for A0 and A1, whose minute is a track number:
  // minute 1 alone gives 60 * 75 - 150 = 4350.
  auto add_entry = [&](std::uint32_t point, std::uint32_t control, std::uint32_t m, std::uint32_t s, std::uint32_t f) {
    const long lba = static_cast<long>((m * 60 + s) * 75 + f) - static_cast<long>(LEAD_IN);
    char b[400];
    std::snprintf(b, sizeof b,
                  "[Entry %d]\r\nSession=1\r\nPoint=0x%02x\r\nADR=0x01\r\nControl=0x%02x\r\nTrackNo=0\r\nAMin=0\r\n"
                  "ASec=0\r\nAFrame=0\r\nALBA=-150\r\nZero=0\r\nPMin=%u\r\nPSec=%u\r\nPFrame=%u\r\nPLBA=%ld\r\n",
                  entry++, point, control, m, s, f, lba);
    t += b;
  };
  auto at = [&](std::uint32_t point, std::uint32_t control, std::uint32_t lba) {
    const std::uint32_t a = lba + LEAD_IN;
    add_entry(point, control, a / 4500, a / 75 % 60, a % 75);
  };
  const std::uint32_t data_control = 0x04;
  // A0 carries the first track's number as its minute (fixed at 1) and the disc type as its
  // second, 0x20 for mode 2. A1 carries the last track's number, and A2 the address where the
  // lead-out begins.
  add_entry(0xA0, tracks.front().audio ? 0 : data_control, 1, tracks.front().mode2 ? 0x20 : 0, 0);
  add_entry(0xA1, tracks.back().audio ? 0 : data_control, static_cast<std::uint32_t>(tracks.back().number), 0, 0);
  at(0xA2, tracks.back().audio ? 0 : data_control, dump.sectors());
  for (const DumpTrack& d : tracks) at(static_cast<std::uint32_t>(d.number), d.audio ? 0 : data_control, d.start);
  for (const DumpTrack& d : tracks) {
    t += "[TRACK " + std::to_string(d.number) + "]\r\nMODE=" + (d.audio ? "0" : d.mode2 ? "2" : "1") + "\r\n";
    if (d.pregap != d.start) t += "INDEX 0=" + std::to_string(d.pregap) + "\r\n";
    t += "INDEX 1=" + std::to_string(d.start) + "\r\n";
  }
  std::ofstream(ccd, std::ios::binary) << t;
}

// Writes the table's text and the sectors in one pass. A track's text must be made before its
// sectors are written, because data_at and audio_at then still hold the offset where the track
// begins.
void write_cdrdao_toc(const Dump& dump, const fs::path& toc, TocStyle style) {
  const bool cooked = style == TocStyle::cooked_wave;
  fs::path data = toc, audio = toc;
  data.replace_extension(cooked ? ".data" : ".bin");
  audio.replace_extension(".wav");
  std::ofstream data_out(data, std::ios::binary);
  std::ofstream audio_out;
  // The WAVE header states its length ahead of the samples, so the audio is summed first, without
  // pregaps, as the loop below leaves them out too.
  if (cooked) {
    std::uint64_t audio_bytes = 0;
    for (const DumpTrack& d : dump.tracks())
      if (d.audio) audio_bytes += std::uint64_t{d.end - d.start} * RAW;
    audio_out.open(audio, std::ios::binary);
    Bytes h;
    h.text("RIFF");
    // The RIFF size covers what follows it: "WAVE" 4, the format chunk 24, the LIST chunk 12, the
    // data chunk's header 8, then the samples. 100 sectors give 48 + 235200 = 235248.
    h.le(4 + 24 + 12 + 8 + audio_bytes, 4);
    h.text("WAVE");
    h.text("LIST");  // a chunk before the format, passed over
    h.le(4, 4);
    h.text("INFO");
    h.text("fmt ");
    h.le(16, 4);
    h.le(1, 2);
    h.le(2, 2);
    h.le(44100, 4);
    h.le(44100 * 4, 4);
    h.le(4, 2);
    h.le(16, 2);
    h.text("data");
    h.le(audio_bytes, 4);
    audio_out << h.s;
  }
  std::string t = dump.tracks().front().mode2 ? "CD_ROM_XA\n\n" : "CD_ROM\n\n";
  // The escaped quotes and the // belong to the title, so a reader has to recognise strings before
  // it strips remarks.
  if (style == TocStyle::read_cd)
    t += "CATALOG \"0000000000000\"\nCD_TEXT {\n  LANGUAGE_MAP {\n    0 : EN\n  }\n  LANGUAGE 0 {\n"
         "    TITLE \"A \\\"test\\\" disc // not a remark\"\n    SIZE_INFO { 0, 1, 2 }\n  }\n}\n\n";
  std::uint64_t data_at = 0, audio_at = 0;  // bytes written to each file
  for (const DumpTrack& d : dump.tracks()) {
    const std::uint32_t sectors = d.end - d.pregap, pregap = d.start - d.pregap;
    const std::uint32_t size = cooked && !d.audio ? COOKED : RAW;
    t += "// Track " + std::to_string(d.number) + "\n";
    if (d.audio) {
      t += "TRACK AUDIO\nNO COPY\nNO PRE_EMPHASIS\nTWO_CHANNEL_AUDIO\n";
    } else {
      t += std::string("TRACK ") + (d.mode2 ? (cooked ? "MODE2_FORM1" : "MODE2_RAW") : (cooked ? "MODE1" : "MODE1_RAW")) +
           "\nNO COPY\n";
    }
    if (style == TocStyle::read_cd && d.audio)
      t += "ISRC \"GBAAA0000001\"\nCD_TEXT { LANGUAGE 0 { TITLE \"{ track }\" } }\n";
    switch (style) {
      case TocStyle::one_file:
        // A time into the one file, which holds the disc from sector 0 on.
        t += "FILE \"" + data.filename().string() + "\" " + msf_text(d.pregap) + " " + msf_text(sectors) + "\n";
        // The stretch named above includes the pregap, and START tells how much of it comes before
        // INDEX 01: pregap 1000 and start 1150 give 00:02:00.
        if (pregap > 0) t += "START " + msf_text(pregap) + "\n";
        break;
      case TocStyle::read_cd:
        if (d.audio) {
          t += "FILE \"" + data.filename().string() + "\" #" + std::to_string(data_at) + " 0 " + msf_text(sectors) + "\n";
        } else {
          t += "DATAFILE \"" + data.filename().string() + "\" " + (data_at > 0 ? "#" + std::to_string(data_at) + " " : "") +
               msf_text(sectors) + " // length in bytes: " + std::to_string(std::uint64_t{sectors} * size) + "\n";
        }
        if (pregap > 0) t += "START " + msf_text(pregap) + "\n";
        if (d.audio) t += "INDEX 00:00:10\n";
        break;
      case TocStyle::cooked_wave:
        // The pregap as zeros or silence, the rest from the files.
        if (pregap > 0) t += "PREGAP " + msf_text(pregap) + "\n";
        // Audio is placed in samples of 4 bytes, 588 to a sector, so 100 sectors count 58800; data
        // is placed in bytes.
        if (d.audio) {
          t += "FILE \"" + audio.filename().string() + "\" " + std::to_string(audio_at / 4) + " " +
               std::to_string(std::uint64_t{d.end - d.start} * RAW / 4) + "\n";
        } else {
          t += "DATAFILE \"" + data.filename().string() + "\" #" + std::to_string(data_at) + " " +
               std::to_string(std::uint64_t{d.end - d.start} * size) + "\n";
        }
        break;
    }
    t += "\n";
    // The sectors: raw data and audio with its samples high byte first in the one file, or
    // the data's user data and the audio as a WAVE file's samples.
    const std::uint32_t from = cooked ? d.start : d.pregap;
    dump.for_each_sector(from, d.end - from, [&](const char* raw) {
      if (d.audio && cooked) {
        audio_out.write(raw, RAW);
        audio_at += RAW;
      } else if (d.audio) {
        std::string frame(raw, RAW);
        for (std::size_t i = 0; i + 1 < frame.size(); i += 2) std::swap(frame[i], frame[i + 1]);
        data_out << frame;
        data_at += RAW;
      } else {
        data_out.write(cooked ? user_data(d, raw) : raw, size);
        data_at += size;
      }
    });
  }
  std::ofstream(toc, std::ios::binary) << t;
}

// Writes the sectors first, noting where each track lands, then the chunks that describe them, and
// last a footer that points back to the first chunk.
void write_nrg(const Dump& dump, const fs::path& nrg, NrgForm form) {
  const bool v2 = form.version == 2;
  std::ofstream out(nrg, std::ios::binary);
  struct Placed {
    // Byte offsets into the image file, not disc addresses; `end` is the byte after the track's
    // last.
    std::uint64_t index0, index1, end;
    std::uint32_t size;
    std::uint8_t mode;
  };
  std::vector<Placed> placed;
  std::uint64_t at = 0;
  for (const DumpTrack& d : dump.tracks()) {
    Placed p{};
    switch (d.audio ? NrgData::raw : form.data) {
      case NrgData::raw:
        p.size = RAW;
        p.mode = d.audio ? 0x07 : d.mode2 ? 0x06 : 0x05;
        break;
      case NrgData::cooked:
        p.size = COOKED;
        p.mode = d.mode2 ? 0x02 : 0x00;
        break;
      // Callers must keep this form to discs whose data tracks are all mode 2; the list of forms
      // marks it mode2_only.
      case NrgData::mode2_2336:
        if (!d.mode2) throw std::runtime_error("a mode 1 track has no 2336-byte form");
        p.size = 2336;
        p.mode = 0x03;
        break;
    }
    // Written at once, the first track's pregap is the image's first sectors (zeros here);
    // written one at a time, a track is its sectors from its INDEX 01 on.
    const std::uint32_t from = form.one_at_a_time ? d.start : d.pregap;
    // The 150 sectors before address 0 are not in the dump, so they are made up here. A raw track
    // 1 with pregap and start 0 and end 1000 gets index0 0, index1 150 * 2352 = 352800 and end
    // 1150 * 2352 = 2704800.
    const std::uint32_t lead = !form.one_at_a_time && d.number == 1 ? LEAD_IN : 0;
    p.index0 = at;
    p.index1 = at + std::uint64_t{d.start - from + lead} * p.size;
    p.end = at + std::uint64_t{d.end - from + lead} * p.size;
    out << std::string(std::size_t{lead} * p.size, '\0');
    dump.for_each_sector(from, d.end - from, [&](const char* raw) {
      // Raw, the user data alone, or a mode 2 sector after its sync and header.
      out.write(p.size == RAW ? raw : p.size == COOKED ? user_data(d, raw) : raw + 16, p.size);
    });
    at = p.end;
    placed.push_back(p);
  }
  const auto& tracks = dump.tracks();
  const auto n = tracks.size();
  Bytes c;
  // The length counts the data alone, without the 8 bytes of id and length.
  auto chunk = [&](const char* id, const std::string& data) {
    c.text(id);
    c.be(data.size(), 4);
    c.text(data);
  };
  if (form.one_at_a_time) {
    Bytes e;
    for (std::size_t i = 0; i < n; ++i) {
      const int w = v2 ? 8 : 4;
      e.be(placed[i].index1, w);
      e.be(placed[i].end - placed[i].index1, w);
      e.be(placed[i].mode, 4);
      e.be(tracks[i].start, 4);
      e.be(0, w);
    }
    chunk(v2 ? "ETN2" : "ETNF", e.s);
  } else {
    Bytes cues;
    // An 8-byte cue point. Version 2 keeps the address signed, so -150 is stored as FF FF FF 6A;
    // version 1 counts from the lead-in, so the same point is 0.
    auto cue = [&](const DumpTrack& d, std::uint8_t track, std::uint8_t index, long lba) {
      cues.u8(d.audio ? 0x01 : 0x41);
      cues.u8(track);
      cues.u8(index);
      cues.u8(0);
      if (v2) {
        cues.be(static_cast<std::uint32_t>(lba), 4);
      } else {
        cues.be(static_cast<std::uint32_t>(lba + static_cast<long>(LEAD_IN)), 4);  // from 00:00:00
      }
    };
    // The lead-in first, as track 0.
    cue(tracks.front(), 0x00, 0x00, -static_cast<long>(LEAD_IN));
    for (const DumpTrack& d : tracks) {
      // Track 1 starts at -150 to agree with the zeros written ahead of its sectors.
      const long pregap = d.number == 1 ? -static_cast<long>(LEAD_IN) : static_cast<long>(d.pregap);
      cue(d, bcd(static_cast<std::uint32_t>(d.number)), 0x00, pregap);
      cue(d, bcd(static_cast<std::uint32_t>(d.number)), 0x01, static_cast<long>(d.start));
    }
    cue(tracks.back(), 0xAA, 0x01, static_cast<long>(dump.sectors()));
    chunk(v2 ? "CUEX" : "CUES", cues.s);
    Bytes dao;
    // A row is 18 bytes and three offsets: 18 + 3 * 8 = 42, or 18 + 3 * 4 = 30. The 22 below is
    // the header before the rows, so three version 2 tracks give 22 + 126 = 148.
    const std::size_t row = v2 ? 42 : 30;
    dao.be(22 + n * row, 4);
    dao.zeros(14);
    dao.be(tracks.front().audio ? 0 : 1, 2);
    dao.u8(1);
    dao.u8(static_cast<std::uint32_t>(n));
    for (const Placed& p : placed) {
      dao.zeros(12);
      dao.be(p.size, 2);
      dao.u8(p.mode);
      dao.u8(0);
      dao.u8(0);
      dao.u8(1);
      for (const std::uint64_t v : {p.index0, p.index1, p.end}) dao.be(v, v2 ? 8 : 4);
    }
    chunk(v2 ? "DAOX" : "DAOI", dao.s);
  }
  Bytes sinf, mtyp;
  sinf.be(n, 4);
  mtyp.be(1, 4);
  chunk("SINF", sinf.s);
  chunk("MTYP", mtyp.s);
  chunk("END!", "");
  Bytes footer;
  // A reader starts from the file's end: the last 12 bytes (8 in version 1) give the offset of the
  // first chunk, which is where the sectors stop.
  footer.text(v2 ? "NER5" : "NERO");
  footer.be(at, v2 ? 8 : 4);
  out << c.s << footer.s;
}

void write_mds(const Dump& dump, const fs::path& mds, MdsForm form) {
  fs::path mdf = mds;
  mdf.replace_extension(".mdf");
  {
    std::ofstream out(mdf, std::ios::binary);
    dump.for_each_sector(0, dump.sectors(), [&](const char* raw) { out.write(raw, RAW); });
  }
  const auto& tracks = dump.tracks();
  const std::size_t n = tracks.size();
  constexpr std::size_t HEAD = 88, SESSION = 24, ENTRY = 80;
  // The tables point forward to each other, so their places are worked out before anything is
  // written, and the order and sizes below must match. With two tracks the entries are at 112, the
  // extras at 512, the footer at 528 and the name at 544.
  const std::size_t entries_at = HEAD + SESSION, extras_at = entries_at + (n + 3) * ENTRY;
  const std::size_t footer_at = extras_at + n * 8, name_at = footer_at + 16;
  Bytes b;
  b.text("MEDIA DESCRIPTOR");
  b.u8(1);
  b.u8(3);
  b.le(0, 2);   // a CD-ROM
  b.le(1, 2);   // one session
  // Fills up to offset 80, so that the two numbers after it end the header at byte 88.
  b.zeros(80 - b.s.size());
  b.le(HEAD, 4);
  b.le(0, 4);
  // The session.
  b.le(static_cast<std::uint32_t>(-static_cast<std::int32_t>(LEAD_IN)), 4);
  b.le(dump.sectors(), 4);
  b.le(1, 2);
  b.u8(static_cast<std::uint32_t>(n + 3));
  b.u8(3);
  b.le(1, 2);
  b.le(n, 2);
  b.le(0, 4);
  b.le(entries_at, 4);
  // Appends one row of exactly 80 bytes, its zeros counted from where the row began. Mode 0 marks
  // the A0 to A2 rows, which have no sectors of their own, so their size, address and footer
  // fields are 0.
  auto entry = [&](std::uint32_t mode, std::uint32_t control, std::uint32_t point, std::uint32_t lba, std::size_t extra,
                   std::uint64_t offset) {
    const std::size_t from = b.s.size();
    const std::uint32_t a = lba + LEAD_IN;
    b.u8(mode);
    b.u8(0);
    b.u8(control);
    b.u8(0);
    b.u8(point);
    b.zeros(4);
    b.u8(a / 4500);
    b.u8(a / 75 % 60);
    b.u8(a % 75);
    b.le(extra, 4);
    b.le(mode == 0 ? 0 : RAW, 2);
    b.zeros(36 - (b.s.size() - from));
    b.le(mode == 0 ? 0 : lba, 4);
    b.le(offset, 8);
    b.le(mode == 0 ? 0 : 1, 4);
    b.le(mode == 0 ? 0 : footer_at, 4);
    b.zeros(ENTRY - (b.s.size() - from));
  };
  // entry() adds the 150 back, so track 1 gives 4500 and the time 01:00:00, with the track number
  // as the minute.
  entry(0, 0x14, 0xA0, static_cast<std::uint32_t>(tracks.front().number) * 4500 - LEAD_IN, 0, 0);
  entry(0, 0x14, 0xA1, static_cast<std::uint32_t>(tracks.back().number) * 4500 - LEAD_IN, 0, 0);
  entry(0, 0x14, 0xA2, dump.sectors(), 0, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const DumpTrack& d = tracks[i];
    entry(d.audio ? 0xA9 : d.mode2 ? 0xAC : 0xAA, d.audio ? 0x10 : 0x14, static_cast<std::uint32_t>(d.number), d.start,
          extras_at + i * 8, std::uint64_t{d.start} * RAW);
  }
  // One pair of lengths, pregap and track, of 8 bytes each track, in the order the entries point
  // to them. Track 1 states 150 although the sector file does not hold those.
  for (const DumpTrack& d : tracks) {
    b.le(d.number == 1 ? LEAD_IN : d.start - d.pregap, 4);
    b.le(d.end - d.start, 4);
  }
  b.le(name_at, 4);
  b.le(form.wide_name ? 1 : 0, 4);
  b.zeros(8);
  const std::string name = form.star_name ? "*.mdf" : mdf.filename().string();
  // Widening puts a zero after each byte, which is right UTF-16 for ASCII names only. The
  // terminator has the same width as a character.
  for (const char ch : name) b.le(static_cast<unsigned char>(ch), form.wide_name ? 2 : 1);
  b.zeros(form.wide_name ? 2 : 1);
  std::ofstream(mds, std::ios::binary) << b.s;
}

const std::vector<ImageForm>& image_forms() {
  // Built once and never changed, so the pointers images_of returns stay valid. The images share a
  // folder, so a new row needs a file name whose companion files (.img, .bin, .mdf and the like)
  // clash with no other row's.
  static const std::vector<ImageForm> forms = {
      {"clonecd", "disc.ccd", [](const Dump& d, const fs::path& f) { write_clonecd(d, f); }},
      {"clonecd-without-sub", "nosub.ccd", [](const Dump& d, const fs::path& f) { write_clonecd(d, f, false); }},
      {"toc", "cdrdao.toc", [](const Dump& d, const fs::path& f) { write_cdrdao_toc(d, f); }, Libcdio::bytes},
      {"toc-as-read", "read.toc", [](const Dump& d, const fs::path& f) { write_cdrdao_toc(d, f, TocStyle::read_cd); }},
      {"toc-cooked-wave", "cooked.toc",
       [](const Dump& d, const fs::path& f) { write_cdrdao_toc(d, f, TocStyle::cooked_wave); }},
      {"nrg", "disc.nrg", [](const Dump& d, const fs::path& f) { write_nrg(d, f); }, Libcdio::tracks},
      {"nrg-cooked", "cooked.nrg", [](const Dump& d, const fs::path& f) { write_nrg(d, f, {2, NrgData::cooked}); },
       Libcdio::tracks},
      {"nrg-2336", "mode2.nrg", [](const Dump& d, const fs::path& f) { write_nrg(d, f, {2, NrgData::mode2_2336}); },
       Libcdio::bytes, true},
      {"nrg-version-1", "old.nrg", [](const Dump& d, const fs::path& f) { write_nrg(d, f, {1, NrgData::raw}); },
       Libcdio::tracks},
      {"nrg-version-1-2336", "old2.nrg", [](const Dump& d, const fs::path& f) { write_nrg(d, f, {1, NrgData::mode2_2336}); },
       Libcdio::bytes, true},
      {"nrg-one-at-a-time", "tao.nrg", [](const Dump& d, const fs::path& f) { write_nrg(d, f, {2, NrgData::raw, true}); }},
      {"mds", "disc.mds", [](const Dump& d, const fs::path& f) { write_mds(d, f); }},
      {"mds-named-in-utf16", "wide.mds", [](const Dump& d, const fs::path& f) { write_mds(d, f, {false, true}); }},
  };
  return forms;
}

std::vector<std::pair<const ImageForm*, fs::path>> images_of(const fs::path& cue, const Dump& dump) {
  std::vector<std::pair<const ImageForm*, fs::path>> out;
  const bool mode2 = std::any_of(dump.tracks().begin(), dump.tracks().end(), [](const DumpTrack& t) { return t.mode2; });
  for (const ImageForm& form : image_forms()) {
    if (form.mode2_only && !mode2) continue;
    const fs::path image = cue.parent_path() / form.file;
    // Only the image's own name is looked for: one left by an earlier call is reused as it is,
    // even for a different dump.
    if (!fs::exists(image)) form.make(dump, image);
    out.emplace_back(&form, image);
  }
  return out;
}

}  // namespace qf::test
