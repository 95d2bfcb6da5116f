#include "platform/disc_drives.h"

#include <algorithm>
#include <cctype>

#include "platform/cue_tracks.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

namespace qf::platform {

namespace fs = std::filesystem;

namespace {

std::string lower_extension(const fs::path& p) {
  std::string e = p.extension().string();
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return e;
}

}  // namespace

std::optional<DiscSource> disc_source(const fs::path& path, std::string& error) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  DiscSource d;
  d.path = path;
  if (fs::is_directory(st)) {
    d.kind = DiscSource::Kind::folder;
  } else if (fs::is_block_file(st)) {
    d.kind = DiscSource::Kind::device;
  } else if (fs::is_regular_file(st) && lower_extension(path) == ".iso") {
    d.kind = DiscSource::Kind::iso_image;
  } else if (fs::is_regular_file(st) && lower_extension(path) == ".cue") {
    d.kind = DiscSource::Kind::cue_sheet;
  } else {
    error = fs::exists(st) ? path.string() + " is not a disc (a folder, an .iso or .cue image, or a CD-ROM drive)"
                           : "no disc " + path.string();
    return std::nullopt;
  }
  return d;
}

std::vector<DiscSource> find_cd_drives(DriveSearch search) {
  std::vector<DiscSource> found;
  if (search == DriveSearch::images) {
    // The cue sheets of the current folder, by name, stand in for a machine's drives.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(".", ec)) {
      if (!entry.is_regular_file(ec) || lower_extension(entry.path()) != ".cue") continue;
      found.push_back({DiscSource::Kind::cue_sheet, entry.path().filename(), {}});
    }
    std::sort(found.begin(), found.end(), [](const DiscSource& a, const DiscSource& b) { return a.path < b.path; });
    return found;
  }
  cdio_loglevel_default = CDIO_LOG_ASSERT;
  char** names = cdio_get_devices(DRIVER_DEVICE);
  for (char** n = names; n && *n; ++n) found.push_back({DiscSource::Kind::device, *n, {}});
  cdio_free_device_list(names);
  return found;
}

void mount_disc(FolderDos& dos, char letter, const DiscSource& disc) {
  switch (disc.kind) {
    case DiscSource::Kind::folder:
      dos.map_drive(letter, disc.path, true);
      return;
    case DiscSource::Kind::iso_image:
      dos.map_disc_drive(letter, [path = disc.path](std::string& error) { return open_iso_image(path, error); });
      return;
    case DiscSource::Kind::cue_sheet:
      dos.map_disc_drive(letter, [path = disc.path](std::string& error) { return open_cue_image(path, error); });
      return;
    case DiscSource::Kind::device:
      dos.map_disc_drive(letter, [path = disc.path](std::string& error) { return open_cd_image(path.string(), error); });
      return;
  }
}

std::unique_ptr<AudioTrack> open_disc_audio(const DiscSource& disc, std::string& error) {
  if (!disc.audio.empty()) {
    if (lower_extension(disc.audio) == ".cue") return open_cue_audio(disc.audio, error);
    return open_wav_audio(disc.audio, error);
  }
  if (disc.kind == DiscSource::Kind::cue_sheet) return open_cue_audio(disc.path, error);
  if (disc.kind == DiscSource::Kind::device) return open_cd_audio(disc.path.string(), error);
  error = disc.path.string() + " has no audio track";
  return nullptr;
}

}  // namespace qf::platform
