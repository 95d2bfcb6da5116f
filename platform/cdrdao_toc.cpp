// A cdrdao table of contents, NAME.toc: words, "strings" (with \" \\ and \ooo escapes), numbers
// and braces, with remarks from "//" to the end of the line. Keywords are upper case.
//
//   toc        := head* track+
//   head       := CD_DA | CD_ROM | CD_ROM_XA | CD_I          the kind of disc
//               | CATALOG "digits" | CD_TEXT { ... }          passed over
//   track      := TRACK mode [RW | RW_RAW] statement*         at most 99 tracks
//   mode       := AUDIO | MODE1 | MODE1_RAW | MODE2_FORM1 | MODE2_FORM_MIX | MODE2_RAW
//   statement  := NO COPY | COPY | NO PRE_EMPHASIS | PRE_EMPHASIS | TWO_CHANNEL_AUDIO
//               | FOUR_CHANNEL_AUDIO | ISRC "code" | CD_TEXT { ... } | INDEX time   passed over
//               | FILE "name" [#offset] start [length]        a stretch of a file; AUDIOFILE
//               | DATAFILE "name" [#offset] [length]          the same
//               | SILENCE length | ZERO [mode] [RW | RW_RAW] length     sectors no file holds
//               | PREGAP time                                 as much silence (or zeros), and
//                                                             the track proper begins after it
//               | START [time]                                the track proper begins there
//                                                             (without a time: here)
//   time       := MM:SS:FF  (FF below 75, SS below 60)        sectors
//   start, length := time | N
//
// A mode's sectors take in a file: AUDIO 2352 bytes, MODE1 2048, MODE1_RAW 2352 (the user data
// 16 bytes in), MODE2_FORM1 2048, MODE2_FORM_MIX 2336 (8 bytes of subheader first), MODE2_RAW
// 2352 (24 bytes in); RW and RW_RAW add 96 bytes of subcode after each. A plain number N counts
// samples of 4 bytes for FILE, SILENCE and a ZERO of an audio track, and bytes for DATAFILE and
// a ZERO of a data track. A stretch begins `#offset` bytes into its file, and `start` further on;
// without a length it runs to the file's end. A file named NAME.wav is a WAVE file, counted from
// its samples on; every other file's audio samples are stored high byte first, as the recorder
// takes them, and are turned round for playing.
//
// The tracks lie on the disc one after another, each its stretches in order; sector 0 is where
// the first track proper begins. A data track's user data begins where the track proper does,
// and the program reads a first data track held by one stretch of one file.
#include "platform/cdrdao_toc.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "format/little_endian.h"
#include "platform/audio_track.h"
#include "platform/image_tracks.h"
#include "platform/named_file.h"

namespace qf::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t SUBCODE = 96;
constexpr std::uint32_t SAMPLE_BYTES = 4;  // 16-bit stereo
constexpr std::size_t LONGEST_STRING = 4096;

struct Token {
  enum class Kind { word, string, open, close, end } kind = Kind::end;
  std::string text;
  int line = 0;
};

// Splits the text into tokens; false, with the reason, for a string left open or a byte that
// is none of the grammar's.
class Lexer {
 public:
  Lexer(std::string_view text, std::string_view name, std::string& error) : text_(text), name_(name), error_(error) {}

  bool next(Token& t) {
    skip_blanks();
    t = Token{};
    t.line = line_;
    if (at_ >= text_.size()) return true;
    const char c = text_[at_];
    if (c == '{' || c == '}') {
      t.kind = c == '{' ? Token::Kind::open : Token::Kind::close;
      ++at_;
      return true;
    }
    if (c == '"') return string(t);
    if (c == '\0') return fail("holds a NUL byte");
    t.kind = Token::Kind::word;
    while (at_ < text_.size() && !is_blank(text_[at_]) && text_[at_] != '"' && text_[at_] != '{' && text_[at_] != '}' &&
           text_[at_] != '\0' && !(text_[at_] == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '/'))
      t.text += text_[at_++];
    return true;
  }
  int line() const { return line_; }

 private:
  static bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

