#pragma once
// One table of key names, for key scripts and for printing keys.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keyboard.h"

namespace qf::platform {

struct KeyName {
  std::string_view name;
  BiosKey key;
};

inline constexpr std::array<KeyName, 62> KEY_NAMES{{
    {"Enter", {13, 0x1C}},     {"Esc", {27, 0x01}},       {"Tab", {9, 0x0F}},
    {"Shift-Tab", {0, 0x0F}},  {"Backspace", {8, 0x0E}},  {"Delete", {0, 0x53}},
    {"Insert", {0, 0x52}},     {"Space", {32, 0x39}},     {"Up", {0, 0x48}},
    {"Down", {0, 0x50}},       {"Left", {0, 0x4B}},       {"Right", {0, 0x4D}},
    {"Home", {0, 0x47}},       {"End", {0, 0x4F}},        {"PgUp", {0, 0x49}},
    {"PgDn", {0, 0x51}},       {"F1", {0, 59}},           {"F2", {0, 60}},
    {"F3", {0, 61}},           {"F4", {0, 62}},           {"F5", {0, 63}},
    {"F6", {0, 64}},           {"F7", {0, 65}},           {"F8", {0, 66}},
    {"F9", {0, 67}},           {"F10", {0, 68}},          {"Shift-F1", {0, 84}},
    {"Shift-F2", {0, 85}},     {"Shift-F3", {0, 86}},     {"Shift-F4", {0, 87}},
    {"Shift-F5", {0, 88}},     {"Shift-F6", {0, 89}},     {"Shift-F7", {0, 90}},
    {"Shift-F8", {0, 91}},     {"Shift-F9", {0, 92}},     {"Shift-F10", {0, 93}},
    {"Alt-A", {0, 30}},        {"Alt-B", {0, 48}},        {"Alt-C", {0, 46}},
    {"Alt-D", {0, 32}},        {"Alt-E", {0, 18}},        {"Alt-F", {0, 33}},
    {"Alt-G", {0, 34}},        {"Alt-H", {0, 35}},        {"Alt-I", {0, 23}},
    {"Alt-J", {0, 36}},        {"Alt-K", {0, 37}},        {"Alt-L", {0, 38}},
    {"Alt-M", {0, 50}},        {"Alt-N", {0, 49}},        {"Alt-O", {0, 24}},
    {"Alt-P", {0, 25}},        {"Alt-Q", {0, 16}},        {"Alt-R", {0, 19}},
    {"Alt-S", {0, 31}},        {"Alt-T", {0, 20}},        {"Alt-U", {0, 22}},
    {"Alt-V", {0, 47}},        {"Alt-W", {0, 17}},        {"Alt-X", {0, 45}},
    {"Alt-Y", {0, 21}},        {"Alt-Z", {0, 44}},
}};

// The key of a name in the table; a name that is not there does not compile.
consteval BiosKey named_key(std::string_view name) {
  for (const KeyName& k : KEY_NAMES)
    if (k.name == name) return k.key;
  throw "no key of that name";
}

std::optional<BiosKey> key_by_name(std::string_view name);
// The key's name, or its character for a plain key without a name.
std::string key_name(BiosKey key);

}  // namespace qf::platform
