#pragma once
// A small disc that has every kind of screen, and a walk through them: for the tests that show
// a disc in each of its forms (a folder, an image of each kind) gives the same screens.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace qf::test {

// The disc's one database (KJV, "The Holy Bible"): its contents, two documents and a table.
// The disc's own files (disc.txt, the messages, the help) are each test's.
void write_walk_database(const TempFolder& src);

// Welcome, help, the disclaimer, the database list, the bar, a search with its count, the
// title list, a document, the contents, a table, the exit notice.
inline constexpr const char* SCREEN_WALK =
    "@screen F1 @screen Esc Enter @screen Enter @screen Enter @screen shepherd Enter @screen F10 @screen Esc "
    "@screen Esc c Enter @screen Enter @screen Esc Down Down Enter @screen Esc Esc Esc Alt-X y";

// The screens of SCREEN_WALK in a headless run of `disc`, and the last screen after it.
std::vector<std::string> walk_screens(const std::filesystem::path& home, const std::filesystem::path& disc);

}  // namespace qf::test
