#include "shell/headless_runner.h"

#include <cstdio>

#include "platform/cp437.h"
#include "shell/program.h"
#include "shell/run.h"

namespace qf {

HeadlessSession::HeadlessSession(const std::filesystem::path& home, const std::vector<std::filesystem::path>& discs,
                                 bool cd_extension) {
  machine_.dos.map_drive('C', home);
  std::string letters;
  char letter = 'D';
  for (const auto& d : discs) {
    machine_.dos.map_drive(letter, d, true);
    letters.push_back(letter++);
  }
  machine_.dos.select_drive('C');
  machine_.cdrom.letters = cd_extension ? letters : "";
  machine_.cdrom.version_number = cd_extension ? 0x0200 : 0;
  program_ = std::make_unique<Program>(machine_.platform());
  machine_.keyboard.on_snapshot([this] { snapshots_.push_back(screen_text()); });
}

HeadlessSession::~HeadlessSession() = default;

int HeadlessSession::run(std::string_view keys, const std::vector<std::string>& args) {
  if (!machine_.keyboard.load_script(keys, script_error_)) return 2;
  try {
    return run_program(*program_, args);
  } catch (const platform::RunEnded& e) {
    ended_by_script_ = e.why == platform::RunEnded::Why::script_used_up;
    return ended_by_script_ ? 0 : 130;
  }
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
  for (const std::string& snap : s.snapshots()) out += snap + "\n";
  out += s.screen_text();
  if (o.attrs) out += "--\n" + s.attrs_hex();
  if (o.beeps)
    for (const platform::Tone& t : s.tones()) out += "beep " + std::to_string(t.frequency) + " " + std::to_string(t.ticks) + "\n";
  if (!s.ended_by_script() && !s.console_output().empty()) out += s.console_output();
  return out;
}

}  // namespace qf
