#pragma once
// Runs a shell command for the tests that drive qf as a person would: its output (standard
// output and error together) and exit status.
#include <string>

namespace qf::test {

struct CommandRun {
  std::string out;
  int status = -1;  // the exit code, or -1 when the command did not exit normally
};

CommandRun run_command(const std::string& command);

}  // namespace qf::test
