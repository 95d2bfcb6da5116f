#pragma once
// The kinds of disc image the program reads, one row each: how a file is known for one, and how
// its table of contents lays the disc out. Every kind is then read the same way: its first data
// track through the ISO 9660 walk, its audio tracks as the disc's audio.
//
// A file is known by its bytes first (a kind's signature, wherever the file's name), then by
// its name's extension.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/byte_source.h"
#include "platform/chd_codecs.h"
#include "platform/track_layout.h"

namespace qf::platform {

// What reading an image may need of the host beyond the image's files: the decompressors of a
// packed kind, loaded the first time such an image is opened.
struct ImageCodecs {
  ChdCodecsLoader chd;
};

struct ImageKind {
  std::string_view name;  // what the messages call the kind: "cue sheet"
  // The extensions (lower case, with the dot) that name such a file.
  std::span<const std::string_view> extensions;
  // Whether the file's own bytes show it to be of this kind, whatever its name (a signature at
  // its start or end); nullptr for a kind known by its name only.
  bool (*recognises)(ByteSource& file);
  // Lays the disc out from the image's file at `path`; nothing, with the reason, when it
  // cannot be read.
  std::optional<TrackLayout> (*lay_out)(const std::filesystem::path& path, const ImageCodecs& codecs,
                                        std::string& error);
};

// Every kind, in the order they are tried.
std::span<const ImageKind> image_kinds();

// The kind a file's name says it is; nullptr for none.
const ImageKind* image_kind_of(const std::filesystem::path& path);

// The kind a file's bytes show it to be, asked of each kind in order; nullptr for none.
const ImageKind* image_kind_by_bytes(ByteSource& file);

// The cue sheet kind, and whether a kind is a bare data track (an ISO 9660 image or raw
// sectors), which a cue sheet beside it may describe better.
const ImageKind& cue_sheet_kind();
bool is_bare_track(const ImageKind& kind);

// Why a file is no image the program reads: what was tried, the kinds it reads, and what to do
// ("disc.nrg is not a disc this program reads: ...: nrg2iso disc.nrg disc.iso (Debian package
// nrg2iso) makes an ISO 9660 image of it").
std::string unknown_image_reason(const std::filesystem::path& path);

}  // namespace qf::platform
