#include "platform/host/host_platform.h"

#include "platform/safe_file.h"

#include <csignal>
#include <functional>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <unistd.h>

#include "format/little_endian.h"
#include "platform/host/console_font.h"
#include "platform/host/host_audio.h"
#include "platform/host/host_terminal.h"
#include "platform/host/picture_window.h"
#include "platform/host/program_window.h"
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

// What the user sees and types on: the terminal or a window of its own.
class Front {
 public:
  virtual ~Front() = default;
  virtual Keyboard& keyboard() = 0;
  virtual Speaker& speaker() = 0;
  // Shows what changed and lets a little time pass; throws RunEnded when the run must end.
  virtual void idle() = 0;
  virtual void bell() = 0;
  virtual void take_over() = 0;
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

class HostSpeaker : public Speaker {
 public:
  explicit HostSpeaker(HostTerminal& t) : terminal_(t) {}
  void tone(int, int) override { terminal_.bell(); }

 private:
  HostTerminal& terminal_;
};

// The program in the terminal, its figures in a window of their own or drawn in the terminal.
class TerminalFront : public Front {
 public:
  TerminalFront(TextVideo& video, EmulatedVga& card, const HostSetup& s)
      : terminal_(video, s.mouse), screens_(card, terminal_, s.frames, s.modules), keyboard_(terminal_, screens_),
        speaker_(terminal_) {}
  Keyboard& keyboard() override { return keyboard_; }
  Speaker& speaker() override { return speaker_; }
  void idle() override {
    terminal_.flush_and_check();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  void bell() override { terminal_.bell(); }
  void take_over() override { terminal_.start(); }

 private:
  HostTerminal terminal_;
  HostScreens screens_;
  HostKeyboard keyboard_;
  HostSpeaker speaker_;
};

// The PC speaker's square wave through the sound output, opened at the first tone; silent
// where the host has no sound output.
class WindowSpeaker : public Speaker {
 public:
  explicit WindowSpeaker(ModuleFolders modules) : modules_(std::move(modules)) {}
  void tone(int frequency, int ticks) override {
    if (!tried_) {
      tried_ = true;
      device_ = open_host_module<SoundDevice>(modules_, SOUND_MODULE, SOUND_FACTORY);
    }
    if (!device_ || frequency <= 0 || ticks <= 0) return;
    constexpr int RATE = 44100, AMPLITUDE = 6000;
    const long frames = static_cast<long>(ticks) * RATE * 10 / 182;
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(frames) * 4);
    for (long i = 0; i < frames; ++i) {
      const bool high = (i * 2 * frequency / RATE) % 2 == 0;
      const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(high ? AMPLITUDE : -AMPLITUDE));
      for (int channel = 0; channel < 2; ++channel) put_le16(&samples[static_cast<std::size_t>(i * 4 + channel * 2)], v);
    }
    device_->clear();
    device_->queue(samples.data(), static_cast<std::uint32_t>(samples.size()));
  }

 private:
  ModuleFolders modules_;
  bool tried_ = false;
  std::unique_ptr<SoundDevice> device_;
};

// A file dropped on the window: true when it is a disc, put in the drive the program reads.
using DropDisc = std::function<bool(const std::filesystem::path&)>;

