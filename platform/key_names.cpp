/*
 * Searches the key table from the top in both directions; the first match wins and names are
 * case-sensitive.
 */
#include "platform/key_names.h"

namespace qf::platform {

std::optional<BiosKey> key_by_name(std::string_view name) {
  for (const KeyName& k : KEY_NAMES)
    if (k.name == name) return k.key;
  return std::nullopt;
}

std::string key_name(BiosKey key) {
  for (const KeyName& k : KEY_NAMES)
    if (k.key == key) return std::string(k.name);
  return std::string(1, static_cast<char>(key.ch));
}

}  // namespace qf::platform
