/*
 * Turns a folder of written frames back into frames: each file is read whole, checked and parsed
 * as a PPM, in path order.
 */
#include "tests/support/recorded_frames.h"

#include <algorithm>
#include <cstdio>

#include "tests/support/temp_folder.h"

namespace qf::test {

platform::Frame read_ppm(const std::string& bytes) {
  platform::Frame f;
  int maxval = 0, used = 0;
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &f.width, &f.height, &maxval, &used) != 3 || maxval != 63) return {};
  // The scan leaves `used` just past the maxval, and one whitespace byte follows: after "P6 320
  // 200 63" it is 13, so the pixels start at byte 14.
  f.rgb.assign(bytes.begin() + used + 1, bytes.end());
  return f;
}

std::vector<platform::Frame> recorded_frames(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(folder)) files.push_back(e.path());
  // A directory iterator gives files in no set order, so file names must sort in the order the
  // frames were written.
  std::sort(files.begin(), files.end());
  std::vector<platform::Frame> out;
  for (const auto& f : files) out.push_back(read_ppm(read_file(f)));
  return out;
}

}  // namespace qf::test
