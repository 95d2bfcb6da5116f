#pragma once
// The ISO 9660 file system of a disc that is not a host folder: an .iso image, the data track
// of a cue sheet, or the disc in a CD-ROM drive. Read without mounting, by the program's own
// checked walk of the volume (iso_volume.cpp) over the track's sectors.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sector_source.h"

namespace qf::platform {

// A stretch of consecutive sectors that holds `size` bytes of a file.
struct DiscExtent {
  std::uint32_t first_sector = 0;
  std::uint32_t size = 0;
};

struct DiscEntry {
  std::string name;  // as the disc spells it: a Rock Ridge or Joliet name, else "NAME.EXT;1"
  bool directory = false;
  std::uint32_t first_sector = 0;
  std::uint32_t size = 0;      // bytes
  std::uint16_t dos_date = 0;  // ((year - 1980) << 9) | (month << 5) | day
  // A file recorded in several extents: all of them, the first at first_sector, their sizes
  // adding up to `size`; the file is their bytes one after another. Empty for one extent.
  std::vector<DiscExtent> extents;
  // Why a listed file cannot be read ("is recorded in pieces that break off"); "" when it can.
  std::string unreadable;
};

class DiscImage {
 public:
  virtual ~DiscImage() = default;
  // The entries of a directory, named by its path from the root with "/" between the names
  // as the disc spells them ("" for the root); nullptr when it cannot be read. Listings are
  // kept for the life of the image: a disc does not change while it is read.
  const std::vector<DiscEntry>* list(const std::string& directory);
  // Whether a file of the listing of `directory` can be read: its sectors lie on the track.
  // When not, the reason is kept for last_error().
  virtual bool readable(const DiscEntry& file, const std::string& directory) = 0;
  // Up to `count` bytes of a file from byte `offset` on: the number read (fewer only at the
  // file's end), or -1 when its sectors cannot be read. Only the sectors asked for are read.
  long read(const DiscEntry& file, std::uint64_t offset, char* into, long count);
  // Why the last directory or file that could not be read could not, in the user's terms
  // ("disc.iso: the directory /QF goes past the end of the image"); "" while all could.
  const std::string& last_error() const { return last_error_; }

 protected:
  virtual bool read_directory(const std::string& path, std::vector<DiscEntry>& out) = 0;
  // `count` bytes from byte `offset` of the file whose first sector is `first`.
  virtual bool read_bytes(std::uint32_t first, std::uint64_t offset, std::size_t count, char* into) = 0;
  void failed(std::string why) { last_error_ = std::move(why); }

 private:
  std::map<std::string, std::optional<std::vector<DiscEntry>>> listings_;
  std::string last_error_;
};

// Whether a name on the disc answers a DOS name: case never matters, an ISO 9660 version
// (";1") and trailing dots are not part of the name ("HELPTEXT.;1" answers "helptext.").
bool disc_name_matches(std::string_view on_disc, std::string_view wanted);

// The ISO 9660 volume on a data track, read by the program's own checked walk. Its extents may
// count from the disc's start (a volume mastered for a later session) or from the track's
// start (a plain image laid into the track). nullptr, with the reason in the user's terms,
// when it holds none that can be read.
std::unique_ptr<DiscImage> open_volume(std::unique_ptr<SectorSource> track, std::string& error);

// An ISO 9660 image file; a regular file only (a FIFO or a device is refused at once).
std::unique_ptr<DiscImage> open_iso_image(const std::filesystem::path& image, std::string& error);
// The disc in a CD-ROM device such as /dev/sr0: its first data track, which may follow the
// audio. (Cue sheets: open_cue_image in platform/cue_tracks.h.)
std::unique_ptr<DiscImage> open_cd_image(const std::string& source, std::string& error);

}  // namespace qf::platform
