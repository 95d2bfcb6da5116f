// A CloneCD image's table of contents, NAME.ccd: lines of text (CR LF or LF, a UTF-8 byte order
// mark passed over), each a [SECTION], a KEY=VALUE line, blank, or a remark (";" or "#" first).
// Section and key names are matched without regard to case, and blanks around them and around
// a value are no part of them. A number is decimal (an optional "-") or hexadecimal ("0x" first).
//
//   [CloneCD]           Version=N                          passed over
//   [Disc]              TocEntries=N, Sessions=N, CDTextLength=N   passed over;
//                       DataTracksScrambled=1              refused: such data cannot be read
//   [Session N]         PreGapMode=N, PreGapSubC=N         passed over
//   [Entry N]           one entry of the disc's table of contents, N 0 to 999:
//                       Session=S (1 when not given), Point=P, ADR=A (1 when not given),
//                       Control=C, PLBA=L or PMin/PSec/PFrame (the point's address as a time
//                       of the disc: L = (PMin * 60 + PSec) * 75 + PFrame - 150); the rest
//                       (TrackNo, AMin, ASec, AFrame, ALBA, Zero) passed over.
//                       With ADR 1, a point 1 to 99 is that track, starting at L (its INDEX 1),
//                       a data track when C has bit 4 (04h) set; point A2h is the lead-out of
//                       session S, at L. Every other entry (A0h, A1h, ADR 5) says nothing of
//                       the sectors.
//   [TRACK N]           N 1 to 99: MODE=0 (audio), 1 or 2 (data in mode 1, or mode 2 form 1),
//                       INDEX 0=L (where the track's pregap begins), INDEX 1=L and the
//                       higher indexes passed over (the entry gives the track's start)
//   [CDText] and any other section   passed over
//
// The image, NAME.img beside the table, holds every session's sectors one after another, 2352
// bytes each: the first session's from sector 0 on, each later one's from its first track's
// INDEX 0 (its INDEX 1 when the table gives none) up to its lead-out, the gap between sessions
// (lead-out and lead-in) being none of the image's. A track runs up to the next one's INDEX 0
// (its INDEX 1 when none is given) or to its session's lead-out; an audio track's pregap is
// its own, a data track's user data begins at its INDEX 1. Without a lead-out the last track
// runs to the end of the image.
#include "platform/clonecd_image.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/audio_track.h"
#include "platform/image_tracks.h"
#include "platform/named_file.h"

namespace qf::platform {

namespace fs = std::filesystem;

namespace {

constexpr int LAST_ENTRY = 999;
constexpr int LAST_INDEX = 99;
constexpr std::int64_t LEAD_OUT_POINT = 0xA2;
constexpr std::int64_t LEAD_IN = 150;  // sector 0 lies at 00:02:00

std::string upper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A number as the table writes one; nothing for anything else or one beyond any disc.
std::optional<std::int64_t> number_of(std::string_view s) {
  bool negative = false;
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  } else if (!s.empty() && s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  if (s.empty() || s.size() > 10) return std::nullopt;
  std::int64_t n = 0;
  for (char c : s) {
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : base == 16 && std::isxdigit(static_cast<unsigned char>(c))
                          ? std::toupper(static_cast<unsigned char>(c)) - 'A' + 10
                          : -1;
    if (digit < 0 || digit >= base) return std::nullopt;
    n = n * base + digit;
  }
  if (n > LAST_DISC_SECTOR) return std::nullopt;
  return negative ? -n : n;
}

// A section name's number: "ENTRY 12" with `word` "ENTRY" gives 12.
std::optional<std::int64_t> numbered(const std::string& section, std::string_view word) {
  if (section.size() <= word.size() || section.compare(0, word.size(), word) != 0) return std::nullopt;
  const std::string_view rest = std::string_view(section).substr(word.size());
  if (rest.front() != ' ' && rest.front() != '\t') return std::nullopt;
  return number_of(trimmed(rest));
}

struct Entry {
  std::int64_t session = 1;
  std::optional<std::int64_t> point;
  std::int64_t adr = 1;
  std::int64_t control = 0;
  std::optional<std::int64_t> plba, pmin, psec, pframe;
};

struct TrackSection {
  std::optional<std::int64_t> mode;
  std::optional<std::int64_t> index0;
};

class Parser {
 public:
  Parser(std::string_view name, std::string& error) : name_(name), error_(error) {}

