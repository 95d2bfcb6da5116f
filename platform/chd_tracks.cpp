/*
 * Follows a CHD's chain of metadata entries and gathers the CD tracks it describes.
 * read_chd_tracks checks each entry's place and length against the file before reading it, then
 * passes text entries to parse_chd_track and the single binary entry to binary_tracks. The two
 * kinds may not be mixed, and text tracks must come in order from 1. Entries with other tags are
 * passed over, but their tags are remembered so that a CHD without CD tracks can be named for what
 * it is.
 */
#include "platform/chd_tracks.h"

#include <array>
#include <charconv>
#include <set>
#include <string_view>

namespace qf::platform {

namespace {

constexpr std::uint32_t ENTRY_HEADER = 16;
constexpr int MAX_TRACKS = 99;
// Entries followed before a chain is taken for a damaged one: a CD's metadata holds a few
// more than its tracks.
constexpr int MAX_ENTRIES = 1024;
constexpr std::uint32_t LONGEST_TRACK_TEXT = 512;
// 2380 bytes: the entry has room for 99 tracks however many the disc has.
constexpr std::uint32_t CHCD_BYTES = 4 + MAX_TRACKS * 24;

// Gives the number that be() reads from the same four bytes in a file. The parameter's type admits
// only literals of four characters, and the casts to unsigned char keep a character above 7Fh from
// spreading its sign over the others.
constexpr std::uint32_t tag(const char (&t)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(t[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(t[3]));
}

std::uint64_t be(const std::uint8_t* b, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | b[i];
  return v;
}

struct TypeName {
  std::string_view name;
  ChdTrackType type;
};
// In the order of their numbers in a CHCD entry.
constexpr std::array<TypeName, 8> TYPES{{
    {"MODE1", ChdTrackType::mode1},
    {"MODE1_RAW", ChdTrackType::mode1_raw},
    {"MODE2", ChdTrackType::mode2},
    {"MODE2_FORM1", ChdTrackType::mode2_form1},
    {"MODE2_FORM2", ChdTrackType::mode2_form2},
    {"MODE2_FORM_MIX", ChdTrackType::mode2_form_mix},
    {"MODE2_RAW", ChdTrackType::mode2_raw},
    {"AUDIO", ChdTrackType::audio},
}};

std::optional<ChdTrackType> type_named(std::string_view name) {
  for (const TypeName& t : TYPES)
    if (t.name == name) return t.type;
  return std::nullopt;
}

// The whole text must be decimal digits: an empty one, "12a", "-1" and a number beyond 32 bits are
// all refused.
std::optional<std::uint32_t> number(std::string_view text) {
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

// 9458 frames leave 2 over, so 2 are added; for 9460 the outer remainder turns 4 into 0.
std::uint32_t padding_of(std::uint32_t frames) { return (4 - frames % 4) % 4; }

// The tracks of a CHCD entry.
std::optional<std::vector<ChdTrack>> binary_tracks(const std::vector<std::uint8_t>& data) {
  // With the full size present, any of the 99 places can be read without a further test.
  if (data.size() < CHCD_BYTES) return std::nullopt;
  const std::uint64_t count = be(data.data(), 4);
  if (count == 0 || count > MAX_TRACKS) return std::nullopt;
  std::vector<ChdTrack> tracks;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* e = data.data() + 4 + 24 * i;
    const std::uint64_t type = be(e, 4), frames = be(e + 16, 4), padding = be(e + 20, 4);
    // The type is an index into TYPES and must be tested before it is used as one. The gaps keep
    // their zeros, as this entry has no numbers for them.
    if (type >= TYPES.size() || padding > 0xFFFF) return std::nullopt;
    ChdTrack t;
    t.number = static_cast<int>(i + 1);
    t.type = TYPES[type].type;
    t.frames = static_cast<std::uint32_t>(frames);
    t.padding = static_cast<std::uint32_t>(padding);
    tracks.push_back(t);
  }
  return tracks;
}

// What a CHD holds when its metadata names no CD tracks.
std::string not_a_cd(const std::set<std::uint32_t>& tags, const std::string& name) {
  if (tags.count(tag("GDDD"))) return name + " is the image of a hard disk, not of a CD";
  if (tags.count(tag("DVD "))) return name + " is the image of a DVD, not of a CD";
  if (tags.count(tag("CHGD")) || tags.count(tag("CHGT"))) return name + " is the image of a GD-ROM, not of a CD";
  return name + " holds no CD tracks";
}

}  // namespace

// Splits the text at blanks and each field at its first colon. Fields may come in any order, so
// what depends on more than one of them is decided after the loop. A repeated key or a missing one
// is refused; an unknown key is passed over.
std::optional<ChdTrack> parse_chd_track(std::string_view text, bool with_gaps) {
  ChdTrack t;
  std::set<std::string_view> seen;
  std::string_view pgtype;
  while (!text.empty()) {
    const std::size_t blank = text.find(' ');
    const std::string_view field = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    // Two blanks in a row give an empty field, which is no error.
    if (field.empty()) continue;
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view key = field.substr(0, colon), value = field.substr(colon + 1);
    if (!seen.insert(key).second) return std::nullopt;
    if (key == "TYPE") {
      const std::optional<ChdTrackType> type = type_named(value);
      if (!type) return std::nullopt;
      t.type = *type;
    } else if (key == "PGTYPE") {
      pgtype = value;
    } else if (key == "TRACK" || key == "FRAMES" || key == "PREGAP" || key == "POSTGAP") {
      const std::optional<std::uint32_t> n = number(value);
      if (!n) return std::nullopt;
      if (key == "TRACK") {
        // A number above 99 becomes 0, which the range test after the loop refuses; this way a
        // value too large for an int is never converted.
        t.number = *n <= MAX_TRACKS ? static_cast<int>(*n) : 0;
      } else {
        (key == "FRAMES" ? t.frames : key == "PREGAP" ? t.pregap : t.postgap) = *n;
      }
    }
    // SUBTYPE and PGSUB name the subcode's kind, which is not read.
  }
  for (std::string_view key : {"TRACK", "TYPE", "SUBTYPE", "FRAMES"})
    if (!seen.count(key)) return std::nullopt;
  if (with_gaps)
    for (std::string_view key : {"PREGAP", "PGTYPE", "PGSUB", "POSTGAP"})
      if (!seen.count(key)) return std::nullopt;
  // Without a PGTYPE the view is empty and the pregap counts as not held.
  t.pregap_held = pgtype.starts_with('V');
  // lay_out_tracks subtracts a held pregap from the frames, so it must not be the longer of the
  // two.
  if (t.number < 1 || t.number > MAX_TRACKS || (t.pregap_held && t.pregap > t.frames)) return std::nullopt;
  t.padding = padding_of(t.frames);
  return t;
}

std::optional<std::vector<ChdTrack>> read_chd_tracks(ByteSource& file, std::uint64_t offset, const std::string& name,
                                                     std::string& error) {
  std::vector<ChdTrack> tracks;
  std::set<std::uint64_t> visited;
  std::set<std::uint32_t> tags;
  bool binary = false;
  for (int entries = 0; offset != 0; ++entries) {
    // The set catches a chain that returns to an entry; the count ends one that runs on through
    // ever new offsets.
    if (entries == MAX_ENTRIES || !visited.insert(offset).second) {
      error = name + ": its metadata leads round in a loop";
      return std::nullopt;
    }
    std::array<std::uint8_t, ENTRY_HEADER> head{};
    // The offset is compared first, so that the subtraction cannot wrap.
    if (offset > file.size() || ENTRY_HEADER > file.size() - offset ||
        !file.read(offset, head.size(), reinterpret_cast<char*>(head.data()))) {
      error = name + ": its metadata goes past the end of the file";
      return std::nullopt;
    }
    const auto entry_tag = static_cast<std::uint32_t>(be(head.data(), 4));
    const std::uint64_t length = be(head.data() + 5, 3);
    const std::uint64_t data_at = offset + ENTRY_HEADER;
    // From here on `offset` is the next entry's, which lets each `continue` move along the chain;
    // this entry's data is reached through data_at.
    offset = be(head.data() + 8, 8);
    tags.insert(entry_tag);
    const bool text = entry_tag == tag("CHT2") || entry_tag == tag("CHTR");
    if (!text && entry_tag != tag("CHCD")) continue;
    // The header was found to lie inside the file, so data_at is at most its size and the
    // subtraction holds. The limit by kind keeps a damaged length, up to 16 MB in 3 bytes, from
    // being allocated.
    if (length > (text ? LONGEST_TRACK_TEXT : CHCD_BYTES) || length > file.size() - data_at) {
      error = name + ": its track metadata is damaged";
      return std::nullopt;
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
    if (!file.read(data_at, data.size(), reinterpret_cast<char*>(data.data()))) {
      error = name + ": its metadata cannot be read";
      return std::nullopt;
    }
    if (!text) {
      std::optional<std::vector<ChdTrack>> all = binary_tracks(data);
      // A binary entry describes the whole disc, so neither a second one nor text tracks may stand
      // beside it.
      if (!all || binary || !tracks.empty()) {
        error = name + ": its track metadata is damaged";
        return std::nullopt;
      }
      tracks = std::move(*all);
      binary = true;
      continue;
    }
    std::string_view line(reinterpret_cast<const char*>(data.data()), data.size());
    while (!line.empty() && line.back() == '\0') line.remove_suffix(1);
    const std::optional<ChdTrack> t = parse_chd_track(line, entry_tag == tag("CHT2"));
    if (!t || binary) {
      error = name + ": its track metadata is damaged";
      return std::nullopt;
    }
    // Since a number is at most 99, this also limits the list to 99 tracks.
    if (t->number != static_cast<int>(tracks.size()) + 1) {
      error = name + ": track " + std::to_string(t->number) + " comes where track " +
              std::to_string(tracks.size() + 1) + " should";
      return std::nullopt;
    }
    tracks.push_back(*t);
  }
  if (tracks.empty()) {
    // The tags seen on the way choose the message.
    error = not_a_cd(tags, name);
    return std::nullopt;
  }
  return tracks;
}

}  // namespace qf::platform
