#pragma once
// A disc opened for the shell's commands (qf search, show, list): the headless machine with the
// disc in drive D:, its catalogue read as a disc start reads it, and the helpers that turn the
// disc's code page 437 text into what a terminal or a script takes.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_state.h"
#include "catalogue/contents_state.h"
#include "export/export_model.h"
#include "platform/file_encoders.h"
#include "platform/disc_drives.h"
#include "platform/output_folder.h"

namespace qf {

struct Program;
class HeadlessSession;

// What a command prints and the status it ends with.
struct ToolOutput {
  int code = 0;
  std::string out;
  std::string err;
};

// A line read from standard input: a whole one, the start of one longer than asked for (no
// more of the input is then read), or the end of the input.
enum class InputLine { line, too_long, end };

// What a command needs of the host: the disc a --disc value names ("" when none is given: the
// host's default disc), and the standard input.
struct ToolHost {
  std::function<std::optional<platform::DiscSource>(const std::string& disc, std::string& error)> disc;
  // The next line of standard input, without its line end, in at most `max_bytes` bytes.
  std::function<InputLine(std::string& line, std::size_t max_bytes)> read_line;
  // Hands on what a command has printed so far and empties it, so that a stream of queries
  // prints as it goes; unset, everything stays in the ToolOutput.
  std::function<void(ToolOutput&)> flush;
  // qf export: where it writes (a folder, or one file), refused when it exists unless forced.
  std::function<std::unique_ptr<platform::OutputFolder>(const std::string& out, bool one_file, bool force,
                                                        std::string& error)>
      output;
  // What writes audio and PNG files (null when the host has none).
  std::function<std::unique_ptr<platform::AudioEncoder>()> audio_encoder;
  std::function<std::unique_ptr<platform::PngEncoder>()> png_encoder;
  // Progress shown while a command runs, on a terminal's standard error (unset: none shown).
  std::function<void(std::string_view)> progress;
};

// Exit statuses of the commands.
inline constexpr int TOOL_FOUND = 0;
inline constexpr int TOOL_NONE_FOUND = 1;
inline constexpr int TOOL_USAGE_ERROR = 2;

class ToolDisc {
 public:
  ToolDisc();
  ~ToolDisc();
  ToolDisc(const ToolDisc&) = delete;
  ToolDisc& operator=(const ToolDisc&) = delete;

  // Puts the disc in drive D: and reads its catalogue; false with a message when it is no
  // Quillfinder disc or lists no database.
  bool open(const platform::DiscSource& disc, std::string& error);
  Program& program();
  CatalogueState& catalogue();
  // Why the disc, or the last of its directories or files that failed, could not be read ("" when
  // all could).
  std::string read_error();
  // What was read otherwise than the disc's image says.
  std::vector<std::string> notes();

  // The database of that code (without regard to case), or -1.
  int find_database(std::string_view code) const;
  // Makes database i the current one, with its excluded words.
  void choose(int i);

 private:
  std::unique_ptr<HeadlessSession> session_;
};

// The text of an entry's lines as one line: each wrapped line joins the one before with a
// blank, as the disc builder's listing writes them.
std::string joined_entry_text(const EntryList& list, int first_line, int end_line);

// The contents after a start record (a database's section head): its entries in order, each
// heading with its sub-list. A damaged catalogue whose sub-lists loop is cut where one comes back.
std::vector<ContentsEntry> contents_tree(CatalogueState& c, int start);
// The documents of MENUTEXT.IDX by database: a document belongs to the database whose section
// head is the last one before its title entry.
std::vector<std::vector<CatalogueDocument>> catalogue_documents(CatalogueState& c);

// Code page 437 text as UTF-8, every control byte (line ends too) as its code-page glyph.
std::string utf8_of(std::string_view cp437);
// A JSON string of code page 437 text: quoted, escaped, in UTF-8.
std::string json_string(std::string_view cp437);

// Splits a command's arguments into options and operands. "--" ends the options.
struct ToolArgs {
  std::string disc;
  bool disc_given = false;
  bool help = false;
  std::vector<std::pair<std::string, std::string>> options;  // --name and its value ("" for a flag)
  std::vector<std::string> operands;
};
// `with_value`: the options that take a value. False with a message for an unknown option or
// a missing value.
bool split_tool_args(const std::vector<std::string>& args, const std::vector<std::string>& with_value,
                     const std::vector<std::string>& flags, ToolArgs& out, std::string& error);

// Opens the disc named by --disc (or the default one): false, with the message in `out`.
// `source`, when given, is where the disc came from.
bool open_tool_disc(const ToolArgs& args, const ToolHost& host, ToolDisc& disc, const char* command, ToolOutput& out,
                    platform::DiscSource* source = nullptr);

}  // namespace qf
