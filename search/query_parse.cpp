/*
 * Turns a typed query line into word records, or into the reason it is refused, and writes parses
 * and results as short text. An author line is split at its comma and becomes one key, the surname
 * with a star. Other lines are read twice, first leniently for highlighting, then strictly, word
 * by word. Both kinds end with the same two steps in a fixed order: one-character words at the end
 * are dropped, then the wildcards are judged by the number of words left. A bad bracket returns
 * before those steps.
 */
#include "search/query_parse.h"

#include "search/index_files.h"

namespace qf {

namespace {

bool is_trim(char c) { return c == '\'' || c == '-'; }
bool is_wildcard(char c) { return c == '*' || c == '?'; }

// One-character words at the ends of a line are dropped; between words they hold a place.
void drop_trailing_short_words(ParsedLine& out) {
  while (out.count > 0 && out.words[static_cast<std::size_t>(out.count - 1)].text.size() == 1) {
    // The whole record is reset, so a distance set by a bracket after the dropped word goes with
    // it.
    out.words[static_cast<std::size_t>(out.count - 1)] = WordRecord{};
    --out.count;
  }
}

// Wildcards are counted in the text as typed, but words after the trailing short ones are gone:
// "cat* a" counts as one word and passes, while "cat* dog" is refused. With two words or more the
// phrase error wins, even if there are two wildcards.
void wildcard_checks(std::string_view text, ParsedLine& out) {
  int wild = 0;
  for (char c : text) wild += is_wildcard(c) ? 1 : 0;
  if (wild > 0 && out.count >= 2) out.error = LineResult::failure(LineError::wildcard_phrase);
  else if (wild >= 2) out.error = LineResult::failure(LineError::too_many_wildcards);
}

// The words as the viewer marks them. This reading forgives what the grammar refuses (a line
// that failed is still highlighted as typed): a bracket skips its digits and the character
// after them, whatever it is; leading apostrophes and hyphens stay part of a word.
HighlightWords highlight_words(std::string_view text) {
  HighlightWords h;
  std::size_t pos = 0;
  while (pos < text.size() && h.group.size() < static_cast<std::size_t>(MAX_LINE_WORDS)) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    if (pos >= text.size()) break;
    if (text[pos] == '[') {
      ++pos;
      while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
      if (pos < text.size()) ++pos;
      h.bracket = 1;
      continue;
    }
    std::size_t end = pos;
    while (end < text.size() && is_word_char(text[end])) ++end;
    // A character that belongs to no word is stepped over and leaves no entry, whereas the strict
    // reading keeps a place for it.
    if (end == pos) {
      ++pos;
      continue;
    }
    const std::string_view word = text.substr(pos, end - pos);
    pos = end;
    std::string_view trimmed = word;
    while (!trimmed.empty() && is_trim(trimmed.back())) trimmed.remove_suffix(1);
    h.group.emplace_back(trimmed);
    // The length is taken before trimming, so "a-" puts "a" in the group and "a-" in the terms.
    if (word.size() >= 2) h.terms.emplace_back(word);
  }
  return h;
}

}  // namespace

std::string LineResult::describe() const {
  switch (error) {
    case LineError::none: return std::to_string(count);
    case LineError::wildcard_phrase: return "wildcard phrase";
    case LineError::too_many_wildcards: return "too many wildcards";
    case LineError::bad_proximity: return "bad proximity " + std::to_string(word);
    case LineError::excluded: return "excluded " + std::to_string(word);
    case LineError::not_found: return "not found " + std::to_string(word);
    case LineError::too_many_expansions: return "too many expansions " + std::to_string(word);
    case LineError::no_memory: return "no memory";
    case LineError::key_too_short: return "key too short";
  }
  // Reached only by a value outside the enumerators, since the switch covers them all.
  return "?";
}

std::string ParsedLine::describe() const {
  if (error.failed()) return error.describe();
  std::string s;
  for (int i = 0; i < count; ++i) {
    const WordRecord& w = words[static_cast<std::size_t>(i)];
    if (i > 0) s += ' ';
    s += w.text.empty() ? "<>" : w.text;
    // A distance of 1 is the default and is not printed, so "cat [1] dog" comes out as "cat dog
    // (near)": the suffix alone tells that a bracket was typed.
    if (w.proximity != 1) {
      s.push_back('[');
      s.append(std::to_string(w.proximity));
      s.push_back(']');
    }
  }
  if (bracket) s += " (near)";
  return s;
}

