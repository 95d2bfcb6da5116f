#pragma once
// How the benchmarks start the programs they measure.
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <string>
#include <vector>

// Starts the program `args[0]` with `args`, its descriptor `fd` on /dev/null (opened with
// `flags`, O_WRONLY for an output, O_RDONLY for an input); its pid, or -1 when it cannot be
// started.
inline pid_t start_program(std::vector<std::string> args, int fd, int flags) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", flags, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}
