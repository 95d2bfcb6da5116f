#include "search/evaluate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "catalogue/catalogue.h"
#include "format/char_class.h"
#include "search/docset_ops.h"

namespace qf {

namespace {

// Unsigned byte comparison of the rests of key and pattern.
int compare_rest(std::string_view key, std::string_view pattern) {
  const std::size_t n = std::min(key.size(), pattern.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Plain char may be signed, and bytes from 128 up would then sort below the letters.
    const auto a = static_cast<unsigned char>(key[i]);
    const auto b = static_cast<unsigned char>(pattern[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  // When one rest begins with the other, the shorter sorts first: "cat" against "cats" gives -1.
  return key.size() < pattern.size() ? -1 : key.size() > pattern.size() ? 1 : 0;
}

bool starts_empty_or_star(std::string_view s) { return s.empty() || s[0] == '*'; }

bool is_white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The most a wildcard's lists may span to be read as one stretch: as much as one read of a
// list takes.
constexpr std::uint32_t WILDCARD_STRETCH_BYTES = PostingsPages::LIST_READ * PostingsPages::PAGE_BYTES;

// Closes the gap a line's entries leave, so that every line's run stays contiguous. With runs of
// 3, 2 and 4 entries starting at 0, 3 and 5, removing the middle one moves entries 5-8 to 3-6,
// lowers the total to 7 and sets the last run's start to 3.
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

int match_pattern(std::string_view key, std::string_view pattern) {
  return match_pattern(key, pattern, std::memchr(pattern.data(), '?', pattern.size()) != nullptr);
}

// Returns 0 for a match, a negative value when the scan of ascending keys should go on, and a
// positive one when the key is already past the pattern. With `question` set, "?" stands for
// exactly one character and "*" has no special meaning; otherwise "*" matches any rest.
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
        // A final "?" needs exactly one character left in the key: "ca?" takes "cat" but not
        // "cats".
        if (j + 1 == pattern.size()) return key.size() - i == 1 ? 0 : -1;
        ++i;
        ++j;
        passed = true;
        continue;
      }
      // After a "?" the order of the rests says nothing about later keys. For "c?t", "caw" must
      // give -1 although "w" is above "t", because "cut" is still to come; "dog" differs before
      // the "?" and gives 1.
      if (passed) return -1;
      return compare_rest(key.substr(i), pattern.substr(j));
    }
  }
  for (;;) {
    if (i == key.size() || j == pattern.size()) {
      const std::string_view kr = key.substr(i), pr = pattern.substr(j);
      // An ended side counts as equal to a "*" on the other, so "comput*" also matches the key
      // "comput" itself.
      if (starts_empty_or_star(kr) && starts_empty_or_star(pr)) return 0;
      return compare_rest(kr, pr);
    }
    if (key[i] == pattern[j]) {
      if (key[i] == '*') return 0;
      ++i;
      ++j;
      continue;
    }
    // The star may stand in the key as well as in the pattern; either one accepts whatever
    // follows.
    if (key[i] == '*' || pattern[j] == '*') return 0;
    return static_cast<unsigned char>(key[i]) < static_cast<unsigned char>(pattern[j]) ? -1 : 1;
  }
}

// Compares a key such as "smith, john p" with the parts of a name. An empty part asks for nothing,
// a one-letter first name matches any first name with that initial, and the middle name is
// compared by its first letter only. A key without a middle name is accepted whatever middle name
// was asked for.
int author_entry_matches(std::string_view key, std::string_view surname, std::string_view first, std::string_view middle) {
  std::size_t end = 0;
  while (end < key.size() && key[end] != ',' && !is_white(key[end])) ++end;
  if (key.substr(0, end) != surname) return 0;
  if (first.empty()) return 1;
  // Steps over the comma and the space after the surname. The limit matters for a key that is a
  // surname alone, where substr would throw on a start past the end.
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

LineResult evaluate_line(IndexState& ix, ParsedLine parsed, int line_number, const ExcludedWords& excluded,
                         QueryWork& work, DocSet& out, const std::function<void()>& before_phrase_check) {
  ExpansionTable& t = work.expansions;
  const auto b = static_cast<std::size_t>(std::clamp(line_number, 0, MAX_QUERY_LINES - 1));
  remove_line_expansions(t, static_cast<int>(b));
  if (parsed.error.failed()) return parsed.error;

  const IndexKind kind = parsed.kind;
  const int n = parsed.count;
  out.clear();
  // What a word's lookup finds missing is missing only when the index could be read there; a
  // line some of whose words could not be read is evaluated on as before, and is then not told
  // as found (its documents are only what could be read).
  clear_index_fault(ix);
  int unread_word = 0;  // 1-based: the first word whose key or postings could not be read
  const auto check = [&](int word) {
    if (unread_word == 0 && !index_fault(ix).empty()) unread_word = word;
  };
  const auto failure = [&](LineError e, int word) {
    check(word);
    return unread_word != 0 ? LineResult::failure(LineError::unreadable, unread_word) : LineResult::failure(e, word);
  };

  for (int j = 0; j < n; ++j) {
    WordRecord& w = parsed.words[static_cast<std::size_t>(j)];
    if (kind != IndexKind::authors && !excluded.empty() && excluded.contains(w.text))
      return LineResult::failure(LineError::excluded, j + 1);
    const std::size_t wild = w.text.find_first_of("*?");
    const std::string_view stem = std::string_view(w.text).substr(0, wild);
    const bool place_holder = wild == std::string::npos && w.text.size() == 1;
    if (place_holder) continue;  // any word stands there: nothing to look up

    if (wild == std::string::npos) {
      FoundKey found;
      if (find_word(ix, w.text, found) != 1) return failure(LineError::not_found, j + 1);
      w.documents = found.documents;
      w.postings_offset = found.postings_offset;
      w.postings_end = found.postings_end;
      if (n == 1) add_postings_to_docset(ix, found.postings_offset, found.documents, out, found.postings_end);
      check(j + 1);
      continue;
    }

    if (locate_key(ix, stem) != 0) return failure(LineError::not_found, j + 1);
    t.first[b] = t.total;
    t.count[b] = 0;
    std::string key;
    int documents = 0;
    std::uint32_t offset = 0;
    const bool question = w.text.find('?') != std::string::npos;
    // Where each expansion's list ends; the lists are read once the scan is over, all asked
    // for together.
    std::array<std::uint32_t, MAX_EXPANSIONS> ends{};
    // The table is shared by the whole query: a full table ends the scan before any write.
    while (t.total < MAX_EXPANSIONS) {
      // A key of another length cannot match a pattern with "?" and needs no closer look;
      // a key that no longer begins with the part before the wildcard ends the scan, as its
      // comparison with the pattern would.
      if (question) {
        const std::string_view raw = window_key_bytes(ix, ix.window.cursor_entry);
        if (!raw.empty() && raw.size() != w.text.size() && raw.size() > stem.size()) {
          if (raw.compare(0, stem.size(), stem) != 0) break;
          if (step_within_window(ix)) continue;
        }
      }
      if (read_entry(ix, key, documents, offset) != 1) break;
      const int m = match_pattern(key, w.text, question);
      if (m > 0) break;
      if (m == 0 && (kind != IndexKind::authors ||
                     author_entry_matches(key, parsed.surname, parsed.first_name, parsed.middle_name))) {
        ends[static_cast<std::size_t>(t.total)] = postings_end_of_cursor(ix);
        t.entries[static_cast<std::size_t>(t.total)] = ExpansionEntry{key, documents, offset};
        ++t.total;
        ++t.count[b];
      }
      if (!step_to_next_key(ix)) break;  // the last key of the index
    }
    if (t.total >= MAX_EXPANSIONS) return failure(LineError::too_many_expansions, j + 1);
    // The keys stand in order and their lists one after another: lists lying close together
    // are asked for, and read, as one stretch (as much as one read of a list takes), since on
    // a drive each hint and each read is a wait of its own, and a prefix's keys are many.
    std::array<std::uint32_t, MAX_EXPANSIONS> read_end{};  // 0: a list of unknown end, read as it comes
    int run_first = -1;
    std::uint32_t run_from = 0, run_to = 0;
    const auto end_run = [&](int past) {
      will_need_postings(ix, run_from, run_to);
      for (int e = run_first; e < past; ++e)
        if (ends[static_cast<std::size_t>(e)] != 0) read_end[static_cast<std::size_t>(e)] = run_to;
    };
    for (int e = t.first[b]; e < t.total; ++e) {
      const std::uint32_t from = t.entries[static_cast<std::size_t>(e)].postings_offset;
      std::uint32_t& to = ends[static_cast<std::size_t>(e)];
      if (to <= from) {
        to = 0;
        continue;
      }
      if (run_first >= 0 && from >= run_from && from <= run_to + PostingsPages::PAGE_BYTES &&
          std::max(run_to, to) - run_from <= WILDCARD_STRETCH_BYTES) {
        run_to = std::max(run_to, to);
        continue;
      }
      if (run_first >= 0) end_run(e);
      run_first = e;
      run_from = from;
      run_to = to;
    }
    if (run_first >= 0) end_run(t.total);
    for (int e = t.first[b]; e < t.total; ++e) {
      const ExpansionEntry& x = t.entries[static_cast<std::size_t>(e)];
      add_postings_to_docset(ix, x.postings_offset, x.documents, out, read_end[static_cast<std::size_t>(e)]);
    }
    check(j + 1);
  }
  if (n >= 2) {
    // Every word is looked up before any postings are read, so a word that is not found costs
    // no walk. The candidates then come from the rarest word; each other word, rarest first,
    // only narrows them, stepping over whole postings and stopping past the last candidate.
    // A place holder at the front leaves the line empty, as the intersection from word 0 on
    // would.
    std::array<int, MAX_LINE_WORDS> order{};
    int real = 0;
    for (int j = 0; j < n; ++j)
      if (parsed.words[static_cast<std::size_t>(j)].text.size() > 1) order[static_cast<std::size_t>(real++)] = j;
    auto documents_of = [&](int j) { return parsed.words[static_cast<std::size_t>(j)].documents; };
    std::stable_sort(order.begin(), order.begin() + real, [&](int a, int c) { return documents_of(a) < documents_of(c); });
    const bool leading_place_holder = parsed.words[0].text.size() <= 1;
    for (int r = 0; r < real && !leading_place_holder; ++r) {
      const auto j = static_cast<std::size_t>(order[static_cast<std::size_t>(r)]);
      const WordRecord& w = parsed.words[j];
      if (r == 0) postings_to_docset(ix, w.postings_offset, w.documents, out, ix.word_places[j], w.postings_end);
      else narrow_by_postings(ix, w.postings_offset, w.documents, out, ix.word_places[j], w.postings_end);
      check(static_cast<int>(j) + 1);
    }
    if (parsed.bracket) {
      check_proximity(ix, n, parsed.words.data(), out);
    } else {
      if (before_phrase_check) before_phrase_check();
      if (check_phrase(ix, work.phrase, n, parsed.words.data(), out) < 0) return LineResult::failure(LineError::no_memory);
    }
    check(1);  // the positions of a phrase or a proximity pair
  }
  if (unread_word != 0) return LineResult::failure(LineError::unreadable, unread_word);
  return LineResult::documents(count_documents(out));
}

std::vector<std::string> excluded_expansions(IndexKind kind, std::string_view line, const ExcludedWords& excluded) {
  std::vector<std::string> out;
  if (kind == IndexKind::authors || excluded.empty()) return out;
  const ParsedLine parsed = parse_query_line(kind, line);
  if (parsed.error.failed()) return out;
  for (int j = 0; j < parsed.count; ++j) {
    const std::string& pattern = parsed.words[static_cast<std::size_t>(j)].text;
    if (pattern.find_first_of("*?") == std::string::npos) continue;
    const bool question = pattern.find('?') != std::string::npos;
    excluded.for_each([&](std::string_view word) {
      if (match_pattern(word, pattern, question) == 0) out.emplace_back(word);
    });
  }
  return out;
}

CombinedCounts combine_lines(const std::array<DocSet, MAX_QUERY_LINES>& line_docs,
                             const QueryOperators& operators, DocSet& result) {
  CombinedCounts counts{};
  result = line_docs[0];
  for (int i = 0; i < MAX_QUERY_LINES; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const QueryOperator op = operators[at];
    if (op == QueryOperator::NONE) {
      counts[at] = LINE_NOT_IN_USE;
      continue;
    }
    const DocSet& line = line_docs[at];
    if (i == 0) {
      // The first line joined to itself: itself, or nothing by NOT.
      if (op == QueryOperator::NOT) result.clear();
    } else if (op == QueryOperator::AND) {
      combine_sets(result, line, SetOp::intersect);
    } else if (op == QueryOperator::OR) {
      combine_sets(result, line, SetOp::unite);
    } else if (op == QueryOperator::NOT) {
      combine_sets(result, line, SetOp::remove);
    }
    counts[at] = count_documents(result);
  }
  return counts;
}

void store_highlight_group(HighlightGroups& g, int count, const std::string* terms, int bracket) {
  if (g.count >= MAX_QUERY_LINES) return;
  int first = 0;
  // Two terms beyond the group's capacity are let in because a one-character place holder may be
  // dropped at each end. "a", "red", "b" becomes "red" alone; place holders between words stay,
  // since they hold a position in the phrase.
  int last = std::min(count, MAX_LINE_WORDS + 2);
  if (last > first && terms[first].size() == 1) ++first;
  if (last > first && terms[last - 1].size() == 1) --last;
  HighlightGroup& out = g.groups[static_cast<std::size_t>(g.count++)];
  out = HighlightGroup{};
  out.bracket = bracket;
  for (int i = first; i < last && out.term_count < MAX_LINE_WORDS; ++i)
    out.terms[static_cast<std::size_t>(out.term_count++)] = terms[i].substr(0, MAX_KEY_LENGTH);
}

int collect_highlight_terms(IndexKind kind, int lines, const SearchCriteria& criteria, const ExpansionTable& t,
                            TermList& out) {
  out = TermList{};
  int pool = 0;
  auto add_term = [&](const std::string& term) {
    if (out.count >= MAX_TERMS || pool + static_cast<int>(term.size()) + 1 > TERM_POOL_SIZE) return false;
    out.terms[static_cast<std::size_t>(out.count++)] = term;
    pool += static_cast<int>(term.size()) + 1;
    return true;
  };
  lines = std::clamp(lines, 0, MAX_QUERY_LINES);
  for (int i = 0; i < lines; ++i) {
    const auto at = static_cast<std::size_t>(i);
    if (i > 0 && criteria.operators[at] == QueryOperator::OFF) continue;
    if (kind == IndexKind::authors) {
      std::string first_added;
      for (int e = t.first[at]; e < t.first[at] + t.count[at] && e < t.total; ++e) {
        const std::string& key = t.entries[static_cast<std::size_t>(e)].key;
        std::size_t k = 0;
        while (k < key.size() && key[k] == ' ') ++k;
        std::size_t end = k;
        while (end < key.size() && is_word_char(key[end])) ++end;
        const std::string term = key.substr(k, end - k);
        if (term.size() >= 2 && add_term(term) && first_added.empty()) first_added = term;
      }
      store_highlight_group(out.groups, 1, &first_added, 0);
      continue;
    }
    const HighlightWords h = parse_query_line(kind, criteria.lines[at]).highlight;
    for (const std::string& term : h.terms) add_term(term);
    store_highlight_group(out.groups, static_cast<int>(h.group.size()), h.group.data(), h.bracket);
  }
  out.has_groups = true;
  return out.count;
}

std::string evaluation_message(const LineResult& h) {
  char buf[32];
  switch (h.error) {
    case LineError::wildcard_phrase: return "No WildCard Phrases ";
    case LineError::too_many_wildcards:
    case LineError::too_many_expansions: return "Excessive Wild Cards";
    case LineError::bad_proximity:
      std::snprintf(buf, sizeof buf, " Bad (%d) Proximity ", h.word);
      return buf;
    case LineError::excluded:
      std::snprintf(buf, sizeof buf, " Word %d Excluded   ", h.word);
      return buf;
    case LineError::no_memory: return " Not enough memory ";
    case LineError::key_too_short: return std::string(SEARCH_KEY_TOO_SHORT);
    case LineError::unreadable: return " Cannot Read Index  ";
    case LineError::not_found:
      std::snprintf(buf, sizeof buf, " Word %d Not Found  ", h.word);
      return buf;
    case LineError::none: break;
  }
  return " No Documents Found ";
}

}  // namespace qf
