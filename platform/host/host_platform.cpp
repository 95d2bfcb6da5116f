#include "platform/host/host_platform.h"

#include <csignal>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <unistd.h>

#include "platform/host/host_terminal.h"
#include "platform/vga/emulated_vga.h"
#include "platform/vga/frame_recorder.h"

extern char** environ;

namespace qf::platform {

namespace {

// Shows what the display card shows whenever the program reads the keyboard.
class HostScreens {
 public:
  HostScreens(EmulatedVga& card, const std::filesystem::path& frames) : card_(card) {
    if (!frames.empty()) recorder_.emplace(frames);
  }
  void before_read() {
    if (recorder_) recorder_->observe(card_);
  }

 private:
  EmulatedVga& card_;
  std::optional<FrameRecorder> recorder_;
};

class HostKeyboard : public Keyboard {
 public:
  HostKeyboard(HostTerminal& t, HostScreens& s) : terminal_(t), screens_(s) {}
  bool key_waiting() override {
    screens_.before_read();
    return terminal_.key_waiting();
  }
  BiosKey wait_key() override {
    screens_.before_read();
    return terminal_.wait_key();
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

// The discs are folders; the driver has no audio output on this host and reports success.
class HostCdRom : public CdRom {
 public:
  HostCdRom(std::string letters, int version) : letters_(std::move(letters)), version_(version) {}
  std::string drive_letters() override { return letters_; }
  int version() override { return version_; }
  void call_driver(int, AudioRequestBytes& request) override {
    request[3] = 0x00;
    request[4] = 0x01;
  }

 private:
  std::string letters_;
  int version_;
};

}  // namespace

struct HostPlatform::Parts {
  explicit Parts(const HostSetup& s, std::string letters)
      : adapter(s.adapter), screens(adapter, s.frames), keyboard(terminal, screens), clock(terminal), speaker(terminal), dos(video, terminal),
        cdrom(s.cd_extension ? letters : std::string(), s.cd_extension ? 0x0200 : 0), printer(s.printers) {}
  TextVideo video;
  HostTerminal terminal{video};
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
  for (const auto& d : setup.discs) parts_->dos.map_drive(letter++, d, true);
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

void host_write_stdout(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void host_write_stderr(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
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
