/*
 * Turns a path into a disc, and a disc into a mounted drive or an audio track. disc_source settles
 * what the path is and, for an image, which ImageKind reads it; mount_disc and open_disc_audio
 * then branch on that result. Volume and audio of an image are opened apart, each from a fresh
 * layout made by the kind's lay_out, so neither depends on the other having been opened. Success
 * is told by the value returned, not by the error text, which an earlier attempt may have filled.
 */
#include "platform/disc_drives.h"

#include <algorithm>
#include <cctype>

#include "platform/cue_sheet.h"
#include "platform/cue_tracks.h"
#include "platform/named_file.h"
#include "platform/image_kinds.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

namespace qf::platform {

namespace fs = std::filesystem;

namespace {

// "DISC.CUE" gives ".cue", and a name without an extension gives "". The unsigned char matters:
// std::tolower is undefined for the negative values a plain char may hold.
std::string lower_extension(const fs::path& p) {
  std::string e = p.extension().string();
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return e;
}

}  // namespace

std::unique_ptr<DiscImage> open_image_volume(const ImageKind& kind, const fs::path& path, const ImageCodecs& codecs,
                                             std::string& error, std::vector<std::string>& notes) {
  std::optional<TrackLayout> layout = kind.lay_out(path, codecs, error);
  if (!layout) return nullptr;
  // Taken before the layout is moved away below, and kept even when the volume then fails to open.
  for (std::string& n : layout_notes(*layout)) notes.push_back(std::move(n));
  std::unique_ptr<SectorSource> track = layout_data_track(std::move(*layout), path.filename().string(), error);
  std::unique_ptr<DiscImage> volume = track ? open_volume(std::move(track), error) : nullptr;
  if (volume)
    for (const std::string& n : volume->notes()) notes.push_back(n);
  return volume;
}

namespace {

// Tells a disc without audio from one whose audio cannot be had: `missing` ends true only when no
// track is returned and some piece of the layout carries a reason for its absence. A layout that
// fails leaves it false.
std::unique_ptr<AudioTrack> image_audio(const ImageKind& kind, const fs::path& path, const ImageCodecs& codecs,
                                        std::string& error, bool& missing) {
  missing = false;
  std::optional<TrackLayout> layout = kind.lay_out(path, codecs, error);
  if (!layout) return nullptr;
  missing = std::any_of(layout->pieces.begin(), layout->pieces.end(), [](const TrackPiece& p) { return !p.missing.empty(); });
  std::unique_ptr<AudioTrack> audio = layout_audio(std::move(*layout), path.filename().string(), error);
  // Audio that opens counts as present, even if some of its pieces are missing.
  if (audio) missing = false;
  return audio;
}

// The cue sheet beside a data track's file that names it (by its name, in any case, or by its
// base name where the sheet writes a path of another machine), the first in the order of their
// names; nothing when none does. At most a few dozen sheets are read.
std::optional<fs::path> sheet_naming(const fs::path& file) {
  // Counts the sheets gathered, not the other files passed on the way.
  constexpr std::size_t MOST_SHEETS = 64;
  // A bare "track.bin" has an empty parent path, which cannot be iterated; "." stands for the same
  // folder.
  const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
  std::vector<fs::path> sheets;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end && sheets.size() < MOST_SHEETS; it.increment(ec))
    if (lower_extension(it->path()) == ".cue" && it->is_regular_file(ec)) sheets.push_back(it->path());
  // Directory order is unspecified, so sorting is what makes the answer repeatable when two sheets
  // name the file.
  std::sort(sheets.begin(), sheets.end());
  const std::string wanted = file.filename().string();
  auto same = [](std::string a, std::string b) {
    auto lower = [](std::string& s) {
      std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    };
    lower(a);
    lower(b);
    return a == b;
  };
  for (const fs::path& sheet : sheets) {
    // Local, so a sheet that cannot be read or parsed is passed over without touching the caller's
    // message.
    std::string error;
    const std::shared_ptr<ImageFile> f = open_regular_file(sheet, sheet.filename().string(), error);
    if (!f || f->size() > LARGEST_CUE_SHEET) continue;
    std::string text(static_cast<std::size_t>(f->size()), '\0');
    if (!f->read(0, text.size(), text.data())) continue;
    const std::optional<CueSheet> parsed = parse_cue_sheet(text, sheet.filename().string(), error);
    if (!parsed) continue;
    for (std::string named : parsed->files) {
      std::replace(named.begin(), named.end(), '\\', '/');
      // "C:\RIPS\GAME.BIN" is "C:/RIPS/GAME.BIN" by now; its colon at index 1 marks it as a path
      // of another machine, and only "GAME.BIN" is compared. A relative "sub/GAME.BIN" stays whole
      // and so does not match a GAME.BIN beside the sheet.
      const bool elsewhere = named.find(':') == 1 || named.front() == '/';
      if (elsewhere) named = named.substr(named.rfind('/') == std::string::npos ? 0 : named.rfind('/') + 1);
      if (same(named, wanted)) return sheet;
    }
  }
  return std::nullopt;
}

}  // namespace

std::unique_ptr<AudioTrack> open_image_audio(const ImageKind& kind, const fs::path& path, const ImageCodecs& codecs,
                                             std::string& error) {
  bool missing = false;
  return image_audio(kind, path, codecs, error, missing);
}

