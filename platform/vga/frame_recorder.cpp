/*
 * Saves the card's graphics picture as numbered PPM files: observe compares each frame with the
 * last one written and passes a changed one to ppm_bytes, which puts a text header before the raw
 * colour bytes.
 */
#include "platform/vga/frame_recorder.h"

#include <cstdio>
#include <fstream>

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
  // Before the first write last_ is no real frame, so count_ is tested first.
  if (f.width == 0 || (count_ > 0 && f == last_)) return;
  char name[16];
  std::snprintf(name, sizeof name, "%03d.ppm", count_ + 1);
  std::ofstream out(folder_ / name, std::ios::binary | std::ios::trunc);
  const std::string bytes = ppm_bytes(f);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ++count_;
  last_ = std::move(f);
}

}  // namespace qf::platform
