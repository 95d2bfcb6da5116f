#include "platform/image_kinds.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/cdrdao_toc.h"
#include "platform/chd_image.h"
#include "platform/clonecd_image.h"
#include "platform/cue_tracks.h"
#include "platform/mds_image.h"
#include "platform/named_file.h"
#include "platform/nrg_image.h"

namespace qf::platform {

namespace fs = std::filesystem;

namespace {

// A plain ISO 9660 image: the data track's 2048-byte sectors from sector 0 on.
std::optional<TrackLayout> lay_out_iso_file(const fs::path& path, const ImageCodecs&, std::string& error) {
  std::shared_ptr<ImageFile> file = open_regular_file(path, path.filename().string(), error);
  if (!file) return std::nullopt;
  TrackLayout layout;
  TrackPiece p;
  p.count = static_cast<std::int64_t>(std::min<std::uint64_t>(file->size() / DATA_SECTOR, 0x7fffffff));
  p.stride = DATA_SECTOR;
  p.name = file->name();
  p.file = std::move(file);
  layout.pieces.push_back(std::move(p));
  return layout;
}

constexpr std::array<std::string_view, 1> ISO_EXTENSIONS{".iso"};
constexpr std::array<std::string_view, 1> CUE_EXTENSIONS{".cue"};
constexpr std::array<std::string_view, 1> CHD_EXTENSIONS{".chd"};
constexpr std::array<std::string_view, 1> CLONECD_EXTENSIONS{".ccd"};
constexpr std::array<std::string_view, 1> TOC_EXTENSIONS{".toc"};
constexpr std::array<std::string_view, 1> NRG_EXTENSIONS{".nrg"};
constexpr std::array<std::string_view, 1> MDS_EXTENSIONS{".mds"};

// A kind whose table of contents needs no decompressor.
template <std::optional<TrackLayout> (*lay_out)(const fs::path&, std::string&)>
std::optional<TrackLayout> plain(const fs::path& path, const ImageCodecs&, std::string& error) {
  return lay_out(path, error);
}

constexpr std::array KINDS{
    ImageKind{"ISO 9660 image", ISO_EXTENSIONS, nullptr, lay_out_iso_file},
    ImageKind{"cue sheet", CUE_EXTENSIONS, nullptr, plain<lay_out_cue_sheet>},
    ImageKind{"CHD image", CHD_EXTENSIONS, is_chd_image,
              [](const fs::path& path, const ImageCodecs& codecs, std::string& error) {
                return lay_out_chd_file(path, codecs.chd, error);
              }},
    ImageKind{"CloneCD image", CLONECD_EXTENSIONS, recognises_clonecd, plain<lay_out_clonecd>},
    ImageKind{"cdrdao table of contents", TOC_EXTENSIONS, recognises_cdrdao_toc, plain<lay_out_cdrdao_toc>},
    ImageKind{"Nero image", NRG_EXTENSIONS, recognises_nrg, plain<lay_out_nrg>},
    ImageKind{"Alcohol image", MDS_EXTENSIONS, recognises_mds, plain<lay_out_mds>},
};

std::string lower_extension(const fs::path& p) {
  std::string e = p.extension().string();
  std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return e;
}

}  // namespace

std::span<const ImageKind> image_kinds() { return KINDS; }

const ImageKind* image_kind_of(const fs::path& path) {
  const std::string ext = lower_extension(path);
  for (const ImageKind& k : KINDS)
    if (std::find(k.extensions.begin(), k.extensions.end(), ext) != k.extensions.end()) return &k;
  return nullptr;
}

}  // namespace qf::platform