  void skip_blanks() {
    while (at_ < text_.size()) {
      if (text_[at_] == '\n') {
        ++line_;
        ++at_;
      } else if (is_blank(text_[at_])) {
        ++at_;
      } else if (text_.compare(at_, 2, "//") == 0) {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
      } else {
        return;
      }
    }
  }

  bool string(Token& t) {
    t.kind = Token::Kind::string;
    ++at_;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      if (c == '\n') return fail("a string has no closing quote");
      if (c == '\\' && at_ < text_.size()) {
        c = text_[at_++];
        if (c >= '0' && c <= '7') {
          int v = c - '0';
          for (int i = 0; i < 2 && at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '7'; ++i)
            v = v * 8 + (text_[at_++] - '0');
          c = static_cast<char>(v & 0xFF);
        }
      }
      if (t.text.size() >= LONGEST_STRING) return fail("a string is longer than any name");
      t.text += c;
    }
    if (at_ >= text_.size()) return fail("a string has no closing quote");
    ++at_;
    return true;
  }

  bool fail(const std::string& why) {
    error_ = std::string(name_) + ": line " + std::to_string(line_) + ": " + why;
    return false;
  }

  std::string_view text_;
  std::string_view name_;
  std::string& error_;
  std::size_t at_ = 0;
  int line_ = 1;
};

std::optional<TocMode> mode_of(const std::string& word) {
  static const std::pair<const char*, TocMode> MODES[] = {
      {"AUDIO", TocMode::audio},           {"MODE1", TocMode::mode1},
      {"MODE1_RAW", TocMode::mode1_raw},   {"MODE2_FORM1", TocMode::mode2_form1},
      {"MODE2_FORM_MIX", TocMode::mode2_form_mix}, {"MODE2_RAW", TocMode::mode2_raw},
  };
  for (const auto& [name, mode] : MODES)
    if (word == name) return mode;
  return std::nullopt;
}

