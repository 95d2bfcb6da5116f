// A disc's catalogue as a person reads it: its databases and their contents, one entry a
// line, indented by level ("qfmkdisc --list DISC_DIR").
#pragma once

#include <filesystem>
#include <string>

namespace qfmkdisc {

// The listing of the disc folder `disc`; false with `error` when its catalogue cannot be
// read or a record number in it leads nowhere.
bool list_disc(const std::filesystem::path& disc, std::string& listing, std::string& error);

}  // namespace qfmkdisc
