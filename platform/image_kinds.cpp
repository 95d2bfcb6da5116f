#include "platform/image_kinds.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "platform/cdrdao_toc.h"
#include "platform/chd_image.h"
#include "platform/clonecd_image.h"
#include "platform/cue_sheet.h"
#include "platform/cue_tracks.h"
#include "platform/mds_image.h"
#include "platform/named_file.h"
#include "platform/nrg_image.h"

namespace qf::platform {

namespace fs = std::filesystem;

namespace {

// The first volume descriptor of an ISO 9660 volume: 16 sectors into its track, type 1
// (primary) and "CD001".
constexpr std::uint32_t FIRST_DESCRIPTOR = 16;
constexpr char PRIMARY_DESCRIPTOR[] = "\x01" "CD001";
constexpr std::size_t DESCRIPTOR_MARK = 6;

// A raw CD-ROM sector (2352 bytes): 12 bytes of sync (00h, ten FFh, 00h), the header (minute,
// second and frame of its address, then its mode), then in mode 1 the 2048 bytes of user data;
// in mode 2 form 1 a subheader of 8 bytes (its third byte's bit 20h set for form 2) before them.
constexpr std::uint32_t RAW_SECTOR = 2352;
constexpr unsigned char SYNC[12] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr std::size_t MODE_BYTE = 15, SUBMODE_BYTE = 18;
constexpr unsigned char FORM_2 = 0x20;
constexpr std::uint32_t MODE_1_DATA = 16, MODE_2_DATA = 24;

// Where raw sectors keep their user data: 16 bytes in (mode 1), 24 (mode 2 form 1), or 0 when
// the sector is none of those.
std::uint32_t raw_user_data(const unsigned char* sector) {
  if (std::memcmp(sector, SYNC, sizeof SYNC) != 0) return 0;
  if (sector[MODE_BYTE] == 1) return MODE_1_DATA;
  if (sector[MODE_BYTE] == 2 && (sector[SUBMODE_BYTE] & FORM_2) == 0) return MODE_2_DATA;
  return 0;
}

// The raw layout of a file whose sector 16 is a raw sector that holds the primary volume
// descriptor: where its user data lies (0 for none).
std::uint32_t raw_volume_data(ByteSource& file) {
  std::array<unsigned char, RAW_SECTOR> sector{};
  if (!file.read(std::uint64_t{FIRST_DESCRIPTOR} * RAW_SECTOR, RAW_SECTOR, reinterpret_cast<char*>(sector.data())))
    return 0;
  const std::uint32_t data = raw_user_data(sector.data());
  return data != 0 && std::memcmp(sector.data() + data, PRIMARY_DESCRIPTOR, DESCRIPTOR_MARK) == 0 ? data : 0;
}

bool recognises_iso(ByteSource& file) {
  char mark[DESCRIPTOR_MARK];
  return file.read(std::uint64_t{FIRST_DESCRIPTOR} * DATA_SECTOR, sizeof mark, mark) &&
         std::memcmp(mark, PRIMARY_DESCRIPTOR, DESCRIPTOR_MARK) == 0;
}

bool recognises_raw(ByteSource& file) { return raw_volume_data(file) != 0; }

bool recognises_cue(ByteSource& file) {
  std::string head(static_cast<std::size_t>(std::min<std::uint64_t>(file.size(), 4096)), '\0');
  return !head.empty() && file.read(0, head.size(), head.data()) && looks_like_cue_sheet(head);
}

// One piece over the whole file: its sectors of `stride` bytes, the user data `skip` in.
std::optional<TrackLayout> lay_out_track_file(const fs::path& path, std::uint32_t stride, std::uint32_t skip,
                                              std::string& error) {
  std::shared_ptr<ImageFile> file = open_regular_file(path, path.filename().string(), error);
  if (!file) return std::nullopt;
  TrackLayout layout;
  TrackPiece p;
  p.count = static_cast<std::int64_t>(std::min<std::uint64_t>(file->size() / stride, 0x7fffffff));
  p.stride = stride;
  p.skip = skip;
  p.name = file->name();
  p.file = std::move(file);
  layout.pieces.push_back(std::move(p));
  return layout;
}

// A plain ISO 9660 image: the data track's 2048-byte sectors from sector 0 on.
std::optional<TrackLayout> lay_out_iso_file(const fs::path& path, const ImageCodecs&, std::string& error) {
  return lay_out_track_file(path, DATA_SECTOR, 0, error);
}

// Raw 2352-byte sectors of a data track, as a BIN without its sheet: mode 1 or mode 2 form 1,
// as its sector 16 shows.
std::optional<TrackLayout> lay_out_raw_file(const fs::path& path, const ImageCodecs&, std::string& error) {
  std::shared_ptr<ImageFile> file = open_regular_file(path, path.filename().string(), error);
  if (!file) return std::nullopt;
  const std::uint32_t data = raw_volume_data(*file);
  if (data == 0) {
    error = path.filename().string() + " holds no raw CD sectors with an ISO 9660 volume";
    return std::nullopt;
  }
  return lay_out_track_file(path, RAW_SECTOR, data, error);
}

constexpr std::array<std::string_view, 1> ISO_EXTENSIONS{".iso"};
constexpr std::array<std::string_view, 0> NO_EXTENSIONS{};
constexpr std::array<std::string_view, 1> CHD_EXTENSIONS{".chd"};
constexpr std::array<std::string_view, 1> CLONECD_EXTENSIONS{".ccd"};
constexpr std::array<std::string_view, 1> TOC_EXTENSIONS{".toc"};
constexpr std::array<std::string_view, 1> NRG_EXTENSIONS{".nrg"};
constexpr std::array<std::string_view, 1> MDS_EXTENSIONS{".mds"};
constexpr std::array<std::string_view, 1> CUE_EXTENSIONS{".cue"};

// A kind whose table of contents needs no decompressor.
template <std::optional<TrackLayout> (*lay_out)(const fs::path&, std::string&)>
std::optional<TrackLayout> plain(const fs::path& path, const ImageCodecs&, std::string& error) {
  return lay_out(path, error);
}

// In the order their signatures are asked for: those that say what they are first, then a bare
// data track (an ISO 9660 volume or raw sectors, which the images above may hold too).
constexpr std::array KINDS{
    ImageKind{"CHD image", CHD_EXTENSIONS, is_chd_image,
              [](const fs::path& path, const ImageCodecs& codecs, std::string& error) {
                return lay_out_chd_file(path, codecs.chd, error);
              }},
    ImageKind{"Nero image", NRG_EXTENSIONS, recognises_nrg, plain<lay_out_nrg>},
    ImageKind{"Alcohol image", MDS_EXTENSIONS, recognises_mds, plain<lay_out_mds>},
    ImageKind{"CloneCD image", CLONECD_EXTENSIONS, recognises_clonecd, plain<lay_out_clonecd>},
    ImageKind{"cdrdao table of contents", TOC_EXTENSIONS, recognises_cdrdao_toc, plain<lay_out_cdrdao_toc>},
    ImageKind{"cue sheet", CUE_EXTENSIONS, recognises_cue, plain<lay_out_cue_sheet>},
    ImageKind{"ISO 9660 image", ISO_EXTENSIONS, recognises_iso, lay_out_iso_file},
    ImageKind{"raw CD sectors", NO_EXTENSIONS, recognises_raw, lay_out_raw_file},
};
constexpr std::size_t CUE_KIND = 5, ISO_KIND = 6, RAW_KIND = 7;

std::string lower_extension(const fs::path& p) {
  std::string e = p.extension().string();
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return e;
}

// What to do with an image of a kind the program does not read, by its extension: the Debian
// tools that turn it into one it does.
struct Conversion {
  std::string_view extension;
  std::string_view how;  // "%s" stands for the file's name without its extension
};
constexpr std::array CONVERSIONS{
    Conversion{".mdf", "give the .mds beside it, which describes it"},
    Conversion{".cdi", "iat %s.cdi %s.iso (Debian package iat) makes an ISO 9660 image of it"},
    Conversion{".b5i", "iat %s.b5i %s.iso (Debian package iat) makes an ISO 9660 image of it"},
    Conversion{".pdi", "iat %s.pdi %s.iso (Debian package iat) makes an ISO 9660 image of it"},
    Conversion{".zip", "unpack it first: the disc is the image inside"},
    Conversion{".7z", "unpack it first: the disc is the image inside"},
    Conversion{".rar", "unpack it first: the disc is the image inside"},
    Conversion{".gz", "unpack it first: the disc is the image inside"},
    Conversion{".xz", "unpack it first: the disc is the image inside"},
};

std::string with_stem(std::string_view how, const std::string& stem) {
  std::string out;
  for (std::size_t i = 0; i < how.size(); ++i) {
    if (how.substr(i, 2) == "%s") {
      out += stem.find(' ') == std::string::npos ? stem : "'" + stem + "'";
      ++i;
    } else {
      out += how[i];
    }
  }
  return out;
}

}  // namespace

std::span<const ImageKind> image_kinds() { return KINDS; }

const ImageKind* image_kind_of(const fs::path& path) {
  const std::string ext = lower_extension(path);
  for (const ImageKind& k : KINDS)
    if (std::find(k.extensions.begin(), k.extensions.end(), ext) != k.extensions.end()) return &k;
  return nullptr;
}

const ImageKind* image_kind_by_bytes(ByteSource& file) {
  for (const ImageKind& k : KINDS)
    if (k.recognises != nullptr && k.recognises(file)) return &k;
  return nullptr;
}

const ImageKind& cue_sheet_kind() { return KINDS[CUE_KIND]; }

bool is_bare_track(const ImageKind& kind) { return &kind == &KINDS[ISO_KIND] || &kind == &KINDS[RAW_KIND]; }

std::string unknown_image_reason(const fs::path& path) {
  std::string by_bytes, by_name;
  for (const ImageKind& k : KINDS) {
    if (k.recognises != nullptr) by_bytes += std::string(by_bytes.empty() ? "" : ", ") + std::string(k.name);
    for (std::string_view e : k.extensions) by_name += std::string(by_name.empty() ? "" : ", ") + std::string(e);
  }
  const std::string ext = lower_extension(path);
  std::string reason = path.filename().string() + " is not a disc this program reads: its bytes are none of " +
                       by_bytes + ", and its name ends in none of " + by_name;
  for (const Conversion& c : CONVERSIONS)
    if (c.extension == ext) return reason + "; " + with_stem(c.how, path.stem().string());
  return reason + "; give a disc's folder, an image of one or a CD-ROM drive (\"Will my discs open?\" in the README)";
}

}  // namespace qf::platform