bool known_other_mode(const std::string& word) {
  return word == "MODE0" || word == "MODE2" || word == "MODE2_FORM2";
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// MM:SS:FF as sectors.
std::optional<std::int64_t> time_of(std::string_view s) {
  const std::size_t a = s.find(':');
  const std::size_t b = a == std::string_view::npos ? a : s.find(':', a + 1);
  if (b == std::string_view::npos) return std::nullopt;
  const std::string_view m = s.substr(0, a), sec = s.substr(a + 1, b - a - 1), f = s.substr(b + 1);
  if (!all_digits(m) || m.size() > 4 || !all_digits(sec) || sec.size() > 2 || !all_digits(f) || f.size() > 2)
    return std::nullopt;
  const int mm = std::stoi(std::string(m)), ss = std::stoi(std::string(sec)), ff = std::stoi(std::string(f));
  if (ss >= 60 || ff >= CD_SECTORS_PER_SECOND) return std::nullopt;
  return (std::int64_t{mm} * 60 + ss) * CD_SECTORS_PER_SECOND + ff;
}

// A plain number, of at most 15 digits.
std::optional<std::int64_t> count_of(std::string_view s) {
  if (!all_digits(s) || s.size() > 15) return std::nullopt;
  std::int64_t n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

bool is_number(const Token& t) { return t.kind == Token::Kind::word && (time_of(t.text) || count_of(t.text)); }

bool wave_name(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".wav";
}

class Parser {
 public:
  Parser(std::string_view text, std::string_view name, std::string& error)
      : lexer_(text, name, error), name_(name), error_(error) {}

  std::optional<TocDisc> parse() {
    if (!advance()) return std::nullopt;
    while (token_.kind != Token::Kind::end)
      if (!statement()) return std::nullopt;
    if (disc_.tracks.empty()) return fail(std::string(name_) + " names no track");
    for (const TocTrack& t : disc_.tracks)
      if (t.items.empty()) return fail(std::string(name_) + ": track " + std::to_string(t.number) + " holds nothing");
    return std::move(disc_);
  }

 private:
  std::nullopt_t fail(std::string why) {
    error_ = std::move(why);
    return std::nullopt;
  }
  // Refuses the statement being read, on the line it begins.
  bool refuse(const std::string& why) {
    error_ = std::string(name_) + ": line " + std::to_string(statement_line_) + ": " + why;
    return false;
  }
  bool advance() { return lexer_.next(token_); }
  bool word_is(const char* w) const { return token_.kind == Token::Kind::word && token_.text == w; }

  bool statement() {
    statement_line_ = token_.line;
    if (token_.kind != Token::Kind::word) return refuse("a table of contents has no " + shown(token_) + " here");
    const std::string word = token_.text;
    if (word == "TRACK") return track();
    if (word == "CD_DA" || word == "CD_ROM" || word == "CD_ROM_XA" || word == "CD_I" || word == "COPY" ||
        word == "PRE_EMPHASIS" || word == "TWO_CHANNEL_AUDIO" || word == "FOUR_CHANNEL_AUDIO")
      return advance();
    if (word == "NO") {
      if (!advance()) return false;
      if (!word_is("COPY") && !word_is("PRE_EMPHASIS")) return refuse("NO is followed by COPY or PRE_EMPHASIS");
      return advance();
    }
    if (word == "CATALOG" || word == "ISRC") {
      if (!advance()) return false;
      if (token_.kind != Token::Kind::string) return refuse(word + " is followed by a \"string\"");
      return advance();
    }
    if (word == "CD_TEXT") return pass_block();
    if (disc_.tracks.empty()) return refuse(word + " before any TRACK");
    if (word == "FILE" || word == "AUDIOFILE" || word == "DATAFILE") return file(word);
    if (word == "SILENCE" || word == "ZERO") return silence(word);
    if (word == "PREGAP") return pregap();
    if (word == "START") return start();
    if (word == "INDEX") {
      if (!advance()) return false;
      if (token_.kind != Token::Kind::word || !time_of(token_.text)) return refuse("INDEX is followed by a time MM:SS:FF");
      return advance();
    }
    if (word == "FIFO") return refuse("a FIFO is not read; give the data in a file");
    return refuse(word.substr(0, 40) + " is no word of a table of contents");
  }

  static std::string shown(const Token& t) {
    switch (t.kind) {
      case Token::Kind::open: return "{";
      case Token::Kind::close: return "}";
      case Token::Kind::string: return "string";
      default: return t.text.substr(0, 40);
    }
  }

  // CD_TEXT { ... }, its braces nested as they come.
  bool pass_block() {
    if (!advance()) return false;
    if (token_.kind != Token::Kind::open) return refuse("CD_TEXT is followed by {");
    const int line = token_.line;
    for (int depth = 1; depth > 0;) {
      if (!advance()) return false;
      if (token_.kind == Token::Kind::end) {
        error_ = std::string(name_) + ": the CD_TEXT block of line " + std::to_string(line) + " has no closing }";
        return false;
      }
      if (token_.kind == Token::Kind::open) ++depth;
      if (token_.kind == Token::Kind::close) --depth;
    }
    return advance();
  }

  bool track() {
    if (disc_.tracks.size() == LAST_DISC_TRACK) return refuse("a disc holds at most 99 tracks");
    if (!advance()) return false;
    TocTrack t;
    t.number = static_cast<int>(disc_.tracks.size()) + 1;
    if (token_.kind != Token::Kind::word) return refuse("TRACK is followed by its mode");
    const std::optional<TocMode> mode = mode_of(token_.text);
    if (!mode) {
      const std::string why = known_other_mode(token_.text) ? " tracks are not read"
                                                            : " is no mode";
      return refuse("track " + std::to_string(t.number) + ": " + token_.text.substr(0, 40) + why +
                    "; the tracks read are AUDIO, MODE1, MODE1_RAW, MODE2_FORM1, MODE2_FORM_MIX and MODE2_RAW");
    }
    t.mode = *mode;
    if (!advance()) return false;
    if (word_is("RW") || word_is("RW_RAW")) {
      t.subcode = true;
      if (!advance()) return false;
    }
    disc_.tracks.push_back(std::move(t));
    return true;
  }

  TocTrack& current() { return disc_.tracks.back(); }
  bool audio() { return current().mode == TocMode::audio; }
  std::uint32_t sector_bytes() { return toc_sector_bytes(current().mode) + (current().subcode ? SUBCODE : 0); }

  // A length or start: a time in sectors, or a number of samples (`samples`) or bytes; as
  // bytes of the track's sectors.
  bool bytes_of(bool samples, std::uint64_t& bytes) {
    if (const auto t = time_of(token_.text)) {
      bytes = static_cast<std::uint64_t>(*t) * sector_bytes();
    } else if (const auto n = count_of(token_.text)) {
      bytes = static_cast<std::uint64_t>(*n) * (samples ? SAMPLE_BYTES : 1);
    } else {
      return refuse(token_.text.substr(0, 40) + " is neither a time MM:SS:FF nor a number");
    }
    return advance();
  }
  // A length as whole sectors; a number of bytes must make whole sectors, samples are cut to them.
  bool sectors_of(bool samples, std::int64_t& sectors) {
    const std::string text = token_.text;
    std::uint64_t bytes = 0;
    if (!bytes_of(samples, bytes)) return false;
    if (!samples && !time_of(text) && bytes % sector_bytes() != 0)
      return refuse(text + " bytes are not a whole number of sectors of " + std::to_string(sector_bytes()) + " bytes");
    if (bytes / sector_bytes() > static_cast<std::uint64_t>(LAST_DISC_SECTOR)) return refuse(text + " is longer than any disc");
    sectors = static_cast<std::int64_t>(bytes / sector_bytes());
    return true;
  }

  bool file(const std::string& word) {
    const bool data_file = word == "DATAFILE";
    if (!advance()) return false;
    if (token_.kind != Token::Kind::string || token_.text.empty()) return refuse(word + " is followed by the file's \"name\"");
    TocItem item;
    item.file = token_.text;
    item.wave = wave_name(item.file);
    if (!advance()) return false;
    if (token_.kind == Token::Kind::word && !token_.text.empty() && token_.text[0] == '#') {
      const auto n = count_of(std::string_view(token_.text).substr(1));
      if (!n) return refuse(token_.text.substr(0, 40) + " is not an offset #BYTES");
      item.offset = static_cast<std::uint64_t>(*n);
      if (!advance()) return false;
    }
    if (!data_file) {
      if (!is_number(token_)) return refuse(word + " \"" + item.file + "\" is followed by where it starts in the file");
      std::uint64_t start = 0;
      if (!bytes_of(true, start)) return false;
      item.offset += start;
    }
    if (is_number(token_)) {
      std::int64_t sectors = 0;
      if (!sectors_of(!data_file, sectors)) return false;
      item.sectors = sectors;
    }
    current().items.push_back(std::move(item));
    return true;
  }

  bool silence(const std::string& word) {
    if (!advance()) return false;
    if (word == "ZERO") {
      if (token_.kind == Token::Kind::word && (mode_of(token_.text) || known_other_mode(token_.text)) && !advance())
        return false;
      if ((word_is("RW") || word_is("RW_RAW")) && !advance()) return false;
    }
    if (!is_number(token_)) return refuse(word + " is followed by its length");
    TocItem item;
    std::int64_t sectors = 0;
    if (!sectors_of(audio(), sectors)) return false;
    item.sectors = sectors;
    current().items.push_back(std::move(item));
    return true;
  }

  bool pregap() {
    if (!current().items.empty()) return refuse("the PREGAP of track " + std::to_string(current().number) + " comes after its data");
    if (!advance()) return false;
    const auto t = token_.kind == Token::Kind::word ? time_of(token_.text) : std::nullopt;
    if (!t) return refuse("PREGAP is followed by a time MM:SS:FF");
    TocItem item;
    item.sectors = *t;
    current().items.push_back(std::move(item));
    current().start_items = 1;
    return advance();
  }

  bool start() {
    TocTrack& t = current();
    if (t.start_items || t.start_sectors) return refuse("track " + std::to_string(t.number) + " has two starts");
    if (!advance()) return false;
    if (token_.kind == Token::Kind::word && time_of(token_.text)) {
      t.start_sectors = time_of(token_.text);
      return advance();
    }
    t.start_items = t.items.size();
    return true;
  }

  Lexer lexer_;
  std::string_view name_;
  std::string& error_;
  Token token_;
  int statement_line_ = 1;
  TocDisc disc_;
};

// A file whose 16-bit samples are stored high byte first, read as the program plays them.
class SwappedSamples : public ByteSource {
 public:
  explicit SwappedSamples(std::shared_ptr<ByteSource> file) : file_(std::move(file)) {}
  std::uint64_t size() const override { return file_->size(); }
  const std::string& name() const override { return file_->name(); }
  bool read(std::uint64_t offset, std::size_t count, char* into) override {
    if (count == 0) return file_->read(offset, 0, into);
    // Whole pairs of bytes, from an even offset on.
    const std::uint64_t from = offset & ~std::uint64_t{1};
    const std::uint64_t to = offset + count + ((offset + count) & 1);
    if (to > size()) return false;
    buffer_.resize(static_cast<std::size_t>(to - from));
    if (!file_->read(from, buffer_.size(), buffer_.data())) return false;
    for (std::size_t i = 0; i + 1 < buffer_.size(); i += 2) std::swap(buffer_[i], buffer_[i + 1]);
    std::memcpy(into, buffer_.data() + (offset - from), count);
    return true;
  }

 private:
  std::shared_ptr<ByteSource> file_;
  std::vector<char> buffer_;
};

// Where a WAVE file's samples begin and how many bytes of them it holds; nothing, with the
// reason, for a file that is not 44.1 kHz 16-bit stereo PCM.
std::optional<std::pair<std::uint64_t, std::uint64_t>> wave_samples(ByteSource& file, std::string& error) {
  char head[12];
  if (file.size() < sizeof head || !file.read(0, sizeof head, head) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0) {
    error = file.name() + " is not a WAVE file";
    return std::nullopt;
  }
  bool format_ok = false;
  std::uint64_t at = sizeof head;
  for (int chunks = 0; chunks < 64 && at + 8 <= file.size(); ++chunks) {
    char chunk[24];
    if (!file.read(at, 8, chunk)) break;
    const std::uint64_t size = le32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16 && at + 8 + 16 <= file.size() && file.read(at + 8, 16, chunk + 8))
      format_ok = le16(chunk + 8) == 1 && le16(chunk + 10) == 2 && le32(chunk + 12) == 44100 && le16(chunk + 22) == 16;
    if (std::memcmp(chunk, "data", 4) == 0) {
      if (!format_ok) break;
      return std::pair{at + 8, std::min(size, file.size() - (at + 8))};
    }
    at += 8 + size + (size & 1);
  }
  error = file.name() + " holds no 44.1 kHz 16-bit stereo samples";
  return std::nullopt;
}

}  // namespace

