#pragma once
// The PC speaker.
namespace qf::platform {

class Speaker {
 public:
  virtual ~Speaker() = default;
  // A tone of the frequency for that many clock ticks; the caller does the waiting.
  virtual void tone(int frequency, int ticks) = 0;
};

}  // namespace qf::platform
