#include "platform/headless/headless_platform.h"

#include "platform/key_names.h"

namespace qf::platform {

bool HeadlessKeyboard::load_script(std::string_view script, std::string& error) {
  bool ahead_next = false;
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
    if (token == "@screen") {
      steps_.push_back({{}, false, true});
      continue;
    }
    if (auto key = key_by_name(token)) {
      steps_.push_back({*key, ahead_next, false});
    } else {
      for (char c : token) {
        if (c == '\0') {
          error = "a key script cannot type NUL";
          return false;
        }
        steps_.push_back({{static_cast<std::uint8_t>(c), 0}, ahead_next, false});
      }
    }
    ahead_next = false;
  }
  if (ahead_next) {
    error = "@ahead must be followed by a key";
    return false;
  }
  return true;
}

void HeadlessKeyboard::run_snapshots() {
  while (!steps_.empty() && steps_.front().snapshot) {
    steps_.pop_front();
    if (snapshot_) snapshot_();
  }
}

bool HeadlessKeyboard::key_waiting() {
  if (on_read_) on_read_();
  run_snapshots();
  return !steps_.empty() && steps_.front().ahead;
}

BiosKey HeadlessKeyboard::wait_key() {
  if (on_read_) on_read_();
  run_snapshots();
  if (steps_.empty()) throw RunEnded(RunEnded::Why::script_used_up);
  BiosKey k = steps_.front().key;
  steps_.pop_front();
  return k;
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
  midnight_passed = days > days_reported_;
  days_reported_ = days;
  return static_cast<std::uint32_t>(total % TICKS_PER_DAY);
}

namespace {

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
long days_from_civil(int y, int m, int d) {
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
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

DateTime HeadlessClock::now() {
  const std::uint64_t total = start_ticks_ + elapsed_;
  DateTime d = start_date_;
  civil_from_days(days_from_civil(d.year, d.month, d.day) + static_cast<long>(total / TICKS_PER_DAY), d.year, d.month,
                  d.day);
  const std::uint64_t centis = (total % TICKS_PER_DAY) * 1000 / 182;  // hundredths since midnight
  d.hour = static_cast<int>(centis / 360000);
  d.minute = static_cast<int>(centis / 6000 % 60);
  d.second = static_cast<int>(centis / 100 % 60);
  d.hundredths = static_cast<int>(centis % 100);
  return d;
}

void HeadlessCdRom::call_driver(int drive_index, AudioRequestBytes& request) {
  request[3] = static_cast<std::uint8_t>(status_to_report & 0xFF);
  request[4] = static_cast<std::uint8_t>(status_to_report >> 8);
  requests.push_back({drive_index, request});
}

HeadlessPlatform::HeadlessPlatform() {
  dos.set_environment({});
  keyboard.on_read([this] {
    if (frames_) frames_->observe(adapter);
  });
}

}  // namespace qf::platform
