#pragma once
// What a CD-ROM drive of the program holds: a host folder, an ISO 9660 image, a cue sheet with
// its BIN file, or a real CD-ROM drive; and the audio that goes with it.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_track.h"
#include "platform/folder_dos.h"
#include "platform/image_kinds.h"

namespace qf::platform {

struct DiscSource {
  enum class Kind { folder, image, device };
  Kind kind = Kind::folder;
  std::filesystem::path path;
  // The disc's audio when it is not on the disc itself: an image with audio tracks (a cue
  // sheet) or a WAV file whose first sample is at 00:02:00. Empty: the audio tracks of the
  // image or device, else none.
  std::filesystem::path audio;
  const ImageKind* image = nullptr;  // the kind of an image
  ImageCodecs codecs{};               // for an image (or audio) of a packed kind
  // How the path was taken otherwise than as given (a data BIN read with the cue sheet beside
  // it that names it), for the user to be told once; "" when it was taken as given.
  std::string note = {};
};

// What a path names as a disc: a folder, an image file of a kind the program reads (known by
// its bytes first, then by its name; a data track given alone is read with the cue sheet beside
// it that names it, when there is one), or a block device (such as /dev/sr0); nothing, with a
// message that says what was tried, for anything else.
std::optional<DiscSource> disc_source(const std::filesystem::path& path, std::string& error);

// Where to look for CD-ROM drives: the host's drives, or the cue sheets in the current
// folder (libcdio's image driver, which stands in for drives where a machine has none).
enum class DriveSearch { devices, images };
// The drives libcdio finds, in its order.
std::vector<DiscSource> find_cd_drives(DriveSearch search);

// The volume on an image's first data track, and its audio tracks; nullptr with the reason.
// `notes` gets what was read otherwise than the image says, each once.
std::unique_ptr<DiscImage> open_image_volume(const ImageKind& kind, const std::filesystem::path& path,
                                             const ImageCodecs& codecs, std::string& error,
                                             std::vector<std::string>& notes);
std::unique_ptr<AudioTrack> open_image_audio(const ImageKind& kind, const std::filesystem::path& path,
                                             const ImageCodecs& codecs, std::string& error);

// Maps the disc as a read-only drive of `dos`.
void mount_disc(FolderDos& dos, char letter, const DiscSource& disc);
// The disc's audio, or nullptr when it has none (a message says why). `missing` is set when the
// disc has audio that cannot be read (its BIN is missing), rather than none.
std::unique_ptr<AudioTrack> open_disc_audio(const DiscSource& disc, std::string& error);
std::unique_ptr<AudioTrack> open_disc_audio(const DiscSource& disc, std::string& error, bool& missing);

}  // namespace qf::platform
