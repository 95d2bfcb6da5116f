#pragma once
// The platform for tests and scripting: scripted keys, a virtual clock that moves only while the
// program waits, and a record of tones, audio requests and console output.
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_track.h"
#include "platform/folder_dos.h"
#include "platform/headless/headless_printer.h"
#include "platform/platform.h"
#include "platform/vga/emulated_vga.h"
#include "platform/vga/frame_recorder.h"

namespace qf::platform {

class HeadlessClock;

class HeadlessKeyboard : public Keyboard {
 public:
  struct Step {
    BiosKey key;
    bool ahead = false;     // typed ahead: a poll sees it as soon as the key before it was read
    bool snapshot = false;  // not a key: show the screen when the program waits here
    std::uint64_t after = 0;  // typed ahead this many clock ticks after the key before it was read
    MousePlace mouse{};       // where a mouse event happens
  };
  // Parses a key script (tokens separated by blanks; see key_names.h for the names, `@ahead`,
  // `@after TICKS` and `@screen`; `Click:ROW:COLUMN`, `WheelUp:ROW:COLUMN` and
  // `WheelDown:ROW:COLUMN` are the mouse, at a cell of rows 0-24 and columns 0-79; `Drop` is a
  // disc dropped on the window and `Close` its close button). Returns
  // false and a message for a malformed script.
  bool load_script(std::string_view script, std::string& error);
  // The clock that `@after` counts on. Once the script is used up, a program that waits on
  // this clock for an hour without asking for a key ends the run as a used-up script does,
  // so that a run can never wait for ever.
  void use_clock(HeadlessClock& clock) { clock_ = &clock; }
  void press(BiosKey key, bool ahead = false) { steps_.push_back({key, ahead, false}); }
  void on_snapshot(std::function<void()> f) { snapshot_ = std::move(f); }
  // Called whenever the program reads the keyboard (a wait or a poll).
  void on_read(std::function<void()> f) { on_read_ = std::move(f); }
  std::size_t keys_left() const { return steps_.size(); }

  bool key_waiting() override;
  BiosKey wait_key() override;
  bool numlock_on() override { return numlock; }
  void set_break_enabled(bool enabled) override { break_enabled = enabled; }

  bool numlock = false;
  bool break_enabled = true;

 private:
  void run_snapshots();
  bool due(const Step& s) const;
  std::deque<Step> steps_;
  std::function<void()> snapshot_;
  std::function<void()> on_read_;
  HeadlessClock* clock_ = nullptr;
  std::uint64_t last_read_ = 0;  // the clock when the last key was read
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

  // A machine with a sound output: a play takes the drive's audio at 75 sectors a second of
  // the virtual clock and the status is the driver's own; a drive without audio, or a span
  // that is not on its audio track, is refused with the error bit. Each request and the end
  // of each play is written to `audio_log`: "play FIRST COUNT", "stop", "delivered N" (the
  // sectors handed to the output when the play ended or was stopped), "error" for a refusal.
  void play_audio_from(const HeadlessClock& clock, std::vector<std::unique_ptr<AudioTrack>> drive_audio);
  // Ends a play still running (at the end of a run), for the log.
  void finish_playing();
  std::string audio_log;

 private:
  std::uint32_t delivered_now() const;
  void end_play_if_over();
  void close_play();
  const HeadlessClock* clock_ = nullptr;
  std::vector<std::unique_ptr<AudioTrack>> drive_audio_;
  bool playing_ = false;
  std::uint64_t play_start_ = 0;
  std::uint32_t play_count_ = 0;
};

// A file operation that a test makes fail: the nth call of its kind (counted from 1 over the
// whole run) fails outright, or, for a read or a write, moves only half of its bytes (a short
// read; a write on a full disk). A create is any of the creates, a commit the end of a file
// written whole (its fsync, close or rename failing).
enum class DosOp : int { open, create, read, write, seek, close, rename, commit, count };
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
  int create_whole(std::string_view path) override;
  int create_whole_host_file(std::string_view host_path) override;
  bool commit(int handle) override;
  long read(int handle, void* buffer, long count) override;
  // A read at a place is a read: the same faults meet it.
  long read_at(int handle, std::uint64_t offset, void* buffer, long count) override;
  long write(int handle, const void* buffer, long count) override;
  long seek(int handle, long offset, SeekOrigin origin) override;
  int close(int handle) override;
  bool rename(std::string_view from, std::string_view to) override;
  // Calls of a kind made so far.
  int calls(DosOp op) const { return calls_[static_cast<std::size_t>(op)]; }

  std::string console_output;
  int bells = 0;
  std::vector<DosFault> faults;
  // With `record_opens` set (a test that asks which file an open was for), the path of every
  // open asked for, in order: the nth open's file is opened[n - 1]. Off, nothing is kept, so a
  // long run takes no more memory with every file it opens.
  bool record_opens = false;
  std::vector<std::string> opened;

 private:
  // Counts the call; the effect of a fault planned for it, if any.
  const DosFault* next_call(DosOp op);
  std::array<int, static_cast<std::size_t>(DosOp::count)> calls_{};
};

class HeadlessPlatform {
 public:
  HeadlessPlatform();
  HeadlessPlatform(const HeadlessPlatform&) = delete;
  HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;
  Platform& platform() { return platform_; }

  TextVideo video;
  HeadlessKeyboard keyboard;
  HeadlessClock clock;
  HeadlessSpeaker speaker;
  HeadlessDos dos{video};
  HeadlessCdRom cdrom;
  HeadlessPrinter printer;
  // No VGA until a test or `--adapter` puts a card in.
  EmulatedVga adapter{AdapterSpec{.name = "none"}};
  // `--frames DIR`: the frames shown while the program reads the keyboard.
  void record_frames(const std::filesystem::path& folder) { frames_.emplace(folder); }

 private:
  std::optional<FrameRecorder> frames_;
  Platform platform_{video, keyboard, clock, speaker, dos, cdrom, printer, adapter};
};

}  // namespace qf::platform