  std::optional<CloneCdToc> parse(std::string_view text) {
    if (text.size() > LARGEST_CLONECD_TOC) return fail(std::string(name_) + " is too large to be a CloneCD table of contents");
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    for (std::size_t start = 0; start < text.size(); ++line_) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      start = end + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.find('\0') != std::string_view::npos) return fail(at_line("holds a NUL byte"));
      if (!take_line(trimmed(line))) return std::nullopt;
    }
    return finish();
  }

 private:
  std::nullopt_t fail(std::string why) {
    error_ = std::move(why);
    return std::nullopt;
  }
  std::string at_line(const std::string& why) const {
    return std::string(name_) + ": line " + std::to_string(line_) + ": " + why;
  }
  std::string of_table(const std::string& why) const { return std::string(name_) + ": " + why; }
  bool refuse(const std::string& why) {
    error_ = at_line(why);
    return false;
  }

  bool take_line(std::string_view line) {
    if (line.empty() || line.front() == ';' || line.front() == '#') return true;
    if (line.front() == '[') {
      if (line.back() != ']') return refuse("a section name has no closing ]");
      return take_section(trimmed(line.substr(1, line.size() - 2)));
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      // CD-TEXT and sections the program does not know may hold anything.
      if (section_ == Kind::other) return true;
      return refuse(std::string(line.substr(0, 40)) + " is no KEY=VALUE line");
    }
    const std::string_view written = trimmed(line.substr(0, equals));
    written_key_ = std::string(written.substr(0, 40));
    const std::string key = upper(written);
    const std::string_view value = trimmed(line.substr(equals + 1));
    switch (section_) {
      case Kind::disc: return take_disc(key, value);
      case Kind::entry: return take_entry(key, value);
      case Kind::track: return take_track(key, value);
      case Kind::other: break;
    }
    return true;
  }

  bool take_section(std::string_view written) {
    const std::string section = upper(written);
    const std::string shown = "[" + std::string(written.substr(0, 40)) + "]";
    section_ = Kind::other;
    if (section == "DISC") {
      section_ = Kind::disc;
    } else if (section.rfind("ENTRY", 0) == 0) {
      const std::optional<std::int64_t> n = numbered(section, "ENTRY");
      if (!n || *n < 0 || *n > LAST_ENTRY) return refuse(shown + " is not an entry 0 to 999");
      if (!entries_.emplace(*n, Entry{}).second) return refuse("[Entry " + std::to_string(*n) + "] is given twice");
      entry_ = &entries_[*n];
      section_ = Kind::entry;
    } else if (section.rfind("TRACK", 0) == 0) {
      const std::optional<std::int64_t> n = numbered(section, "TRACK");
      if (!n || *n < 1 || *n > LAST_DISC_TRACK) return refuse(shown + " is not a track 1 to 99");
      if (!track_sections_.emplace(*n, TrackSection{}).second)
        return refuse("[TRACK " + std::to_string(*n) + "] is given twice");
      track_ = &track_sections_[*n];
      section_ = Kind::track;
    }
    return true;
  }

  // The value of the line's key as a number; nothing, and the line refused, for anything else.
  std::optional<std::int64_t> value_number(std::string_view value) {
    const std::optional<std::int64_t> n = number_of(value);
    if (!n) refuse(written_key_ + "=" + std::string(value.substr(0, 20)) + " is not a number");
    return n;
  }

  bool take_disc(const std::string& key, std::string_view value) {
    if (key != "DATATRACKSSCRAMBLED") return true;
    const std::optional<std::int64_t> n = value_number(value);
    if (!n) return false;
    if (*n != 0) return refuse("its data tracks are scrambled, which the program does not read");
    return true;
  }