// The whole program in a window of its own.
class WindowFront : public Front {
 public:
  WindowFront(std::unique_ptr<ProgramWindow> window, TextVideo& video, EmulatedVga& card, const HostSetup& s)
      : window_(std::move(window)), video_(video), card_(card), keyboard_(*this), speaker_(s.modules) {
    if (!s.frames.empty()) recorder_.emplace(s.frames);
  }
  void on_drop(DropDisc f) { drop_ = std::move(f); }
  Keyboard& keyboard() override { return keyboard_; }
  Speaker& speaker() override { return speaker_; }
  void idle() override {
    update(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  void bell() override { speaker_.tone(BEL_FREQUENCY, BEL_TICKS); }
  void take_over() override {}

 private:
  static constexpr int BEL_FREQUENCY = 896, BEL_TICKS = 4;
  static constexpr int BLINK_CHECK_MS = 10;

  // Shows the screen and takes the files dropped; a frame of the card is recorded and shown at
  // the program's reads of the keyboard (the card changes only while the program draws).
  void update(bool reading) {
    if (reading && recorder_) recorder_->observe(card_);
    if (reading || !card_.graphics_on()) window_->show(video_, card_);
    while (std::optional<std::filesystem::path> p = window_->take_drop())
      if (drop_ && drop_(*p)) window_->push_input(TerminalInput({0, DISC_DROP_SCAN}, {}));
  }

  class WindowKeyboard : public Keyboard {
   public:
    explicit WindowKeyboard(WindowFront& front) : front_(front) {}
    bool key_waiting() override {
      front_.update(true);
      return front_.window_->input_waiting();
    }
    BiosKey wait_key() override {
      for (bool first = true;; first = false) {
        front_.update(first);
        TerminalInput in({});
        if (front_.window_->next_input(in)) {
          // Ctrl-C is Ctrl-Break, as in the terminal.
          if (in.key.ch == 3 && break_enabled_) throw RunEnded(RunEnded::Why::interrupted);
          return is_mouse_key(in.key) ? mouse_key(in.key.scan, in.mouse) : in.key;
        }
        // Woken by the window at once; else soon enough for the blink to be drawn on time.
        front_.window_->wait_input(BLINK_CHECK_MS);
      }
    }
    bool numlock_on() override { return front_.window_->numlock_on(); }
    void set_break_enabled(bool enabled) override { break_enabled_ = enabled; }

   private:
    WindowFront& front_;
    bool break_enabled_ = true;
  };

  std::unique_ptr<ProgramWindow> window_;
  TextVideo& video_;
  EmulatedVga& card_;
  std::optional<FrameRecorder> recorder_;
  WindowKeyboard keyboard_;
  WindowSpeaker speaker_;
  DropDisc drop_;
};

class HostClock : public Clock {
 public:
  explicit HostClock(Front& f) : front_(f) {}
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
  void idle() override { front_.idle(); }

 private:
  Front& front_;
  long last_day_ = -1;
};

// The host's DOS. A disc dropped on the window waits in its drive until the drive is made the
// current drive again (a disc start: after Change CD-ROM Disc), as a disc put in a real drive
// is read only when the program starts on it again.
class HostDos : public FolderDos {
 public:
  HostDos(Video& v, Front& f) : FolderDos(v), front_(f) {}
  void write_stdout(std::string_view text) override { host_write_stdout(text); }
  void bell() override { front_.bell(); }
  void take_over_screen() override {
    FolderDos::take_over_screen();
    front_.take_over();
  }
  // The disc that the drive reads from its next disc start on.
  void put_in_drive(char letter, const DiscSource& disc) { waiting_[letter] = disc; }
  std::function<void(char letter, const DiscSource& disc)> on_disc_changed;
  bool select_drive(char letter) override {
    if (const auto it = waiting_.find(letter); it != waiting_.end()) {
      mount_disc(*this, letter, it->second);
      if (on_disc_changed) on_disc_changed(letter, it->second);
      waiting_.erase(it);
    }
    return FolderDos::select_drive(letter);
  }

 private:
  Front& front_;
  std::map<char, DiscSource> waiting_;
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
  // The audio of the disc now in the drive (what plays from the last one stops).
  void change_audio(int drive_index, std::unique_ptr<AudioTrack> audio) {
    if (drive_index < 0 || static_cast<std::size_t>(drive_index) >= audio_.size()) return;
    output_.stop();
    audio_[static_cast<std::size_t>(drive_index)] = std::move(audio);
  }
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
static AdapterSpec figure_card(const HostSetup& s, bool in_window) {
  const bool window = in_window || (host_has_desktop() && !find_host_module(s.modules, WINDOW_MODULE).empty());
  if (window || !find_host_module(s.modules, TERMINAL_PICTURE_MODULE).empty() || !s.frames.empty()) return s.adapter;
  AdapterSpec none;
  none.name = "none";
  return none;
}

struct HostPlatform::Parts {
  Parts(const HostSetup& s, std::string letters, std::unique_ptr<ProgramWindow> window)
      : adapter(figure_card(s, window != nullptr)), front(make_front(s, std::move(window))), clock(*front),
        dos(video, *front), cdrom(s.cd_extension ? letters : std::string(), s.cd_extension ? 0x0200 : 0, disc_audio(s), s.modules),
        printer(s.printers) {}
  std::unique_ptr<Front> make_front(const HostSetup& s, std::unique_ptr<ProgramWindow> window) {
    if (!window) return std::make_unique<TerminalFront>(video, adapter, s);
    return std::make_unique<WindowFront>(std::move(window), video, adapter, s);
  }
  TextVideo video;
  EmulatedVga adapter;
  std::unique_ptr<Front> front;
  HostClock clock;
  HostDos dos;
  HostCdRom cdrom;
  HostPrinter printer;
  Platform platform{video, front->keyboard(), clock, front->speaker(), dos, cdrom, printer, adapter};
};

HostPlatform::HostPlatform(const HostSetup& setup) {
  std::string letters;
  char letter = 'D';
  for (std::size_t i = 0; i < setup.discs.size(); ++i) letters.push_back(letter++);
  std::unique_ptr<ProgramWindow> window;
  if (setup.window) {
    std::string source;
    TextFont font = load_text_font(console_font_candidates(), source);
    window = ProgramWindow::open(setup.modules, {.aspect = setup.aspect, .mouse = setup.mouse}, std::move(font), failure_);
    if (!window) return;
  }
  const bool in_window = window != nullptr;
  parts_ = std::make_unique<Parts>(setup, letters, std::move(window));
  Parts& p = *parts_;
  p.dos.map_drive('C', setup.home);
  letter = 'D';
  // The discs are read-only, as a CD is: a copy aimed at one is refused.
  for (const auto& d : setup.discs) mount_disc(p.dos, letter++, d);
  p.dos.set_environment(host_environment());
  p.dos.select_drive('C');
  if (!in_window) return;
  // A disc dropped on the window goes into the drive the program reads (the first when it
  // reads none); one that is no disc is refused with the error beep.
  const std::string drives = letters;
  p.dos.on_disc_changed = [&p, drives](char drive, const DiscSource& disc) {
    std::string error;
    p.cdrom.change_audio(static_cast<int>(drives.find(drive)), open_disc_audio(disc, error));
  };
  static_cast<WindowFront&>(*p.front).on_drop([&p, drives](const std::filesystem::path& path) {
    std::string error;
    const std::optional<DiscSource> disc = disc_source(path, error);
    if (!disc || drives.empty()) {
      p.front->speaker().tone(200, 1);
      return false;
    }
    const char current = p.dos.current_drive();
    p.dos.put_in_drive(drives.find(current) != std::string::npos ? current : drives.front(), *disc);
    return true;
  });
}

HostPlatform::~HostPlatform() = default;

Platform& HostPlatform::platform() { return parts_->platform; }

const std::vector<std::string>& HostPlatform::disc_notes() const { return parts_->dos.notes_seen(); }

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

bool host_stdout_shows_colour() {
  const char* term = std::getenv("TERM");
  const char* no_colour = std::getenv("NO_COLOR");
  return ::isatty(STDOUT_FILENO) == 1 && term && *term && std::string_view(term) != "dumb" && !(no_colour && *no_colour);
}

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
