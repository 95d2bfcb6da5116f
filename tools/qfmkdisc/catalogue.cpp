/*
 * Lays out the fixed-size records of MENUTEXT.DAT and decides where a long entry text is cut. The
 * record functions overwrite fields at fixed offsets in a blank record, so its length stays the
 * same. split_entry_text finds the cuts by simulation: it runs wrap_record, the step that
 * entry_lines also uses, on a copy of the lines made so far and keeps the result when the lines
 * fit. Catalogue then collects finished records and hands out the numbers by which others can
 * refer to them.
 */
#include "tools/qfmkdisc/catalogue.h"

#include <algorithm>

namespace qfmkdisc {
namespace {

std::string blank_record(char type) {
  std::string r(RECORD_SIZE - 2, ' ');
  r[0] = type;
  r += "\r\n";
  return r;
}

// Replaces as many bytes as it inserts, so the record keeps its length: a value longer than the
// field is cut, and a shorter one leaves the field's old bytes behind it.
void put(std::string& record, std::size_t offset, std::size_t width, const std::string& value) {
  record.replace(offset, std::min(width, value.size()), value.substr(0, width));
}

void put_text(std::string& record, const std::string& text) {
  put(record, RECORD_TEXT_OFFSET, RECORD_TEXT_SIZE, text);
}

// Trailing blanks count as padding, so a blank that is to separate the texts of two records must
// lead the second one.
std::size_t significant_length(const std::string& text) {
  std::size_t len = std::min(text.size(), RECORD_TEXT_SIZE);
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
  std::string& last = lines.back();
  const qf::JoinSplit split = qf::split_joined_record(last.size(), text);
  if (split.fits) {
    last += text;
  } else if (split.blank > 0) {
    // The blank at the break is dropped: the text before it ends this line and the text after it
    // starts the next.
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

std::string header_record(const std::string& text) {
  std::string r = blank_record('*');
  put(r, 1, RECORD_SIZE - 3, text);
  return r;
}

std::string other_record(const std::string& second_code, const std::string& text) {
  std::string r = blank_record('M');
  put(r, 11, CODE_SIZE, second_code);
  put_text(r, text);
  return r;
}

std::string two_code_record(const std::string& first_code, const std::string& second_code,
                            unsigned number, const std::string& text) {
  std::string r = blank_record('S');
  r[1] = ':';
  put(r, 2, CODE_SIZE, first_code);
  put(r, 11, CODE_SIZE, second_code);
  set_record_number(r, number);
  put_text(r, text);
  return r;
}

std::string title_record(const std::string& name, const std::string& text) {
  std::string r = blank_record('S');
  put(r, 2, 24, name);
  put_text(r, text);
  return r;
}

std::string audio_record(const std::string& clip, const std::string& text) {
  std::string r = blank_record('A');
  put(r, 2, 12, clip);
  put_text(r, text);
  return r;
}

std::string continuation_record(const std::string& text) {
  std::string r = blank_record('C');
  put_text(r, text);
  return r;
}

void set_record_number(std::string& record, unsigned number) {
  std::string digits = std::to_string(number);
  // Padded to the full field, so a short number leaves no digits of a longer one behind: 42
  // written over 1234 gives "42" and four blanks.
  digits.resize(6, ' ');
  record.replace(20, 6, digits);
}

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
    records.push_back("");
    return true;
  }
  // Each record takes as many words as it can hold while the program's wrapping still
  // keeps every line within 76 characters.
  std::vector<std::string> lines;
  std::size_t next = 0;
  while (next < words.size()) {
    const bool first = records.empty();
    // A continuation is joined straight onto the last line, and blanks at a record's end are lost
    // as padding, so the blank between two words has to lead the new record.
    const std::string lead = (!first && !lines.back().empty() && lines.back().back() != ' ') ? " " : "";
    std::size_t count = 0;
    while (next + count < words.size() &&
           lead.size() + join(words, next, count + 1).size() <= RECORD_TEXT_SIZE) {
      ++count;
    }
    bool placed = false;
    // The count so far is only what one record can hold. Words are given back one at a time until
    // the wrapped lines fit; each try works on a copy, so a failed one leaves `lines` untouched.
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
    // Reached when the next word alone overfills a record or a line. `records` then still holds
    // the parts placed before it.
    if (!placed) {
      error = "the word '" + words[next] + "' is too long for a list line";
      return false;
    }
  }
  return true;
}

unsigned Catalogue::add(std::string record) {
  records_.push_back(std::move(record));
  return static_cast<unsigned>(records_.size());
}

std::string Catalogue::bytes() const {
  std::string out;
  out.reserve(records_.size() * RECORD_SIZE);
  for (const std::string& r : records_) out += r;
  return out;
}

std::string catalogue_index(const std::vector<std::uint32_t>& title_records) {
  std::string out;
  out.reserve(title_records.size() * 4);
  for (std::uint32_t v : title_records) {
    // Lowest byte first: 300 (0x12C) becomes 2C 01 00 00.
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>((v >> (8 * b)) & 0xFF));
  }
  return out;
}

}  // namespace qfmkdisc
