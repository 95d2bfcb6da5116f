#pragma once
// The platform of a real run: the terminal (through ncurses) or a window of its own on the
// desktop, the real clock, host folders and discs as drives.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/disc_drives.h"
#include "platform/folder_dos.h"
#include "platform/host/host_modules.h"
#include "platform/host/host_printer.h"
#include "platform/platform.h"
#include "platform/vga/adapter_spec.h"

namespace qf::platform {

class HostTerminal;

struct HostSetup {
  std::filesystem::path home;               // drive C:
  std::vector<DiscSource> discs;            // D:, E:, ...
  bool cd_extension = true;
  PrinterTargets printers;                  // where LPT1..LPT3 and PRN send their jobs
  AdapterSpec adapter;                      // the emulated display card
  std::filesystem::path frames;             // --frames: where shown frames are written (empty: nowhere)
  ModuleFolders modules = host_module_folders();  // where the window, sound, PDF and picture modules are
  bool mouse = true;                        // the terminal reports the mouse (off: --no-mouse)
  bool window = false;                      // in a window of its own on the desktop, not the terminal
  bool aspect = false;                      // the window shows the text screen at 4:3
};

class HostPlatform {
 public:
  explicit HostPlatform(const HostSetup& setup);
  ~HostPlatform();  // restores the terminal, leaving the last screen printed
  HostPlatform(const HostPlatform&) = delete;
  HostPlatform& operator=(const HostPlatform&) = delete;
  // Why the platform could not be made (the window did not open); empty when it is ready.
  const std::string& failure() const { return failure_; }
  Platform& platform();
  // What was read otherwise than the discs' images say, each once (for standard error after the
  // run).
  const std::vector<std::string>& disc_notes() const;

 private:
  struct Parts;
  std::string failure_;
  std::unique_ptr<Parts> parts_;
};

// True when standard input is a terminal that the program can run in.
bool host_has_terminal();
// True when standard error is a terminal (progress is shown there).
bool host_stderr_is_terminal();
// True when standard output is a terminal that shows colours, as grep --color=auto takes it: a
// terminal whose TERM is set and not dumb; NO_COLOR set (to anything) says no.
bool host_stdout_shows_colour();
// The host's environment, its standard output and the per-user folders.
std::map<std::string, std::string> host_environment();
void host_write_stdout(std::string_view text);
void host_write_stderr(std::string_view text);
// Writes (replaces) a host file; false when it cannot be written.
bool write_host_file(const std::filesystem::path& path, std::string_view text);
// $XDG_CONFIG_HOME/quillfinder, else ~/.config/quillfinder (made on demand).
std::filesystem::path host_config_folder();
// $XDG_DATA_HOME/quillfinder, else ~/.local/share/quillfinder (made on demand).
std::filesystem::path host_data_folder();
// The folder that holds the running program (empty when the host cannot tell).
std::filesystem::path host_program_folder();

}  // namespace qf::platform
