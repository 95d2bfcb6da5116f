/*
 * Cuts an entry's text into records by replaying the program's line wrapping, and gathers finished
 * records into the catalogue's bytes. split_entry_text tries each candidate record on a copy of
 * the lines through wrap_record, which entry_lines uses too, so both see the same wrapping.
 * Records must go through in order, because where one breaks depends on the last line left by
 * those before it.
 */
#include "tools/qfmkdisc/catalogue.h"

#include <algorithm>

#include "format/entry_wrap.h"

namespace qfmkdisc {
namespace {

// Blanks at the end of a record count as padding: "ab   " gives 2, and a record of blanks alone
// gives 0.
std::size_t significant_length(const std::string& text) {
  std::size_t len = std::min(text.size(), static_cast<std::size_t>(qf::CATALOGUE_TEXT_SIZE));
  while (len > 0 && text[len - 1] == ' ') --len;
  return len;
}

// Adds one record's text to the lines, as the program does when it reads the list.
void wrap_record(std::vector<std::string>& lines, const std::string& record, bool first) {
  const std::string text = record.substr(0, significant_length(record));
  if (first) {
    const qf::FirstRecordSplit split = qf::split_first_record(text);
    lines.push_back(text.substr(0, split.fits ? text.size() : split.line_end));
    if (!split.fits) lines.push_back(qf::wrapped_entry_line(std::string_view(text).substr(split.rest_at)));
    return;
  }
  // There is a last line only once a first record has been wrapped, so the first call must pass
  // first = true.
  std::string& last = lines.back();
  const qf::JoinSplit split = qf::split_joined_record(last.size(), text);
  if (split.fits) {
    last += text;
  } else if (split.blank > 0) {
    // The blank at the break is dropped, as the new line takes its place.
    last += text.substr(0, split.blank);
    lines.push_back(qf::wrapped_entry_line(std::string_view(text).substr(split.blank + 1)));
  } else {
    lines.push_back(qf::wrapped_entry_line(text));
  }
}

bool lines_fit(const std::vector<std::string>& lines) {
  return std::all_of(lines.begin(), lines.end(),
                     [](const std::string& l) { return l.size() <= qf::ENTRY_LINE_WIDTH; });
}

std::string join(const std::vector<std::string>& words, std::size_t from, std::size_t count) {
  std::string out;
  for (std::size_t i = from; i < from + count; ++i) {
    if (i > from) out += ' ';
    out += words[i];
  }
  return out;
}

}  // namespace

std::vector<std::string> entry_lines(const std::vector<std::string>& records) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < records.size(); ++i) wrap_record(lines, records[i], i == 0);
  return lines;
}

bool split_entry_text(const std::string& text, std::vector<std::string>& records, std::string& error) {
  records.clear();
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    if (end > pos) words.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  if (words.empty()) {
    // An entry without words still gets its own record, with empty text.
    records.push_back("");
    return true;
  }
  // Each record takes as many words as it can hold while the program's wrapping still
  // keeps every line within 76 characters.
  std::vector<std::string> lines;
  std::size_t next = 0;
  while (next < words.size()) {
    const bool first = records.empty();
    // Joined records are appended with nothing between them, and a blank at the end of a record is
    // cut as padding. The separating blank must therefore lead the next record: after "In the"
    // comes " beginning".
    const std::string lead = (!first && !lines.back().empty() && lines.back().back() != ' ') ? " " : "";
    std::size_t count = 0;
    while (next + count < words.size() &&
           lead.size() + join(words, next, count + 1).size() <= static_cast<std::size_t>(qf::CATALOGUE_TEXT_SIZE)) {
      ++count;
    }
    bool placed = false;
    // The longest candidate may fit the record and still wrap into a line that is too wide, so
    // words are given back one at a time until the lines fit.
    for (; count > 0; --count) {
      std::vector<std::string> trial = lines;
      const std::string candidate = lead + join(words, next, count);
      wrap_record(trial, candidate, first);
      if (lines_fit(trial)) {
        records.push_back(candidate);
        lines = std::move(trial);
        next += count;
        placed = true;
        break;
      }
    }
    // Also reached when count began at 0, that is, when one word with its lead exceeds a whole
    // record.
    if (!placed) {
      error = "the word '" + words[next] + "' is too long for a list line";
      return false;
    }
  }
  return true;
}

unsigned Catalogue::add(std::string record) {
  records_.push_back(std::move(record));
  // The size after the push is the new record's number, so the first record gets 1.
  return static_cast<unsigned>(records_.size());
}

std::string Catalogue::bytes() const {
  std::string out;
  out.reserve(records_.size() * qf::CATALOGUE_RECORD_SIZE);
  // Records go out as they stand, without padding or separator, so each must already have its full
  // length.
  for (const std::string& r : records_) out += r;
  return out;
}

}  // namespace qfmkdisc
