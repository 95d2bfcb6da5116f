#pragma once
// The platform for tests and scripting: scripted keys, a virtual clock that moves only while the
// program waits, and a record of tones, audio requests and console output.
#include <array>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/folder_dos.h"
#include "platform/headless/headless_printer.h"
#include "platform/platform.h"

namespace qf::platform {

class HeadlessKeyboard : public Keyboard {
 public:
  struct Step {
    BiosKey key;
    bool ahead = false;     // typed ahead: a poll sees it as soon as the key before it was read
    bool snapshot = false;  // not a key: show the screen when the program waits here
  };
  // Parses a key script (tokens separated by blanks; see key_names.h for the names, `@ahead`
  // and `@screen`). Returns false and a message for a malformed script.
  bool load_script(std::string_view script, std::string& error);
  void press(BiosKey key, bool ahead = false) { steps_.push_back({key, ahead, false}); }
  void on_snapshot(std::function<void()> f) { snapshot_ = std::move(f); }
  std::size_t keys_left() const { return steps_.size(); }

  bool key_waiting() override;
  BiosKey wait_key() override;
  bool numlock_on() override { return numlock; }
  void set_break_enabled(bool enabled) override { break_enabled = enabled; }

  bool numlock = false;
  bool break_enabled = true;

 private:
  void run_snapshots();
  std::deque<Step> steps_;
  std::function<void()> snapshot_;
};

class HeadlessClock : public Clock {
 public:
  std::uint32_t bios_ticks(bool& midnight_passed) override;
  DateTime now() override;
  void idle() override { ++elapsed_; }
  void advance(std::uint64_t ticks) { elapsed_ += ticks; }
  // Where the virtual day starts: a date and a tick count since midnight.
  void set_start(DateTime date, std::uint32_t ticks_since_midnight);
  std::uint64_t elapsed() const { return elapsed_; }

 private:
  DateTime start_date_{};
  std::uint32_t start_ticks_ = 9 * 65543;  // about 09:00
  std::uint64_t elapsed_ = 0;
  std::uint64_t days_reported_ = 0;
};

struct Tone {
  int frequency;
  int ticks;
  friend bool operator==(const Tone&, const Tone&) = default;
};

class HeadlessSpeaker : public Speaker {
 public:
  void tone(int frequency, int ticks) override { tones.push_back({frequency, ticks}); }
  std::vector<Tone> tones;
};

class HeadlessCdRom : public CdRom {
 public:
  std::string drive_letters() override { return letters; }
  int version() override { return version_number; }
  void call_driver(int drive_index, AudioRequestBytes& request) override;

  std::string letters;
  int version_number = 0x0200;
  std::uint16_t status_to_report = 0x0100;  // "done"; set bit 15 to report an error
  struct Request {
    int drive_index;
    AudioRequestBytes bytes;
  };
  std::vector<Request> requests;
};

// A file operation that a test makes fail: the nth call of its kind (counted from 1 over the
// whole run) fails outright, or, for a read or a write, moves only half of its bytes (a short
// read; a write on a full disk).
enum class DosOp : int { open, create, read, write, seek, close, rename, count };
enum class FaultEffect { fail, short_count };
struct DosFault {
  DosOp op;
  int nth;
  FaultEffect effect = FaultEffect::fail;
};

class HeadlessDos : public FolderDos {
 public:
  using FolderDos::FolderDos;
  void write_stdout(std::string_view text) override { console_output += text; }
  void bell() override { ++bells; }

  int open(std::string_view path, OpenMode mode) override;
  int create(std::string_view path) override;
  int create_host_file(std::string_view host_path) override;
  long read(int handle, void* buffer, long count) override;
  long write(int handle, const void* buffer, long count) override;
  long seek(int handle, long offset, SeekOrigin origin) override;
  int close(int handle) override;
  bool rename(std::string_view from, std::string_view to) override;
  bool rename_host_file(std::string_view from, std::string_view to) override;
  // Calls of a kind made so far.
  int calls(DosOp op) const { return calls_[static_cast<std::size_t>(op)]; }

  std::string console_output;
  int bells = 0;
  std::vector<DosFault> faults;

 private:
  // Counts the call; the effect of a fault planned for it, if any.
  const DosFault* next_call(DosOp op);
  std::array<int, static_cast<std::size_t>(DosOp::count)> calls_{};
};

class HeadlessPlatform {
 public:
  HeadlessPlatform();
  Platform& platform() { return platform_; }

  TextVideo video;
  HeadlessKeyboard keyboard;
  HeadlessClock clock;
  HeadlessSpeaker speaker;
  HeadlessDos dos{video};
  HeadlessCdRom cdrom;
  HeadlessPrinter printer;

 private:
  Platform platform_{video, keyboard, clock, speaker, dos, cdrom, printer};
};

}  // namespace qf::platform
