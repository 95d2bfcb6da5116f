#pragma once
// The BIOS tick clock and the time of day.
#include <cstdint>

namespace qf::platform {

inline constexpr std::uint32_t TICKS_PER_DAY = 1573040;  // 1800B0h, about 18.2 a second

struct DateTime {
  int year = 1993, month = 2, day = 16;
  int hour = 9, minute = 0, second = 0, hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Ticks since midnight; midnight_passed is set (once) when midnight has passed since the
  // last read.
  virtual std::uint32_t bios_ticks(bool& midnight_passed) = 0;
  virtual DateTime now() = 0;
  // Called by every loop that waits on the clock: the host lets time pass (and shows the
  // screen), the headless clock moves on by one tick.
  virtual void idle() = 0;
};

}  // namespace qf::platform
