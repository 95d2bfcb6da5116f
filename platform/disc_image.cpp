#include "platform/disc_image.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include <cdio/cdio.h>
#include <cdio/iso9660.h>
#include <cdio/logging.h>

#include "platform/cdio_source.h"

namespace qf::platform {

namespace {

constexpr std::uint32_t BLOCK = ISO_BLOCKSIZE;
// A file larger than this is taken for a damaged directory entry rather than read into memory.
constexpr std::uint32_t LARGEST_FILE = 512u * 1024 * 1024;

// libcdio reports what it cannot read on standard error; the program reports it itself.
void quiet_libcdio() {
  cdio_loglevel_default = CDIO_LOG_ASSERT;
}

std::string_view dos_part(std::string_view name) {
  if (auto semi = name.rfind(';'); semi != std::string_view::npos &&
      std::all_of(name.begin() + static_cast<std::ptrdiff_t>(semi) + 1, name.end(),
                  [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }))
    name = name.substr(0, semi);
  while (!name.empty() && name.back() == '.') name.remove_suffix(1);
  return name;
}

std::uint16_t dos_date_of(const struct tm& t) {
  const int year = std::clamp(t.tm_year + 1900, 1980, 2107);
  const int month = std::clamp(t.tm_mon + 1, 1, 12);
  const int day = std::clamp(t.tm_mday, 1, 31);
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}

// Turns a libiso9660 listing into entries: "." and "..", symbolic links and entries that are
// neither files nor directories are left out, so no name on the disc leads anywhere else.
bool take_listing(CdioList_t* list, std::vector<DiscEntry>& out) {
  if (list == nullptr) return false;
  CdioListNode_t* node;
  _CDIO_LIST_FOREACH(node, list) {
    const auto* s = static_cast<const iso9660_stat_t*>(_cdio_list_node_data(node));
    const std::string name = s->filename;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) continue;
    if (s->rr.b3_rock == yep && s->rr.psz_symlink != nullptr && s->rr.i_symlink > 0) continue;
    if (s->type != iso9660_stat_s::_STAT_FILE && s->type != iso9660_stat_s::_STAT_DIR) continue;
    DiscEntry e;
    e.name = name;
    e.directory = s->type == iso9660_stat_s::_STAT_DIR;
    e.first_sector = static_cast<std::uint32_t>(s->lsn);
    e.size = s->size;
    e.dos_date = dos_date_of(s->tm);
    out.push_back(std::move(e));
  }
  iso9660_filelist_free(list);
  return true;
}

std::string libiso_path(const std::string& directory) { return "/" + directory; }

class IsoFile : public DiscImage {
 public:
  explicit IsoFile(iso9660_t* iso) : iso_(iso) {}
  ~IsoFile() override { iso9660_close(iso_); }
  IsoFile(const IsoFile&) = delete;
  IsoFile& operator=(const IsoFile&) = delete;

 protected:
  bool read_directory(const std::string& path, std::vector<DiscEntry>& out) override {
    return take_listing(iso9660_ifs_readdir(iso_, libiso_path(path).c_str()), out);
  }
  bool read_sectors(std::uint32_t first, std::uint32_t count, char* into) override {
    const long want = static_cast<long>(count) * BLOCK;
    return iso9660_iso_seek_read(iso_, into, static_cast<lsn_t>(first), static_cast<long>(count)) == want;
  }

 private:
  iso9660_t* iso_;
};

class CdioDisc : public DiscImage {
 public:
  explicit CdioDisc(std::unique_ptr<CdioSource> source) : source_(std::move(source)), cdio_(source_->get()) {}

 protected:
  bool read_directory(const std::string& path, std::vector<DiscEntry>& out) override {
    return take_listing(iso9660_fs_readdir(cdio_, libiso_path(path).c_str()), out);
  }
  bool read_sectors(std::uint32_t first, std::uint32_t count, char* into) override {
    return cdio_read_data_sectors(cdio_, into, static_cast<lsn_t>(first), BLOCK, count) == DRIVER_OP_SUCCESS;
  }

 private:
  std::unique_ptr<CdioSource> source_;
  CdIo_t* cdio_;
};

}  // namespace

const std::vector<DiscEntry>* DiscImage::list(const std::string& directory) {
  auto it = listings_.find(directory);
  if (it == listings_.end()) {
    std::vector<DiscEntry> entries;
    std::optional<std::vector<DiscEntry>> listing;
    if (read_directory(directory, entries)) listing = std::move(entries);
    it = listings_.emplace(directory, std::move(listing)).first;
  }
  return it->second ? &*it->second : nullptr;
}

std::optional<std::vector<char>> DiscImage::read(const DiscEntry& file) {
  if (file.directory || file.size > LARGEST_FILE) return std::nullopt;
  const std::uint32_t sectors = (file.size + BLOCK - 1) / BLOCK;
  std::vector<char> data(static_cast<std::size_t>(sectors) * BLOCK);
  // Read in pieces, so that a drive is never asked for a huge span at once.
  constexpr std::uint32_t PIECE = 64;
  for (std::uint32_t done = 0; done < sectors;) {
    const std::uint32_t n = std::min(PIECE, sectors - done);
    if (!read_sectors(file.first_sector + done, n, data.data() + static_cast<std::size_t>(done) * BLOCK))
      return std::nullopt;
    done += n;
  }
  data.resize(file.size);
  return data;
}

bool disc_name_matches(std::string_view on_disc, std::string_view wanted) {
  on_disc = dos_part(on_disc);
  while (!wanted.empty() && wanted.back() == '.') wanted.remove_suffix(1);
  return !wanted.empty() && on_disc.size() == wanted.size() &&
         std::equal(on_disc.begin(), on_disc.end(), wanted.begin(), [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
         });
}

std::unique_ptr<DiscImage> open_iso_image(const std::filesystem::path& image, std::string& error) {
  quiet_libcdio();
  iso9660_t* iso = iso9660_open_ext(image.c_str(), ISO_EXTENSION_ALL);
  if (iso == nullptr) {
    error = image.string() + " is not an ISO 9660 image";
    return nullptr;
  }
  return std::make_unique<IsoFile>(iso);
}

std::unique_ptr<DiscImage> open_cd_image(const std::string& source, std::string& error) {
  quiet_libcdio();
  auto cdio = std::make_unique<CdioSource>(source, error);
  if (!*cdio) return nullptr;
  if (!iso9660_fs_read_superblock(cdio->get(), ISO_EXTENSION_ALL)) {
    error = source + " holds no ISO 9660 data track";
    return nullptr;
  }
  return std::make_unique<CdioDisc>(std::move(cdio));
}

}  // namespace qf::platform
