#pragma once
// A disc image whose document folders all point at one large directory, as a damaged or
// hostile disc may: each path to it claims a listing of its own.
#include <cstdint>
#include <filesystem>

namespace qf::test {

// Writes the disc of `folder` as an ISO 9660 image in which every folder below QF is recorded
// with the extent and size of one directory, QF/ALL, that holds every document and is padded
// with empty files to about `directory_bytes` (at most the 4 MB a directory may have).
void write_aliased_image(const std::filesystem::path& folder, const std::filesystem::path& image,
                         std::uint32_t directory_bytes);

}  // namespace qf::test
