// The text rule for what reaches the user: host bytes of any kind (a file name, a cue sheet's
// token) and a disc's bytes come out as valid UTF-8 without a control character, and the rule
// leaves its own output as it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "format/user_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const std::string& shown : {qf::host_text(bytes), qf::disc_text(bytes)}) {
    if (qf::host_text(shown) != shown) std::abort();
    const std::string json = qf::json_string(shown);
    if (json.size() < 2 || json.front() != '"' || json.back() != '"') std::abort();
  }
  return 0;
}
