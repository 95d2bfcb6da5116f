// The small files of a disc and of the start-up directory, each read from the same bytes:
// a database's exclude.wrd and PRINTER.CFG.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalogue/catalogue.h"
#include "catalogue/catalogue_state.h"
#include "fuzz/memory_dos.h"
#include "output/printer_config.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  qf::fuzz::MemoryDos dos;
  dos.put("DB\\exclude.wrd", bytes);
  dos.put("PRINTER.CFG", bytes);
  qf::ExcludedWords words;
  qf::load_excluded_words(dos, words, "DB");
  (void)words.contains("the");
  (void)words.contains("");
  (void)qf::load_printer_settings(dos);
  return 0;
}
