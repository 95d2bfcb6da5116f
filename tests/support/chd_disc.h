#pragma once
// A small disc for the CHD tests: a text database and a clip of two seconds on the audio track,
// built by the disc builder as a cue sheet with its BIN files, and the CHDs that chdman
// createcd makes of that sheet.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/disc_drives.h"
#include "tests/support/temp_folder.h"

namespace qf::test {

struct ChdDisc {
  // The clip 00080002.aud: two seconds from 00:08.0 of the disc, its samples test::pattern_byte.
  static constexpr std::uint32_t CLIP_FIRST = 450, CLIP_SECTORS = 150;

  TempFolder t;
  std::filesystem::path folder = t.path() / "disc";
  std::filesystem::path cue = t.path() / "disc.cue";
  // `builder_options`: the disc builder's for the sheet ("--bin-per-track --mode2").
  explicit ChdDisc(const std::string& builder_options = "");
  // The CHD of the sheet packed with chdman's `-c` (none: chdman's own choice), named by it; an
  // empty path when this chdman has no such codec.
  std::filesystem::path chd(const std::string& codecs = "") const;
  // The sheet's BIN files one after another, as chdman extractcd writes the disc back.
  std::string bins() const;
};

// A disc source of an image, with the host's decompressors (their module in the build folder).
platform::DiscSource image_source(const std::filesystem::path& image);

}  // namespace qf::test
