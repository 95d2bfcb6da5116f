#include "catalogue/entry_list.h"

#include <algorithm>
#include <string>

#include "catalogue/catalogue.h"
#include "format/entry_wrap.h"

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
int skip_continuations(CatalogueState& c, int& n) {
  for (;;) {
    if (read_catalogue_record(c, n) != 0) return -1;
    if (c.record.type != 'C') return 0;
    ++n;
  }
}

}  // namespace

int append_entry(CatalogueState& c, EntryList& list, int& n) {
  if (read_catalogue_record(c, n) != 0) return -1;
  ++n;
  const CatalogueRecord entry = c.record;
  // A stand-alone audio record outside an A-family section is no entry. The record after it
  // (past its continuations) is left for the caller: when it is not an entry, the list ends there.
  if (entry.type == 'A' && c.section_kind != SectionKind::a_family) return skip_continuations(c, n);
  if (entry.type != 'S' && entry.type != 'A') return skip_continuations(c, n);

  EntryBuilder build(list);
  int result = 0;
  if (entry.type == 'S') {
    std::string audio;
    result = read_catalogue_record(c, n);
    if (result == 0 && c.record.type == 'A') {
      audio = c.record.audio_name;
      ++n;
    }
    c.record = entry;
    // A title entry has no number field: it is always a leaf.
    build.start('S', entry.text, trimmed_code(entry.first_code), entry.two_code ? entry.number : 0, std::move(audio));
  } else {
    build.start('A', entry.text, trimmed_code(entry.audio_name), 0, {});
  }

  for (;;) {
    result = read_catalogue_record(c, n);
    if (result != 0 || c.record.type != 'C') break;
    ++n;
    if (build.end() >= MAX_ENTRY_LINES) break;
    build.join(c.record.text);
  }
  list.count = std::min(build.end(), MAX_ENTRY_LINES);
  return result;
}

void build_entry_list(CatalogueState& c, EntryList& list, int start_record) {
  list.clear();
  int n = start_record + 1;
  if (read_catalogue_record(c, n) != 0) return;
  while ((c.record.type == 'S' || c.record.type == 'A') && list.count < MAX_ENTRY_LINES)
    if (append_entry(c, list, n) != 0) break;
}

}  // namespace qf
