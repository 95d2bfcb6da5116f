/*
 * Reads a cue sheet's bytes into a list of files and the tracks in them, or gives the reason why
 * it cannot. The bytes first become UTF-8 text, which is cut into lines and words, and the first
 * word picks the method that takes the line. What a track or file still lacks is known only when
 * the next one begins or the sheet ends, so the finishing checks run at both places. The first
 * refusal ends the parse with its message in the caller's error string. A looser look at a file's
 * head shares the text and word steps but checks no grammar.
 */
#include "platform/cue_sheet.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "format/utf8.h"

namespace qf::platform {

namespace {

constexpr int FRAMES_PER_SECOND = 75;
constexpr int LAST_TRACK = 99;
constexpr int LAST_INDEX = 99;

// The characters go through unsigned char because std::toupper is undefined for the negative
// values a plain char may have, as the bytes of UTF-8 names do.
std::string upper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

// False for an empty text, so a missing part of a time such as "00::10" is refused and not read as
// 0.
bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A number of at most `digits` digits.
std::optional<int> number(std::string_view s, std::size_t digits) {
  // The cap on the length also keeps n from overflowing. Leading zeros count as digits: with a cap
  // of 2, "007" is refused.
  if (!all_digits(s) || s.size() > digits) return std::nullopt;
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

// mm:ss:ff, as sectors.
std::optional<std::uint32_t> time_of(std::string_view s) {
  // "00:02:10" gives (0 * 60 + 2) * 75 + 10 = 160. A third colon would fall into the last part,
  // which then is not all digits and is refused. The largest time, 99:59:74, is 449999.
  const std::size_t a = s.find(':');
  const std::size_t b = a == std::string_view::npos ? a : s.find(':', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  const auto m = number(s.substr(0, a), 2), sec = number(s.substr(a + 1, b - a - 1), 2), f = number(s.substr(b + 1), 2);
  if (!m || !sec || !f || *sec >= 60 || *f >= FRAMES_PER_SECOND) return std::nullopt;
  return static_cast<std::uint32_t>((*m * 60 + *sec) * FRAMES_PER_SECOND + *f);
}

// The reverse of time_of, for messages: 160 gives 00:02:10.
std::string time_text(std::uint32_t sectors) {
  char b[16];
  std::snprintf(b, sizeof b, "%02u:%02u:%02u", sectors / (60 * FRAMES_PER_SECOND), sectors / FRAMES_PER_SECOND % 60,
                sectors % FRAMES_PER_SECOND);
  return b;
}

// The words of a line; a double-quoted run is one word. False for a quote left open.
bool split_words(std::string_view line, std::vector<std::string_view>& words) {
  // The words are views into the line and last only as long as its text does.
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    // A quote counts only where a word begins; inside a word it is an ordinary character. The
    // quotes are dropped, so "" gives an empty word, which take_file refuses as a name.
    if (line[i] == '"') {
      const std::size_t end = line.find('"', i + 1);
      if (end == std::string_view::npos) return false;
      words.push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    words.push_back(line.substr(i, end - i));
    i = end;
  }
  return true;
}

std::optional<CueMode> mode_of(const std::string& word) {
  if (word == "AUDIO") return CueMode::audio;
  if (word == "MODE1/2048") return CueMode::mode1_2048;
  if (word == "MODE1/2352") return CueMode::mode1_2352;
  if (word == "MODE2/2336") return CueMode::mode2_2336;
  if (word == "MODE2/2352") return CueMode::mode2_2352;
  return std::nullopt;
}

// A byte that no text holds: a file with one is some other file given as a sheet (a BIN, a
// picture). Other control bytes are the sheet's words, quoted as the messages show them.
bool is_junk(char c) { return c == '\0'; }

// UTF-16 text as UTF-8; a lone surrogate becomes U+FFFD.
std::string utf8_of_utf16(std::string_view bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size() / 2);
  const auto unit = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<std::uint32_t>(big_endian ? a << 8 | b : b << 8 | a);
  };
  // An odd byte at the end makes no unit and is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::uint32_t c = unit(i);
    // The size is checked before the second unit is read. D83Dh with DE00h gives 10000h + (3Dh <<
    // 10) + 200h = 1F600h, and the extra step of 2 passes over the second half.
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

// A sheet's bytes as the text its lines are read from: UTF-16 (with its byte order mark, or
// without one where every other byte of its first line is NUL, as a Windows editor saves
// "Unicode" text) turned into UTF-8, a UTF-8 byte order mark left out, and nothing from a DOS
// end-of-file mark (1Ah) on.
std::string cue_text(std::string_view bytes) {
  std::string text;
  if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
    text = utf8_of_utf16(bytes.substr(2), bytes[0] == '\xFE');
  } else if (bytes.size() >= 4 && bytes.size() % 2 == 0 && (bytes[1] == '\0') != (bytes[0] == '\0') &&
             [&] {
               // The NUL's place in the first pair tells the byte order: 'F' then NUL is
               // little-endian. At most the first 64 bytes are tried, and each pair must have its
               // NUL in that same place and a character other than NUL in the other.
               const std::size_t zero = bytes[0] == '\0' ? 0 : 1;
               for (std::size_t i = 0; i + 1 < std::min<std::size_t>(bytes.size(), 64); i += 2)
                 if (bytes[i + zero] != '\0' || bytes[i + 1 - zero] == '\0') return false;
               return true;
             }()) {
    text = utf8_of_utf16(bytes, bytes[0] == '\0');
  } else {
    text = std::string(bytes.substr(0, 3) == "\xEF\xBB\xBF" ? bytes.substr(3) : bytes);
  }
  if (const std::size_t end = text.find('\x1A'); end != std::string::npos) text.resize(end);
  return text;
}

// Holds the state of one sheet and is good for one parse, since line number, tracks and files are
// not reset. The name is kept as a view and the error as a reference, so both must outlive it.
class Parser {
 public:
  Parser(std::string_view sheet, std::string& error) : sheet_(sheet), error_(error) {}

