#include "export/export_files.h"

#include <algorithm>

namespace qf {

namespace {

// An output file whose writes are gathered and handed on in large ones: a page of thousands
// of pieces, or a clip a second of samples at a time, reaches the disk in a write or a few.
class GatheredFile final : public platform::OutputFile {
 public:
  explicit GatheredFile(platform::OutputFile& file) : file_(file) {}
  bool write(const void* data, std::size_t size) override {
    if (!ok_) return false;
    if (gathered_.size() + size > GATHER_BYTES && !flush()) return false;
    if (size >= GATHER_BYTES) return ok_ = file_.write(data, size);
    // The room is taken once: pages of it that are never filled cost no memory, and the bytes
    // gathered are never copied to a larger room.
    if (gathered_.capacity() < GATHER_BYTES) gathered_.reserve(GATHER_BYTES);
    gathered_.append(static_cast<const char*>(data), size);
    return true;
  }
  bool seek(std::int64_t position) override { return flush() && file_.seek(position); }
  std::int64_t tell() override { return flush() ? file_.tell() : -1; }
  std::int64_t length() override { return flush() ? file_.length() : -1; }
  std::size_t read(void* into, std::size_t size) override { return flush() ? file_.read(into, size) : 0; }
  bool flush() {
    if (ok_ && !gathered_.empty()) ok_ = file_.write(gathered_);
    gathered_.clear();
    return ok_;
  }

 private:
  // Large enough for every page and clip of a usual disc to be one write (a clip's header,
  // written again at its end, is one or two more).
  static constexpr std::size_t GATHER_BYTES = 8u << 20;
  platform::OutputFile& file_;
  std::string gathered_;
  bool ok_ = true;
};

}  // namespace

bool write_export_file(platform::OutputFolder& out, std::string_view name,
                       const std::function<bool(platform::OutputFile&, std::string& error)>& fill, std::string& error) {
  std::unique_ptr<platform::OutputFile> f = out.create(name, error);
  if (!f) return false;
  std::string why;
  bool filled = false;
  {
    GatheredFile gathered(*f);
    filled = fill(gathered, why);
    if (filled && !gathered.flush()) {
      why = "cannot be written (is the disk full?)";
      filled = false;
    }
  }
  if (!filled) {
    error = (name.empty() ? std::string("the output") : std::string(name)) + ": " +
            (why.empty() ? std::string("cannot be written") : why);
    return false;  // the working file goes with `f`
  }
  return out.commit(std::move(f), error);
}

bool write_export_text(platform::OutputFolder& out, std::string_view name, std::string_view bytes, std::string& error) {
  return write_export_file(out, name,
                           [bytes](platform::OutputFile& f, std::string& why) {
                             if (f.write(bytes)) return true;
                             why = "cannot be written (is the disk full?)";
                             return false;
                           },
                           error);
}

}  // namespace qf
