/*
 * Finds the CD-ROM drives and plays audio clips by sending play and stop requests to a drive's
 * driver. find_cd_drives() fills the drive list and index in DiscState, and the audio calls
 * address their requests by that index. A clip goes from its name to a span of sectors, then to a
 * stop and a play request, after which wait_seconds() lets its length pass while the drive plays
 * by itself. A note on the status line covers the wait when there is no sound output.
 */
#include "disc/cd_rom.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "format/little_endian.h"
#include "ui/keys.h"
#include "ui/palette.h"
#include "ui/screen.h"
#include "ui/windows.h"

namespace qf {

namespace {

constexpr std::uint16_t STATUS_ERROR = 0x8000;

void put16(platform::AudioRequestBytes& b, int at, std::uint16_t v) { put_le16(&b[static_cast<std::size_t>(at)], v); }
void put32(platform::AudioRequestBytes& b, int at, std::uint32_t v) {
  put_le32(&b[static_cast<std::size_t>(at)], v);
}
std::uint32_t get32(const platform::AudioRequestBytes& b, int at) {
  return le32(&b[static_cast<std::size_t>(at)]);
}

}  // namespace

platform::AudioRequestBytes AudioRequest::bytes() const {
  // Zero-filled, so the reserved bytes 5 to 12 reach the driver as zeros.
  platform::AudioRequestBytes b{};
  b[0] = platform::AUDIO_REQUEST_SIZE;
  b[1] = subunit;
  b[2] = command;
  put16(b, 3, status);
  b[13] = addressing;
  put32(b, 14, first_sector);
  put32(b, 18, sector_count);
  return b;
}

// The length byte is not read back, since the size is fixed.
AudioRequest AudioRequest::from_bytes(const platform::AudioRequestBytes& b) {
  AudioRequest r;
  r.subunit = b[1];
  r.command = b[2];
  r.status = le16(&b[3]);
  r.addressing = b[13];
  r.first_sector = get32(b, 14);
  r.sector_count = get32(b, 18);
  return r;
}

void find_cd_drives(platform::CdRom& cdrom, DiscState& d, int& drive_number) {
  // Cleared before asking, so that a failed search leaves no letters from an earlier one;
  // disc_drive_index then keeps its old value.
  d.cd_drive_letters.clear();
  std::string letters = cdrom.drive_letters();
  if (letters.empty()) {
    drive_number = -1;
    return;
  }
  if (letters.size() > 26) letters.resize(26);
  // Upper case is what is_cd_drive() compares with and what the subtraction below needs: 'd'
  // becomes 'D', drive number 3.
  for (char& c : letters) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  d.cd_drive_letters = letters;
  d.disc_drive_index = 0;
  drive_number = letters[0] - 'A';
}

int extension_version(platform::CdRom& cdrom) { return cdrom.version(); }

// `position` is written only on a match; otherwise the caller's value stays.
int is_cd_drive(const DiscState& disc, char letter, int& position) {
  const std::string& list = disc.cd_drive_letters;
  const char wanted = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == wanted) {
      position = static_cast<int>(i);
      return 1;
    }
  return 0;
}

// Counts changes of the clock's second, not elapsed time, so the step from 59 to 0 needs no
// special case. The first change may come almost at once: a count of 6 can take little more than 5
// seconds. A count of 0 or less returns immediately.
WaitResult wait_seconds(Screen& p, int seconds, bool no_escape) {
  const bool keys_end_it = seconds != 1 && !no_escape;
  int last = p.platform.clock.now().second;
  int passed = 0;
  while (passed < seconds) {
    if (keys_end_it) {
      while (key_waiting(p))
        if (read_raw_char(p) == KEY_ESCAPE) return WaitResult::escaped;
    }
    p.platform.clock.idle();
    const int now = p.platform.clock.now().second;
    if (now != last) {
      ++passed;
      last = now;
    }
  }
  return WaitResult::elapsed;
}