std::uint32_t toc_sector_bytes(TocMode mode) {
  switch (mode) {
    case TocMode::mode1:
    case TocMode::mode2_form1: return 2048;
    case TocMode::mode2_form_mix: return 2336;
    case TocMode::audio:
    case TocMode::mode1_raw:
    case TocMode::mode2_raw: break;
  }
  return 2352;
}

std::uint32_t toc_user_data_offset(TocMode mode) {
  switch (mode) {
    case TocMode::mode1_raw: return 16;       // sync and header
    case TocMode::mode2_form_mix: return 8;   // the subheader
    case TocMode::mode2_raw: return 24;       // sync, header and subheader
    case TocMode::audio:
    case TocMode::mode1:
    case TocMode::mode2_form1: break;
  }
  return 0;
}

std::optional<TocDisc> parse_cdrdao_toc(std::string_view text, std::string_view name, std::string& error) {
  if (text.size() > LARGEST_TOC) {
    error = std::string(name) + " is too large to be a cdrdao table of contents";
    return std::nullopt;
  }
  return Parser(text, name, error).parse();
}

bool recognises_cdrdao_toc(ByteSource& file) {
  char head[4096];
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), sizeof head));
  if (!file.read(0, n, head)) return false;
  std::string error;
  Lexer lexer(std::string_view(head, n), "", error);
  Token t;
  if (!lexer.next(t) || t.kind != Token::Kind::word) return false;
  return t.text == "CD_DA" || t.text == "CD_ROM" || t.text == "CD_ROM_XA" || t.text == "CD_I";
}

