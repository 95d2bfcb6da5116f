#include "search/evaluate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "search/docset_ops.h"
#include "search/index_files.h"
#include "search/phrase.h"
#include "shell/program.h"
#include "ui/palette.h"
#include "ui/screen.h"

namespace qf {

namespace {

constexpr int COMBINED_COLUMN = 71;

// Unsigned byte comparison of the rests of key and pattern.
int compare_rest(std::string_view key, std::string_view pattern) {
  const std::size_t n = std::min(key.size(), pattern.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto a = static_cast<unsigned char>(key[i]);
    const auto b = static_cast<unsigned char>(pattern[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return key.size() < pattern.size() ? -1 : key.size() > pattern.size() ? 1 : 0;
}

bool starts_empty_or_star(std::string_view s) { return s.empty() || s[0] == '*'; }

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Adds a key's documents to a set, without clearing it.
void add_postings(IndexState& ix, std::uint32_t offset, int documents, DocSet& set) {
  for (int i = 0; i < documents; ++i) {
    const std::uint16_t d = ix.postings_a.u16_at(offset);
    const std::uint16_t n = ix.postings_a.u16_at(offset + 2);
    set.add(d);
    offset += 4u + 2u * n;
  }
}

void remove_line_expansions(ExpansionTable& t, int line) {
  const auto b = static_cast<std::size_t>(line);
  const int first = t.first[b];
  const int count = t.count[b];
  if (count > 0) {
    for (int i = first; i + count < t.total; ++i)
      t.entries[static_cast<std::size_t>(i)] = std::move(t.entries[static_cast<std::size_t>(i + count)]);
    t.total -= count;
    for (std::size_t k = 0; k < t.first.size(); ++k)
      if (k != b && t.count[k] > 0 && t.first[k] > first) t.first[k] -= count;
  }
  t.first[b] = 0;
  t.count[b] = 0;
}

}  // namespace

void clear_expansions(Program& p) {
  ExpansionTable& t = p.search.expansions;
  t.total = 0;
  t.first.fill(0);
  t.count.fill(0);
}

int match_pattern(std::string_view key, std::string_view pattern) {
  return match_pattern(key, pattern, std::memchr(pattern.data(), '?', pattern.size()) != nullptr);
}

int match_pattern(std::string_view key, std::string_view pattern, bool question) {
  std::size_t i = 0, j = 0;
  if (question) {
    bool passed = false;
    for (;;) {
      if (i == key.size()) return j == pattern.size() ? 0 : -1;
      if (j == pattern.size()) return -1;
      if (key[i] == pattern[j]) {
        ++i;
        ++j;
        continue;
      }
      if (pattern[j] == '?') {
        if (j + 1 == pattern.size()) return key.size() - i == 1 ? 0 : -1;
        ++i;
        ++j;
        passed = true;
        continue;
      }
      if (passed) return -1;
      return compare_rest(key.substr(i), pattern.substr(j));
    }
  }
  for (;;) {
    if (i == key.size() || j == pattern.size()) {
      const std::string_view kr = key.substr(i), pr = pattern.substr(j);
      if (starts_empty_or_star(kr) && starts_empty_or_star(pr)) return 0;
      return compare_rest(kr, pr);
    }
    if (key[i] == pattern[j]) {
      if (key[i] == '*') return 0;
      ++i;
      ++j;
      continue;
    }
    if (key[i] == '*' || pattern[j] == '*') return 0;
    return static_cast<unsigned char>(key[i]) < static_cast<unsigned char>(pattern[j]) ? -1 : 1;
  }
}

int author_entry_matches(std::string_view key, std::string_view surname, std::string_view first, std::string_view middle) {
  std::size_t end = 0;
  while (end < key.size() && key[end] != ',' && !is_white(key[end])) ++end;
  if (key.substr(0, end) != surname) return 0;
  if (first.empty()) return 1;
  std::size_t begin = std::min(end + 2, key.size());
  std::size_t first_end = begin;
  while (first_end < key.size() && !is_white(key[first_end])) ++first_end;
  const std::string_view key_first = key.substr(begin, first_end - begin);
  const bool has_middle = first_end < key.size();
  if (first.size() == 1) {
    if (key_first.empty() || key_first[0] != first[0]) return 0;
  } else if (key_first != first) {
    return 0;
  }
  if (middle.empty() || !has_middle) return 1;
  return first_end + 1 < key.size() && key[first_end + 1] == middle[0] ? 1 : 0;
}

int evaluate_line(Program& p, int kind, int line, std::string_view text) {
  SearchState& s = p.search;
  IndexState& ix = s.index;
  ExpansionTable& t = s.expansions;
  const auto b = static_cast<std::size_t>(std::clamp(line, 0, MAX_QUERY_LINES - 1));
  remove_line_expansions(t, static_cast<int>(b));

  ParsedLine parsed;
  if (const int r = parse_query_line(kind, text, parsed); r < 0) return r;
  const int n = parsed.count;
  s.line_result.clear();
  const ExcludedWords& excluded = p.catalogue.excluded;

  for (int j = 0; j < n; ++j) {
    WordRecord& w = parsed.words[static_cast<std::size_t>(j)];
    if (kind != INDEX_AUTHORS && !excluded.empty() && excluded.contains(w.text)) return -101 - j;
    const std::size_t wild = w.text.find_first_of("*?");
    const std::string_view stem = std::string_view(w.text).substr(0, wild);
    const bool place_holder = wild == std::string::npos && w.text.size() == 1;
    if (place_holder) continue;  // any word stands there: nothing to look up
    if (locate_key(ix, stem) != 0) return -1 - j;

    if (wild != std::string::npos) {
      t.first[b] = t.total;
      t.count[b] = 0;
      std::string key;
      int documents = 0;
      std::uint32_t offset = 0;
      const bool question = w.text.find('?') != std::string::npos;
      // The table is shared by the whole query: a full table ends the scan before any write.
      while (t.total < MAX_EXPANSIONS && read_entry(ix, key, documents, offset) == 1) {
        const int m = match_pattern(key, w.text, question);
        if (m > 0) break;
        if (m == 0 && (kind != INDEX_AUTHORS ||
                       author_entry_matches(key, parsed.surname, parsed.first_name, parsed.middle_name))) {
          add_postings(ix, offset, documents, s.line_result);
          t.entries[static_cast<std::size_t>(t.total)] = ExpansionEntry{key, documents, offset};
          ++t.total;
          ++t.count[b];
        }
        // On to the next key: within the window by itself, past its end through move_cursor.
        KeyWindow& kw = ix.window;
        if (kw.cursor_entry + 1 < kw.entries()) {
          ++kw.cursor_entry;
          kw.cursor_text = kw.key_starts[static_cast<std::size_t>(kw.cursor_entry)];
          continue;
        }
        const long before = cursor_position(ix);
        move_cursor(ix, 1, false);
        if (cursor_position(ix) == before) break;  // the last key of the index
      }
      if (t.total >= MAX_EXPANSIONS) return -301 - j;
      continue;
    }

    std::string key;
    int documents = 0;
    std::uint32_t offset = 0;
    if (read_entry(ix, key, documents, offset) != 1 || key != w.text) return -1 - j;
    w.documents = documents;
    w.postings_offset = offset;
    if (n >= 2) {
      postings_to_docset(ix, offset, documents, s.word_set, ix.word_places[static_cast<std::size_t>(j)]);
    } else {
      postings_to_docset(ix, offset, documents, s.word_set);
    }
    if (j == 0) {
      s.line_result = s.word_set;
    } else {
      combine_sets(s.line_result, s.word_set, SetOp::intersect);
    }
  }
  if (n >= 2) {
    if (parsed.bracket) {
      check_proximity(s, n, parsed.words.data(), s.line_result);
    } else if (check_phrase(p, n, parsed.words.data(), s.line_result, static_cast<int>(b)) < 0) {
      return -16;
    }
  }
  return count_documents(s.line_result);
}

void combine_lines(Program& p, const std::array<int, MAX_QUERY_LINES>& operators) {
  SearchState& s = p.search;
  s.result_docs = s.line_docs[0];
  for (int i = 0; i < MAX_QUERY_LINES; ++i) {
    const int op = operators[static_cast<std::size_t>(i)];
    if (op == OP_NONE) {
      put_string(p, 4 + i, COMBINED_COLUMN, "       ", WHITE_ON_BLUE);
      continue;
    }
    const DocSet& line = s.line_docs[static_cast<std::size_t>(i)];
    if (op == OP_AND) combine_sets(s.result_docs, line, SetOp::intersect);
    if (op == OP_OR) combine_sets(s.result_docs, line, SetOp::unite);
    if (op == OP_NOT) combine_sets(s.result_docs, line, SetOp::remove);
    const int count = count_documents(s.result_docs);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%4d   ", count);
    put_string(p, 4 + i, COMBINED_COLUMN, count == 0 ? " Zero  " : buf, WHITE_ON_BLUE);
  }
}

void store_highlight_group(Program& p, int count, const std::string* terms, int bracket) {
  HighlightGroups& g = p.search.highlight_groups;
  if (g.count >= MAX_QUERY_LINES) return;
  int first = 0;
  int last = std::min(count, MAX_LINE_WORDS + 2);
  if (last > first && terms[first].size() == 1) ++first;
  if (last > first && terms[last - 1].size() == 1) --last;
  HighlightGroup& out = g.groups[static_cast<std::size_t>(g.count++)];
  out = HighlightGroup{};
  out.bracket = bracket;
  for (int i = first; i < last && out.term_count < MAX_LINE_WORDS; ++i)
    out.terms[static_cast<std::size_t>(out.term_count++)] = terms[i].substr(0, MAX_KEY_LENGTH);
}

int collect_highlight_terms(Program& p, int kind, int lines, const SearchCriteria& criteria, TermList& out) {
  out = TermList{};
  p.search.highlight_groups.count = 0;
  int pool = 0;
  auto add_term = [&](const std::string& term) {
    if (out.count >= MAX_TERMS || pool + static_cast<int>(term.size()) + 1 > TERM_POOL_SIZE) return false;
    out.terms[static_cast<std::size_t>(out.count++)] = term;
    pool += static_cast<int>(term.size()) + 1;
    return true;
  };
  lines = std::clamp(lines, 0, MAX_QUERY_LINES);
  for (int i = 0; i < lines; ++i) {
    if (i > 0 && criteria.operators[static_cast<std::size_t>(i)] == OP_OFF) continue;
    std::array<std::string, MAX_LINE_WORDS> group{};
    int group_count = 0;
    int bracket = 0;
    if (kind == INDEX_AUTHORS) {
      const ExpansionTable& t = p.search.expansions;
      std::string first_added;
      for (int e = t.first[static_cast<std::size_t>(i)]; e < t.first[static_cast<std::size_t>(i)] + t.count[static_cast<std::size_t>(i)] && e < t.total; ++e) {
        const std::string& key = t.entries[static_cast<std::size_t>(e)].key;
        std::size_t k = 0;
        while (k < key.size() && key[k] == ' ') ++k;
        std::size_t end = k;
        while (end < key.size() && is_word_char(key[end])) ++end;
        const std::string term = key.substr(k, end - k);
        if (term.size() >= 2 && add_term(term) && first_added.empty()) first_added = term;
      }
      group[0] = first_added;
      group_count = 1;
    } else {
      const std::string& text = criteria.lines[static_cast<std::size_t>(i)];
      std::size_t pos = 0;
      while (pos < text.size() && group_count < MAX_LINE_WORDS) {
        while (pos < text.size() && text[pos] == ' ') ++pos;
        if (pos >= text.size()) break;
        if (text[pos] == '[') {
          ++pos;
          while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
          if (pos < text.size()) ++pos;
          bracket = 1;
          continue;
        }
        std::size_t end = pos;
        while (end < text.size() && is_word_char(text[end])) ++end;
        if (end == pos) {
          ++pos;
          continue;
        }
        const std::string word = text.substr(pos, end - pos);
        pos = end;
        std::string trimmed = word;
        while (!trimmed.empty() && (trimmed.back() == '\'' || trimmed.back() == '-')) trimmed.pop_back();
        group[static_cast<std::size_t>(group_count++)] = trimmed;
        if (word.size() >= 2) add_term(word);
      }
    }
    store_highlight_group(p, group_count, group.data(), bracket);
  }
  p.shell.highlight_ready = true;
  return out.count;
}

std::string evaluation_message(int h) {
  char buf[32];
  if (h == -1001) return "No WildCard Phrases ";
  if (h < -300) return "Excessive Wild Cards";
  if (h < -200) {
    std::snprintf(buf, sizeof buf, " Bad (%d) Proximity ", -200 - h);
    return buf;
  }
  if (h < -100) {
    std::snprintf(buf, sizeof buf, " Word %d Excluded   ", -100 - h);
    return buf;
  }
  if (h == -16) return " Not enough memory ";
  if (h < 0) {
    std::snprintf(buf, sizeof buf, " Word %d Not Found  ", -h);
    return buf;
  }
  return " No Documents Found ";
}

}  // namespace qf
