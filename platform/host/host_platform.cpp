#include "platform/host/host_platform.h"

#include "platform/safe_file.h"

#include <csignal>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <unistd.h>

#include "format/little_endian.h"
#include "platform/host/host_audio.h"
#include "platform/host/host_terminal.h"
#include "platform/host/picture_window.h"
#include "platform/host/terminal_picture.h"
#include "platform/safe_file.h"
#include "platform/vga/emulated_vga.h"
#include "platform/vga/frame_recorder.h"

extern char** environ;

namespace qf::platform {

namespace {

// Shows what the display card shows whenever the program reads the keyboard: in a window of
// its own on a desktop, else in the terminal over the text screen, which comes back when the
// card is in a text mode again.
class HostScreens {
 public:
  HostScreens(EmulatedVga& card, HostTerminal& terminal, const std::filesystem::path& frames, ModuleFolders modules)
      : card_(card), terminal_(terminal), modules_(std::move(modules)) {
    if (!frames.empty()) recorder_.emplace(frames);
  }
  void before_read() {
    if (recorder_) recorder_->observe(card_);
    if (card_.graphics_on()) show(card_.frame());
    else if (showing_) hide();
  }
  // The picture's window while it is up (its keys are the program's too), else nothing.
  PictureWindow* window() { return showing_ && window_ && window_->visible() ? window_.get() : nullptr; }

 private:
  void show(Frame frame) {
    if (frame.width == 0 || (showing_ && frame == shown_ && card_.caption() == shown_caption_)) return;
    if (!desktop_tried_) {
      desktop_tried_ = true;
      window_ = PictureWindow::open_on_desktop(modules_);
      if (!window_) pictures_ = open_terminal_pictures(modules_);
      if (pictures_) look_ = choose_terminal_look(terminal_.abilities());
    }
    if (window_) {
      window_->show(frame);
    } else if (pictures_) {
      // Drawn again at every change of the terminal's size, with the figure screen's keys.
      terminal_.show_picture(
          [this, frame, hint = std::string(card_.caption())](const TerminalSize& size) {
            return terminal_picture(*pictures_, frame, look_, size, hint);
          },
          terminal_picture_erase(look_));
    }
    shown_ = std::move(frame);
    shown_caption_ = card_.caption();
    showing_ = true;
  }
  void hide() {
    showing_ = false;
    if (window_) window_->hide();
    else if (pictures_) terminal_.end_picture();
  }

