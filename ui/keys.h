#pragma once
// Key codes: the character of a plain key, 1000 + the BIOS scan code of an extended key,
// 127 for Delete.
namespace qf {

struct Program;

using KeyCode = int;

inline constexpr KeyCode KEY_BACKSPACE = 8;
inline constexpr KeyCode KEY_TAB = 9;
inline constexpr KeyCode KEY_ENTER = 13;
inline constexpr KeyCode KEY_ESCAPE = 27;
inline constexpr KeyCode KEY_SPACE = 32;
inline constexpr KeyCode KEY_DELETE = 127;
inline constexpr KeyCode KEY_EXTENDED = 1000;
inline constexpr KeyCode KEY_SHIFT_TAB = 1015;
inline constexpr KeyCode KEY_ALT_E = 1018;
inline constexpr KeyCode KEY_ALT_P = 1025;
inline constexpr KeyCode KEY_ALT_S = 1031;
inline constexpr KeyCode KEY_ALT_D = 1032;
inline constexpr KeyCode KEY_ALT_X = 1045;
inline constexpr KeyCode KEY_ALT_C = 1046;
inline constexpr KeyCode KEY_ALT_B = 1048;
inline constexpr KeyCode KEY_F1 = 1059;
inline constexpr KeyCode KEY_F2 = 1060;
inline constexpr KeyCode KEY_F3 = 1061;
inline constexpr KeyCode KEY_F4 = 1062;
inline constexpr KeyCode KEY_F5 = 1063;
inline constexpr KeyCode KEY_F6 = 1064;
inline constexpr KeyCode KEY_F7 = 1065;
inline constexpr KeyCode KEY_F8 = 1066;
inline constexpr KeyCode KEY_F9 = 1067;
inline constexpr KeyCode KEY_F10 = 1068;
inline constexpr KeyCode KEY_HOME = 1071;
inline constexpr KeyCode KEY_UP = 1072;
inline constexpr KeyCode KEY_PGUP = 1073;
inline constexpr KeyCode KEY_LEFT = 1075;
inline constexpr KeyCode KEY_RIGHT = 1077;
inline constexpr KeyCode KEY_END = 1079;
inline constexpr KeyCode KEY_DOWN = 1080;
inline constexpr KeyCode KEY_PGDN = 1081;
inline constexpr KeyCode KEY_INSERT = 1082;
inline constexpr KeyCode KEY_SHIFT_F1 = 1084;
inline constexpr KeyCode KEY_SHIFT_F3 = 1086;
inline constexpr KeyCode KEY_SHIFT_F10 = 1093;

// Waits for a key (DOS console input without echo). Never returns 0.
KeyCode read_key(Program& p);
// DOS console input without echo, one character: an extended key gives 0, then its scan code.
int read_raw_char(Program& p);
bool key_waiting(Program& p);
bool numlock_on(Program& p);
KeyCode keypad_to_cursor(KeyCode k);
// read_key, with the keypad digits turned into cursor keys while Num Lock is on.
KeyCode read_menu_key(Program& p);
bool is_menu_accelerator(KeyCode k);

}  // namespace qf
