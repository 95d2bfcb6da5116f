#pragma once
// The smallest disc a printout or a copy is made from: one database (BIB, "The Holy Bible") of
// one document, Genesis 1, a single line of text.
#include <filesystem>

#include "tests/support/temp_folder.h"

namespace qf::test {

// Writes the disc's source into `source` and builds the disc at `disc`; its one document is
// then `disc`/QF/BI00/BI000.txt. A build that fails fails the test.
void build_genesis_disc(const TempFolder& source, const std::filesystem::path& disc);

}  // namespace qf::test
