#pragma once
// The header of a text document or table: comment lines, then tagged field lines, then the body.
// The file is text with CR LF line ends:
//     document  := comment* field* body
//     comment   := "#" text                         (a line of fewer than 3 characters is
//                                                    passed over among the comments)
//     field     := "$" tag "{" value "}"            (the tag matched without regard to case)
//     body      := the first line after the fields that does not begin with "$", and the rest
// The fields, and what of each is kept:
//     $Unique_ID{text}                 one line, 30 characters
//     $Title{text}                     continues over lines until its "}", 500 characters;
//                                      the blanks that begin each line are passed over
//     $Author{name; name ...}          continues until its "}", 135 names of 30 characters
//     $Subject{text}                   continues until its "}", 2000 characters
//     $Journal{text}  $Volume{text}  $Date{text}      one line: 100, 20 and 20 characters
//     $Log{item ...}                   continues until its "}", 50 items, one a line:
//         item := description "*" name [ "," [" "] name2 ]
//                 (description 75 characters; name: letters, digits, "-", "_", "." of a
//                 DocumentName; name2: letters, digits, "." of an audio clip's name)
//     $Other{...}                      passed over through the line with its "}"
// Continuation lines of a title or subject join with one blank. A one-line value without its
// "}" ends with its line. Lines are read 499 characters at a time and lose every trailing
// character up to the blank; the comments keep at most 999 bytes, each line's "#" counted.
// The builder writes each field on lines of at most 76 characters, author names and long
// texts going on on the next line (a word longer than that on a line of its own), no line
// longer than the program reads whole, and an empty line before a body whose first line
// begins with "$".
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qf {

inline constexpr int HEADER_LINE_SIZE = 500;  // a line buffer: 499 characters and a NUL
// The longest line of a header read whole, its line end the 499th character: a longer one
// is read in pieces, and a piece that is not a comment or field ends the header.
inline constexpr std::size_t HEADER_LINE_TEXT_MAX = HEADER_LINE_SIZE - 2;
inline constexpr int COMMENTS_LIMIT = 1000;
inline constexpr std::size_t UNIQUE_ID_LIMIT = 30;
inline constexpr std::size_t TITLE_LIMIT = 500;
inline constexpr int MAX_AUTHORS = 135;
inline constexpr std::size_t AUTHOR_LIMIT = 30;
inline constexpr std::size_t SUBJECT_LIMIT = 2000;
inline constexpr std::size_t JOURNAL_LIMIT = 100;
inline constexpr std::size_t VOLUME_LIMIT = 20;
inline constexpr std::size_t DATE_LIMIT = 20;
inline constexpr int MAX_SELECTIONS = 50;
inline constexpr std::size_t SELECTION_NAME_LIMIT = 12;
inline constexpr std::size_t DESCRIPTION_LIMIT = 75;

inline constexpr std::size_t HEADER_FIELD_LINE_WIDTH = 76;  // the builder's lines

inline constexpr std::string_view TAG_UNIQUE_ID = "$Unique_ID{", TAG_TITLE = "$Title{", TAG_AUTHOR = "$Author{",
                                  TAG_SUBJECT = "$Subject{", TAG_JOURNAL = "$Journal{", TAG_VOLUME = "$Volume{",
                                  TAG_DATE = "$Date{", TAG_LOG = "$Log{";

// A figure, table, text or audio clip listed by a document.
struct Selection {
  std::string description;  // at most 75 characters
  std::string name;         // the selection's file, at most 12 characters
  std::string name2;        // an audio clip played with a picture, or empty
};

struct DocumentHeader {
  std::int32_t body_position = 0;  // file position of the body's first line
  std::vector<std::string> comments;  // without their "#"
  std::string unique_id;
  std::string title;
  std::vector<std::string> authors;  // at most 135
  std::string subject;
  std::string journal;
  std::string volume;
  std::string date;
  std::vector<Selection> selections;  // at most 50

  int author_count() const { return static_cast<int>(authors.size()); }
  int selection_count() const { return static_cast<int>(selections.size()); }
};

// Where header lines come from: a document of the store, a plain file.
class HeaderLineSource {
 public:
  virtual ~HeaderLineSource() = default;
  virtual long position() = 0;
  // fgets: at most size - 1 characters; false at the end.
  virtual bool read_line(char* buffer, int size) = 0;
};

// Clears the header and parses it; the source is left after the body's first line.
void parse_document_header(HeaderLineSource& source, DocumentHeader& h);

// The header's lines as the builder writes them, each ended by CR LF.
void append_comment_line(std::string& out, std::string_view comment);
// A field of one line ($Unique_ID, $Journal, $Volume, $Date).
void append_field_line(std::string& out, std::string_view tag, std::string_view value);
// A field of single-blank text folded over lines at blanks ($Title, $Subject).
void append_folded_field(std::string& out, std::string_view tag, std::string_view text);
void append_author_field(std::string& out, std::span<const std::string> authors);
void append_log_field(std::string& out, std::span<const Selection> selections);
// Whether a body beginning with this line needs an empty line before it to be read as the body.
inline bool body_needs_guard(std::string_view first_line) { return !first_line.empty() && first_line[0] == '$'; }

}  // namespace qf
