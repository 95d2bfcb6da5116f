// Reading the disc's pictures: from a file of its own or from the document store.
#include "figures/image_decoder.h"

#include <algorithm>

namespace qf {

std::string_view image_status_text(ImageStatus status) {
  switch (status) {
    case ImageStatus::ok: return "";
    case ImageStatus::not_found: return "The picture cannot be opened.";
    case ImageStatus::short_file: return "The picture file is cut short.";
    case ImageStatus::bad_tree: return "The picture's code tree is damaged.";
    case ImageStatus::chunk_too_long: return "A part of the picture is too long.";
    case ImageStatus::codes_used_up: return "A part of the picture ends too soon.";
  }
  return "";
}

std::string unread_reason(const ImageDecoder& picture) {
  if (const ImageReadFault fault = picture.read_fault()) return fault.reason;
  if (picture.status() == ImageStatus::short_file) return std::string(image_status_text(ImageStatus::short_file));
  return {};
}

ImageDecoder open_image(platform::Dos& dos, std::string_view path) {
  platform::File file = platform::File::open(dos, path, "rb");
  if (!file) return ImageDecoder();
  return ImageDecoder(std::make_unique<ImageFile>(std::move(file)));
}

std::size_t ImageDocument::read(std::uint8_t* buffer, std::size_t count) {
  const long n = file_.read_raw(buffer, static_cast<long>(std::min<std::size_t>(count, 0x7FFF0000)));
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

ImageDecoder open_image(DocumentStore& store, std::string_view path) {
  DocumentFile file = store.open_path(path, ReadMode::binary);
  // A packed disc keeps the pictures that documents list as selections beside its packages,
  // as files of their own. Why a file that is there could not be opened is the first place's.
  if (!file && store.packed()) {
    DocumentFile own = store.open_file(path, ReadMode::binary);
    if (own || file.missing()) file = std::move(own);
  }
  if (!file && file.missing()) return ImageDecoder();
  if (!file) return ImageDecoder(ImageReadFault{file.fault().reason, file.fault().cause});
  return ImageDecoder(std::make_unique<ImageDocument>(std::move(file)));
}

}  // namespace qf
