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
  run_snapshots();
  return !steps_.empty() && steps_.front().ahead;
}

BiosKey HeadlessKeyboard::wait_key() {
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

DateTime HeadlessClock::now() {
  const std::uint64_t total = start_ticks_ + elapsed_;
  DateTime d = start_date_;
  // Days are counted on from the start date without calendar arithmetic beyond the day field;
  // runs are short.
  d.day += static_cast<int>(total / TICKS_PER_DAY);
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

HeadlessPlatform::HeadlessPlatform() { dos.set_environment({}); }

}  // namespace qf::platform
