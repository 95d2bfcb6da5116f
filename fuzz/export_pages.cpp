// qf export over a document whose text, table and figure are the input: every format, into a
// folder held in memory. Whatever the bytes, pages are written with names of the program's
// own and memory stays bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "export/exporter.h"
#include "fuzz/memory_dos.h"
#include "platform/output_folder.h"

namespace {

// An output file held in one string, with a single position shared by reads and writes. The
// position never passes the end of the bytes, which `replace` and `copy` depend on: they throw
// when started beyond it.
class MemoryFile : public qf::platform::OutputFile {
 public:
  explicit MemoryFile(std::string name) : name_(std::move(name)) {}
  bool write(const void* data, std::size_t size) override {
    // Counts the whole write as growth even where it would overwrite, so a file never exceeds 64
    // MiB. A refused write changes neither bytes nor position.
    if (bytes_.size() + size > (64u << 20)) return false;
    // Overwrites what lies under the position and appends the rest: with 10 bytes held and the
    // position at 8, a write of 5 replaces 2 and leaves 13.
    bytes_.replace(at_, std::min(size, bytes_.size() - at_), static_cast<const char*>(data), size);
    at_ += size;
    return true;
  }
  bool seek(std::int64_t position) override {
    // The end itself is allowed, so that a later write can append.
    if (position < 0 || static_cast<std::size_t>(position) > bytes_.size()) return false;
    at_ = static_cast<std::size_t>(position);
    return true;
  }
  std::int64_t tell() override { return static_cast<std::int64_t>(at_); }
  std::int64_t length() override { return static_cast<std::int64_t>(bytes_.size()); }
  std::size_t read(void* into, std::size_t size) override {
    // A short count, down to 0 at the end, tells the caller how much was there.
    const std::size_t n = std::min(size, bytes_.size() - at_);
    bytes_.copy(static_cast<char*>(into), n, at_);
    at_ += n;
    return n;
  }
  const std::string name_;

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

class MemoryFolder : public qf::platform::OutputFolder {
 public:
  std::unique_ptr<qf::platform::OutputFile> create(std::string_view name, std::string& error) override {
    if (!qf::platform::is_output_name(name)) {
      error = "refused";
      return nullptr;
    }
    return std::make_unique<MemoryFile>(std::string(name));
  }
  // The downcast holds because `create` makes only MemoryFile objects. The file is taken by value,
  // so its bytes are freed on return and finished files do not add up in memory.
  bool commit(std::unique_ptr<qf::platform::OutputFile> file, std::string&) override {
    // The names are the program's own whatever the disc holds.
    const auto* f = static_cast<MemoryFile*>(file.get());
    if (!qf::platform::is_output_name(f->name_)) std::abort();
    ++files;
    return true;
  }
  bool finish(std::string&) override { return true; }
  int files = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qf::fuzz::MemoryDos dos;
  // The fixed `$Log` links lead to the files put below, so the export has a table, a figure and a
  // text to follow even when the input itself holds no link.
  dos.put("QF\\TB00\\TB000.txt", "$Title{Fuzzed}\r\n$Log{A table*TB001.tab\r\nA figure*TBFFK.scf, 00020010.aud\r\n"
                                 "A text*TB002.txt}\r\n" +
                                     std::string(bytes));
  dos.put("QF\\TB00\\TB001.tab", bytes);
  dos.put("QF\\TB00\\TB002.txt", bytes);
  dos.put("QF\\TBFF\\TBFFK.scf", bytes);
  qf::DocumentStore store(dos, 'D', false);
  qf::ExportDatabase db;
  db.code = "TB";
  // An input shorter than the limit is taken whole; an empty one gives an empty title.
  db.title = std::string(bytes.substr(0, 76));
  db.documents = {{0, "TB000.txt", std::string(bytes.substr(0, 100))}, {1, "TB001.tab", "t"}};
  db.contents = {{std::string(bytes.substr(0, 100)), "", "", false, {{"leaf", "TB000.txt", "", true, {}}}}};
  for (const qf::ExportFormat format : {qf::ExportFormat::html, qf::ExportFormat::markdown, qf::ExportFormat::jsonl}) {
    // A new folder for each format, while the store is shared by them all.
    MemoryFolder out;
    qf::ExportInput input{.store = store, .audio = nullptr, .encoder = nullptr, .png = nullptr, .databases = {db}};
    qf::ExportOptions options;
    options.format = format;
    // The result is not looked at: an export may fail on odd input, and only a crash or the abort
    // in `commit` counts as a finding.
    qf::export_disc(input, options, out, {});
  }
  return 0;
}
