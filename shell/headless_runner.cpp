/*
 * Sets up a headless machine with its drives, runs the program on a key script and turns the
 * resulting screen, attributes, tones and console text into strings. The constructor mounts the
 * drives before it makes the Program; run then plays the script, and the text methods read
 * whatever the screen holds at that moment. Screens asked for in the script are stored during the
 * run.
 */
#include "shell/headless_runner.h"

#include <cstdio>

#include "format/cp437.h"
#include "shell/program.h"
#include "shell/run.h"

namespace qf {

namespace {

// A path that names no disc yet is taken as a folder, as a disc folder made later would be.
std::vector<platform::DiscSource> sources_of(const std::vector<std::filesystem::path>& paths) {
  std::vector<platform::DiscSource> out;
  for (const auto& p : paths) {
    std::string error;
    auto d = platform::disc_source(p, error);
    out.push_back(d ? *d : platform::DiscSource{platform::DiscSource::Kind::folder, p, {}});
  }
  return out;
}

}  // namespace

HeadlessSession::HeadlessSession(const std::filesystem::path& home, const std::vector<std::filesystem::path>& discs,
                                 bool cd_extension)
    : HeadlessSession(home, sources_of(discs), cd_extension) {}

HeadlessSession::HeadlessSession(const std::filesystem::path& home, const std::vector<platform::DiscSource>& discs,
                                 bool cd_extension) {
  machine_.dos.map_drive('C', home);
  std::string letters;
  char letter = 'D';
  std::vector<std::unique_ptr<platform::AudioTrack>> audio;
  for (const auto& d : discs) {
    platform::mount_disc(machine_.dos, letter, d);
    letters.push_back(letter++);
    std::string error;
    // A disc's entry is added even when no track opens, so places in audio stay in step with the
    // drive letters from D on.
    audio.push_back(platform::open_disc_audio(d, error));
  }
  machine_.cdrom.play_audio_from(machine_.clock, std::move(audio));
  machine_.dos.select_drive('C');
  // Without the extension the disc drives stay mounted, but the CD-ROM side is given no letters
  // and version 0.
  machine_.cdrom.letters = cd_extension ? letters : "";
  machine_.cdrom.version_number = cd_extension ? 0x0200 : 0;
  program_ = std::make_unique<Program>(machine_.platform());
  machine_.keyboard.on_snapshot([this] { snapshots_.push_back(screen_text()); });
}

// Defined here, where Program is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
HeadlessSession::~HeadlessSession() = default;

int HeadlessSession::run(std::string_view keys, const std::vector<std::string>& args) {
  if (!machine_.keyboard.load_script(keys, script_error_)) return 2;
  int code = 0;
  try {
    code = run_program(*program_, args);
  } catch (const platform::RunEnded& e) {
    // A script that runs out while the program is still going is a normal end and gives 0; a run
    // ended for another reason gives 130.
    ended_by_script_ = e.why == platform::RunEnded::Why::script_used_up;
    code = ended_by_script_ ? 0 : 130;
  }
  machine_.cdrom.finish_playing();
  return code;
}

std::string HeadlessSession::row_text(int row) const {
  std::string out;
  for (int c = 0; c < platform::TEXT_COLUMNS; ++c) out += platform::cp437_to_utf8(machine_.video.char_at(row, c));
  return out;
}

std::string HeadlessSession::screen_text() const {
  std::string out;
  for (int r = 0; r < platform::TEXT_ROWS; ++r) out += row_text(r) + "\n";
  return out;
}

std::string HeadlessSession::attrs_hex() const {
  std::string out;
  char hex[3];
  for (int r = 0; r < platform::TEXT_ROWS; ++r) {
    for (int c = 0; c < platform::TEXT_COLUMNS; ++c) {
      std::snprintf(hex, sizeof hex, "%02x", machine_.video.attr_at(r, c));
      out += hex;
    }
    out += "\n";
  }
  return out;
}

int HeadlessSession::attr(int row, int column) const { return machine_.video.attr_at(row, column); }

std::string headless_report(HeadlessSession& s, const HostOptions& o) {
  std::string out;
  // A snapshot ends in a line feed already, so the one added leaves a blank line after each
  // screen.
  for (const std::string& snap : s.snapshots()) out += snap + "\n";
  out += s.screen_text();
  if (o.attrs) out += "--\n" + s.attrs_hex();
  if (o.beeps)
    for (const platform::Tone& t : s.tones()) out += "beep " + std::to_string(t.frequency) + " " + std::to_string(t.ticks) + "\n";
  // Console text comes last, and is left out when the run ended because the script was used up.
  if (!s.ended_by_script() && !s.console_output().empty()) out += s.console_output();
  return out;
}

}  // namespace qf