  bool take_entry(const std::string& key, std::string_view value) {
    std::optional<std::int64_t>* field = nullptr;
    std::optional<std::int64_t> session, adr, control;
    if (key == "SESSION") field = &session;
    else if (key == "POINT") field = &entry_->point;
    else if (key == "ADR") field = &adr;
    else if (key == "CONTROL") field = &control;
    else if (key == "PLBA") field = &entry_->plba;
    else if (key == "PMIN") field = &entry_->pmin;
    else if (key == "PSEC") field = &entry_->psec;
    else if (key == "PFRAME") field = &entry_->pframe;
    else return true;
    *field = value_number(value);
    if (!*field) return false;
    if (session) entry_->session = *session;
    if (adr) entry_->adr = *adr;
    if (control) entry_->control = *control;
    return true;
  }

  bool take_track(const std::string& key, std::string_view value) {
    if (key == "MODE") {
      track_->mode = value_number(value);
      if (!track_->mode) return false;
      if (*track_->mode < 0 || *track_->mode > 2)
        return refuse("MODE=" + std::to_string(*track_->mode) + " is no mode the program reads (0 audio, 1, 2)");
      return true;
    }
    if (key.rfind("INDEX", 0) != 0) return true;
    const std::optional<std::int64_t> index = numbered(key, "INDEX");
    if (!index || *index < 0 || *index > LAST_INDEX) return refuse(written_key_ + " is not an INDEX 0 to 99");
    const std::optional<std::int64_t> at = value_number(value);
    if (!at) return false;
    if (*index == 0) track_->index0 = *at;
    return true;
  }

  // The tracks and lead-outs of the entries, checked against one another.
  std::optional<CloneCdToc> finish() {
    CloneCdToc toc;
    std::map<std::int64_t, CloneCdTrack> tracks;
    for (const auto& [number, e] : entries_) {
      if (!e.point) return fail(of_table("[Entry " + std::to_string(number) + "] has no Point"));
      if (e.adr != 1) continue;
      const bool track = *e.point >= 1 && *e.point <= LAST_DISC_TRACK;
      if (!track && *e.point != LEAD_OUT_POINT) continue;
      std::optional<std::int64_t> at = e.plba;
      if (!at && e.pmin && e.psec && e.pframe) at = (*e.pmin * 60 + *e.psec) * CD_SECTORS_PER_SECOND + *e.pframe - LEAD_IN;
      if (!at) return fail(of_table("[Entry " + std::to_string(number) + "] gives no address (PLBA)"));
      if (e.session < 1 || e.session > LAST_DISC_TRACK)
        return fail(of_table("[Entry " + std::to_string(number) + "] is in session " + std::to_string(e.session) +
                             ", not 1 to 99"));
      const int session = static_cast<int>(e.session);
      if (!track) {
        if (std::any_of(toc.lead_outs.begin(), toc.lead_outs.end(), [&](const auto& l) { return l.first == session; }))
          return fail(of_table("session " + std::to_string(session) + " has two lead-outs"));
        toc.lead_outs.emplace_back(session, *at);
        continue;
      }
      CloneCdTrack t;
      t.number = static_cast<int>(*e.point);
      t.session = session;
      t.start = *at;
      t.mode = (e.control & 0x04) != 0 ? 1 : 0;
      if (!tracks.emplace(*e.point, t).second) return fail(of_table("track " + std::to_string(*e.point) + " is given twice"));
    }
    if (tracks.empty()) return fail(std::string(name_) + " names no track");
    std::sort(toc.lead_outs.begin(), toc.lead_outs.end());
    for (auto& [number, t] : tracks) {
      if (const auto s = track_sections_.find(number); s != track_sections_.end()) {
        if (s->second.mode) t.mode = static_cast<int>(*s->second.mode);
        t.index0 = s->second.index0;
      }
      if (t.index0 && *t.index0 > t.start)
        return fail(of_table("track " + std::to_string(t.number) + " has its INDEX 0 after its INDEX 1"));
      if (!toc.tracks.empty()) {
        const CloneCdTrack& before = toc.tracks.back();
        if (t.session < before.session)
          return fail(of_table("track " + std::to_string(t.number) + " lies in a session before track " +
                               std::to_string(before.number) + "'s"));
        if (t.index0.value_or(t.start) <= before.start)
          return fail(of_table("track " + std::to_string(t.number) + " does not start after track " +
                               std::to_string(before.number)));
      }
      toc.tracks.push_back(t);
    }
    return toc;
  }

