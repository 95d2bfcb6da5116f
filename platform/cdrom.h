#pragma once
// The CD-ROM extension and the CD-ROM device drivers it reports.
#include <array>
#include <cstdint>
#include <string>

namespace qf::platform {

inline constexpr int AUDIO_REQUEST_SIZE = 22;
using AudioRequestBytes = std::array<std::uint8_t, AUDIO_REQUEST_SIZE>;

class CdRom {
 public:
  virtual ~CdRom() = default;
  // Drive letters of the CD-ROM drives, in the extension's order; empty without the extension.
  virtual std::string drive_letters() = 0;
  // Version: major in the high byte, minor in the low byte; 0 without the extension.
  virtual int version() = 0;
  // Sends a request header to the driver of the drive at that position of the list; the driver
  // writes the status word (bytes 3-4) into the request.
  virtual void call_driver(int drive_index, AudioRequestBytes& request) = 0;
  // After a play request the driver refused: true when the audio was there but the machine
  // has nothing to play it on (no sound output, and a drive that cannot play by itself), so
  // that the program can say why the clip is not heard.
  virtual bool no_sound_output() { return false; }
};

}  // namespace qf::platform
