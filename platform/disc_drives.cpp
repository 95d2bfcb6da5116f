#include "platform/disc_drives.h"

#include <algorithm>
#include <cctype>

#include "platform/cue_tracks.h"
#include "platform/image_kinds.h"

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

std::unique_ptr<DiscImage> open_image_volume(const ImageKind& kind, const fs::path& path, const ImageCodecs& codecs,
                                             std::string& error) {
  std::optional<TrackLayout> layout = kind.lay_out(path, codecs, error);
  if (!layout) return nullptr;
  std::unique_ptr<SectorSource> track = layout_data_track(std::move(*layout), path.filename().string(), error);
  return track ? open_volume(std::move(track), error) : nullptr;
}

std::unique_ptr<AudioTrack> open_image_audio(const ImageKind& kind, const fs::path& path, const ImageCodecs& codecs,
                                             std::string& error) {
  std::optional<TrackLayout> layout = kind.lay_out(path, codecs, error);
  return layout ? layout_audio(std::move(*layout), path.filename().string(), error) : nullptr;
}

std::optional<DiscSource> disc_source(const fs::path& path, std::string& error) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  DiscSource d;
  d.path = path;
  if (fs::is_directory(st)) {
    d.kind = DiscSource::Kind::folder;
  } else if (fs::is_block_file(st)) {
    d.kind = DiscSource::Kind::device;
  } else if (const ImageKind* kind = image_kind_of(path); fs::is_regular_file(st) && kind != nullptr) {
    d.kind = DiscSource::Kind::image;
    d.image = kind;
  } else {
    error = fs::exists(st) ? path.string() + " is not a disc (a folder, an .iso, .cue, .chd, .ccd, .toc, .nrg or .mds image, or a CD-ROM drive)"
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
      found.push_back({DiscSource::Kind::image, entry.path().filename(), {}, image_kind_of(entry.path())});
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
    case DiscSource::Kind::image:
      dos.map_disc_drive(letter, [path = disc.path, kind = disc.image, codecs = disc.codecs](std::string& error) {
        return open_image_volume(*kind, path, codecs, error);
      });
      return;
    case DiscSource::Kind::device:
      dos.map_disc_drive(letter, [path = disc.path](std::string& error) { return open_cd_image(path.string(), error); });
      return;
  }
}

std::unique_ptr<AudioTrack> open_disc_audio(const DiscSource& disc, std::string& error) {
  if (!disc.audio.empty()) {
    if (const ImageKind* kind = image_kind_of(disc.audio)) return open_image_audio(*kind, disc.audio, disc.codecs, error);
    return open_wav_audio(disc.audio, error);
  }
  if (disc.kind == DiscSource::Kind::image) return open_image_audio(*disc.image, disc.path, disc.codecs, error);
  if (disc.kind == DiscSource::Kind::device) return open_cd_audio(disc.path.string(), error);
  error = disc.path.string() + " has no audio track";
  return nullptr;
}

}  // namespace qf::platform
