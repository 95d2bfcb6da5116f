#pragma once
// A disc opened for the shell's commands (qf search, show, list, export): DOS services with the
// disc in drive D:, its catalogue and its document store, and nothing of the interactive
// program; and what the commands share: their arguments and their output.
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue.h"
#include "documents/document_store.h"
#include "platform/disc_drives.h"
#include "platform/file_encoders.h"
#include "platform/output_folder.h"
#include "platform/screenless_dos.h"

namespace qf {

// What a command prints and the status it ends with. The text is the user's: a disc's bytes in
// it have gone through disc_text (format/user_text.h), and the messages through error().
struct ToolOutput {
  int code = 0;
  std::string out;
  std::string err;
  // A message for standard error, "qf COMMAND: MESSAGE": what it quotes of a disc, a cue
  // sheet, a file name or the command line is taken as host bytes (host_text), so that no
  // control byte and nothing but UTF-8 reaches the terminal.
  void error(std::string_view command, std::string_view message);
};

// How a disc is put in a drive of the commands' DOS (platform::mount_disc, unless a host puts
// one of its own making there).
using MountDisc = std::function<void(platform::FolderDos& dos, char letter, const platform::DiscSource& disc)>;

// A line read from standard input: a whole one, the start of one longer than asked for (no
// more of the input is then read), or the end of the input.
enum class InputLine { line, too_long, end };

// What a command needs of the host: the disc a --disc value names ("" when none is given: the
// host's default disc), and the standard input.
struct ToolHost {
  std::function<std::optional<platform::DiscSource>(const std::string& disc, std::string& error)> disc;
  // Puts that disc in the drive; unset, as it is (a test puts a disc whose reads fail in a
  // stretch of sectors there, as a scratched disc's do).
  MountDisc mount;
  // The next line of standard input, without its line end, in at most `max_bytes` bytes.
  std::function<InputLine(std::string& line, std::size_t max_bytes)> read_line;
  // Hands on what a command has printed so far and empties it, so that a stream of queries
  // prints as it goes; unset, everything stays in the ToolOutput.
  std::function<void(ToolOutput&)> flush;
  // Writes text to the standard output as it stands, after what flush has handed on: a long
  // text is written from where it is made; unset, it goes through the ToolOutput.
  std::function<void(std::string_view)> write_out;
  // qf export: where it writes (a folder, or one file), refused when it exists unless forced.
  std::function<std::unique_ptr<platform::OutputFolder>(const std::string& out, bool one_file, bool force,
                                                        std::string& error)>
      output;
  // What writes audio and PNG files (null when the host has none).
  std::function<std::unique_ptr<platform::AudioEncoder>()> audio_encoder;
  std::function<std::unique_ptr<platform::PngEncoder>()> png_encoder;
  // The browser's search module that qf export puts in a website (empty when the build made none).
  std::function<std::string()> search_module;
  // Progress shown while a command runs, on a terminal's standard error (unset: none shown).
  std::function<void(std::string_view)> progress;
  // Standard output is a terminal that shows colours: qf search --context marks its hits.
  bool colour = false;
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

  // Puts the disc in drive D: (through `mount` when given) and reads its catalogue; false with a
  // message when it is no Quillfinder disc or lists no database.
  bool open(const platform::DiscSource& disc, std::string& error, const MountDisc& mount = {});
  platform::Dos& dos() { return dos_; }
  Catalogue& catalogue() { return catalogue_; }
  DocumentStore& store() { return store_; }
  // Why the disc, or the last of its directories or files that failed, could not be read ("" when
  // all could).
  std::string read_error();
  // What was read otherwise than the disc's image says.
  std::vector<std::string> notes();

  // Makes database i the one searched: its excluded words are read.
  void choose(int i);
  const ExcludedWords& excluded() const { return excluded_; }

 private:
  platform::ScreenlessDos dos_;
  Catalogue catalogue_;
  DocumentStore store_;
  ExcludedWords excluded_;
};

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

// Whether a command goes on with a catalogue that cannot be read whole (qf export writes what it
// can, and counts what the catalogue kept from it), or refuses the disc with the reason.
enum class DamagedCatalogue { refused, taken };

// Opens the disc named by --disc (or the default one): false, with the message in `out`.
// `source`, when given, is where the disc came from.
bool open_tool_disc(const ToolArgs& args, const ToolHost& host, ToolDisc& disc, const char* command, ToolOutput& out,
                    platform::DiscSource* source = nullptr, DamagedCatalogue damaged = DamagedCatalogue::refused);
// A catalogue found damaged by the command's reads: true, with the reason in `out` and the
// error status, when it is.
bool catalogue_failed(ToolDisc& disc, const char* command, ToolOutput& out);

}  // namespace qf
