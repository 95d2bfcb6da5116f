#pragma once
// The frames a headless run's emulated card wrote to a folder (one PPM file each, 6-bit levels
// as the card's colour registers hold them), read back for comparison.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/vga/emulated_vga.h"

namespace qf::test {

// One written frame; an empty frame where the bytes are no such PPM.
platform::Frame read_ppm(const std::string& bytes);
// Every frame in the folder, in the order they were written.
std::vector<platform::Frame> recorded_frames(const std::filesystem::path& folder);

}  // namespace qf::test