int send_audio_request(platform::CdRom& cdrom, int drive_index, std::uint32_t first_sector, std::uint32_t count,
                       std::uint8_t addressing) {
  AudioRequest r;
  // A count of zero sectors means stop, whatever the first sector, so an empty span never sends a
  // play command.
  r.command = count != 0 ? AUDIO_PLAY : AUDIO_STOP;
  r.addressing = addressing;
  r.first_sector = first_sector;
  r.sector_count = count;
  platform::AudioRequestBytes bytes = r.bytes();
  cdrom.call_driver(drive_index, bytes);
  // The driver answers in the same bytes, so the status is taken from the buffer after the call,
  // not from `r`.
  return AudioRequest::from_bytes(bytes).status & STATUS_ERROR ? AUDIO_ERROR : 0;
}

void stop_audio(platform::CdRom& cdrom, const DiscState& disc) {
  send_audio_request(cdrom, disc.disc_drive_index, 0, 0, ADDRESS_RED_BOOK);
}

// Stops what is playing before asking for the new span. Both results are dropped, so a driver
// error is not reported to the caller.
void play_audio(platform::CdRom& cdrom, const DiscState& disc, std::uint32_t first_sector, std::uint32_t count) {
  stop_audio(cdrom, disc);
  send_audio_request(cdrom, disc.disc_drive_index, first_sector, count, ADDRESS_HSG);
}

namespace {

// While the clip's time passes in silence, the status line says why; then it shows again what
// it showed, cell for cell.
class SilentClipNote {
 public:
  explicit SilentClipNote(Screen& s) : memory_(s.platform.video.text_memory()) {
    // The row must be saved before the message overwrites it. Each cell is two bytes, character
    // and colour.
    std::copy_n(memory_.begin() + ROW_START, ROW_BYTES, saved_.begin());
    show_status_line(s, std::string_view("No sound device: the clip plays in silence"), WHITE_ON_RED);
  }
  ~SilentClipNote() { std::copy(saved_.begin(), saved_.end(), memory_.begin() + ROW_START); }
  // A copy would write the saved row back a second time, over whatever is shown by then.
  SilentClipNote(const SilentClipNote&) = delete;
  SilentClipNote& operator=(const SilentClipNote&) = delete;

 private:
  static constexpr std::size_t ROW_BYTES = TEXT_COLUMNS * 2;
  static constexpr std::ptrdiff_t ROW_START = STATUS_LINE_ROW * static_cast<std::ptrdiff_t>(ROW_BYTES);
  platform::TextMemory& memory_;
  std::array<std::uint8_t, ROW_BYTES> saved_{};
};

}  // namespace

void play_audio_clip(Screen& p, platform::CdRom& cdrom, DiscState& disc, std::string_view name, ClipScreen from) {
  // A name that does not spell a place on the audio track plays nothing.
  const std::optional<ClipSpan> span = clip_span(name);
  if (!span) return;
  const std::uint32_t first_sector = span->first_sector, count = span->count;
  const int length = span->seconds;
  const char kind = span->kind;

  // Declared outside the loop so that the note stays through every repeat; leaving the function by
  // any path restores the line.
  std::optional<SilentClipNote> note;
  // A repeating clip plays again after each pass until Escape.
  for (bool again = true; again; again = kind == 'R') {
    // A clip of any other kind sends no request, but its time still passes below.
    if (kind == 'D' || kind == 'R') {
      play_audio(cdrom, disc, first_sector, count);
      if (from == ClipScreen::text && !disc.told_no_sound_output && cdrom.no_sound_output()) {
        disc.told_no_sound_output = true;
        note.emplace(p);
      }
    }
    // One more than the length, because the first counted second may be cut short: a 15-second
    // clip waits for 16 changes and so gets its full 15 seconds.
    if (wait_seconds(p, length + 1, false) == WaitResult::escaped) {
      // Escape: give the drive a moment, then silence it.
      wait_seconds(p, 1, true);
      stop_audio(cdrom, disc);
      return;
    }
  }
}

}  // namespace qf
