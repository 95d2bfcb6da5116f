/*
 * Reads a document's opening lines in one forward pass into a DocumentHeader. One line is held at
 * a time, and its starting position is recorded before it is read. The comments are taken first,
 * then fields for as long as the held line begins with '$'. Each field handler starts on the held
 * line and reads on at least once before it returns, which keeps the field loop moving. When the
 * loop stops, the recorded position is that of the body's first line.
 */
#include "format/document_header_format.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "format/char_class.h"

namespace qf {

namespace {

bool starts_with_tag(std::string_view line, std::string_view tag) {
  if (line.size() < tag.size()) return false;
  for (std::size_t i = 0; i < tag.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(tag[i])))
      return false;
  return true;
}

// A start at or past the line's end gives false, so callers may pass the index where their scan
// stopped.
bool holds_brace(std::string_view line, std::size_t from) {
  return from < line.size() && line.find('}', from) != std::string_view::npos;
}

class HeaderParser {
 public:
  HeaderParser(HeaderLineSource& source, DocumentHeader& h) : source_(source), h_(h) {}

  void parse() {
    // The lists grow by appending, so without this a reused header would keep the last document's
    // names and items.
    h_ = DocumentHeader{};
    next();
    comments();
    while (have_ && !line_.empty() && line_[0] == '$') field();
  }

 private:
  // Reads the next line, recording where it began as the body position.
  bool next() {
    // The position must be taken before the read, since the read moves the source past the line.
    h_.body_position = static_cast<std::int32_t>(source_.position());
    if (!source_.read_line(buffer_.data(), HEADER_LINE_SIZE)) {
      have_ = false;
      line_ = {};
      return false;
    }
    // The cast keeps bytes above 127 from being cut as if they were negative where char is signed.
    std::size_t n = std::strlen(buffer_.data());
    while (n > 0 && static_cast<unsigned char>(buffer_[n - 1]) <= 32) --n;
    // The view points into the buffer, which the next read overwrites, so a handler copies what it
    // keeps before it calls next().
    line_ = std::string_view(buffer_.data(), n);
    have_ = true;
    return true;
  }

  void comments() {
    int used = 0;
    bool full = false;
    while (have_) {
      if (line_.size() < 3) {
        next();
        continue;
      }
      if (line_[0] != '#') return;
      const int length = static_cast<int>(line_.size());
      // With 990 bytes used, a line of 9 is kept (999) and one of 10 is not. Once a line is
      // refused, later ones are too, even short ones, so the kept comments are an unbroken run
      // from the first.
      if (full || length + used >= COMMENTS_LIMIT) {
        full = true;
      } else {
        h_.comments.emplace_back(line_.substr(1));
        used += length;
      }
      next();
    }
  }

  // Each handler is given the index just after the tag's opening brace.
  void field() {
    if (starts_with_tag(line_, TAG_AUTHOR)) return authors(TAG_AUTHOR.size());
    if (starts_with_tag(line_, TAG_DATE)) return one_line(TAG_DATE.size(), h_.date, DATE_LIMIT);
    if (starts_with_tag(line_, TAG_JOURNAL)) return one_line(TAG_JOURNAL.size(), h_.journal, JOURNAL_LIMIT);
    if (starts_with_tag(line_, TAG_LOG)) return selections(TAG_LOG.size());
    if (starts_with_tag(line_, TAG_SUBJECT)) return long_text(TAG_SUBJECT.size(), h_.subject, SUBJECT_LIMIT, false);
    if (starts_with_tag(line_, TAG_TITLE)) return long_text(TAG_TITLE.size(), h_.title, TITLE_LIMIT, true);
    if (starts_with_tag(line_, TAG_VOLUME)) return one_line(TAG_VOLUME.size(), h_.volume, VOLUME_LIMIT);
    if (starts_with_tag(line_, TAG_UNIQUE_ID)) return one_line(TAG_UNIQUE_ID.size(), h_.unique_id, UNIQUE_ID_LIMIT);
    // A field this program does not keep: passed over through its closing brace.
    while (have_ && line_.find('}') == std::string_view::npos) next();
    if (have_) next();
  }

  void one_line(std::size_t i, std::string& out, std::size_t limit) {
    const std::string_view rest = line_.substr(i);
    // With no brace, find gives npos and the limit wins; a date of 25 characters keeps its first
    // 20.
    out.assign(rest.substr(0, std::min(rest.find('}'), limit)));
    next();
  }

