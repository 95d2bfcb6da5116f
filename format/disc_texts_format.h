#pragma once
// The short texts in a disc's root that are shown as they stand, one line of the file a line
// of the screen (text files; the builder writes CR LF line ends):
//     disclaim.txt   the disclaimer: at most 17 lines of 61 characters (its frame's inside)
//     publish.txt    the publisher's screen: at most 24 lines of 79 characters
//     search.dat     the names of the Search menu's rows, and browse.dat those of the Browse
//                    menu: one name a line, at most 4 names of at most 18 characters (a longer
//                    line is read on as the next name)
// The program shows what fits and passes over the rest.
#include <cstddef>

namespace qf {

inline constexpr int DISCLAIMER_LINES = 17;
inline constexpr int DISCLAIMER_WIDTH = 61;
inline constexpr int PUBLISHER_LINES = 24;
inline constexpr int PUBLISHER_WIDTH = 79;
inline constexpr int MENU_NAMES = 4;
inline constexpr int MENU_NAME_MAX = 18;

}  // namespace qf
