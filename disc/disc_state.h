#pragma once
// Which drive holds the disc, and what the CD-ROM extension reported.
#include <string>

namespace qf {

struct DiscState {
  char disc_drive_letter = 'C';
  int disc_drive_number = 2;
  int disc_drive_index = 0;
  bool cd_audio_unavailable = false;
  std::string cd_drive_letters;  // the extension's drive letter list
};

}  // namespace qf
