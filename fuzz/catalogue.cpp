// MENUTEXT.DAT and MENUTEXT.IDX: the records, the database list, level 1 of each database's
// contents, the entries of every record and the title list of every indexed document.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "catalogue/catalogue.h"
#include "catalogue/contents.h"
#include "catalogue/contents_state.h"
#include "catalogue/entry_list.h"
#include "catalogue/title_list.h"
#include "fuzz/memory_dos.h"

namespace {

struct Walk {
  qf::fuzz::MemoryDos dos;
  qf::CatalogueState catalogue;
  qf::ContentsState contents;
  qf::EntryList list;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto w = std::make_unique<Walk>();
  for (const auto& f : qf::fuzz::split_files(std::string_view(reinterpret_cast<const char*>(data), size), "MENUTEXT.DAT"))
    w->dos.put(f.name, f.bytes);
  qf::CatalogueState& c = w->catalogue;
  qf::load_catalogue_index(w->dos, c, "\\MENUTEXT.IDX");
  c.file = qf::platform::File::open(w->dos, "\\MENUTEXT.DAT", "rb");
  if (!c.file) return 0;

  // The database list, as the disc's start reads it.
  int n = 1;
  while (n < 100 && qf::read_catalogue_record(c, n) == 0 && c.record.type == '*') {
    if (n == 1) c.packed_store = qf::has_packed_mark(c.record_bytes.data());
    ++c.header_count;
    ++n;
  }
  for (n = c.header_count + 2; c.database_count < qf::MAX_DATABASES; ++n) {
    if (qf::read_catalogue_record(c, n) != 0 || c.record.type != 'S') break;
    qf::DatabaseEntry& e = c.databases[static_cast<std::size_t>(c.database_count++)];
    e.code = c.record.second_code.substr(0, qf::DATABASE_CODE_MAX);
    e.title = c.record.text.substr(0, qf::DATABASE_TITLE_MAX);
    e.section = c.record.number;
  }
  for (int d = 0; d < c.database_count; ++d) {
    c.section_kind = qf::SectionKind::other;
    qf::prepare_contents(c, w->contents, w->list, d);
  }

  // Every record as the start of an entry.
  const long records = c.file.length() / qf::CATALOGUE_RECORD_SIZE + 1;
  for (int r = 1; r <= records && r <= 300; ++r) {
    w->list.clear();
    int at = r;
    qf::append_entry(c, w->list, at);
  }

  qf::DocSet all;
  for (std::size_t d = 0; d < c.index.size() && d < static_cast<std::size_t>(qf::MAX_DOCUMENTS); ++d) all.add(static_cast<int>(d));
  w->list.clear();
  qf::build_title_slice(all, c, w->list, 0, 40);
  return 0;
}
