// The document store on a packed disc: package directories and member reads. The input's first
// part lists the documents to open, one name a line; the rest are the disc's files
// ("@@QF\AB\ABC.pkg" and so on).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "documents/document_header.h"
#include "documents/document_store.h"
#include "fuzz/memory_dos.h"

namespace {

void read_all(qf::DocumentFile& f) {
  char line[512];
  for (int i = 0; i < 20000 && f.read_line(line, sizeof line); ++i) {
  }
  (void)f.at_end();
  f.seek(0, qf::platform::SeekOrigin::set);
  (void)qf::read_document_header(f);
  char raw[700];
  for (const std::int32_t at : {0, 1, -1, 511, 4096, 0x7FFFFFFF}) {
    if (f.seek_raw(at, qf::platform::SeekOrigin::set) >= 0) (void)f.read_raw(raw, sizeof raw);
  }
  if (f.seek_raw(-3, qf::platform::SeekOrigin::end) >= 0) (void)f.read_raw(raw, sizeof raw);
  f.seek(-10, qf::platform::SeekOrigin::end);
  (void)f.read_line(line, sizeof line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qf::fuzz::MemoryDos dos;
  std::vector<std::string> names;
  for (const auto& f : qf::fuzz::split_files(std::string_view(reinterpret_cast<const char*>(data), size), "*names*")) {
    if (f.name != "*names*") {
      dos.put(f.name, f.bytes);
      continue;
    }
    std::size_t at = 0;
    while (at < f.bytes.size() && names.size() < 20) {
      std::size_t end = f.bytes.find('\n', at);
      if (end == std::string_view::npos) end = f.bytes.size();
      names.emplace_back(f.bytes.substr(at, end - at));
      at = end + 1;
    }
  }
  qf::DocumentStore store(dos, 'D', true);
  std::vector<qf::DocumentFile> open;  // several members of one package open at once
  for (const std::string& name : names) {
    for (const qf::ReadMode mode : {qf::ReadMode::text, qf::ReadMode::binary}) {
      qf::DocumentFile f = store.open(name, mode);
      if (f) read_all(f);
      qf::DocumentFile g = store.open_path(qf::document_path(name), mode);
      if (g) read_all(g);
      qf::DocumentFile s = store.open_file(store.selection_path(name), mode);
      if (s) read_all(s);
      if (f) open.push_back(std::move(f));
    }
  }
  for (qf::DocumentFile& f : open) read_all(f);
  return 0;
}
