#pragma once
// The disc's pictures (".scf" files) opened from the disc for decoding: a picture file of its
// own, or a figure of the document store. The byte grammar and the decoder are in
// format/picture_format.h.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "documents/document_store.h"
#include "format/picture_format.h"
#include "platform/dos.h"
#include "platform/file.h"

namespace qf {

// What the user is told about a picture that cannot be shown, or "" for ok.
std::string_view image_status_text(ImageStatus status);
// Why a picture could not be read whole, for the user (UTF-8): the disc's reason for a file that
// is there but could not be opened or read, else "The picture file is cut short." for one that
// ends before its picture does; empty for a picture read whole, one damaged otherwise (it shows
// what it holds) and one that is not there.
std::string unread_reason(const ImageDecoder& picture);

// A picture file of the disc, opened for binary reading.
class ImageFile : public ImageSource {
 public:
  explicit ImageFile(platform::File file) : file_(std::move(file)) {}
  std::size_t read(std::uint8_t* buffer, std::size_t count) override { return file_.read(buffer, count); }

 private:
  platform::File file_;
};

// A picture opened through the disc's document store: its own file on a plain disc, its
// package's member on a packed one (reads stop at the member's end).
class ImageDocument : public ImageSource {
 public:
  explicit ImageDocument(DocumentFile file) : file_(std::move(file)) { file_.seek_raw(0, platform::SeekOrigin::set); }
  std::size_t read(std::uint8_t* buffer, std::size_t count) override;
  ImageReadFault fault() const override { return {file_.fault().reason, file_.fault().cause}; }

 private:
  DocumentFile file_;
};

// Opens the picture at a DOS path (a file of its own, such as \publish.scf) for decoding; the
// decoder's status is not_found when the file cannot be opened.
ImageDecoder open_image(platform::Dos& dos, std::string_view path);
// Opens a figure of the disc by its path ("D:\QF\KJFF\KJFFM.scf"): in the disc's layout (a
// package's member on a packed disc), else as the file at that path. The figure screen, its
// printout and qf export all open figures so. A figure that is there but cannot be opened keeps
// why (read_fault()).
ImageDecoder open_image(DocumentStore& store, std::string_view path);

}  // namespace qf
