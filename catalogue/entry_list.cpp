#include "catalogue/entry_list.h"

#include <algorithm>
#include <string>

#include "catalogue/catalogue.h"
#include "format/entry_wrap.h"
#include "search/docset_ops.h"

namespace qf {

namespace {

std::string trimmed_code(std::string_view code) {
  const std::size_t end = code.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : code.substr(0, std::min<std::size_t>(end + 1, ENTRY_CODE_MAX)));
}

// A wrapped line, never wider than a list line.
std::string wrapped(std::string_view rest) {
  std::string line = wrapped_entry_line(rest);
  if (line.size() > ENTRY_LINE_WIDTH) line.resize(ENTRY_LINE_WIDTH);
  return line;
}

class EntryBuilder {
 public:
  explicit EntryBuilder(EntryList& list) : list_(list), next_(list.count) {}

  int end() const { return std::max(list_.count, last_ + 1); }

  // The entry's own record starts a new line.
  void start(char kind, std::string_view text, std::string code, std::uint16_t number, std::string audio) {
    if (next_ >= MAX_ENTRY_LINES) return;
    EntryLine& line = make_line(kind);
    line.code = std::move(code);
    line.number = number;
    line.audio = std::move(audio);
    const FirstRecordSplit split = split_first_record(text);
    if (split.fits) {
      line.text.assign(text);
      return;
    }
    line.text.assign(text.substr(0, split.line_end));
    if (next_ < MAX_ENTRY_LINES) make_line('C').text = wrapped(text.substr(split.rest_at));
  }

  // A continuation record joins the last line, wrapping at a blank when it does not fit.
  void join(std::string_view text) {
    if (next_ == 0) return;
    EntryLine& prev = list_.lines[static_cast<std::size_t>(next_ - 1)];
    const JoinSplit split = split_joined_record(static_cast<std::size_t>(prev.length()), text);
    if (split.fits) {
      prev.text.append(text);
      touch(next_ - 1);
      return;
    }
    if (next_ >= MAX_ENTRY_LINES) return;
    if (split.blank > 0) {
      prev.text.append(text.substr(0, split.blank));
      touch(next_ - 1);
      make_line('C').text = wrapped(text.substr(split.blank + 1));
    } else {
      make_line('C').text = wrapped(text);
    }
  }

 private:
  EntryLine& make_line(char kind) {
    EntryLine& line = list_.lines[static_cast<std::size_t>(next_)];
    line = EntryLine{};
    line.kind = kind;
    touch(next_);
    ++next_;
    return line;
  }
  void touch(int i) { last_ = std::max(last_, i); }

  EntryList& list_;
  int next_;
  int last_ = -1;
};

// Passes over the continuation records of an entry that is not shown, so that the caller looks
// at the record after it.
int skip_continuations(Catalogue& c, int& n) {
  for (;;) {
    if (c.read_record(n) != 0) return -1;
    if (c.record().type != 'C') return 0;
    ++n;
  }
}

constexpr int SLICE_LINE_LIMIT = 175;

}  // namespace

int Catalogue::append_entry(EntryList& list, int& n, SectionKind kind) {
  if (read_record(n) != 0) return -1;
  ++n;
  const CatalogueRecord entry = record_;
  // A stand-alone audio record outside an A-family section is no entry. The record after it
  // (past its continuations) is left for the caller: when it is not an entry, the list ends there.
  if (entry.type == 'A' && kind != SectionKind::a_family) return skip_continuations(*this, n);
  if (entry.type != 'S' && entry.type != 'A') return skip_continuations(*this, n);

  EntryBuilder build(list);
  int result = 0;
  if (entry.type == 'S') {
    std::string audio;
    result = read_record(n);
    if (result == 0 && record_.type == 'A') {
      audio = record_.audio_name;
      ++n;
    }
    record_ = entry;
    // A title entry has no number field: it is always a leaf.
    build.start('S', entry.text, trimmed_code(entry.first_code), entry.two_code ? entry.number : 0, std::move(audio));
  } else {
    build.start('A', entry.text, trimmed_code(entry.audio_name), 0, {});
  }

  for (;;) {
    result = read_record(n);
    if (result != 0 || record_.type != 'C') break;
    ++n;
    if (build.end() >= MAX_ENTRY_LINES) break;
    build.join(record_.text);
  }
  list.count = std::min(build.end(), MAX_ENTRY_LINES);
  return result;
}

void Catalogue::build_entry_list(EntryList& list, int start_record, SectionKind kind) {
  list.clear();
  // A list starts after the record that names it: a file cut short may lack that too.
  if (!holds(start_record, "a contents entry")) return;
  int n = start_record + 1;
  if (read_record(n) != 0) return;
  while ((record_.type == 'S' || record_.type == 'A') && list.count < MAX_ENTRY_LINES)
    if (append_entry(list, n, kind) != 0) break;
}

int Catalogue::build_title_slice(const DocSet& set, EntryList& list, int first_rank, int count, SectionKind kind) {
  list.clear();
  int rank = 0;
  int counted = 0;
  // The set is walked a word of documents at a time: End in a long list passes thousands.
  for_each_document(set, [&](int d) {
    if (counted >= count) return false;
    ++rank;
    if (rank < first_rank) return true;
    ++counted;
    if (list.count >= SLICE_LINE_LIMIT) return true;  // counted, but not shown
    int n = title_record(d);
    if (n > 0) append_entry(list, n, kind);
    return true;
  });
  return counted;
}

std::string joined_entry_text(const EntryList& list, int first_line, int end_line) {
  std::string text;
  for (int i = first_line; i < end_line && i < list.count; ++i) {
    std::string_view part = list.lines[static_cast<std::size_t>(i)].text;
    const std::size_t begin = part.find_first_not_of(' ');
    part = begin == std::string_view::npos ? std::string_view() : part.substr(begin);
    const std::size_t end = part.find_last_not_of(' ');
    part = end == std::string_view::npos ? std::string_view() : part.substr(0, end + 1);
    if (!text.empty()) text.push_back(' ');
    text.append(part);
  }
  return text;
}

}  // namespace qf