  EmulatedVga& card_;
  HostTerminal& terminal_;
  std::optional<FrameRecorder> recorder_;
  ModuleFolders modules_;
  bool desktop_tried_ = false;
  std::unique_ptr<PictureWindow> window_;
  std::unique_ptr<TerminalPictures> pictures_;  // without a window
  TerminalLook look_;
  bool showing_ = false;
  Frame shown_;
  std::string shown_caption_;
};

class HostKeyboard : public Keyboard {
 public:
  HostKeyboard(HostTerminal& t, HostScreens& s) : terminal_(t), screens_(s) {}
  // The terminal's next key; a mouse event keeps its place.
  BiosKey from_terminal() {
    const BiosKey k = terminal_.wait_key();
    return is_mouse_key(k) ? mouse_key(k.scan, terminal_.mouse_place()) : k;
  }
  bool key_waiting() override {
    screens_.before_read();
    if (PictureWindow* w = screens_.window(); w && w->key_waiting()) return true;
    return terminal_.key_waiting();
  }
  BiosKey wait_key() override {
    screens_.before_read();
    PictureWindow* w = screens_.window();
    if (!w) return from_terminal();
    // Keys come from the picture's window and from the terminal alike.
    for (;;) {
      BiosKey k;
      if (w->poll_key(k)) return k;
      if (terminal_.key_waiting()) return from_terminal();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  bool numlock_on() override { return false; }  // a terminal does not tell; keypad digits stay digits
  void set_break_enabled(bool enabled) override { terminal_.set_break_enabled(enabled); }

 private:
  HostTerminal& terminal_;
  HostScreens& screens_;
};

class HostClock : public Clock {
 public:
  explicit HostClock(HostTerminal& t) : terminal_(t) {}
  std::uint32_t bios_ticks(bool& midnight_passed) override {
    std::timespec ts{};
    std::timespec_get(&ts, TIME_UTC);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    const long day = tm.tm_year * 400L + tm.tm_yday;
    midnight_passed = last_day_ >= 0 && day != last_day_;
    last_day_ = day;
    const long long millis = (tm.tm_hour * 3600LL + tm.tm_min * 60LL + tm.tm_sec) * 1000 + ts.tv_nsec / 1000000;
    return static_cast<std::uint32_t>(millis * TICKS_PER_DAY / 86400000 % TICKS_PER_DAY);
  }
  DateTime now() override {
    std::timespec ts{};
    std::timespec_get(&ts, TIME_UTC);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
            static_cast<int>(ts.tv_nsec / 10000000)};
  }
  void idle() override {
    terminal_.flush_and_check();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

 private:
  HostTerminal& terminal_;
  long last_day_ = -1;
};

class HostSpeaker : public Speaker {
 public:
  explicit HostSpeaker(HostTerminal& t) : terminal_(t) {}
  void tone(int, int) override { terminal_.bell(); }

 private:
  HostTerminal& terminal_;
};

class HostDos : public FolderDos {
 public:
  HostDos(Video& v, HostTerminal& t) : FolderDos(v), terminal_(t) {}
  void write_stdout(std::string_view text) override { host_write_stdout(text); }
  void bell() override { terminal_.bell(); }
  void take_over_screen() override {
    FolderDos::take_over_screen();
    terminal_.start();
  }

 private:
  HostTerminal& terminal_;
};

// The drivers of the CD-ROM drives: play and stop requests reach the sound output with the
// drive's audio; a request that cannot be served gets the error bit, as a driver reports it.
class HostCdRom : public CdRom {
 public:
  HostCdRom(std::string letters, int version, std::vector<std::unique_ptr<AudioTrack>> audio, ModuleFolders modules)
      : letters_(std::move(letters)), version_(version), audio_(std::move(audio)), output_(std::move(modules)) {}
  std::string drive_letters() override { return letters_; }
  int version() override { return version_; }
  bool no_sound_output() override { return output_.lacked_output(); }
  void call_driver(int drive_index, AudioRequestBytes& request) override {
    constexpr std::uint16_t DONE = 0x0100, FAILED = 0x810C;  // done; error, general failure
    std::uint16_t status = FAILED;
    auto u32 = [&](int at) { return le32(&request[static_cast<std::size_t>(at)]); };
    if (request[2] == 0x85) {
      output_.stop();
      status = DONE;
    } else if (request[2] == 0x84) {
      std::uint32_t first = u32(14);
      if (request[13] == 1)  // Red Book: frame, second, minute
        first = ((first >> 16 & 0xFF) * 60 + (first >> 8 & 0xFF)) * 75 + (first & 0xFF) - 150;
      AudioTrack* track = drive_index >= 0 && static_cast<std::size_t>(drive_index) < audio_.size()
                              ? audio_[static_cast<std::size_t>(drive_index)].get()
                              : nullptr;
      if (track && output_.play(*track, first, u32(18))) status = DONE;
    }
    request[3] = static_cast<std::uint8_t>(status & 0xFF);
    request[4] = static_cast<std::uint8_t>(status >> 8);
  }

 private:
  std::string letters_;
  int version_;
  std::vector<std::unique_ptr<AudioTrack>> audio_;
  SoundOutput output_;  // after the tracks: it stops before they close
};

}  // namespace

static std::vector<std::unique_ptr<AudioTrack>> disc_audio(const HostSetup& s) {
  std::vector<std::unique_ptr<AudioTrack>> audio;
  for (const auto& d : s.discs) {
    std::string error;
    audio.push_back(open_disc_audio(d, error));
  }
  return audio;
}

// The card figures are drawn on. Where the host can show no picture at all (no window module
// on a desktop, no terminal-picture module) the card is none, so that the program says so
// as it does on a machine without one; frames being recorded are seen all the same.
static AdapterSpec figure_card(const HostSetup& s) {
  const bool window = host_has_desktop() && !find_host_module(s.modules, WINDOW_MODULE).empty();
  if (window || !find_host_module(s.modules, TERMINAL_PICTURE_MODULE).empty() || !s.frames.empty()) return s.adapter;
  AdapterSpec none;
  none.name = "none";
  return none;
}

struct HostPlatform::Parts {
  explicit Parts(const HostSetup& s, std::string letters)
      : terminal(video, s.mouse), adapter(figure_card(s)), screens(adapter, terminal, s.frames, s.modules), keyboard(terminal, screens),
        clock(terminal), speaker(terminal), dos(video, terminal),
        cdrom(s.cd_extension ? letters : std::string(), s.cd_extension ? 0x0200 : 0, disc_audio(s), s.modules),
        printer(s.printers) {}
  TextVideo video;
  HostTerminal terminal;
  EmulatedVga adapter;
  HostScreens screens;
  HostKeyboard keyboard;
  HostClock clock;
  HostSpeaker speaker;
  HostDos dos;
  HostCdRom cdrom;
  HostPrinter printer;
  Platform platform{video, keyboard, clock, speaker, dos, cdrom, printer, adapter};
};

HostPlatform::HostPlatform(const HostSetup& setup) {
  std::string letters;
  char letter = 'D';
  for (std::size_t i = 0; i < setup.discs.size(); ++i) letters.push_back(letter++);
  parts_ = std::make_unique<Parts>(setup, letters);
  parts_->dos.map_drive('C', setup.home);
  letter = 'D';
  // The discs are read-only, as a CD is: a copy aimed at one is refused.
  for (const auto& d : setup.discs) mount_disc(parts_->dos, letter++, d);
  parts_->dos.set_environment(host_environment());
  parts_->dos.select_drive('C');
}

HostPlatform::~HostPlatform() = default;

Platform& HostPlatform::platform() { return parts_->platform; }

std::map<std::string, std::string> host_environment() {
  std::map<std::string, std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string_view kv(*e);
    auto eq = kv.find('=');
    if (eq != std::string_view::npos) env.emplace(std::string(kv.substr(0, eq)), std::string(kv.substr(eq + 1)));
  }
  return env;
}

bool host_has_terminal() { return ::isatty(STDIN_FILENO) == 1; }

bool host_stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

void host_write_stdout(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void host_write_stderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

bool write_host_file(const std::filesystem::path& path, std::string_view text) {
  std::string error;
  return write_file_whole(path, text, error);
}

namespace {
std::filesystem::path user_folder(const char* xdg, const char* fallback) {
  std::filesystem::path base;
  if (const char* x = std::getenv(xdg); x && *x)
    base = x;
  else if (const char* h = std::getenv("HOME"); h && *h)
    base = std::filesystem::path(h) / fallback;
  else
    base = std::filesystem::path("/tmp") / fallback;
  std::filesystem::path p = base / "quillfinder";
  std::error_code ec;
  std::filesystem::create_directories(p, ec);
  return p;
}
}  // namespace

std::filesystem::path host_config_folder() { return user_folder("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path host_data_folder() { return user_folder("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path host_program_folder() {
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : program.parent_path();
}

}  // namespace qf::platform
