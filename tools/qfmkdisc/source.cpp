/*
 * Reads the plain-text source of a disc into the structures the builder works from, and stops at
 * the first mistake with a message naming the file and, where there is one, the line.
 * load_source_disc reads disc.txt, then for each folder it names the settings in database.txt and
 * the indented outline in contents.txt. load_source_text reads a single text: header fields and
 * selections, then a wrapped body. Both go through the same path: the file is read whole, split
 * into lines, and each line converted to the disc's character set before it is parsed, so lengths
 * are measured in disc characters.
 */
#include "tools/qfmkdisc/source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "format/catalogue_format.h"
#include "format/clip_format.h"
#include "format/disc_texts_format.h"
#include "format/document_header_format.h"
#include "format/excluded_words_format.h"
#include "tools/qfmkdisc/charset.h"

namespace qfmkdisc {
namespace fs = std::filesystem;

namespace {

// Limits of the header fields as the program stores them.
constexpr std::size_t MAX_TITLE = qf::TITLE_LIMIT;
constexpr std::size_t MAX_SUBJECT = qf::SUBJECT_LIMIT;
constexpr std::size_t MAX_JOURNAL = qf::JOURNAL_LIMIT;
constexpr std::size_t MAX_VOLUME = qf::VOLUME_LIMIT;
constexpr std::size_t MAX_DATE = qf::DATE_LIMIT;
constexpr std::size_t MAX_UNIQUE_ID = qf::UNIQUE_ID_LIMIT;
constexpr std::size_t MAX_AUTHOR_NAME = qf::AUTHOR_LIMIT;
constexpr std::size_t MAX_AUTHORS = qf::MAX_AUTHORS;
constexpr std::size_t MAX_SELECTIONS = qf::MAX_SELECTIONS;
constexpr std::size_t MAX_DESCRIPTION = qf::DESCRIPTION_LIMIT;
// This bounds the comments of a text taken together, not a single one.
constexpr std::size_t COMMENT_SPACE = qf::COMMENTS_LIMIT;
constexpr std::size_t MAX_CODE = qf::DATABASE_CODE_MAX;
constexpr std::size_t MAX_DATABASE_TITLE = qf::DATABASE_TITLE_MAX;
constexpr std::size_t MAX_MENU_NAME = qf::MENU_NAME_MAX;
constexpr std::size_t MAX_EXCLUDED_WORD = qf::EXCLUDED_WORD_MAX;
// Applied to an outline entry's text after its blanks have been collapsed.
constexpr std::size_t MAX_ENTRY_TEXT = 500;
constexpr unsigned TAB_WIDTH = 8;

// A string of blanks alone gives an empty one: the first loop reaches the end and the second has
// nothing left to do.
std::string trim(const std::string& s) {
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

std::string lower(std::string s) {
  // The cast is needed because converted text may hold bytes above 127, and tolower is undefined
  // for negative values.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Runs of blanks become one blank; the ends are trimmed.
std::string collapse(const std::string& s) {
  std::string out;
  bool blank = false;
  for (char c : s) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      // A blank is only remembered here and written before the next visible character, which drops
      // those at both ends: "  a   b " becomes "a b".
      blank = !out.empty();
    } else {
      if (blank) out.push_back(' ');
      blank = false;
      out.push_back(c);
    }
  }
  return out;
}

std::string expand_tabs(const std::string& s) {
  if (s.find('\t') == std::string::npos) return s;
  std::string out;
  for (char c : s) {
    if (c == '\t') {
      // A tab gives at least one blank and then fills up to the next multiple of 8: after "ab" it
      // adds six, and at column 8 it adds eight.
      do out.push_back(' ');
      while (out.size() % TAB_WIDTH != 0);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Strips control bytes as well as blanks, unlike trim, and leaves the indentation alone.
std::string rtrim(std::string s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.pop_back();
  return s;
}

// Breaks a line longer than `width` at blanks; continuation lines keep its indentation.
std::vector<std::string> wrap_line(const std::string& line, unsigned width) {
  std::vector<std::string> out;
  // A width of 0 means no wrapping. An empty line comes back as one empty line, which keeps the
  // gaps between paragraphs.
  if (width == 0 || line.size() <= width) {
    out.push_back(line);
    return out;
  }
  std::size_t indent = 0;
  while (indent < line.size() && line[indent] == ' ') ++indent;
  // A deep indentation is not repeated, so continuation lines have at least half the width for
  // text and each cut makes progress.
  if (indent > width / 2) indent = 0;
  const std::string lead(indent, ' ');
  std::string rest = line;
  bool first = true;
  while (true) {
    std::string current = first ? rest : lead + rest;
    if (current.size() <= width) {
      out.push_back(current);
      break;
    }
    // The search includes the position just past the width, so a line may be filled exactly: at
    // width 10, "abcd fghij klm" breaks into "abcd fghij" and "klm".
    std::size_t cut = current.rfind(' ', width);
    const std::size_t floor = first ? indent : lead.size();
    // A blank inside the indentation is no place to break: on a continuation line the same rest
    // would come back for ever.
    if (cut == std::string::npos || cut <= floor) cut = width;  // one word wider than the line
    out.push_back(rtrim(current.substr(0, cut)));
    // The blanks at the break belong to neither line; the next one starts with its own indentation
    // and a word.
    std::size_t next = cut;
    while (next < current.size() && current[next] == ' ') ++next;
    rest = current.substr(next);
    first = false;
    if (rest.empty()) break;
  }
  return out;
}

// Works on one line at a time so that the message can name it. Tabs pass, since callers expand
// them or treat them as blanks; a carriage return inside a line is refused as a control character.
bool convert(const fs::path& file, int line, const std::string& in, std::string& out,
             std::string& error) {
  std::string problem;
  if (!to_disc_charset(in, out, problem)) {
    error = located(file, line, "the text holds " + problem);
    return false;
  }
  for (char c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 32 && c != '\t') {
      error = located(file, line, "the text holds a control character");
      return false;
    }
  }
  return true;
}

// "key: value" with a case-insensitive key; false when the line has no colon.
bool split_field(const std::string& line, std::string& key, std::string& value) {
  const std::size_t colon = line.find(':');
  // The first colon divides, so a value may hold more of them: "Title: Luke: a study" has the
  // value "Luke: a study". An empty value is accepted here and left to the caller.
  if (colon == std::string::npos || colon == 0) return false;
  key = lower(trim(line.substr(0, colon)));
  // Limiting the key's characters keeps a sentence with brackets or quotes before its colon from
  // passing as a field.
  for (char c : key) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ' && c != '_' && c != '-') return false;
  }
  value = trim(line.substr(colon + 1));
  return true;
}

// Expects the extension in lower case with its dot, so callers pass it through lower first.
bool is_figure_extension(const std::string& ext) {
  return ext == ".scf" || ext == ".tif" || ext == ".ppm" || ext == ".pgm" || ext == ".pnm";
}

bool is_dos_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// An empty value gives an empty list and a separator at the end adds no item, but two in a row
// give an empty item: "a;;b;" becomes "a", "" and "b".
std::vector<std::string> split_list(const std::string& value, char sep) {
  std::vector<std::string> out;
  std::string item;
  std::istringstream in(value);
  while (std::getline(in, item, sep)) out.push_back(trim(item));
  return out;
}

// Splits "description = target" at the last " = ".
bool split_selection(const std::string& value, std::string& description, std::string& target) {
  // Taking the last '=' lets a description hold one: "a = b = c.tab" gives "a = b" and "c.tab".
  // The blanks around it are optional, and a file name cannot contain it.
  const std::size_t eq = value.rfind('=');
  if (eq == std::string::npos) return false;
  description = trim(value.substr(0, eq));
  target = trim(value.substr(eq + 1));
  return !target.empty();
}

bool check_field(const fs::path& file, int line, const std::string& name, const std::string& value,
                 std::size_t limit, std::string& error) {
  // The field's text is closed by a '}' on the disc, so one inside the value would end it early.
  if (value.find('}') != std::string::npos) {
    error = located(file, line, name + " must not hold a '}'");
    return false;
  }
  if (value.size() > limit) {
    error = located(file, line,
                    name + " is " + std::to_string(value.size()) + " characters long; at most " +
                        std::to_string(limit));
    return false;
  }
  return true;
}

// A text folded over the header's lines keeps a word longer than a line on a line of its own,
// after the field's tag when it comes first: the program must read that line whole.
bool check_words(const fs::path& file, int line, const std::string& name, const std::string& value,
                 std::string_view tag, std::string& error) {
  // The tag's length is taken off for each word, not just the first, so the test does not depend
  // on where the lines will be folded. If a line held 80 characters and the tag took 4, a word
  // could have 75.
  const std::size_t longest = qf::HEADER_LINE_TEXT_MAX - tag.size() - 1;  // and the closing '}'
  for (std::size_t pos = 0; pos < value.size();) {
    std::size_t end = value.find(' ', pos);
    if (end == std::string::npos) end = value.size();
    if (end - pos > longest) {
      error = located(file, line,
                      name + " holds a word of " + std::to_string(end - pos) + " characters; at most " +
                          std::to_string(longest));
      return false;
    }
    // Stepping past the blank also ends the loop after the last word, where end is the length of
    // the value.
    pos = end + 1;
  }
  return true;
}

// The selection parts of a header line: "Table: Books of the Bible = books.tab".
bool parse_selection(const fs::path& file, int line, const std::string& key, const std::string& value,
                     SourceSelection& sel, std::string& error) {
  std::string description;
  std::string target;
  if (!split_selection(value, description, target) || description.empty()) {
    error = located(file, line, "write a selection as '" + key + ": description = file'");
    return false;
  }
  // The line is kept with the selection so that a later message about its file can still point
  // into the source.
  sel.line = line;
  if (description.find('*') != std::string::npos || description.find('}') != std::string::npos) {
    error = located(file, line, "a selection's description must not hold '*' or '}'");
    return false;
  }
  if (description.size() > MAX_DESCRIPTION) {
    error = located(file, line,
                    "the selection's description is " + std::to_string(description.size()) +
                        " characters long; at most " + std::to_string(MAX_DESCRIPTION));
    return false;
  }
  sel.description = description;
  // An audio selection has its clip name in sel.clip and returns before sel.file is set; the other
  // kinds name a file.
  if (key == "audio") {
    sel.kind = SelectionKind::AUDIO;
    sel.clip = target;
    if (!qf::is_clip_name(target)) {
      error = located(file, line, "'" + target + "' is not an audio clip name (MMSSTDDD.aud or .aur)");
      return false;
    }
    return true;
  }
  if (key == "figure") {
    sel.kind = SelectionKind::FIGURE;
    // A figure may bring a clip along, as "picture, clip". The first comma divides, so the
    // picture's name cannot hold one.
    const std::size_t comma = target.find(',');
    if (comma != std::string::npos) {
      sel.clip = trim(target.substr(comma + 1));
      target = trim(target.substr(0, comma));
      if (!qf::is_clip_name(sel.clip)) {
        error = located(file, line, "'" + sel.clip + "' is not an audio clip name (MMSSTDDD.aud or .aur)");
        return false;
      }
    }
    // Lower case serves the comparison alone; sel.file keeps the name as it was written, which
    // matters on a file system that tells cases apart.
    const std::string ext = lower(fs::path(target).extension().string());
    if (!is_figure_extension(ext)) {
      error = located(file, line, "a figure is a picture: .ppm, .pgm or .pnm (converted), or .scf or .tif (copied)");
      return false;
    }
  } else {
    // The caller passes only the four selection keys, so what is left here is a table or a text.
    sel.kind = key == "table" ? SelectionKind::TABLE : SelectionKind::TEXT;
  }
  sel.file = target;
  return true;
}

}  // namespace

std::string located(const fs::path& file, int line, const std::string& message) {
  std::string out = file.string();
  if (line > 0) out += ":" + std::to_string(line);
  return out + ": " + message;
}

// One open, one look at its size and one read for a whole file. A FIFO or a device is not
// waited on: only a regular file is read.
bool read_whole_file(const fs::path& path, std::string& data, std::string& error) {
  // O_NONBLOCK is for the open itself, which would otherwise wait for a writer on a FIFO before
  // its type could be checked.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  bool ok = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (ok) {
    data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // read may return less than was asked for, so it is repeated until the size seen by fstat is
    // reached. An end before that, as when the file shrinks meanwhile, is a failure. An empty file
    // skips the loop and succeeds.
    while (ok && got < data.size()) {
      const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = false;
      else got += static_cast<std::size_t>(n);
    }
  }
  if (fd >= 0) ::close(fd);
  if (!ok) {
    // A partly read file is not left for the caller to mistake for a whole one.
    data.clear();
    error = located(path, 0, "cannot be read");
    return false;
  }
  return true;
}

void split_source_lines(const fs::path& path, std::string_view data, SourceFile& file) {
  file.path = path;
  file.lines.clear();
  std::size_t start = 0;
  // A newline at the end adds no empty line and a last line without one still counts: "a\r\nb" and
  // "a\nb\n" both give "a" and "b".
  while (start < data.size()) {
    std::size_t end = data.find('\n', start);
    if (end == std::string::npos) end = data.size();
    std::string line(data.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    file.lines.push_back(std::move(line));
    start = end + 1;
  }
  if (file.lines.empty() == false && data.size() >= 3 && data.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    // Left in place, the mark would become part of the first key on the first line.
    file.lines[0].erase(0, 3);  // a byte-order mark that some editors write
  }
}

bool load_source_file(const fs::path& path, SourceFile& file, std::string& error) {
  std::string data;
  if (!read_whole_file(path, data, error)) return false;
  split_source_lines(path, data, file);
  return true;
}

// Works in three steps: gather the header's fields, check and store them, then wrap the body. A
// wrap of 0 leaves lines as they are, and max_line is tested after wrapping. On failure text may
// be partly filled.
bool load_source_text(const fs::path& path, unsigned wrap, unsigned max_line, bool title_required,
                      SourceText& text, std::string& error) {
  SourceFile file;
  if (!load_source_file(path, file, error)) return false;
  text = SourceText{};
  text.path = path;

  // The header: "Field: value" lines up to the first empty line; a line that begins
  // with a blank continues the field above it.
  struct Field {
    std::string key;
    std::string value;
    // Where the field begins; a mistake in one of its continuation lines is reported here too.
    int line;
  };
  std::vector<Field> fields;
  // Shared with the body loop further down, which goes on from where the header ended. Without an
  // empty line the whole file is header and the body stays empty.
  std::size_t i = 0;
  for (; i < file.lines.size(); ++i) {
    const int line_no = static_cast<int>(i) + 1;
    std::string raw;
    if (!convert(path, line_no, file.lines[i], raw, error)) return false;
    if (trim(raw).empty()) {
      // Steps over the empty line, so that it does not become the first line of the body.
      ++i;
      break;
    }
    if (std::isspace(static_cast<unsigned char>(raw[0]))) {
      if (fields.empty()) {
        error = located(path, line_no, "the header begins with a continuation line");
        return false;
      }
      // The pieces are joined by one blank: "Title: The Book" followed by "   of Job" gives "The
      // Book of Job".
      fields.back().value += " " + trim(raw);
      continue;
    }
    std::string key;
    std::string value;
    if (!split_field(raw, key, value)) {
      error = located(path, line_no,
                      "expected a header field such as 'Title: ...' (the header ends at the first "
                      "empty line)");
      return false;
    }
    fields.push_back({key, value, line_no});
  }

  std::size_t comment_space = 0;
  for (const Field& f : fields) {
    // A comment keeps its inner spacing; the other fields have runs of blanks reduced before their
    // length is measured. When a single-valued field such as the title is repeated, the last one
    // stands, while authors, comments and selections add up.
    const std::string value = f.key == "comment" ? f.value : collapse(f.value);
    if (f.key == "title") {
      if (!check_field(path, f.line, "the title", value, MAX_TITLE, error) ||
          !check_words(path, f.line, "the title", value, qf::TAG_TITLE, error))
        return false;
      text.title = value;
    } else if (f.key == "subject") {
      if (!check_field(path, f.line, "the subject", value, MAX_SUBJECT, error) ||
          !check_words(path, f.line, "the subject", value, qf::TAG_SUBJECT, error))
        return false;
      text.subject = value;
    } else if (f.key == "journal") {
      if (!check_field(path, f.line, "the journal", value, MAX_JOURNAL, error)) return false;
      text.journal = value;
    } else if (f.key == "volume") {
      if (!check_field(path, f.line, "the volume", value, MAX_VOLUME, error)) return false;
      text.volume = value;
    } else if (f.key == "date") {
      if (!check_field(path, f.line, "the date", value, MAX_DATE, error)) return false;
      text.date = value;
    } else if (f.key == "id" || f.key == "unique id") {
      if (!check_field(path, f.line, "the id", value, MAX_UNIQUE_ID, error)) return false;
      text.unique_id = value;
    } else if (f.key == "author" || f.key == "authors") {
      for (const std::string& name : split_list(value, ';')) {
        // An empty name, as between two semicolons, is skipped rather than refused.
        if (name.empty()) continue;
        if (!check_field(path, f.line, "the author name '" + name + "'", name, MAX_AUTHOR_NAME, error)) {
          return false;
        }
        text.authors.push_back(name);
      }
      // Counts the authors of all fields so far, so splitting the list over several lines does not
      // raise the limit.
      if (text.authors.size() > MAX_AUTHORS) {
        error = located(path, f.line, "more than " + std::to_string(MAX_AUTHORS) + " authors");
        return false;
      }
    } else if (f.key == "comment") {
      // The program reads a comment line whole only when it is no longer than a header line.
      if (value.size() + 1 > qf::HEADER_LINE_TEXT_MAX) {
        error = located(path, f.line,
                        "the comment is " + std::to_string(value.size()) + " characters long; at most " +
                            std::to_string(qf::HEADER_LINE_TEXT_MAX - 1));
        return false;
      }
      // Each comment line is stored with its '#' and a terminator in 1000 bytes.
      comment_space += value.size() + 1;
      // The test is >= because one byte stays reserved for the terminator. With 1000 bytes,
      // comments of 400 and 597 characters take 401 + 598 = 999 and fit; one character more is
      // refused.
      if (comment_space >= COMMENT_SPACE) {
        error = located(path, f.line, "the comments take more than 999 characters in all");
        return false;
      }
      text.comments.push_back(value);
    } else if (f.key == "table" || f.key == "text" || f.key == "figure" || f.key == "audio") {
      SourceSelection sel;
      if (!parse_selection(path, f.line, f.key, value, sel, error)) return false;
      // Tested before adding, so the list does not grow past the limit. A malformed selection is
      // reported ahead of this.
      if (text.selections.size() == MAX_SELECTIONS) {
        error = located(path, f.line, "more than " + std::to_string(MAX_SELECTIONS) + " selections");
        return false;
      }
      text.selections.push_back(sel);
    } else {
      error = located(path, f.line, "unknown header field '" + f.key + "'");
      return false;
    }
  }
  if (title_required && text.title.empty()) {
    // No field can be blamed for a missing title, so the message points at the first line.
    error = located(path, 1, "the document has no 'Title:' field");
    return false;
  }

  for (; i < file.lines.size(); ++i) {
    const int line_no = static_cast<int>(i) + 1;
    std::string raw;
    if (!convert(path, line_no, file.lines[i], raw, error)) return false;
    // Tabs must be expanded before wrapping, because the width counts characters, and trailing
    // blanks must go first or they could force a break of their own.
    const std::string line = rtrim(expand_tabs(raw));
    for (std::string& part : wrap_line(line, wrap)) {
      // wrap_line keeps its parts within wrap, so this catches lines when wrapping is off or wider
      // than max_line.
      if (part.size() > max_line) {
        error = located(path, line_no,
                        "the line is " + std::to_string(part.size()) + " characters long; at most " +
                            std::to_string(max_line));
        return false;
      }
      text.body.push_back(std::move(part));
    }
  }
  while (!text.body.empty() && text.body.back().empty()) text.body.pop_back();
  return true;
}

namespace {

// Deepest contents level: each level's window opens two rows below its parent's.
constexpr int MAX_LEVELS = 9;

// An outline line before nesting: its column of indentation, with tabs already expanded, and an
// entry without children. parse_outline lists these in file order and build_level makes the tree.
struct FlatEntry {
  std::size_t indent = 0;
  OutlineEntry entry;
};

// Takes the entries at one indentation into out and calls itself for those below them; pos is
// shared by the whole recursion and moves forward only. With indents 0, 2, 2, 0 the first entry
// gets the next two as children, the inner call returns at the last, and the outer one takes it.
bool build_level(const fs::path& path, const std::vector<FlatEntry>& flat, std::size_t& pos,
                 std::size_t indent, int level, std::vector<OutlineEntry>& out, std::string& error) {
  while (pos < flat.size()) {
    const FlatEntry& f = flat[pos];
    if (f.indent < indent) return true;
    if (f.indent > indent) {
      error = located(path, f.entry.line, "the entry is indented deeper than the one above it allows");
      return false;
    }
    out.push_back(f.entry);
    ++pos;
    // The reference stays valid through the recursion, which adds to entry.children and not to
    // out.
    OutlineEntry& entry = out.back();
    if (pos < flat.size() && flat[pos].indent > indent) {
      // The first child sets the indentation for its siblings, so the step may differ from one
      // heading to another.
      const std::size_t child_indent = flat[pos].indent;
      // Only headings count against the depth: a clip below a document becomes part of that
      // document's entry and opens no level.
      if (entry.kind == EntryKind::HEADING && level == MAX_LEVELS) {
        error = located(path, flat[pos].entry.line,
                        "the contents would be nested more than " + std::to_string(MAX_LEVELS) +
                            " levels deep");
        return false;
      }
      if (!build_level(path, flat, pos, child_indent, level + 1, entry.children, error)) return false;
      // The inner call stopped at an entry left of the children but still right of this one, which
      // matches no open level: indents 0, 4, 2 fail at the third.
      if (pos < flat.size() && flat[pos].indent > indent) {
        error = located(path, flat[pos].entry.line, "the indentation does not line up with an entry above");
        return false;
      }
    }
    if (entry.kind == EntryKind::HEADING) {
      if (entry.children.empty()) {
        error = located(path, entry.line, "the heading '" + entry.text + "' has no entries below it");
        return false;
      }
    } else if (!entry.children.empty()) {
      // Below a document or figure, one audio line without children is allowed and means a clip
      // that goes with it.
      const OutlineEntry& child = entry.children.front();
      if (entry.children.size() != 1 || child.kind != EntryKind::AUDIO || !child.children.empty() ||
          entry.kind == EntryKind::AUDIO || entry.kind == EntryKind::TABLE) {
        error = located(path, child.line,
                        "only one 'audio:' line may stand below a document or figure entry");
        return false;
      }
      // The clip's name moves into the entry and the child goes, so in the finished tree only
      // headings have children. A text given on the audio line is not kept.
      entry.attached_clip = child.target;
      entry.children.clear();
    }
  }
  return true;
}

// Makes a flat list of checked entries first, then nests it, so a mistake in a line's wording is
// reported before one in the indentation.
bool parse_outline(const fs::path& path, std::vector<OutlineEntry>& top, std::string& error) {
  SourceFile file;
  if (!load_source_file(path, file, error)) return false;
  std::vector<FlatEntry> flat;
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    const int line_no = static_cast<int>(i) + 1;
    std::string raw;
    if (!convert(path, line_no, file.lines[i], raw, error)) return false;
    const std::string line = rtrim(expand_tabs(raw));
    const std::string body = trim(line);
    // Skipped before the indentation is looked at, so comments and empty lines may stand at any
    // column.
    if (body.empty() || body[0] == '#') continue;
    FlatEntry f;
    f.indent = line.find_first_not_of(' ');
    f.entry.line = line_no;
    std::string key;
    const std::size_t colon = body.find(':');
    if (colon != std::string::npos) key = lower(trim(body.substr(0, colon)));
    // A colon alone does not make a file entry: "Part 2: Letters" has the key "part 2", which is
    // not in this list, and becomes a heading.
    if (key == "doc" || key == "document" || key == "table" || key == "figure" || key == "audio") {
      const std::string value = trim(body.substr(colon + 1));
      std::string target = value;
      std::string text;
      // The text after the first '|' is optional: "doc: job.txt | The Book of Job" has the target
      // "job.txt" and the text "The Book of Job". Without a bar the text stays empty.
      const std::size_t bar = value.find('|');
      if (bar != std::string::npos) {
        target = trim(value.substr(0, bar));
        text = collapse(value.substr(bar + 1));
      }
      if (target.empty()) {
        error = located(path, line_no, "the entry names no file");
        return false;
      }
      f.entry.target = target;
      f.entry.text = text;
      if (key == "doc" || key == "document") {
        f.entry.kind = EntryKind::DOCUMENT;
      } else if (key == "table") {
        f.entry.kind = EntryKind::TABLE;
      } else if (key == "figure") {
        f.entry.kind = EntryKind::FIGURE;
        const std::string ext = lower(fs::path(target).extension().string());
        if (!is_figure_extension(ext)) {
          error = located(path, line_no, "a figure is a picture: .ppm, .pgm or .pnm (converted), or .scf or .tif (copied)");
          return false;
        }
      } else {
        f.entry.kind = EntryKind::AUDIO;
        if (!qf::is_clip_name(target)) {
          error = located(path, line_no,
                          "'" + target + "' is not an audio clip name (MMSSTDDD.aud or .aur)");
          return false;
        }
      }
    } else {
      f.entry.kind = EntryKind::HEADING;
      // A leading backslash marks a heading that would otherwise read as something else: "\#
      // Notes" gives "# Notes", and "\doc: x" is the heading "doc: x".
      f.entry.text = collapse(body[0] == '\\' ? body.substr(1) : body);
    }
    if (f.entry.text.size() > MAX_ENTRY_TEXT) {
      error = located(path, line_no,
                      "the entry's text is " + std::to_string(f.entry.text.size()) +
                          " characters long; at most " + std::to_string(MAX_ENTRY_TEXT));
      return false;
    }
    flat.push_back(std::move(f));
  }
  if (flat.empty()) {
    error = located(path, 0, "the contents list no entries");
    return false;
  }
  std::size_t pos = 0;
  // The first entry sets the base column, so the whole list may be indented.
  if (!build_level(path, flat, pos, flat.front().indent, 1, top, error)) return false;
  // build_level succeeds before the end only on reaching an entry left of the base, as the third
  // with indents 4, 4, 2.
  if (pos < flat.size()) {
    error = located(path, flat[pos].entry.line, "the entry is indented less than the first entry");
    return false;
  }
  return true;
}

// Reads "key: value" lines, skipping empty lines and # comments.
bool read_settings(const fs::path& path, std::vector<std::pair<int, std::pair<std::string, std::string>>>& out,
                   std::string& error) {
  SourceFile file;
  if (!load_source_file(path, file, error)) return false;
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    const int line_no = static_cast<int>(i) + 1;
    std::string raw;
    if (!convert(path, line_no, file.lines[i], raw, error)) return false;
    const std::string body = trim(raw);
    // The line is trimmed first, so indentation means nothing here, unlike in a document's header,
    // where it continues a field.
    if (body.empty() || body[0] == '#') continue;
    std::string key;
    std::string value;
    if (!split_field(body, key, value)) {
      error = located(path, line_no, "expected 'name: value'");
      return false;
    }
    // Order, repeats and line numbers are kept; the callers decide what a repeated name means and
    // where to report a bad value.
    out.push_back({line_no, {key, value}});
  }
  return true;
}

bool parse_menu_names(const fs::path& path, int line, const std::string& value,
                      std::vector<std::string>& names, std::string& error) {
  // A value without names gives an empty list, refused below, and so is an empty name between two
  // bars.
  names = split_list(value, '|');
  if (names.empty() || names.size() > static_cast<std::size_t>(qf::MENU_NAMES)) {
    error = located(path, line, "give one to four menu names separated by '|'");
    return false;
  }
  for (const std::string& n : names) {
    if (n.empty() || n.size() > MAX_MENU_NAME) {
      error = located(path, line, "a menu name has 1 to " + std::to_string(MAX_MENU_NAME) + " characters");
      return false;
    }
  }
  return true;
}

// Applies the settings in file order, then checks that code and title were given, fills in the
// prefix and reads the outline last. The last code, title, kind, prefix or wrap wins; excluded
// words and document folders add up.
bool load_database(const fs::path& dir, SourceDatabase& db, std::string& error) {
  db.dir = dir;
  db.description = dir / "database.txt";
  db.outline_file = dir / "contents.txt";
  std::vector<std::pair<int, std::pair<std::string, std::string>>> settings;
  if (!read_settings(db.description, settings, error)) return false;
  const fs::path& path = db.description;
  for (const auto& [line, kv] : settings) {
    const auto& [key, value] = kv;
    if (key == "code") {
      db.code = value;
      if (value.empty() || value.size() > MAX_CODE ||
          !std::all_of(value.begin(), value.end(), is_dos_name_char)) {
        error = located(path, line, "a code has 1 to 8 letters, digits, '_' or '-'");
        return false;
      }
      if (value == "DEMO") {
        // The program shows a database coded DEMO under the previous database's title
        // and searches the previous database's indexes.
        error = located(path, line, "the code DEMO is kept for demonstration entries; choose another");
        return false;
      }
    } else if (key == "title") {
      db.title = collapse(value);
      if (db.title.empty() || db.title.size() > MAX_DATABASE_TITLE) {
        error = located(path, line, "a database title has 1 to 76 characters");
        return false;
      }
    } else if (key == "kind") {
      const std::string k = lower(value);
      if (k == "text") {
        db.kind = DatabaseKind::TEXT;
      } else if (k == "audio") {
        db.kind = DatabaseKind::AUDIO;
      } else if (k == "images") {
        db.kind = DatabaseKind::IMAGES;
      } else {
        error = located(path, line, "the kind is text, audio or images");
        return false;
      }
    } else if (key == "prefix") {
      db.prefix = value;
      if (value.size() != 2 || !std::isalnum(static_cast<unsigned char>(value[0])) ||
          !std::isalnum(static_cast<unsigned char>(value[1]))) {
        error = located(path, line, "a prefix is two letters or digits");
        return false;
      }
    } else if (key == "exclude") {
      std::string words = value;
      // Commas count as blanks, so "the, of and" gives three words. They are stored in lower case.
      std::replace(words.begin(), words.end(), ',', ' ');
      std::istringstream in(words);
      std::string w;
      while (in >> w) {
        if (w.size() > MAX_EXCLUDED_WORD) {
          error = located(path, line, "the excluded word '" + w + "' is longer than 29 characters");
          return false;
        }
        db.excluded.push_back(lower(w));
      }
    } else if (key == "documents") {
      if (value.empty()) {
        error = located(path, line, "name a folder: 'documents: FOLDER'");
        return false;
      }
      // The folder is not looked up here; its line is kept for a later message.
      db.document_folders.push_back({line, value});
    } else if (key == "wrap") {
      if (lower(value) == "off") {
        // 0 is the width at which wrap_line leaves lines whole.
        db.wrap = 0;
      } else {
        // At most three digits are let through, so stoul can neither throw nor overflow. Other
        // input becomes 0, which the range test refuses: "8x" fails and "72" gives 72.
        const bool digits = !value.empty() && value.size() < 4 &&
                            std::all_of(value.begin(), value.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        const unsigned width = digits ? static_cast<unsigned>(std::stoul(value)) : 0;
        if (width < 20 || width > 80) {
          error = located(path, line, "wrap is a width from 20 to 80, or off");
          return false;
        }
        db.wrap = width;
      }
    } else {
      error = located(path, line, "unknown setting '" + key + "'");
      return false;
    }
  }
  // Required settings are checked after the loop because they may come in any order.
  if (db.code.empty()) {
    error = located(path, 0, "the database has no 'code:'");
    return false;
  }
  if (db.title.empty()) {
    error = located(path, 0, "the database has no 'title:'");
    return false;
  }
  if (db.prefix.empty()) {
    // The prefix defaults to the first two characters of the code, which is known not to be empty
    // here. A missing character, '_' or '-' becomes '0': "A" gives "A0" and "b_x" gives "B0" after
    // the upper-casing below.
    db.prefix = db.code.substr(0, 2);
    if (db.prefix.size() < 2) db.prefix += '0';
    if (!std::isalnum(static_cast<unsigned char>(db.prefix[1]))) db.prefix[1] = '0';
    if (!std::isalnum(static_cast<unsigned char>(db.prefix[0]))) db.prefix[0] = '0';
  }
  for (char& c : db.prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Read last, so mistakes in database.txt are reported before those in contents.txt.
  return parse_outline(db.outline_file, db.contents, error);
}

}  // namespace

// Starts from an empty disc and fills it as it goes; when the result is false, the disc may hold
// the databases read before the mistake.
bool load_source_disc(const fs::path& dir, SourceDisc& disc, std::string& error) {
  disc = SourceDisc{};
  disc.dir = dir;
  const fs::path path = dir / "disc.txt";
  std::vector<std::pair<int, std::pair<std::string, std::string>>> settings;
  if (!read_settings(path, settings, error)) return false;
  // Folders are gathered first and loaded once all of disc.txt has been accepted, with the line
  // that named each for the messages.
  std::vector<std::pair<int, std::string>> folders;
  for (const auto& [line, kv] : settings) {
    const auto& [key, value] = kv;
    if (key == "title" || key == "header") {
      // Both names add a header line, in the order they stand in the file.
      disc.header_lines.push_back(value);
    } else if (key == "database" || key == "databases") {
      // Blanks separate folders, so one line may name several, and a folder's name cannot hold a
      // blank.
      std::istringstream in(value);
      std::string folder;
      while (in >> folder) folders.push_back({line, folder});
    } else if (key == "search menu") {
      std::vector<std::string> names;
      if (!parse_menu_names(path, line, value, names, error)) return false;
      disc.search_names = names;
    } else if (key == "browse menu") {
      std::vector<std::string> names;
      if (!parse_menu_names(path, line, value, names, error)) return false;
      disc.browse_names = names;
    } else {
      error = located(path, line, "unknown setting '" + key + "'");
      return false;
    }
  }
  if (folders.empty()) {
    error = located(path, 0, "the disc names no database ('database: FOLDER')");
    return false;
  }
  for (const auto& [line, folder] : folders) {
    const fs::path rel(folder);
    // Joining an absolute path to dir would replace dir altogether. The test for ".." looks at the
    // plain text, so a name such as "a..b" is refused too.
    if (rel.is_absolute() || folder.find("..") != std::string::npos) {
      error = located(path, line, "a database folder lies inside the source folder");
      return false;
    }
    // Checked here so that a misspelt folder is reported at its line in disc.txt and not as an
    // unreadable database.txt.
    if (!fs::is_directory(dir / rel)) {
      error = located(path, line, "there is no database folder '" + folder + "'");
      return false;
    }
    SourceDatabase db;
    if (!load_database(dir / rel, db, error)) return false;
    // The databases keep the order in which disc.txt names them.
    disc.databases.push_back(std::move(db));
  }
  return true;
}

}  // namespace qfmkdisc