// "Smith, John Q. Jr" gives "Smith", "John" and "Q. Jr". Without a comma the text is a surname
// only if it holds no blank; "John Smith" leaves all three parts empty, and the line then has no
// words.
AuthorQuery split_author_query(std::string_view text) {
  AuthorQuery q;
  const std::size_t comma = text.find(',');
  const bool has_blank = text.find(' ') != std::string_view::npos;
  if (comma == std::string_view::npos) {
    if (!has_blank) q.surname = std::string(text);
    return q;
  }
  q.surname = std::string(text.substr(0, comma));
  std::size_t i = comma + 1;
  while (i < text.size() && is_space_or_tab(text[i])) ++i;
  std::size_t end = i;
  while (end < text.size() && !is_space_or_tab(text[end])) ++end;
  q.first_name = std::string(text.substr(i, end - i));
  // Stepping past the separator only when there is one keeps i within the text; substr would throw
  // on a start beyond its end.
  i = end < text.size() ? end + 1 : end;
  while (i < text.size() && is_space_or_tab(text[i])) ++i;
  q.middle_name = std::string(text.substr(i));
  return q;
}

ParsedLine parse_query_line(IndexKind kind, std::string_view text) {
  ParsedLine out;
  out.kind = kind;
  if (kind == IndexKind::authors) {
    const AuthorQuery q = split_author_query(text);
    out.surname = q.surname;
    out.first_name = q.first_name;
    out.middle_name = q.middle_name;
    if (!q.surname.empty()) {
      out.words[0].text = (q.surname + "*").substr(0, MAX_KEY_LENGTH);
      out.count = 1;
    }
    drop_trailing_short_words(out);
    // The typed text is passed, not the key, so the star added to the surname does not count as a
    // wildcard.
    wildcard_checks(text, out);
    return out;
  }

  // Filled before the strict reading, so a line refused for its bracket still carries its
  // highlighting.
  out.highlight = highlight_words(text);
  std::size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && is_space_or_tab(text[pos])) ++pos;
    if (pos >= text.size()) break;
    if (text[pos] == '[') {
      ++pos;
      int value = 0;
      // Stopping once the value reaches 1000 keeps a long run of digits from overflowing; the
      // value is then refused below. Empty brackets give 0.
      while (pos < text.size() && value < 1000 && text[pos] >= '0' && text[pos] <= '9') {
        value = value * 10 + (text[pos] - '0');
        ++pos;
      }
      if (pos >= text.size() || text[pos] != ']' || value >= 1000) {
        out.error = LineResult::failure(LineError::bad_proximity, out.count + 1);
        return out;
      }
      ++pos;
      // A bracket before the first word has no word to set, but it still marks the line as a
      // bracket line.
      if (out.count > 0) out.words[static_cast<std::size_t>(out.count - 1)].proximity = value;
      out.bracket = true;
      continue;
    }
    while (pos < text.size() && is_trim(text[pos])) ++pos;
    std::size_t begin = pos;
    while (pos < text.size() && is_word_char(text[pos])) ++pos;
    std::size_t end = pos;
    // Without this step pos would stay on the character and the loop would fill the remaining
    // places with empty words.
    if (begin == end && pos < text.size() && !is_space_or_tab(text[pos])) ++pos;  // a character that is no word
    while (end > begin && is_trim(text[end - 1])) --end;
    const std::string_view word = text.substr(begin, end - begin);
    if (word.size() == 1 && out.count == 0) continue;
    // The rest of the line is left unread from the seventh word on, so brackets there are not
    // checked.
    if (out.count == MAX_LINE_WORDS) break;
    WordRecord& w = out.words[static_cast<std::size_t>(out.count++)];
    w.text = std::string(word.substr(0, MAX_KEY_LENGTH));
    w.proximity = 1;
  }
  drop_trailing_short_words(out);
  wildcard_checks(text, out);
  return out;
}

}  // namespace qf