std::optional<TrackLayout> lay_out_cdrdao_toc(const fs::path& toc_path, std::string& error) {
  const std::string name = toc_path.filename().string();
  const std::optional<std::string> text = read_table_text(toc_path, LARGEST_TOC, "a cdrdao table of contents", error);
  if (!text) return std::nullopt;
  const std::optional<TocDisc> disc = parse_cdrdao_toc(*text, name, error);
  if (!disc) return std::nullopt;

  // Each file is opened once, however many stretches it holds; a WAVE file's samples found once.
  struct Opened {
    std::shared_ptr<ImageFile> file;
    std::shared_ptr<ByteSource> swapped;
    std::uint64_t samples_at = 0, samples = 0;
  };
  std::map<std::string, Opened> files;
  auto open = [&](const TocItem& item) -> Opened* {
    auto found = files.find(item.file);
    if (found != files.end()) return &found->second;
    Opened o;
    o.file = open_named_file(toc_path, item.file, error);
    if (!o.file) return nullptr;
    o.samples = o.file->size();
    if (item.wave) {
      const auto samples = wave_samples(*o.file, error);
      if (!samples) return nullptr;
      std::tie(o.samples_at, o.samples) = *samples;
    }
    return &files.emplace(item.file, std::move(o)).first->second;
  };

  std::vector<ImageRun> runs;
  std::int64_t at = 0;                    // the disc address of the next stretch, from the first track's start
  std::optional<std::int64_t> sector_0;   // where the first track proper begins
  bool data_seen = false;
  for (const TocTrack& t : disc->tracks) {
    const bool audio = t.mode == TocMode::audio;
    const std::uint32_t stride = toc_sector_bytes(t.mode) + (t.subcode ? SUBCODE : 0);
    const std::int64_t track_first = at;
    std::int64_t track_start = at;  // where the track proper begins
    for (std::size_t i = 0; i < t.items.size(); ++i) {
      if (t.start_items && *t.start_items == i) track_start = at;
      const TocItem& item = t.items[i];
      ImageRun run;
      run.track = t.number;
      run.piece.first = at;
      run.piece.audio = audio;
      run.piece.stride = stride;
      run.piece.skip = toc_user_data_offset(t.mode);
      std::int64_t sectors = item.sectors.value_or(0);
      if (!item.file.empty()) {
        Opened* o = open(item);
        if (o == nullptr) return std::nullopt;
        if (item.offset >= o->samples) {
          error = name + ": track " + std::to_string(t.number) + " starts past the end of " + item.file;
          return std::nullopt;
        }
        if (!item.sectors) sectors = static_cast<std::int64_t>((o->samples - item.offset) / stride);
        if (audio && !item.wave && !o->swapped) o->swapped = std::make_shared<SwappedSamples>(o->file);
        run.piece.file = audio && !item.wave ? o->swapped : o->file;
        run.piece.offset = o->samples_at + item.offset;
        run.piece.name = item.file;
      }
      run.piece.count = sectors;
      if (sectors > LAST_DISC_SECTOR - at) {
        error = name + ": its tracks run past the end of any disc";
        return std::nullopt;
      }
      at += sectors;
      runs.push_back(std::move(run));
    }
    if (t.start_items && *t.start_items == t.items.size()) track_start = at;
    if (t.start_sectors) {
      if (*t.start_sectors > at - track_first) {
        error = name + ": track " + std::to_string(t.number) + " starts after its end";
        return std::nullopt;
      }
      track_start = track_first + *t.start_sectors;
    }
    if (!sector_0) sector_0 = track_start;
    if (audio) continue;
    // A data track's user data begins where the track proper does: its pregap is cut off.
    std::size_t data_runs = 0;
    for (auto r = runs.end() - static_cast<std::ptrdiff_t>(t.items.size()); r != runs.end(); ++r) {
      TrackPiece& p = r->piece;
      const std::int64_t cut = std::clamp<std::int64_t>(track_start - p.first, 0, p.count);
      p.offset += static_cast<std::uint64_t>(cut) * p.stride;
      p.first += cut;
      p.count -= cut;
      if (p.file && p.count > 0) ++data_runs;
    }
    if (!data_seen && data_runs > 1) {
      error = name + ": track " + std::to_string(t.number) +
              " holds its data in several stretches; the program reads a data track held by one";
      return std::nullopt;
    }
    data_seen = data_seen || data_runs > 0;
  }
  for (ImageRun& r : runs) r.piece.first -= *sector_0;
  return lay_image_runs(std::move(runs), name, error);
}

}  // namespace qf::platform
