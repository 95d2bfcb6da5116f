// The catalogue's records and MENUTEXT.IDX as the disc builder writes them.
#include <algorithm>

#include "format/catalogue_format.h"
#include "format/little_endian.h"

namespace qf {

namespace {

// Every record starts as 126 blanks plus CR LF, 128 bytes in all, so that record n stays at byte
// (n - 1) * 128. Fields an encoder leaves alone read as blank text, or as number 0.
std::string blank_record(char type) {
  std::string r(CATALOGUE_RECORD_READ, ' ');
  r[0] = type;
  r += "\r\n";
  return r;
}

// Replaces n bytes by n bytes, so the record never changes length. A longer value is cut at the
// width. A shorter one gets no padding and relies on the blanks already there, so writing over a
// filled field would leave the old value's tail.
void put(std::string& record, int offset, int width, std::string_view value) {
  const auto n = std::min(static_cast<std::size_t>(width), value.size());
  record.replace(static_cast<std::size_t>(offset), n, value.substr(0, n));
}

}  // namespace

std::string encode_header_record(std::string_view text) {
  std::string r = blank_record('*');
  put(r, 1, CATALOGUE_HEADER_TEXT_SIZE, text);
  return r;
}

std::string encode_two_code_record(std::string_view first_code, std::string_view second_code, unsigned number,
                            std::string_view text) {
  std::string r = blank_record('S');
  r[1] = ':';
  put(r, CATALOGUE_FIRST_CODE_AT, CATALOGUE_CODE_SIZE, first_code);
  put(r, CATALOGUE_SECOND_CODE_AT, CATALOGUE_CODE_SIZE, second_code);
  set_record_number(r, number);
  put(r, CATALOGUE_TEXT_AT, CATALOGUE_TEXT_SIZE, text);
  return r;
}

// Offset 1 must stay blank here: a ':' in it would make this a two-code record.
std::string encode_title_record(std::string_view name, std::string_view text) {
  std::string r = blank_record('S');
  put(r, CATALOGUE_NAME_AT, CATALOGUE_NAME_FIELD, name);
  put(r, CATALOGUE_TEXT_AT, CATALOGUE_TEXT_SIZE, text);
  return r;
}

std::string encode_audio_record(std::string_view clip, std::string_view text) {
  std::string r = blank_record('A');
  put(r, CATALOGUE_CLIP_AT, CATALOGUE_CLIP_SIZE, clip);
  put(r, CATALOGUE_TEXT_AT, CATALOGUE_TEXT_SIZE, text);
  return r;
}

std::string encode_continuation_record(std::string_view text) {
  std::string r = blank_record('C');
  put(r, CATALOGUE_TEXT_AT, CATALOGUE_TEXT_SIZE, text);
  return r;
}

std::string encode_other_record(std::string_view second_code, std::string_view text) {
  std::string r = blank_record('M');
  put(r, CATALOGUE_SECOND_CODE_AT, CATALOGUE_CODE_SIZE, second_code);
  put(r, CATALOGUE_TEXT_AT, CATALOGUE_TEXT_SIZE, text);
  return r;
}

// Unlike put, this pads to the full six characters, so a number can be set again over a longer
// one: 42 becomes "42" and four blanks. A seventh digit would be cut off.
void set_record_number(std::string& record, unsigned number) {
  std::string digits = std::to_string(number);
  digits.resize(CATALOGUE_NUMBER_SIZE, ' ');
  record.replace(CATALOGUE_NUMBER_AT, CATALOGUE_NUMBER_SIZE, digits);
}

// Entry d lies at byte d * 4, so the order of the span is the order of the document numbers.
// Record 300 is stored as 2C 01 00 00.
std::string encode_catalogue_index(std::span<const std::uint32_t> title_records) {
  std::string out(title_records.size() * CATALOGUE_INDEX_ENTRY_SIZE, '\0');
  for (std::size_t d = 0; d < title_records.size(); ++d)
    put_le32(reinterpret_cast<std::uint8_t*>(out.data()) + d * CATALOGUE_INDEX_ENTRY_SIZE, title_records[d]);
  return out;
}

}  // namespace qf