std::optional<DiscSource> disc_source(const fs::path& path, std::string& error) {
  std::error_code ec;
  // Follows links, so a link to a folder is a folder. A path that does not exist raises nothing
  // here and is told apart by fs::exists below.
  const fs::file_status st = fs::status(path, ec);
  DiscSource d;
  d.path = path;
  if (fs::is_directory(st)) {
    d.kind = DiscSource::Kind::folder;
    return d;
  }
  if (fs::is_block_file(st)) {
    d.kind = DiscSource::Kind::device;
    return d;
  }
  if (!fs::is_regular_file(st)) {
    error = fs::exists(st) ? path.string() + " is not a disc (a folder, an image file, or a CD-ROM drive)"
                           : "no disc " + path.string();
    return std::nullopt;
  }
  // Known by its bytes first, whatever its name; then by its name.
  const ImageKind* kind = nullptr;
  // Reached only for regular files. One that fails to open is not refused yet: its name may still
  // give a kind.
  if (std::unique_ptr<ImageFile> file = ImageFile::open(path, path.filename().string(), error)) {
    kind = image_kind_by_bytes(*file);
  }
  if (kind == nullptr) kind = image_kind_of(path);
  d.kind = DiscSource::Kind::image;
  // A data track given alone is read with the sheet beside it that names it: its audio too.
  if (kind == nullptr || is_bare_track(*kind) || lower_extension(path) == ".bin") {
    // A file already known as a cue sheet, whatever its extension, looks for no other. When no
    // sheet names the file, a kind found above still stands and the image is read alone.
    if (const std::optional<fs::path> sheet = kind == &cue_sheet_kind() ? std::nullopt : sheet_naming(path)) {
      // From here the disc's path is the sheet's, so volume and audio both go through it; the name
      // given survives only in the note.
      d.path = *sheet;
      d.image = &cue_sheet_kind();
      d.note = path.filename().string() + " is read with " + sheet->filename().string() + " beside it, which names it";
      return d;
    }
  }
  if (kind == nullptr) {
    error = unknown_image_reason(path);
    if (lower_extension(path) == ".bin" || lower_extension(path) == ".img")
      error = path.filename().string() + " holds neither an ISO 9660 volume nor raw CD sectors of one, and no cue sheet beside it names it: give the .cue that came with it";
    return std::nullopt;
  }
  d.image = kind;
  return d;
}

std::vector<DiscSource> find_cd_drives(DriveSearch search) {
  std::vector<DiscSource> found;
  if (search == DriveSearch::images) {
    // The cue sheets of the current folder, by name, stand in for a machine's drives.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(".", ec)) {
      if (!entry.is_regular_file(ec) || lower_extension(entry.path()) != ".cue") continue;
      // Iterating "." yields "./disc.cue"; the bare "disc.cue" kept here resolves only while the
      // current folder stays the same.
      found.push_back({DiscSource::Kind::image, entry.path().filename(), {}, image_kind_of(entry.path())});
    }
    std::sort(found.begin(), found.end(), [](const DiscSource& a, const DiscSource& b) { return a.path < b.path; });
    return found;
  }
  // Set before the first libcdio call, so that its lesser messages are not printed during the
  // search.
  cdio_loglevel_default = CDIO_LOG_ASSERT;
  char** names = cdio_get_devices(DRIVER_DEVICE);
  // The list ends with a null pointer, and each name is copied into a path before the list is
  // freed.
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
      // The opener holds copies of the path, codecs and note, so it may run after `disc` is gone.
      // The kind is held as a pointer, which must be set for an image and outlive the mapping.
      dos.map_disc_drive(letter, [path = disc.path, kind = disc.image, codecs = disc.codecs, note = disc.note](
                                     std::string& error, std::vector<std::string>& notes) {
        // Added before opening, so the note is passed on even if the volume fails.
        if (!note.empty()) notes.push_back(note);
        return open_image_volume(*kind, path, codecs, error, notes);
      });
      return;
    case DiscSource::Kind::device:
      dos.map_disc_drive(letter, [path = disc.path](std::string& error, std::vector<std::string>&) {
        return open_cd_image(path.string(), error);
      });
      return;
  }
}

std::unique_ptr<AudioTrack> open_disc_audio(const DiscSource& disc, std::string& error) {
  bool missing = false;
  return open_disc_audio(disc, error, missing);
}

// Audio named apart from the disc wins over the disc's own tracks, whatever the disc's kind. Only
// the image branches can set `missing`; a WAV file or a drive that fails leaves it false.
std::unique_ptr<AudioTrack> open_disc_audio(const DiscSource& disc, std::string& error, bool& missing) {
  missing = false;
  if (!disc.audio.empty()) {
    // The disc's codecs serve here too, since a separate audio image may be of a packed kind. A
    // path of no image kind is taken for a WAV file.
    if (const ImageKind* kind = image_kind_of(disc.audio)) return image_audio(*kind, disc.audio, disc.codecs, error, missing);
    return open_wav_audio(disc.audio, error);
  }
  if (disc.kind == DiscSource::Kind::image) return image_audio(*disc.image, disc.path, disc.codecs, error, missing);
  if (disc.kind == DiscSource::Kind::device) return open_cd_audio(disc.path.string(), error);
  // Only a folder without separate audio gets this far.
  error = disc.path.string() + " has no audio track";
  return nullptr;
}

}  // namespace qf::platform
