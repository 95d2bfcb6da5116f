// MENUTEXT.DAT and MENUTEXT.IDX: the records, the database list, level 1 of each database's
// contents, the entries of every record, the title list of every indexed document, and what the
// shell's commands read: each database's contents tree and the documents by database.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "catalogue/catalogue.h"
#include "catalogue/contents.h"
#include "catalogue/contents_state.h"
#include "catalogue/entry_list.h"
#include "fuzz/memory_dos.h"

namespace {

struct Walk {
  qf::fuzz::MemoryDos dos;
  qf::Catalogue catalogue;
  qf::ContentsState contents;
  qf::EntryList list;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto w = std::make_unique<Walk>();
  for (const auto& f : qf::fuzz::split_files(std::string_view(reinterpret_cast<const char*>(data), size), "MENUTEXT.DAT"))
    w->dos.put(f.name, f.bytes);
  qf::Catalogue& c = w->catalogue;
  c.load_index(w->dos, "\\MENUTEXT.IDX");
  // The database list, as the disc's start reads it.
  if (!c.open_records(w->dos, "\\MENUTEXT.DAT")) return 0;
  for (int d = 0; d < c.database_count(); ++d) {
    qf::prepare_contents(c, w->contents, w->list, d);
    c.contents_tree(d);
  }

  // Every record as the start of an entry, in either kind of section.
  const int records = c.record_count();
  for (int r = 1; r <= records && r <= 300; ++r) {
    for (const qf::SectionKind kind : {qf::SectionKind::other, qf::SectionKind::a_family}) {
      w->list.clear();
      int at = r;
      c.append_entry(w->list, at, kind);
    }
  }

  qf::DocSet all;
  for (std::size_t d = 0; d < c.document_count() && d < static_cast<std::size_t>(qf::MAX_DOCUMENTS); ++d)
    all.add(static_cast<int>(d));
  w->list.clear();
  c.build_title_slice(all, w->list, 0, 40, qf::SectionKind::other);
  c.documents_by_database();
  return 0;
}
