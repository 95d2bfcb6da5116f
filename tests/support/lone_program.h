#pragma once
// A copy of qf alone in a folder of its own, as a program installed without its modules (the
// figure window, the sound output, PDF printouts, figures in the terminal) would run.
#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace qf::test {

class LoneProgram {
 public:
  LoneProgram() { std::filesystem::copy_file(QF_EXECUTABLE, program_); }
  std::string path() const { return program_.string(); }

 private:
  TempFolder folder_;
  std::filesystem::path program_ = folder_.path() / "qf";
};

}  // namespace qf::test
