#pragma once
// Options that belong to the host (they begin with "--") and the program's own command line.
#include <string>
#include <vector>

namespace qf {

struct HostOptions {
  bool help = false;            // --help
  bool version = false;         // --version
  bool headless = false;
  std::string keys;             // --keys: the headless key script
  bool attrs = false;           // --attrs: print the attributes after the screen
  bool beeps = false;           // --beeps: print the tones
  std::vector<std::string> discs;  // --disc PATH: the CD-ROM drives D:, E:, ...
  std::vector<std::string> disc_audio;  // --audio FILE after a --disc: that disc's audio ("" none)
  std::string audio_log;        // --audio-log FILE: the headless audio requests
  // --find-drives devices|images|none: where the drives come from without --disc ("" is
  // devices for the terminal, none for a headless run, whose drive is then the demo disc).
  std::string find_drives;
  std::string home;             // --home DIR: drive C:
  bool no_cd_extension = false; // --no-cd-extension
  bool no_mouse = false;        // --no-mouse: the terminal does not report the mouse
  bool window = false;          // --window: in a window of its own on the desktop
  bool aspect = false;          // --aspect: the window shows the text screen at 4:3
  std::vector<std::string> printers;  // --printer DEVICE=TARGET
  std::string adapter = "vesa";       // --adapter NAME[,memory=KB][,granularity=KB][,scanline=BYTES]
  std::string frames;                 // --frames DIR: the frames shown, as DIR/NNN.ppm
  std::vector<std::string> program_args;  // everything else, for the program's own parser
};

// Takes the host's options out of argv (after the program name). Returns false with a message
// for an unknown or incomplete host option.
bool parse_host_options(const std::vector<std::string>& argv, HostOptions& out, std::string& error);

// What `qf --help` prints: the host's options, then the program's own.
std::string host_usage_text();

}  // namespace qf
