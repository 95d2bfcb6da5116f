#pragma once
// The ISO 9660 file system of a disc that is not a host folder: an .iso image, the data track
// of a cue sheet, or the disc in a CD-ROM drive. Read without mounting, by the program's own
// checked walk of the volume (iso_volume.cpp) over the track's sectors.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

// What the caches of one image may hold at once: its sector cache (SectorCache) and the
// listings of its directories, least recently used out, whatever its directories claim. The
// largest listing kept stands beside the budget (so that one directory larger than the budget
// is not read again for every small one on the way to it): beyond the budget an image holds at
// most one listing, which the bound on a directory's size (4 MB on the disc) bounds in turn.
inline constexpr std::size_t IMAGE_CACHE_BUDGET = 4u * 1024 * 1024;

class DiscImage {
 public:
  DiscImage();
  virtual ~DiscImage();
  DiscImage(const DiscImage&) = delete;
  DiscImage& operator=(const DiscImage&) = delete;

  // The entries of a directory, named by its path from the root with "/" between the names
  // as the disc spells them ("" for the root); nullptr when it cannot be read. A directory that
  // leads back to one above it is left out of its parent's entries. The listing stays valid
  // until the next call of list() or find() on the image.
  const std::vector<DiscEntry>* list(const std::string& directory);
  // The entry of that directory whose name answers the DOS name `name` (disc_name_matches; of
  // several, the first in byte order); nullptr when there is none. Valid as list()'s.
  const DiscEntry* find(const std::string& directory, std::string_view name);
  // Whether a file of the listing of `directory` can be read: its sectors lie on the track.
  // When not, the reason is kept for last_error().
  virtual bool readable(const DiscEntry& file, const std::string& directory) = 0;
  // Up to `count` bytes of a file from byte `offset` on: the number read (fewer only at the
  // file's end), or -1 when its sectors cannot be read. Only the sectors asked for are read.
  long read(const DiscEntry& file, std::uint64_t offset, char* into, long count);
  // Why the last directory or file that could not be read could not, in the user's terms
  // ("disc.iso: the directory /QF goes past the end of the image"); "" while all could.
  const std::string& last_error() const { return last_error_; }
  // What was found when the image was opened that the user is to be told ("disc.iso holds 4700
  // of the 9640 sectors its volume needs: ...").
  const std::vector<std::string>& notes() const { return notes_; }
  // The bytes the kept listings take.
  std::size_t listing_bytes() const;

 protected:
  // The root directory, and what the messages call the image.
  virtual DiscEntry root() const = 0;
  virtual std::string image_name() const = 0;
  // Reads the entries of directory `dir`, whose path is `path` (for messages); false, with the
  // reason given to failed(), when it cannot be read. `dir` is read the same whatever path
  // leads to it: a listing is kept by the directory's place on the disc.
  virtual bool read_directory(const DiscEntry& dir, const std::string& path, std::vector<DiscEntry>& out) = 0;
  // `count` bytes from byte `offset` of the file whose first sector is `first`.
  virtual bool read_bytes(std::uint32_t first, std::uint64_t offset, std::size_t count, char* into) = 0;
  void failed(std::string why) { last_error_ = std::move(why); }
  void note(std::string what) { notes_.push_back(std::move(what)); }

 private:
  struct Listing;
  class Listings;
  // The listing of the directory at `path`, and the first sectors of it and the directories
  // above it; nullptr when it cannot be read.
  const Listing* walk(const std::string& path, std::vector<std::uint32_t>& above);

  std::unique_ptr<Listings> listings_;
  std::vector<DiscEntry> without_loops_;  // list()'s answer for a listing with a loop left out
  std::string last_error_;
  std::vector<std::string> notes_;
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
