// The website's search, as the search module runs it in a browser: a query from the page's
// address over a database's index files as the site ships them (through ShippedFiles), and the
// terms a page's address carries marked in a text. Whatever the bytes, it answers in JSON.
//
// Input: "@@query\n", "@@highlight\n", "@@text\n" and the files ("@@DB\words.idx\n", ...),
// each up to the next "\n@@"; bytes before the first marker are the query.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "export/browser/shipped_files.h"
#include "export/browser/site_query.h"
#include "fuzz/memory_dos.h"

namespace {

class Files final : public qf::ShippedSource {
 public:
  std::map<std::string, std::string> bytes;
  long size(const std::string& key) override {
    const auto at = bytes.find(key);
    return at == bytes.end() ? -1 : static_cast<long>(at->second.size());
  }
  long read(const std::string& key, std::uint64_t offset, void* into, long count) override {
    const auto at = bytes.find(key);
    if (at == bytes.end() || count < 0) return -1;
    if (offset >= at->second.size()) return 0;
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), at->second.size() - offset);
    at->second.copy(static_cast<char*>(into), n, offset);
    return static_cast<long>(n);
  }
};

// The answer is always an object or a list, whole.
void check_json(const std::string& s, char open, char close) {
  if (s.empty() || s.front() != open || s.back() != close) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Files files;
  std::string query, highlight, text;
  for (const auto& f : qf::fuzz::split_files(std::string_view(reinterpret_cast<const char*>(data), size), "query")) {
    if (f.name == "query") query = f.bytes;
    else if (f.name == "highlight") highlight = f.bytes;
    else if (f.name == "text") text = f.bytes;
    else files.bytes[qf::shipped_key(f.name)] = std::string(f.bytes);
  }
  qf::ShippedFiles dos(files);
  for (const char* index : {"words", "authors"}) check_json(qf::site_query(dos, "DB", index, query), '{', '}');
  check_json(qf::site_marks(highlight, text), '[', ']');
  // The terms of a query come back as they went.
  const std::string r = qf::site_query(dos, "DB", "words", query);
  if (const std::size_t at = r.find("\"highlight\":"); at != std::string::npos) (void)qf::site_marks(r.substr(at), text);
  return 0;
}
