#include "platform/vga/frame_recorder.h"

#include <cstdio>

#include "platform/safe_file.h"

namespace qf::platform {

std::string ppm_bytes(const Frame& frame) {
  std::string out = "P6\n" + std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n63\n";
  out.append(frame.rgb.begin(), frame.rgb.end());
  return out;
}

FrameRecorder::FrameRecorder(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::error_code ec;
  // The error_code overload reports a failure without throwing.
  std::filesystem::create_directories(folder_, ec);
}

void FrameRecorder::observe(const EmulatedVga& card) {
  if (!card.graphics_on()) return;
  Frame f = card.frame();
  if (f.width == 0 || (count_ > 0 && f == last_)) return;
  char name[16];
  std::snprintf(name, sizeof name, "%03d.ppm", count_ + 1);
  // A frame is a whole file or none: one that could not be written is tried again at the next
  // read of the keyboard, under the same name.
  std::string error;
  if (!write_file_whole(folder_ / name, ppm_bytes(f), error)) return;
  ++count_;
  last_ = std::move(f);
}

}  // namespace qf::platform
