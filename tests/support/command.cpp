/*
 * Runs a command through popen and gathers its merged output until end of file, after which pclose
 * yields the status.
 */
#include "tests/support/command.h"

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace qf::test {

CommandRun run_command(const std::string& command) {
  CommandRun r;
  // If popen fails, the empty output and status -1 stand.
  if (FILE* f = popen((command + " 2>&1").c_str(), "r")) {
    std::array<char, 4096> buf{};
    std::size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), f)) > 0) r.out.append(buf.data(), n);
    const int st = pclose(f);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  return r;
}

}  // namespace qf::test