  void long_text(std::size_t i, std::string& out, std::size_t limit, bool skip_leading_blanks) {
    for (;;) {
      if (skip_leading_blanks)
        while (i < line_.size() && is_white_space(line_[i])) ++i;
      const std::string_view rest = line_.substr(std::min(i, line_.size()));
      const std::size_t stop = rest.find('}');
      // The text never grows past its limit, so this unsigned subtraction cannot wrap round.
      const std::size_t take = std::min(std::min(stop, rest.size()), limit - out.size());
      out.append(rest.substr(0, take));
      const bool done = stop != std::string_view::npos || out.size() >= limit;
      if (!next() || done) return;
      // Trailing blanks were cut from the line, so the join puts one back: "$Title{The" and "
      // sea}" give "The sea". A subject keeps its leading blanks, and would have three there.
      if (!out.empty() && out.back() != ' ' && out.size() < limit) out.push_back(' ');
      i = 0;
    }
  }

  // Once a list is full, the lines left in its field are passed over: up to the line that
  // begins the next field or the body (by `stops`), or through the line with the closing brace.
  template <typename Stops>
  void pass_over_rest(Stops stops) {
    // The stop test comes before the search for a brace, so a line such as "$Date{1990}" is left
    // for field() to read.
    while (have_ && !stops(line_)) {
      const bool closing = line_.find('}') != std::string_view::npos;
      next();
      if (closing) return;
    }
  }

  void authors(std::size_t i) {
    for (;;) {
      for (;;) {
        std::size_t j = i;
        while (j < line_.size() && line_[j] != '}' && line_[j] != ';' && !is_control(line_[j])) ++j;
        // Names past the limit are still scanned, so that the end of the field is found.
        if (h_.author_count() < MAX_AUTHORS) h_.authors.emplace_back(line_.substr(i, std::min(j - i, AUTHOR_LIMIT)));
        if (j < line_.size() && line_[j] == ';') {
          ++j;
          while (j < line_.size() && is_white_space(line_[j])) ++j;
          i = j;
          // Goes round again only when another name stands on this line. A ';' at the line's end
          // leaves the list open: "$Author{Lee; Roy;" and then "Kim}" give three names.
          if (j < line_.size() && line_[j] != '}' && !is_control(line_[j])) continue;
        }
        i = j;
        break;
      }
      if (holds_brace(line_, i)) {
        next();
        return;
      }
      if (!next()) return;
      // Tested once the next line is held, so the stop test sees that line first.
      if (h_.author_count() >= MAX_AUTHORS) {
        pass_over_rest([](std::string_view l) { return l.empty() || l[0] == '$' || !is_word_char(l[0]); });
        return;
      }
      i = 0;
    }
  }

  static std::size_t run_of(std::string_view line, std::size_t k, std::string_view extra) {
    while (k < line.size() && (is_letter(line[k]) || is_digit(line[k]) || extra.find(line[k]) != std::string_view::npos))
      ++k;
    return k;
  }

  void selections(std::size_t i) {
    // The builder puts the tag on a line of its own, so the items usually begin on the next line.
    if (i >= line_.size()) {
      if (!next()) return;
      i = 0;
    }
    for (;;) {
      const std::size_t j = line_.find_first_of("*}", i);
      if (j == std::string_view::npos) {
        // A line with no item on it: passed over.
        if (!next()) return;
        i = 0;
        continue;
      }
      // A brace before any '*' closes the field without adding an item.
      if (line_[j] == '}') {
        next();
        return;
      }
      // "Map of the bay*MAP1.PCX, BAY.WAV}" gives the description "Map of the bay", the name
      // "MAP1.PCX" and name2 "BAY.WAV". The name is cut to its limit, but k passes its whole run,
      // so the comma is still found.
      Selection s;
      s.description.assign(line_.substr(i, std::min(j - i, DESCRIPTION_LIMIT)));
      std::size_t k = run_of(line_, j + 1, "-_.");
      s.name.assign(line_.substr(j + 1, std::min(k - (j + 1), SELECTION_NAME_LIMIT)));
      if (k < line_.size() && line_[k] == ',') {
        ++k;
        if (k < line_.size() && line_[k] == ' ') ++k;
        const std::size_t e = run_of(line_, k, ".");
        s.name2.assign(line_.substr(k, std::min(e - k, SELECTION_NAME_LIMIT)));
        k = e;
      }
      if (h_.selection_count() < MAX_SELECTIONS) h_.selections.push_back(std::move(s));
      // Anything else after the names is ignored, as a line holds one item.
      if (holds_brace(line_, k)) {
        next();
        return;
      }
      if (!next()) return;
      if (h_.selection_count() >= MAX_SELECTIONS) {
        pass_over_rest([](std::string_view l) { return !l.empty() && l[0] == '$'; });
        return;
      }
      i = 0;
    }
  }

  HeaderLineSource& source_;
  DocumentHeader& h_;
  std::array<char, HEADER_LINE_SIZE> buffer_{};
  std::string_view line_;
  bool have_ = false;
};

}  // namespace

void parse_document_header(HeaderLineSource& source, DocumentHeader& h) { HeaderParser(source, h).parse(); }

}  // namespace qf
