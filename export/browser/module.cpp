// The search module of an exported website: the program's search engine built for the browser
// (by emcc, into one script that holds its code). The page hands it the shipped files through
// two functions of its own, qfSize and qfRead, given when the module is made.
#include <emscripten/bind.h>
#include <emscripten/emscripten.h>

#include <string>

#include "export/browser/shipped_files.h"
#include "export/browser/site_query.h"

namespace {

// clang-format off
EM_JS(double, page_file_size, (const char* key), {
  return Module.qfSize ? Module.qfSize(UTF8ToString(key)) : -1;
});
EM_JS(double, page_file_read, (const char* key, double offset, void* into, double count), {
  return Module.qfRead ? Module.qfRead(UTF8ToString(key), offset, into, count, HEAPU8) : -1;
});
// clang-format on

class PageFiles final : public qf::ShippedSource {
 public:
  long size(const std::string& key) override { return static_cast<long>(page_file_size(key.c_str())); }
  long read(const std::string& key, std::uint64_t offset, void* into, long count) override {
    return static_cast<long>(page_file_read(key.c_str(), static_cast<double>(offset), into, static_cast<double>(count)));
  }
};

std::string search(const std::string& code, const std::string& index, const std::string& query) {
  PageFiles page;
  qf::ShippedFiles files(page);
  return qf::site_query(files, code, index, query);
}

std::string marks(const std::string& highlight, const std::string& text) { return qf::site_marks(highlight, text); }

}  // namespace

EMSCRIPTEN_BINDINGS(quillfinder_search) {
  emscripten::function("search", &search);
  emscripten::function("marks", &marks);
}