  enum class Kind { other, disc, entry, track };

  std::string_view name_;
  std::string& error_;
  int line_ = 1;
  Kind section_ = Kind::other;
  std::string written_key_;  // the key of the line read, as written
  std::map<std::int64_t, Entry> entries_;
  std::map<std::int64_t, TrackSection> track_sections_;
  Entry* entry_ = nullptr;
  TrackSection* track_ = nullptr;
};

// Where a track's sectors begin: its pregap's for audio, its INDEX 1 for data.
std::int64_t first_sector(const CloneCdTrack& t) { return t.mode == 0 ? t.index0.value_or(t.start) : t.start; }

}  // namespace

std::optional<CloneCdToc> parse_clonecd_toc(std::string_view text, std::string_view name, std::string& error) {
  return Parser(name, error).parse(text);
}

bool recognises_clonecd(ByteSource& file) {
  char head[16] = {};
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), sizeof head));
  if (!file.read(0, n, head)) return false;
  std::string_view text(head, n);
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return upper(text.substr(0, 9)) == "[CLONECD]";
}

std::optional<TrackLayout> lay_out_clonecd(const fs::path& ccd, std::string& error) {
  const std::string name = ccd.filename().string();
  const std::optional<std::string> text = read_table_text(ccd, LARGEST_CLONECD_TOC, "a CloneCD table of contents", error);
  if (!text) return std::nullopt;
  const std::optional<CloneCdToc> toc = parse_clonecd_toc(*text, name, error);
  if (!toc) return std::nullopt;
  fs::path img_name = ccd.filename();
  img_name.replace_extension(".img");
  const std::shared_ptr<ImageFile> img = open_named_file(ccd, img_name.string(), error);
  if (!img) return std::nullopt;

  auto refuse = [&](const CloneCdTrack& t, const std::string& why) {
    error = name + ": track " + std::to_string(t.number) + " " + why;
    return std::nullopt;
  };
  auto lead_out = [&](int session) -> std::optional<std::int64_t> {
    for (const auto& [s, at] : toc->lead_outs)
      if (s == session) return at;
    return std::nullopt;
  };
  std::vector<ImageRun> runs;
  // The image's sector of a disc address: the gaps between the sessions before are not in it.
  std::int64_t skipped = 0;
  std::int64_t session_start = 0;
  const auto& tracks = toc->tracks;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    const CloneCdTrack& t = tracks[i];
    if (i > 0 && t.session != tracks[i - 1].session) {
      // The image goes on where the session before ended: at its lead-out, or, without one,
      // right where this one begins.
      const std::int64_t from = t.index0.value_or(t.start);
      skipped += from - lead_out(tracks[i - 1].session).value_or(from);
      session_start = from;
    }
    const std::int64_t first = std::max(first_sector(t), session_start);
    const bool last_of_session = i + 1 == tracks.size() || tracks[i + 1].session != t.session;
    std::int64_t end = last_of_session ? lead_out(t.session).value_or(LAST_DISC_SECTOR)
                                       : tracks[i + 1].index0.value_or(tracks[i + 1].start);
    if (!last_of_session) end = std::min(end, lead_out(t.session).value_or(end));
    if (end < t.start) return refuse(t, "starts after the end of its session");
    if (first - skipped < 0) return refuse(t, "lies before the start of the image");
    ImageRun run;
    run.track = t.number;
    run.piece.first = first;
    run.piece.count = end - first;
    run.piece.file = img;
    run.piece.offset = static_cast<std::uint64_t>(first - skipped) * CD_AUDIO_SECTOR;
    run.piece.stride = CD_AUDIO_SECTOR;
    run.piece.skip = t.mode == 0 ? 0 : t.mode == 1 ? 16 : 24;
    run.piece.audio = t.mode == 0;
    run.piece.name = img->name();
    runs.push_back(std::move(run));
  }
  return lay_image_runs(std::move(runs), name, error);
}

}  // namespace qf::platform
