// The header of a document: read from a plain file and from the store, text and binary.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "documents/document_header.h"
#include "documents/document_store.h"
#include "fuzz/memory_dos.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qf::fuzz::MemoryDos dos;
  dos.put("QF\\GEN0\\GEN00001.txt", bytes);
  {
    qf::platform::File f = qf::platform::File::open(dos, "\\QF\\GEN0\\GEN00001.txt", "rt");
    qf::FileLineSource source(f);
    qf::DocumentHeader h;
    qf::parse_document_header(source, h);
  }
  qf::DocumentStore store(dos, 'D', false);
  for (const qf::ReadMode mode : {qf::ReadMode::text, qf::ReadMode::binary}) {
    qf::DocumentFile f = store.open("GEN00001.txt", mode);
    if (!f) continue;
    const qf::DocumentHeader h = qf::read_document_header(f);
    // The body from where the header says it begins.
    if (f.seek(h.body_position, qf::platform::SeekOrigin::set) == 0) {
      char line[qf::HEADER_LINE_SIZE];
      for (int i = 0; i < 10000 && f.read_line(line, sizeof line); ++i) {
      }
    }
  }
  return 0;
}
