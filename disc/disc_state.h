#pragma once
// Which drive holds the disc, and what the CD-ROM extension reported.
#include <string>

namespace qf {

struct DiscState {
  char disc_drive_letter = 'C';
  int disc_drive_number = 2;  // A = 0
  int disc_drive_index = 0;   // position of the disc drive in the extension's list
  bool cd_audio_unavailable = false;
  std::string cd_drive_letters;  // the extension's drive letters, in its order
  bool told_no_sound_output = false;  // the user has been told that clips are not heard here
};

}  // namespace qf
