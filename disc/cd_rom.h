#pragma once
// The CD-ROM extension: which drives are CD-ROM drives, its version, and audio clips played
// from the disc's audio track through the drive's device driver.
// Where a clip's name puts it on the audio track is in format/clip_format.h.
#include <array>
#include <cstdint>
#include <string_view>

#include "disc/disc_state.h"
#include "format/clip_format.h"
#include "platform/cdrom.h"

namespace qf {

struct Screen;

inline constexpr std::uint8_t AUDIO_PLAY = 0x84;
inline constexpr std::uint8_t AUDIO_STOP = 0x85;
inline constexpr std::uint8_t ADDRESS_HSG = 0;
inline constexpr std::uint8_t ADDRESS_RED_BOOK = 1;
inline constexpr int AUDIO_ERROR = 21;

// The request header a CD-ROM device driver takes for play and stop.
struct AudioRequest {
  std::uint8_t subunit = 0;
  std::uint8_t command = AUDIO_PLAY;
  std::uint16_t status = 0;
  std::uint8_t addressing = ADDRESS_HSG;
  std::uint32_t first_sector = 0;
  std::uint32_t sector_count = 0;

  // The 22 bytes as the driver reads them: length, subunit, command, status, 8 reserved,
  // addressing mode, first sector, sector count (little-endian).
  platform::AudioRequestBytes bytes() const;
  static AudioRequest from_bytes(const platform::AudioRequestBytes& b);
};

// Asks the extension for its drives: drive_number becomes the first drive's number (A = 0),
// or -1 when there is none. Fills the drive letter list and sets disc_drive_index to 0.
void find_cd_drives(platform::CdRom& cdrom, DiscState& disc, int& drive_number);
// Major version in the high byte, minor in the low byte; 0 without the extension.
int extension_version(platform::CdRom& cdrom);
// 1 with the letter's position in the drive list, or 0.
int is_cd_drive(const DiscState& disc, char letter, int& position);

// How a wait ended: its seconds passed, or Escape cut it short.
enum class WaitResult { elapsed, escaped };
// Waits until that many whole seconds of the time-of-day clock have passed. Unless the count
// is 1 or no_escape is set, keys pressed meanwhile are read and dropped, and Escape ends the
// wait.
WaitResult wait_seconds(Screen& s, int seconds, bool no_escape);

// 0, or AUDIO_ERROR when the driver reported an error.
int send_audio_request(platform::CdRom& cdrom, int drive_index, std::uint32_t first_sector, std::uint32_t count,
                       std::uint8_t addressing);
// On the disc drive.
void stop_audio(platform::CdRom& cdrom, const DiscState& disc);
void play_audio(platform::CdRom& cdrom, const DiscState& disc, std::uint32_t first_sector, std::uint32_t count);
// Plays a clip and waits for its length; Escape stops it early.
// Where a clip is played from: a text screen, whose status line says once in a run that the
// machine has nothing to play clips on (the clip's time then passes in silence), or a figure
// on the screen, which has no status line.
enum class ClipScreen { text, figure };
void play_audio_clip(Screen& s, platform::CdRom& cdrom, DiscState& disc, std::string_view clip_name,
                     ClipScreen from = ClipScreen::text);

}  // namespace qf
