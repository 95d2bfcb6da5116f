#pragma once
// The text attributes the program draws with, named by their colours (foreground on
// background; the high bit makes the foreground flash). Each attribute has this one name,
// whatever it is used for.
namespace qf {

inline constexpr int BLACK_ON_BLACK = 0x00;
inline constexpr int CYAN_ON_BLACK = 0x03;
inline constexpr int GREY_ON_BLACK = 0x07;
inline constexpr int LIGHT_BLUE_ON_BLACK = 0x09;
inline constexpr int YELLOW_ON_BLACK = 0x0E;
inline constexpr int WHITE_ON_BLACK = 0x0F;
inline constexpr int WHITE_ON_BLUE = 0x1F;
inline constexpr int BLUE_ON_CYAN = 0x31;
inline constexpr int WHITE_ON_CYAN = 0x3F;
inline constexpr int WHITE_ON_RED = 0x4F;
inline constexpr int BLACK_ON_GREY = 0x70;
inline constexpr int BLUE_ON_GREY = 0x71;
inline constexpr int RED_ON_GREY = 0x74;
inline constexpr int FLASHING_WHITE_ON_BLUE = 0x9F;
inline constexpr int FLASHING_WHITE_ON_RED = 0xCF;

}  // namespace qf
