#pragma once
// `--frames DIR`: every frame the monitor shows while the program waits for a key, as
// DIR/001.ppm, DIR/002.ppm, ... (binary PPM at the mode's own size, maxval 63: the DAC values).
#include <filesystem>
#include <string>

#include "platform/vga/emulated_vga.h"

namespace qf::platform {

// The PPM file of a frame.
std::string ppm_bytes(const Frame& frame);

class FrameRecorder {
 public:
  explicit FrameRecorder(std::filesystem::path folder);
  // Called whenever the program reads the keyboard: writes the card's frame when a graphics
  // mode is on and the frame differs from the last one written.
  void observe(const EmulatedVga& card);
  int frames_written() const { return count_; }

 private:
  std::filesystem::path folder_;
  Frame last_;
  int count_ = 0;
};

}  // namespace qf::platform
