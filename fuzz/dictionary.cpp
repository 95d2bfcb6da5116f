// A dictionary (.idx) with its postings (.mas): the header, the letter table, the block keys,
// block loads, the blocks a prefix's scan asks for, key lookup, the key window and the cursor
// moved both ways, and each key's postings read into a document set.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "fuzz/memory_dos.h"
#include "search/index_files.h"

namespace {

struct Work {
  qf::fuzz::MemoryDos dos;
  qf::IndexState ix;
  qf::DocSet set;
};

void read_postings(Work& w) {
  std::string key;
  int documents = 0;
  std::uint32_t offset = 0;
  if (qf::read_entry(w.ix, key, documents, offset) == 1) {
    w.set.clear();
    qf::postings_to_docset(w.ix, offset, documents, w.set);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto w = std::make_unique<Work>();
  std::string idx, mas;
  for (const auto& f : qf::fuzz::split_files(std::string_view(reinterpret_cast<const char*>(data), size), "x.idx")) {
    w->dos.put(f.name, f.bytes);
    const std::string_view ext = f.name.size() >= 4 ? std::string_view(f.name).substr(f.name.size() - 4) : "";
    if ((ext == ".idx" || ext == ".IDX") && idx.empty()) idx = f.name;
    if ((ext == ".mas" || ext == ".MAS") && mas.empty()) mas = f.name;
  }
  if (mas.empty()) {
    mas = "x.mas";
    w->dos.put(mas, "");
  }
  qf::IndexState& ix = w->ix;
  if (qf::open_index(ix, w->dos, mas, idx) != 0) return 0;
  for (int b = -1; b <= ix.header.last_block + 1 && b < 40; ++b) qf::load_block(ix, b);
  // Two of the names a run looks up, so that each run stays cheap; the input's size picks them.
  static const char* const names[] = {"", "lamb", "m", "\x7f"};
  for (const char* name : {names[size % 4], names[(size / 4 + 1 + size) % 4]}) {
    (void)qf::estimate_block(ix, name);
    qf::will_need_prefix_blocks(ix, name);
    qf::FoundKey found;
    (void)qf::find_word(ix, name, found);
    (void)qf::find_key(ix, name);
    if (qf::locate_key(ix, name) < 0) continue;
    read_postings(*w);
    for (int e = -2; e < qf::WINDOW_ENTRIES + 2; e += 7) (void)qf::window_key(ix, e);
    // Down to the end a line and a page at a time, then back up.
    for (int i = 0; i < 24; ++i) {
      const long before = qf::cursor_position(ix);
      qf::move_cursor(ix, 1, i % 5 == 4);
      if (i % 4 == 0) read_postings(*w);
      if (qf::cursor_position(ix) == before && qf::window_at_end_of_index(ix)) break;
    }
    for (int i = 0; i < 24; ++i) {
      const long before = qf::cursor_position(ix);
      qf::move_cursor(ix, -1, i % 5 == 4);
      if (i % 4 == 0) read_postings(*w);
      if (qf::cursor_position(ix) == before) break;
    }
  }
  qf::close_index(ix);
  return 0;
}
