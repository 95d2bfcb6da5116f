/*
 * Gives a program a scripted machine: keys come off a queue, time is a tick counter, CD audio is
 * arithmetic on that counter, and file calls go on to the host folders unless a planned fault
 * meets them. `load_script` fills the queue; `key_waiting` looks at its front and `wait_key` takes
 * from it, and both first call the read callback and then run the snapshots that have come up. The
 * clock ties the parts together: the keyboard measures delays on it and moves it forward for a
 * late key, and the disc player works out from it how many sectors have gone out.
 */
#include "platform/headless/headless_platform.h"

#include <algorithm>

#include "format/little_endian.h"
#include "platform/key_names.h"

namespace qf::platform {

namespace {

// "Click:5:12" and the like: the mouse event's scan code and place (and the window's Drop and
// Close, at no place); false for another token, and a message for one that names a mouse event
// wrongly.
bool mouse_token(std::string_view token, std::uint8_t& scan, MousePlace& at, std::string& error) {
  if (token == "Drop" || token == "Close") {  // a disc dropped on the window, its close button
    scan = token == "Drop" ? DISC_DROP_SCAN : WINDOW_CLOSE_SCAN;
    at = {};
    return true;
  }
  const std::size_t colon = token.find(':');
  const std::string_view name = token.substr(0, colon);
  if (name == "Click") scan = MOUSE_CLICK_SCAN;
  else if (name == "WheelUp") scan = MOUSE_WHEEL_UP_SCAN;
  else if (name == "WheelDown") scan = MOUSE_WHEEL_DOWN_SCAN;
  else return false;
  // -1 stands for a number not read, so a missing, non-digit or three-digit place fails the range
  // test below.
  int numbers[2] = {-1, -1};
  std::string_view rest = colon == std::string_view::npos ? std::string_view() : token.substr(colon + 1);
  for (int& n : numbers) {
    const std::size_t end = std::min(rest.find(':'), rest.size());
    const std::string_view digits = rest.substr(0, end);
    if (digits.empty() || digits.size() > 2 || digits.find_first_not_of("0123456789") != std::string_view::npos) break;
    n = 0;
    for (char c : digits) n = n * 10 + (c - '0');
    rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();
  }
  // The colon count catches what the loop cannot: "Click:5:12:" also leaves `rest` empty after 5
  // and 12, but has three colons.
  if (numbers[0] < 0 || numbers[0] > 24 || numbers[1] < 0 || numbers[1] > 79 || !rest.empty() ||
      std::count(token.begin(), token.end(), ':') != 2) {
    error = std::string(name) + " wants a row 0-24 and a column 0-79: " + std::string(name) + ":ROW:COLUMN";
    // A true result with scan 0 tells `load_script` that the token was a mouse event but a
    // malformed one.
    scan = 0;
    return true;
  }
  at = {numbers[0], numbers[1]};
  return true;
}

}  // namespace

// Appends to the steps already queued; those parsed before a malformed token stay queued when it
// returns false.
bool HeadlessKeyboard::load_script(std::string_view script, std::string& error) {
  bool ahead_next = false;
  std::uint64_t after_next = 0;
  std::size_t i = 0;
  while (i < script.size()) {
    while (i < script.size() && script[i] == ' ') ++i;
    if (i >= script.size()) break;
    std::size_t end = script.find(' ', i);
    if (end == std::string_view::npos) end = script.size();
    std::string_view token = script.substr(i, end - i);
    i = end;
    if (token == "@ahead") {
      ahead_next = true;
      continue;
    }
    if (token == "@after") {
      std::size_t from = script.find_first_not_of(' ', i);
      std::size_t to = from == std::string_view::npos ? script.size() : script.find(' ', from);
      if (to == std::string_view::npos) to = script.size();
      const std::string_view number = from == std::string_view::npos ? std::string_view() : script.substr(from, to - from);
      std::uint64_t ticks = 0;
      for (char c : number) {
        // The bound is tested before the multiplication, so a long number is refused well before
        // it could overflow. Zero serves as the mark of a bad number, so "@after 0" is refused
        // too.
        if (c < '0' || c > '9' || ticks > 100000000) {
          ticks = 0;
          break;
        }
        ticks = ticks * 10 + static_cast<std::uint64_t>(c - '0');
      }
      if (ticks == 0) {
        error = "@after must be followed by a number of clock ticks and a key";
        return false;
      }
      after_next = ticks;
      i = to;
      continue;
    }
    if (token == "@screen") {
      // Pending `@ahead` and `@after` are left as they are, so they pass over the snapshot to the
      // next key.
      steps_.push_back({{}, false, true});
      continue;
    }
    std::uint8_t mouse_scan = 0;
    MousePlace at;
    if (mouse_token(token, mouse_scan, at, error)) {
      if (mouse_scan == 0) return false;
      steps_.push_back({{0, mouse_scan}, ahead_next || after_next != 0, false, after_next, at});
    } else if (auto key = key_by_name(token)) {
      steps_.push_back({*key, ahead_next || after_next != 0, false, after_next});
    } else {
      for (char c : token) {
        if (c == '\0') {
          error = "a key script cannot type NUL";
          return false;
        }
        // The delay belongs to the first character and `@ahead` to the whole token: "@after 18 AB"
        // makes A typed ahead by 18 ticks and B a key that polls do not see.
        steps_.push_back({{static_cast<std::uint8_t>(c), 0}, ahead_next || after_next != 0, false, after_next});
        after_next = 0;
      }
    }
    ahead_next = false;
    after_next = 0;
  }
  if (ahead_next) {
    error = "@ahead must be followed by a key";
    return false;
  }
  if (after_next != 0) {
    error = "@after must be followed by a number of clock ticks and a key";
    return false;
  }
  return true;
}

void HeadlessKeyboard::run_snapshots() {
  while (!steps_.empty() && steps_.front().snapshot) {
    // The step goes before the callback runs, so a callback that reads the keyboard does not meet
    // the same snapshot again.
    steps_.pop_front();
    if (snapshot_) snapshot_();
  }
}

namespace {
constexpr std::uint64_t HOUR_OF_TICKS = 65543;
}

bool HeadlessKeyboard::due(const Step& s) const {
  return s.after == 0 || !clock_ || clock_->elapsed() >= last_read_ + s.after;
}

// A poll takes no key and moves no time. A key not typed ahead stays hidden from it until
// `wait_key` asks, and a program that only polls an empty queue is ended after an hour of ticks.
bool HeadlessKeyboard::key_waiting() {
  if (on_read_) on_read_();
  run_snapshots();
  if (steps_.empty() && clock_ && clock_->elapsed() > last_read_ + HOUR_OF_TICKS)
    throw RunEnded(RunEnded::Why::script_used_up);
  return !steps_.empty() && steps_.front().ahead && due(steps_.front());
}

BiosKey HeadlessKeyboard::wait_key() {
  if (on_read_) on_read_();
  run_snapshots();
  if (steps_.empty()) throw RunEnded(RunEnded::Why::script_used_up);
  const Step s = steps_.front();
  steps_.pop_front();
  // With the last key read at tick 100, a delay of 18 and the clock at 110, the clock moves 8
  // ticks to 118. The subtraction cannot go below zero, because it is made only when the key is
  // not yet due.
  if (clock_) {
    // A key that comes later than the program asks: the time passes while it waits.
    if (!due(s)) clock_->advance(last_read_ + s.after - clock_->elapsed());
    last_read_ = clock_->elapsed();
  }
  if (is_mouse_key(s.key)) return mouse_key(s.key.scan, s.mouse);
  return s.key;
}

void HeadlessClock::set_start(DateTime date, std::uint32_t ticks_since_midnight) {
  start_date_ = date;
  start_ticks_ = ticks_since_midnight % TICKS_PER_DAY;
  elapsed_ = 0;
  days_reported_ = 0;
}

std::uint32_t HeadlessClock::bios_ticks(bool& midnight_passed) {
  const std::uint64_t total = start_ticks_ + elapsed_;
  const std::uint64_t days = total / TICKS_PER_DAY;
  // Midnight is reported by the first call after it and not by the next. Several midnights between
  // two calls give a single report.
  midnight_passed = days > days_reported_;
  days_reported_ = days;
  return static_cast<std::uint32_t>(total % TICKS_PER_DAY);
}

namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
long days_from_civil(int y, int m, int d) {
  // Years are counted from March, which puts the leap day at the end of the year. 1970-01-01
  // becomes year 1969, day 306; its 719468 days since 0000-03-01 less the constant give 0.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153L * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void civil_from_days(long z, int& y, int& m, int& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February were counted with the year before, so they get their year back here.
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

DateTime HeadlessClock::now() {
  const std::uint64_t total = start_ticks_ + elapsed_;
  DateTime d = start_date_;
  civil_from_days(days_from_civil(d.year, d.month, d.day) + static_cast<long>(total / TICKS_PER_DAY), d.year, d.month,
                  d.day);
  // At 18.2 ticks a second, the default start of 589887 ticks gives 3241137 hundredths, which is
  // 09:00:11.37.
  const std::uint64_t centis = (total % TICKS_PER_DAY) * 1000 / 182;  // hundredths since midnight
  d.hour = static_cast<int>(centis / 360000);
  d.minute = static_cast<int>(centis / 6000 % 60);
  d.second = static_cast<int>(centis / 100 % 60);
  d.hundredths = static_cast<int>(centis % 100);
  return d;
}

// Setting the clock switches `call_driver` from the fixed `status_to_report` to simulated plays.
// The clock is kept by pointer and must outlive its use here; the tracks become this object's own.
void HeadlessCdRom::play_audio_from(const HeadlessClock& clock, std::vector<std::unique_ptr<AudioTrack>> drive_audio) {
  clock_ = &clock;
  drive_audio_ = std::move(drive_audio);
}

std::uint32_t HeadlessCdRom::delivered_now() const {
  // 75 sectors a second; the clock ticks 1193180 / 65536 times a second.
  const std::uint64_t ticks = clock_->elapsed() - play_start_;
  // Multiplying first keeps the fraction until the end: 182 ticks, about ten seconds, give 749
  // sectors. The cap at `play_count_` keeps a play noticed late from logging more than it was
  // asked to deliver.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(play_count_, ticks * 75 * 65536 / 1193180));
}

void HeadlessCdRom::close_play() {
  audio_log += "delivered " + std::to_string(delivered_now()) + "\n";
  playing_ = false;
}

// Nothing watches the clock, so a play that has run out is closed at the next driver request or by
// `finish_playing`.
void HeadlessCdRom::end_play_if_over() {
  if (playing_ && delivered_now() >= play_count_) close_play();
}

void HeadlessCdRom::finish_playing() {
  if (playing_) close_play();
}

void HeadlessCdRom::call_driver(int drive_index, AudioRequestBytes& request) {
  std::uint16_t status = status_to_report;
  if (clock_) {
    const AudioRequestBytes& b = request;
    auto u32 = [&](int at) { return le32(&b[static_cast<std::size_t>(at)]); };
    end_play_if_over();
    status = 0x0100;
    if (b[2] == 0x85) {
      audio_log += "stop\n";
      if (playing_) close_play();
    } else if (b[2] == 0x84) {
      std::uint32_t first = u32(14);
      const std::uint32_t count = u32(18);
      // Minute 1, second 2, frame 3 is 62 * 75 + 3 - 150 = sector 4503; the 150 is the two-second
      // lead before sector 0.
      if (b[13] == 1)  // Red Book: frame, second, minute
        first = ((first >> 16 & 0xFF) * 60 + (first >> 8 & 0xFF)) * 75 + (first & 0xFF) - 150;
      audio_log += "play " + std::to_string(first) + " " + std::to_string(count) + "\n";
      // The old play ends even if the new one is then refused, and its "delivered" line follows
      // the new "play" line in the log.
      if (playing_) close_play();
      AudioTrack* track = drive_index >= 0 && static_cast<std::size_t>(drive_index) < drive_audio_.size()
                              ? drive_audio_[static_cast<std::size_t>(drive_index)].get()
                              : nullptr;
      const std::uint32_t n = track && count ? track->playable(first, count) : 0;
      if (n == 0) {
        audio_log += "error\n";
        status = 0x8103;  // done, error: unknown unit or no audio there
      } else {
        playing_ = true;
        play_start_ = clock_->elapsed();
        play_count_ = n;
      }
    } else {
      status = 0x8103;
    }
  }
  request[3] = static_cast<std::uint8_t>(status & 0xFF);
  request[4] = static_cast<std::uint8_t>(status >> 8);
  // Stored after the status bytes are filled in, so the record shows the request as the program
  // gets it back.
  requests.push_back({drive_index, request});
}

HeadlessPlatform::HeadlessPlatform() {
  dos.set_environment({});
  // `frames_` is tested at each read, so recording can be turned on after construction. The
  // callback runs before the key is taken, so it sees the screen the program shows while asking.
  keyboard.on_read([this] {
    if (frames_) frames_->observe(adapter);
  });
  keyboard.use_clock(clock);
}

// The call is counted whether or not a fault meets it, and the first matching entry wins. The
// pointer leads into `faults`, so it holds only while that list is unchanged.
const DosFault* HeadlessDos::next_call(DosOp op) {
  const int n = ++calls_[static_cast<std::size_t>(op)];
  for (const DosFault& f : faults)
    if (f.op == op && f.nth == n) return &f;
  return nullptr;
}

int HeadlessDos::open(std::string_view path, OpenMode mode) {
  // Recorded before the fault is looked up, so a failed open keeps its place in `opened`.
  if (record_opens) opened.emplace_back(path);
  return next_call(DosOp::open) ? -1 : FolderDos::open(path, mode);
}

// The three creates share one counter: a `create` followed by a `create_whole` are calls 1 and 2.
int HeadlessDos::create(std::string_view path) {
  return next_call(DosOp::create) ? -1 : FolderDos::create(path);
}

int HeadlessDos::create_whole(std::string_view path) {
  return next_call(DosOp::create) ? -1 : FolderDos::create_whole(path);
}

int HeadlessDos::create_whole_host_file(std::string_view host_path) {
  return next_call(DosOp::create) ? -1 : FolderDos::create_whole_host_file(host_path);
}

bool HeadlessDos::commit(int handle) {
  // A commit that fails drops the working file, as the writer does when its rename fails.
  if (next_call(DosOp::commit)) {
    // The base class's close is named outright, so this is not counted as a close and meets no
    // close fault.
    FolderDos::close(handle);
    return false;
  }
  return FolderDos::commit(handle);
}

long HeadlessDos::read(int handle, void* buffer, long count) {
  const DosFault* f = next_call(DosOp::read);
  if (!f) return FolderDos::read(handle, buffer, count);
  if (f->effect == FaultEffect::fail) return -1;
  // Halving rounds down, so a faulted read of one byte asks for none.
  return FolderDos::read(handle, buffer, count / 2);
}

long HeadlessDos::read_at(int handle, std::uint64_t offset, void* buffer, long count) {
  const DosFault* f = next_call(DosOp::read);
  if (!f) return FolderDos::read_at(handle, offset, buffer, count);
  if (f->effect == FaultEffect::fail) return -1;
  return FolderDos::read_at(handle, offset, buffer, count / 2);
}

long HeadlessDos::write(int handle, const void* buffer, long count) {
  const DosFault* f = next_call(DosOp::write);
  if (!f) return FolderDos::write(handle, buffer, count);
  if (f->effect == FaultEffect::fail) return -1;
  // The half is really written: of 512 bytes, 256 are passed on, and the result is the base
  // class's own count.
  return FolderDos::write(handle, buffer, count / 2);
}

long HeadlessDos::seek(int handle, long offset, SeekOrigin origin) {
  return next_call(DosOp::seek) ? -1 : FolderDos::seek(handle, offset, origin);
}

int HeadlessDos::close(int handle) {
  // A close that fails still gives the handle back, as a close on a full disk does.
  const bool fails = next_call(DosOp::close) != nullptr;
  const int r = FolderDos::close(handle);
  return fails ? -1 : r;
}

bool HeadlessDos::rename(std::string_view from, std::string_view to) {
  return next_call(DosOp::rename) ? false : FolderDos::rename(from, to);
}

}  // namespace qf::platform
