#pragma once
// The catalogue of a disc: MENUTEXT.DAT, its records, and MENUTEXT.IDX, in the disc's root.
//
// MENUTEXT.DAT is a file of 128-byte text records; record n (from 1) is at byte (n - 1) * 128.
// A record is 126 bytes of 8-bit characters and its line end (CR LF), which is never read.
// Fields are left-aligned and blank-padded; numbers are decimal text:
//     record     := type:1 body:125 CR LF
//     header     := '*' text:125                                   (free text)
//     two-code   := 'S' ':' first_code:9 second_code:9 number:6 text:100
//     title      := 'S' any:1 name:24 text:100   (any but ':'; a DocumentName, then blanks)
//     audio      := 'A' any:1 clip:12 any:12 text:100
//     continued  := 'C' any:25 text:100              (more text of the entry before it)
//     other      := 'M' any:10 second_code:9 number:6 text:100
// `any` is not read (the builder writes blanks). Any other type byte is a record that ends a
// list.
//
// The number is made of the decimal digits among its first five characters, in order (others
// are passed over, 16-bit arithmetic); blanks give 0, and the sixth character is never read. A
// text is 100 characters whose trailing blanks do not count and whose leading blanks do. A
// title entry's name is taken from offset 2 as a word: leading punctuation passed over, then
// letters, digits and punctuation up to anything else, trailing punctuation dropped, at most 12
// characters. A clip name stays only when the third character after its '.' is 'd' or 'r'
// (either case), as in "aud" and "aur"; otherwise the audio entry names no clip.
//
// The file begins with the header records, record 1 holding the lower-case mark "packed" when
// the disc's documents are in packages; the record after the last header is passed over; then
// come the database entries, consecutive two-code records (at most 22) whose second code is
// the database's code and whose number is the record of its section head. A section head's
// first code gives the section's kind: "AFAMILY" or "AU_" the audio family, "IFAMILY" or
// "IM_" the image family. Each list's entries follow the record its heading's number names,
// and end at the first record that is not 'S', 'A' or 'C'. Record numbers are at most 65535.
//
// MENUTEXT.IDX:
//     index      := entry{documents}
//     entry      := record:u32                   (little-endian; the low 16 bits are used)
// Entry d is the record of document d's title entry; at most 20000 entries are read.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

inline constexpr int CATALOGUE_RECORD_SIZE = 128;
inline constexpr int CATALOGUE_RECORD_READ = 126;  // the line end is never read
inline constexpr int CATALOGUE_HEADER_TEXT_SIZE = 125;
inline constexpr int CATALOGUE_FIRST_CODE_AT = 2;
inline constexpr int CATALOGUE_SECOND_CODE_AT = 11;
inline constexpr int CATALOGUE_CODE_SIZE = 9;
inline constexpr int CATALOGUE_NUMBER_AT = 20;
inline constexpr int CATALOGUE_NUMBER_SIZE = 6;
inline constexpr int CATALOGUE_NUMBER_DIGITS = 5;
inline constexpr int CATALOGUE_TEXT_AT = 26;
inline constexpr int CATALOGUE_TEXT_SIZE = 100;
inline constexpr int CATALOGUE_NAME_AT = 2;
inline constexpr int CATALOGUE_NAME_FIELD = 24;
inline constexpr int CATALOGUE_NAME_MAX = 12;
inline constexpr int CATALOGUE_CLIP_AT = 2;
inline constexpr int CATALOGUE_CLIP_SIZE = 12;
inline constexpr unsigned CATALOGUE_MAX_RECORDS = 65535;
inline constexpr int CATALOGUE_INDEX_ENTRY_SIZE = 4;
inline constexpr std::string_view PACKED_MARK = "packed";
inline constexpr std::string_view TITLE_ENTRY_SECOND_CODE = "        ";

// The database entries: how many are read, and what of each is kept.
inline constexpr int MAX_DATABASES = 22;
inline constexpr int DATABASE_CODE_MAX = 8;    // the second code's first eight characters
inline constexpr int DATABASE_TITLE_MAX = 76;  // the text's first 76 characters

// The first codes the builder gives its section heads ("AU_KJV"), by the section's kind.
inline constexpr std::string_view AUDIO_SECTION_PREFIX = "AU_";
inline constexpr std::string_view IMAGE_SECTION_PREFIX = "IM_";
inline constexpr std::string_view TEXT_SECTION_PREFIX = "TX_";
// Whether a section head's first code names the audio family, or the image family.
bool names_audio_section(std::string_view first_code);
bool names_image_section(std::string_view first_code);

// The fields of one catalogue record. A parse sets only the fields of its record type and
// leaves the others as the previous record had them.
struct CatalogueRecord {
  char type = ' ';           // '*', 'S', 'A', 'C', 'M' or whatever byte 0 holds
  bool two_code = false;     // 'S' with ':' at offset 1
  std::string first_code;    // two-code 'S': 9 characters; title entry: its DocumentName
  std::string second_code;   // two-code 'S' and 'M': 9 characters; title entry: 8 blanks
  std::uint16_t number = 0;  // sub-list or section head record; 0 for a leaf
  std::string text;          // up to 100 characters, leading blanks kept, trailing removed
  std::string audio_name;    // 'A': the clip name, or empty when it names no audio
};

// Parses the 126 bytes of a record into a record buffer, setting only the fields of its type.
void parse_catalogue_record(const char* bytes, CatalogueRecord& record);
// True when a record's 126 bytes hold the mark "packed".
bool has_packed_mark(const char* bytes);
// The entries of MENUTEXT.IDX's bytes: one for every whole four bytes.
std::vector<std::uint32_t> decode_catalogue_index(std::span<const std::uint8_t> bytes);
// The title record an entry of MENUTEXT.IDX names.
inline int title_record_of_entry(std::uint32_t entry) { return static_cast<int>(entry & 0xFFFFu); }

// Whole records (128 bytes, blank-padded, CR LF), as the disc builder writes them. A field
// longer than its room is cut; a number takes at most the field's six characters.
std::string encode_header_record(std::string_view text);
std::string encode_two_code_record(std::string_view first_code, std::string_view second_code, unsigned number,
                            std::string_view text);
std::string encode_title_record(std::string_view name, std::string_view text);
std::string encode_audio_record(std::string_view clip, std::string_view text);
std::string encode_continuation_record(std::string_view text);
std::string encode_other_record(std::string_view second_code, std::string_view text);
// Writes the number into a two-code or other record.
void set_record_number(std::string& record, unsigned number);
// MENUTEXT.IDX: a little-endian u32 per document number.
std::string encode_catalogue_index(std::span<const std::uint32_t> title_records);

}  // namespace qf
