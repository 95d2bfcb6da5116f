// The headless key scripts (`qf --headless --keys`).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/headless/headless_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qf::platform::HeadlessKeyboard keyboard;
  std::string error;
  if (keyboard.load_script(std::string_view(reinterpret_cast<const char*>(data), size), error)) {
    try {
      for (std::size_t i = 0; i < 10000 && keyboard.keys_left() > 0; ++i) {
        (void)keyboard.key_waiting();
        (void)keyboard.wait_key();
      }
    } catch (const qf::platform::RunEnded&) {
      // A script that ends in a snapshot is used up once the snapshot is taken.
    }
  }
  return 0;
}
