#pragma once
// Runs the whole program on the headless platform: `qf --headless --keys "..."` and the screen
// tests use it alike.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/disc_drives.h"
#include "platform/headless/headless_platform.h"
#include "shell/host_options.h"

namespace qf {

struct Program;

class HeadlessSession {
 public:
  // home: the folder of drive C:; discs: the folders of the CD-ROM drives D:, E:, ...
  HeadlessSession(const std::filesystem::path& home, const std::vector<std::filesystem::path>& discs,
                  bool cd_extension = true);
  // The drives as folders, images or devices, each with its audio.
  HeadlessSession(const std::filesystem::path& home, const std::vector<platform::DiscSource>& discs,
                  bool cd_extension = true);
  ~HeadlessSession();

  platform::HeadlessPlatform& machine() { return machine_; }
  Program& program() { return *program_; }

  // Runs the program with a key script; returns its exit code (0 when the script ran out
  // first). A malformed script gives 2 and the message in script_error().
  int run(std::string_view keys, const std::vector<std::string>& args = {});
  bool ended_by_script() const { return ended_by_script_; }
  const std::string& script_error() const { return script_error_; }

  // The screen as 25 lines of 80 UTF-8 glyphs, each line ended by "\n".
  std::string screen_text() const;
  std::string row_text(int row) const;  // one row, trailing blanks kept
  // 25 lines of 160 hex digits, the attribute of every cell.
  std::string attrs_hex() const;
  int attr(int row, int column) const;
  std::vector<platform::Tone> tones() const { return machine_.speaker.tones; }
  std::string console_output() const { return machine_.dos.console_output; }
  // What was read otherwise than the discs' images say, each once.
  const std::vector<std::string>& disc_notes() const { return machine_.dos.notes_seen(); }
  // Screens printed by `@screen` during the run.
  const std::vector<std::string>& snapshots() const { return snapshots_; }

 private:
  platform::HeadlessPlatform machine_;
  std::unique_ptr<Program> program_;
  bool ended_by_script_ = false;
  std::string script_error_;
  std::vector<std::string> snapshots_;
};

// The text `qf --headless` prints: the screens, then the console output, attributes and tones
// as the options ask.
std::string headless_report(HeadlessSession& s, const HostOptions& o);

}  // namespace qf
