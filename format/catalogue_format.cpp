/*
 * Turns fixed-width catalogue records and the catalogue's index from raw bytes into fields and
 * numbers. The first byte of a record gives its type, which decides the fields
 * parse_catalogue_record reads through the helpers above it. The caller's CatalogueRecord is
 * filled in place, so fields a type does not set keep their earlier values.
 */
#include "format/catalogue_format.h"

#include <algorithm>

#include "format/char_class.h"
#include "format/little_endian.h"

namespace qf {

namespace {

// Characters that are not digits are skipped rather than ending the number: "1 2" reads as 12, and
// a blank field as 0.
std::uint16_t number_field(const char* bytes) {
  std::uint16_t value = 0;
  for (int i = 0; i < CATALOGUE_NUMBER_DIGITS; ++i) {
    const auto c = static_cast<unsigned char>(bytes[CATALOGUE_NUMBER_AT + i]);
    if (is_digit(c)) value = static_cast<std::uint16_t>(value * 10 + (c - '0'));
  }
  return value;
}

// Only trailing spaces go; a field of nothing but spaces gives an empty string.
std::string text_field(const char* bytes) {
  std::string_view t(bytes + CATALOGUE_TEXT_AT, CATALOGUE_TEXT_SIZE);
  const std::size_t end = t.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : t.substr(0, end + 1));
}

// A title entry's DocumentName: a word from offset 2, without punctuation at either end.
std::string title_entry_name(const char* bytes) {
  int i = CATALOGUE_NAME_AT;
  while (i < CATALOGUE_RECORD_READ && is_punctuation(static_cast<unsigned char>(bytes[i]))) ++i;
  std::string name;
  // The length limit applies before closing punctuation is stripped, so a name cut at the limit
  // can end up shorter. Punctuation inside the word stays.
  for (; i < CATALOGUE_RECORD_READ && static_cast<int>(name.size()) < CATALOGUE_NAME_MAX; ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (!is_letter(c) && !is_digit(c) && !is_punctuation(c)) break;
    name.push_back(static_cast<char>(c));
  }
  while (!name.empty() && is_punctuation(static_cast<unsigned char>(name.back()))) name.pop_back();
  return name;
}

// The clip name stays only when its extension reads like "aud" or "aur".
std::string audio_clip_name(const char* bytes) {
  std::string name(bytes + CATALOGUE_CLIP_AT, CATALOGUE_CLIP_SIZE);
  const std::size_t end = name.find_last_not_of(' ');
  name.resize(end == std::string::npos ? 0 : end + 1);
  const std::size_t dot = name.find('.');
  // Three characters must follow the first full stop, and only the third is tested: "A1.AUD"
  // passes on its D.
  if (dot == std::string::npos || dot + 3 >= name.size()) return {};
  const char third = name[dot + 3];
  if (third != 'd' && third != 'D' && third != 'r' && third != 'R') return {};
  return name;
}

}  // namespace

bool names_audio_section(std::string_view code) {
  return code.starts_with("AFAMILY") || code.starts_with(AUDIO_SECTION_PREFIX);
}

bool names_image_section(std::string_view code) {
  return code.starts_with("IFAMILY") || code.starts_with(IMAGE_SECTION_PREFIX);
}

// No length is passed, so the bytes must cover every field the type reads. An 'M' record keeps the
// first code already in r, a 'C' record changes only type and text, and an unknown type changes
// the type alone.
void parse_catalogue_record(const char* bytes, CatalogueRecord& r) {
  r.type = bytes[0];
  switch (r.type) {
    case 'S':
      r.two_code = bytes[1] == ':';
      r.text = text_field(bytes);
      if (r.two_code) {
        r.first_code.assign(bytes + CATALOGUE_FIRST_CODE_AT, CATALOGUE_CODE_SIZE);
        r.second_code.assign(bytes + CATALOGUE_SECOND_CODE_AT, CATALOGUE_CODE_SIZE);
        r.number = number_field(bytes);
      } else {
        r.first_code = title_entry_name(bytes);
        r.second_code = TITLE_ENTRY_SECOND_CODE;
        // A title entry has no sub-list; a number left over from the record before would make
        // a document look like a heading.
        r.number = 0;
      }
      break;
    case 'A':
      r.audio_name = audio_clip_name(bytes);
      r.number = 0;
      r.text = text_field(bytes);
      break;
    case 'C':
      r.text = text_field(bytes);
      break;
    case 'M':
      r.second_code.assign(bytes + CATALOGUE_SECOND_CODE_AT, CATALOGUE_CODE_SIZE);
      r.number = number_field(bytes);
      r.text = text_field(bytes);
      break;
    default:
      break;
  }
}

bool has_packed_mark(const char* bytes) {
  return std::string_view(bytes, CATALOGUE_RECORD_READ).find(PACKED_MARK) != std::string_view::npos;
}

// Entries are little-endian, and bytes left after the last whole entry are ignored.
std::vector<std::uint32_t> decode_catalogue_index(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint32_t> entries(bytes.size() / CATALOGUE_INDEX_ENTRY_SIZE);
  for (std::size_t d = 0; d < entries.size(); ++d) entries[d] = le32(bytes.data() + d * CATALOGUE_INDEX_ENTRY_SIZE);
  return entries;
}

}  // namespace qf
