// How a disc argument is known by its bytes: the input is a whole file, asked of every image
// kind's recognition in turn (an ISO 9660 volume's descriptor, raw sectors' sync and header,
// a cue sheet's text in any encoding).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/image_kinds.h"

namespace {

class MemoryFile : public qf::platform::ByteSource {
 public:
  MemoryFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, std::size_t count, char* into) override {
    if (offset > size_ || count > size_ - offset) return false;
    std::memcpy(into, data_ + offset, count);
    return true;
  }
  const std::string& name() const override { return name_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::string name_ = "fuzz.img";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MemoryFile file(data, size);
  (void)qf::platform::image_kind_by_bytes(file);
  for (const qf::platform::ImageKind& kind : qf::platform::image_kinds())
    if (kind.recognises != nullptr) (void)kind.recognises(file);
  return 0;
}