  std::optional<CueSheet> parse(std::string_view bytes) {
    if (bytes.size() > LARGEST_CUE_SHEET) return fail(std::string(sheet_) + " is too large to be a cue sheet");
    const std::string text = cue_text(bytes);
    // Lines end in CR LF, LF, or CR alone (as an old Mac wrote them).
    for (std::size_t start = 0; start < text.size(); ++line_number_) {
      std::size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) end = text.size();
      const std::string_view line = std::string_view(text).substr(start, end - start);
      // CR LF is stepped over as one line end, or each such line would count twice in the
      // messages. At the end of the text the step goes past the size, which ends the loop.
      start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
      // Checked before the line is split, so a binary file gets this message and not one about a
      // stray quote or word.
      if (const auto junk = std::find_if(line.begin(), line.end(), is_junk); junk != line.end()) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "%02Xh", static_cast<unsigned char>(*junk));
        return fail(std::string(sheet_) + " is not a cue sheet: its line " + std::to_string(line_number_) +
                    " holds the byte " + byte + ", which no text has; give the .cue that came with the BIN files");
      }
      if (!take_line(line)) return std::nullopt;
    }
    if (out_.tracks.empty()) return fail(std::string(sheet_) + " names no track");
    // No later line closes the last track and file, so their checks are run here.
    if (!finish_track() || !finish_file()) return std::nullopt;
    return std::move(out_);
  }

 private:
  std::nullopt_t fail(std::string why) {
    error_ = std::move(why);
    return std::nullopt;
  }
  // For a fault in the line being read; refuse_sheet leaves the line number out where the fault
  // concerns a whole track or file, or lines that do not fit together.
  bool refuse(const std::string& why) {
    error_ = std::string(sheet_) + ": line " + std::to_string(line_number_) + ": " + why;
    return false;
  }
  bool refuse_sheet(const std::string& why) {
    error_ = std::string(sheet_) + ": " + why;
    return false;
  }

  // Words are split before the command is known, so an open quote refuses the sheet even in a line
  // that would otherwise be passed over.
  bool take_line(std::string_view line) {
    std::vector<std::string_view> words;
    if (!split_words(line, words)) return refuse("a quoted name has no closing quote");
    if (words.empty()) return true;
    const std::string command = upper(words[0]);
    if (command == "FILE") return take_file(words);
    if (command == "TRACK") return take_track(words);
    if (command == "INDEX") return take_index(words);
    if (command == "PREGAP" || command == "POSTGAP") return take_gap(command, words);
    // REM, CATALOG, TITLE, PERFORMER, FLAGS, ISRC and the like say nothing about the sectors.
    return true;
  }

  bool take_file(const std::vector<std::string_view>& words) {
    if (words.size() != 3 || words[1].empty()) return refuse("a FILE line is FILE \"NAME\" BINARY");
    // Must come before the new name is added: finish_file names the last file in the list, which
    // still has to be the one just ended.
    if (!finish_track() || !finish_file()) return false;
    const std::string type = upper(words[2]);
    if (type != "BINARY")
      return refuse(std::string(words[1]) + " is a file of type " + std::string(words[2]) +
                    "; only BINARY files are read");
    out_.files.emplace_back(words[1]);
    file_tracks_ = 0;
    file_mode_.reset();
    // INDEX times count from the start of their own file, so the check for times running backwards
    // starts again at 0.
    last_time_ = 0;
    return true;
  }

  bool take_track(const std::vector<std::string_view>& words) {
    if (out_.files.empty()) return refuse("a TRACK before any FILE");
    if (words.size() != 3) return refuse("a TRACK line is TRACK NN MODE");
    const std::optional<int> n = number(words[1], 2);
    if (!n || *n < 1 || *n > LAST_TRACK) return refuse("track number " + std::string(words[1]) + " is not 1 to 99");
    // Closes the track before while it is still the last in the list, so a missing INDEX 01 is
    // reported under the right number.
    if (!finish_track()) return false;
    // Numbers must rise through the whole sheet, across files too, but may begin above 1 and leave
    // gaps.
    if (!out_.tracks.empty() && *n <= out_.tracks.back().number)
      return *n == out_.tracks.back().number
                 ? refuse_sheet("track " + std::to_string(*n) + " is given twice")
                 : refuse_sheet("track " + std::to_string(out_.tracks.back().number) + " comes before track " +
                                std::to_string(*n));
    const std::optional<CueMode> mode = mode_of(upper(words[2]));
    if (!mode)
      return refuse("track " + std::to_string(*n) + " is " + std::string(words[2]) +
                    "; the tracks read are AUDIO, MODE1/2048, MODE1/2352, MODE2/2336 and MODE2/2352");
    // The INDEX times count sectors of one size through the file.
    if (file_mode_ && cue_sector_bytes(*file_mode_) != cue_sector_bytes(*mode))
      return refuse("track " + std::to_string(*n) + " has sectors of " + std::to_string(cue_sector_bytes(*mode)) +
                    " bytes, the track before it in " + out_.files.back() + " of " +
                    std::to_string(cue_sector_bytes(*file_mode_)));
    file_mode_ = *mode;
    CueTrack t;
    t.number = *n;
    t.mode = *mode;
    t.file = out_.files.size() - 1;
    out_.tracks.push_back(t);
    ++file_tracks_;
    in_track_ = true;
    has_index1_ = false;
    // Below any index, so that INDEX 00 counts as higher and is taken.
    last_index_ = -1;
    return true;
  }

  bool take_index(const std::vector<std::string_view>& words) {
    if (!in_track_) return refuse("an INDEX outside a TRACK");
    if (words.size() != 3) return refuse("an INDEX line is INDEX NN MM:SS:FF");
    CueTrack& t = out_.tracks.back();
    const std::optional<int> n = number(words[1], 2);
    if (!n || *n > LAST_INDEX) return refuse("index number " + std::string(words[1]) + " is not 0 to 99");
    // Indexes must rise strictly within a track, which also refuses one given twice. Numbers may
    // be left out after 01, so 01 then 03 is taken.
    if (*n <= last_index_)
      return refuse("INDEX " + std::string(words[1]) + " of track " + std::to_string(t.number) +
                    " comes after a higher one");
    if (*n >= 2 && !has_index1_) return refuse("track " + std::to_string(t.number) + " has INDEX " +
                                               std::string(words[1]) + " before its INDEX 01");
    const std::optional<std::uint32_t> at = time_of(words[2]);
    if (!at) return refuse(std::string(words[2]) + " is not a time MM:SS:FF");
    // Equal times are allowed. The last time carries over from track to track in a file, so a
    // track cannot begin before the last INDEX of the one ahead of it.
    if (*at < last_time_)
      return refuse_sheet("the INDEX times run backwards in track " + std::to_string(t.number) + " (" +
                          time_text(*at) + " after " + time_text(last_time_) + ")");
    last_time_ = *at;
    last_index_ = *n;
    // Only indexes 0 and 1 are kept; higher ones are checked and then dropped.
    if (*n == 0) t.index0 = *at;
    if (*n == 1) {
      t.index1 = *at;
      has_index1_ = true;
    }
    return true;
  }

  // The length is stored beside the track and leaves last_time_ alone, so it does not shift the
  // INDEX times that follow. A PREGAP must precede every INDEX of its track, a POSTGAP must follow
  // INDEX 01.
  bool take_gap(const std::string& command, const std::vector<std::string_view>& words) {
    if (!in_track_) return refuse("a " + command + " outside a TRACK");
    if (words.size() != 2) return refuse("a " + command + " line is " + command + " MM:SS:FF");
    const std::optional<std::uint32_t> length = time_of(words[1]);
    if (!length) return refuse(std::string(words[1]) + " is not a time MM:SS:FF");
    CueTrack& t = out_.tracks.back();
    if (command == "PREGAP") {
      if (last_index_ >= 0) return refuse("the PREGAP of track " + std::to_string(t.number) + " comes after its INDEX");
      t.pregap = *length;
    } else {
      if (!has_index1_) return refuse("the POSTGAP of track " + std::to_string(t.number) + " comes before its INDEX 01");
      t.postgap = *length;
    }
    return true;
  }

  // Does nothing when no track is open, so it can be called at each FILE and TRACK. Afterwards an
  // INDEX or gap is refused until a new TRACK line opens one.
  bool finish_track() {
    if (in_track_ && !has_index1_) return refuse_sheet("track " + std::to_string(out_.tracks.back().number) + " has no INDEX 01");
    in_track_ = false;
    return true;
  }
  bool finish_file() {
    // With no file yet, as at the first FILE line, there is nothing to check.
    if (!out_.files.empty() && file_tracks_ == 0) return refuse_sheet(out_.files.back() + " holds no TRACK");
    return true;
  }

  std::string_view sheet_;
  std::string& error_;
  CueSheet out_;
  int line_number_ = 1;
  int file_tracks_ = 0;
  // The mode of the file's latest track; empty until its first, which may therefore have any
  // sector size.
  std::optional<CueMode> file_mode_;
  std::uint32_t last_time_ = 0;  // the last INDEX time in the current file
  bool in_track_ = false;
  bool has_index1_ = false;
  int last_index_ = -1;
};

}  // namespace

