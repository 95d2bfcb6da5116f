// A query line evaluated against an index: the keys it looks up, their postings, the phrase
// and proximity checks. The input's first part is the typed line (read as a word line and as
// an author line), then "@@idx" and "@@mas" hold the two files.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "catalogue/catalogue_state.h"
#include "fuzz/memory_dos.h"
#include "search/evaluate.h"
#include "search/index_files.h"
#include "search/phrase.h"
#include "search/query_parse.h"

namespace {

struct Work {
  qf::fuzz::MemoryDos dos;
  qf::IndexState ix;
  qf::QueryWork query;
  qf::ExcludedWords excluded;
  qf::DocSet out;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto w = std::make_unique<Work>();
  std::string line;
  for (const auto& f : qf::fuzz::split_files(std::string_view(reinterpret_cast<const char*>(data), size), "*line*")) {
    if (f.name == "*line*")
      line = std::string(f.bytes.substr(0, 200));
    else
      w->dos.put(f.name, f.bytes);
  }
  if (qf::open_index(w->ix, w->dos, "mas", "idx") != 0) return 0;
  // A small memory allowance, so that the check's own limit is met too.
  w->query.phrase.memory_limit = 64 * 1024;
  const std::string_view exclude = "of\0an\0";
  w->excluded.assign(exclude);
  for (const qf::IndexKind kind : {qf::IndexKind::words, qf::IndexKind::authors}) {
    const qf::ParsedLine parsed = qf::parse_query_line(kind, line);
    w->query.expansions.clear();
    w->out.clear();
    (void)qf::evaluate_line(w->ix, parsed, 0, w->excluded, w->query, w->out);
    // The checks on their own, with the entries the words stand at, on the documents of the
    // first word.
    if (parsed.count > 1) {
      std::array<qf::WordRecord, qf::MAX_LINE_WORDS> words = parsed.words;
      qf::DocSet first;
      for (int k = 0; k < parsed.count; ++k) {
        qf::WordRecord& word = words[static_cast<std::size_t>(k)];
        std::string key;
        if (qf::locate_key(w->ix, word.text) < 0 ||
            qf::read_entry(w->ix, key, word.documents, word.postings_offset) != 1)
          continue;
        qf::postings_to_docset(w->ix, word.postings_offset, word.documents, w->out,
                               w->ix.word_places[static_cast<std::size_t>(k)]);
        if (k == 0) first = w->out;
      }
      qf::DocSet candidates = first;
      qf::PhraseLimits limits;
      limits.memory_limit = 64 * 1024;
      (void)qf::check_phrase(w->ix, limits, parsed.count, words.data(), candidates);
      candidates = first;
      qf::check_proximity(w->ix, parsed.count, words.data(), candidates);
    }
  }
  qf::close_index(w->ix);
  return 0;
}
