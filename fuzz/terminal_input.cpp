// What a terminal sends (keys, escape sequences, mouse reports, answers to the graphics
// queries), made into keys. Each input byte is a character; a byte 0xFF lets the escape
// delay pass.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/host_terminal_keys.h"
#include "platform/host/terminal_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qf::platform::TerminalKeyDecoder decoder;
  long now = 0;
  std::size_t keys = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0xFF) {
      now += qf::platform::TerminalKeyDecoder::ESCAPE_DELAY_MS + 1;
      keys += decoder.time_passed(now).size();
      continue;
    }
    keys += decoder.character(data[i], now).size();
    ++now;
  }
  keys += decoder.time_passed(now + 1000).size();
  // No input gives more keys than it has characters (an Escape and what it gathered at most).
  if (keys > size + 1) __builtin_trap();
  qf::platform::TerminalAbilities abilities;
  std::string typed;
  (void)qf::platform::read_terminal_answers(std::string_view(reinterpret_cast<const char*>(data), size), abilities, typed);
  // What is left for the keys is never more than what came.
  if (typed.size() > size) __builtin_trap();
  return 0;
}