std::uint32_t cue_sector_bytes(CueMode mode) {
  return mode == CueMode::mode1_2048 ? 2048 : mode == CueMode::mode2_2336 ? 2336 : 2352;
}

// Where the user data begins within a stored sector. The raw modes count 12 bytes of sync and 4 of
// header, and mode 2 adds a subheader of 8: 12 + 4 + 8 = 24.
std::uint32_t cue_user_data_offset(CueMode mode) {
  switch (mode) {
    case CueMode::mode1_2352: return 16;  // sync and header
    case CueMode::mode2_2336: return 8;   // the form 1 subheader
    case CueMode::mode2_2352: return 24;  // sync, header and the form 1 subheader
    case CueMode::audio:
    case CueMode::mode1_2048: break;
  }
  return 0;
}

bool looks_like_cue_sheet(std::string_view head) {
  const std::string text = cue_text(head);
  bool file = false, track = false;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(start, end - start);
    // The LF of a CR LF gives an empty line here, which is skipped; no line numbers are kept that
    // it could upset.
    start = end + 1;
    if (std::any_of(line.begin(), line.end(), is_junk)) return false;
    std::vector<std::string_view> words;
    // A line with an open quote is passed over, not held against the file, since the head may stop
    // in the middle of a name.
    if (!split_words(line, words) || words.empty()) continue;
    const std::string command = upper(words[0]);
    file = file || command == "FILE";
    track = track || command == "TRACK";
  }
  // Both commands must appear, in either order; whether the sheet can be read is left to the
  // parser.
  return file && track;
}

std::optional<CueSheet> parse_cue_sheet(std::string_view text, std::string_view sheet, std::string& error) {
  return Parser(sheet, error).parse(text);
}

}  // namespace qf::platform
