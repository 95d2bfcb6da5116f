// The host's own command line and the terminal it needs, as a user meets them from a shell.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <unistd.h>
#include <vector>

#include "shell/host_options.h"
#include "tests/support/command.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace qf {
namespace {

std::string qf() { return std::string(QF_EXECUTABLE); }

TEST(HostCommandLine, HelpListsTheHostsOptionsAndTheProgramsOwn) {
  const test::CommandRun r = test::run_command(qf() + " --help");
  EXPECT_EQ(r.status, 0);
  for (const char* option : {"--disc DISC", "--audio FILE", "--audio-log FILE", "--find-drives", "--home FOLDER", "--no-cd-extension", "--printer DEVICE=TARGET",
                             "pdf:FILE", "--headless", "--keys", "--attrs", "--beeps", "--version", "--window", "--aspect", "-dX", "-vCARD", "-?"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option << "\n" << r.out;
  const test::CommandRun v = test::run_command(qf() + " --version");
  EXPECT_EQ(v.status, 0);
  EXPECT_TRUE(v.out.starts_with("qf ")) << v.out;
}

TEST(HostCommandLine, WithoutATerminalItSaysSoAndEnds) {
  test::TempFolder home;
  for (auto [before, after] : {std::pair{"", "< /dev/null"}, {"", "< /dev/zero"}, {"echo typed keys |", ""}}) {
    SCOPED_TRACE(std::string(before) + after);
    // Without a desktop either: with one, qf opens its window.
    const test::CommandRun r = test::run_command(std::string(before) + "env -u DISPLAY -u WAYLAND_DISPLAY " + qf() +
                                                 " --home " + home.path().string() + " " + after);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.out.find("needs a terminal"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--headless"), std::string::npos) << r.out;
  }
  // A window asked for where there is no desktop says why.
  const test::CommandRun w = test::run_command("env -u DISPLAY -u WAYLAND_DISPLAY " + qf() + " --window --home " +
                                               home.path().string() + " < /dev/null");
  EXPECT_EQ(w.status, 2);
  EXPECT_NE(w.out.find("qf: cannot open the window: no desktop"), std::string::npos) << w.out;
  // The headless runner needs none.
  EXPECT_EQ(test::run_command(qf() + " --headless --home " + home.path().string() + " --keys Enter < /dev/null").status, 0);
}

// A terminal that goes away without a hang-up signal (its other side closed) leaves the
// program reading nothing: it must end as Ctrl-C ends it, not spin.
TEST(HostTerminal, ATerminalThatGoesAwayEndsTheProgram) {
  test::TempFolder home;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave_name = ::ptsname(master);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, slave_name.c_str(), O_RDWR | O_NOCTTY, 0);
  posix_spawn_file_actions_addclose(&actions, master);
  const std::string exe = qf(), home_arg = home.path().string();
  std::string a0 = "qf", a1 = "--home";
  char* argv[] = {a0.data(), a1.data(), const_cast<char*>(home_arg.c_str()), nullptr};
  std::string term = "TERM=xterm-256color", lang = "LANG=C.UTF-8", lines = "LINES=25", cols = "COLUMNS=80";
  char* envp[] = {term.data(), lang.data(), lines.data(), cols.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp), 0);
  posix_spawn_file_actions_destroy(&actions);

  // Wait until the program has drawn its first screen.
  std::string seen;
  for (int i = 0; i < 200 && seen.find("Welcome") == std::string::npos; ++i) {
    pollfd pfd{master, POLLIN, 0};
    if (::poll(&pfd, 1, 50) > 0) {
      char buf[4096];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) seen.append(buf, static_cast<std::size_t>(n));
    }
  }
  EXPECT_NE(seen.find("Welcome"), std::string::npos);
  ::close(master);

  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 400 && done == 0; ++i) {
    done = ::waitpid(pid, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (done == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "the program went on after its terminal had gone";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
}

}  // namespace
}  // namespace qf

namespace qf {
namespace {

// The launcher's command ends with --disc when the file manager gives no file: the drives are
// then as without it. The window's options are the host's.
TEST(HostCommandLine, ALaunchersTrailingDiscAndTheWindowsOptions) {
  HostOptions o;
  std::string error;
  ASSERT_TRUE(parse_host_options({"--window", "--aspect", "--disc"}, o, error)) << error;
  EXPECT_TRUE(o.window);
  EXPECT_TRUE(o.aspect);
  EXPECT_TRUE(o.discs.empty());
  HostOptions two;
  ASSERT_TRUE(parse_host_options({"--window", "--disc", "a.cue", "--disc", "b.iso"}, two, error)) << error;
  EXPECT_EQ(two.discs, (std::vector<std::string>{"a.cue", "b.iso"}));
  EXPECT_FALSE(two.aspect);
}

}  // namespace
}  // namespace qf
