#pragma once
// A disc image file on the host (an .iso, a cue sheet's BIN), read by byte ranges. Only a
// regular file is opened: a FIFO, a device or a folder is refused at once, without waiting on
// it, so a named pipe in place of an image never blocks the program.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/byte_source.h"
#include "platform/sector_source.h"

namespace qf::platform {

class ImageFile : public ByteSource {
 public:
  // The file, or nullptr with the reason in the user's terms: "disc.iso was not found",
  // "fifo.bin is not a regular file", "disc.iso cannot be read (Permission denied)". `name`
  // is what the messages call the file.
  static std::unique_ptr<ImageFile> open(const std::filesystem::path& path, const std::string& name,
                                         std::string& error);
  // The same for a descriptor already open for reading, which it takes (and closes on failure).
  static std::unique_ptr<ImageFile> adopt(int fd, const std::string& name, std::string& error);
  ~ImageFile() override;
  ImageFile(const ImageFile&) = delete;
  ImageFile& operator=(const ImageFile&) = delete;

  std::uint64_t size() const override { return size_; }
  const std::string& name() const override { return name_; }
  bool read(std::uint64_t offset, std::size_t count, char* into) override;
  std::string_view note() const override { return note_; }
  void set_note(std::string note) { note_ = std::move(note); }

 private:
  ImageFile(int fd, std::uint64_t size, std::string name) : fd_(fd), size_(size), name_(std::move(name)) {}
  int fd_;
  std::uint64_t size_;
  std::string name_;
  std::string note_;
};

// An ISO 9660 image file as the data track it was made from: sector 0 at its first byte, as
// many whole sectors as the file holds.
std::unique_ptr<SectorSource> open_iso_file(const std::filesystem::path& path, std::string& error);

}  // namespace qf::platform
