// The terminal front end as a person meets it: qf in tmux at 80 x 25, keys sent, pane captured.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/shell/shell_fixture.h"
#include "tests/support/command.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

std::string run_command(const std::string& command) { return test::run_command(command).out; }

class Tmux {
 public:
  explicit Tmux(const std::string& command) : name_("qftest" + std::to_string(::getpid())) {
    run_command("tmux kill-session -t " + name_ + " 2>/dev/null");
    run_command("tmux new-session -d -s " + name_ + " -x 80 -y 25 \"env TERM=xterm-256color LANG=C.UTF-8 " + command +
                "; echo EXITED-\\$?; sleep 60\"");
  }
  ~Tmux() { run_command("tmux kill-session -t " + name_ + " 2>/dev/null"); }
  void keys(const std::string& k) { run_command("tmux send-keys -t " + name_ + " " + k); }
  std::string pane(bool escapes = false) {
    return run_command("tmux capture-pane -p " + std::string(escapes ? "-e " : "") + "-t " + name_);
  }
  // Waits until the pane shows the text (the program runs in real time).
  bool wait_for(const std::string& text, bool escapes = false) {
    for (int i = 0; i < 100; ++i) {
      if (pane(escapes).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string name_;
};

TEST(Terminal, ShowsTheBarAndAnswersKeysInTmux) {
  if (run_command("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  test::TempFolder home, disc;
  test::write_disc(disc, test::ONE_DATABASE);
  Tmux t(std::string(QF_EXECUTABLE) + " --disc " + disc.path().string() + " --home " + home.path().string());
  ASSERT_TRUE(t.wait_for("Welcome to Quillfinder")) << t.pane();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for("│ Search    Browse    Contents    Database    Printer        Change/Exit       │")) << t.pane();
  t.keys("Right Right");
  // " Contents " in blue on light grey, the rest of the bar white on blue.
  EXPECT_TRUE(t.wait_for("\x1b[34m\x1b[47m Contents \x1b[97m\x1b[44m", true)) << t.pane(true);
  t.keys("Escape");
  ASSERT_TRUE(t.wait_for("Are you sure you want to exit?")) << t.pane();
  t.keys("y");
  ASSERT_TRUE(t.wait_for("EXITED-0")) << t.pane();
  // The exit notice stays in the terminal after the program has gone.
  EXPECT_NE(t.pane().find("Quillfinder -- Search in Seconds"), std::string::npos);
}

TEST(Terminal, CtrlCEndsTheProgramAndRestoresTheTerminal) {
  if (run_command("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  test::TempFolder home, disc;
  test::write_disc(disc, test::ONE_DATABASE);
  Tmux t(std::string(QF_EXECUTABLE) + " --disc " + disc.path().string() + " --home " + home.path().string() +
         "; tput cnorm >/dev/null; stty -a | grep -o ' icanon'");
  ASSERT_TRUE(t.wait_for("Welcome to Quillfinder")) << t.pane();
  t.keys("Enter");
  ASSERT_TRUE(t.wait_for("Change/Exit")) << t.pane();
  t.keys("C-c");
  ASSERT_TRUE(t.wait_for("EXITED-")) << t.pane();
  // The shell after the program has its line discipline back (canonical input).
  EXPECT_NE(t.pane().find(" icanon"), std::string::npos) << t.pane();
}

TEST(Terminal, TooSmallATerminalGetsAMessage) {
  if (run_command("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  test::TempFolder home, disc;
  test::write_disc(disc, test::ONE_DATABASE);
  const std::string name = "qfsmall" + std::to_string(::getpid());
  run_command("tmux new-session -d -s " + name + " -x 60 -y 20 \"env TERM=xterm-256color LANG=C.UTF-8 " +
              std::string(QF_EXECUTABLE) + " --disc " + disc.path().string() + " --home " + home.path().string() +
              "; sleep 60\"");
  std::string pane;
  for (int i = 0; i < 100 && pane.find("needs a terminal") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pane = run_command("tmux capture-pane -p -t " + name);
  }
  EXPECT_NE(pane.find("Quillfinder needs a terminal of at least 80 x 25"), std::string::npos) << pane;
  run_command("tmux resize-window -t " + name + " -x 80 -y 25");
  for (int i = 0; i < 100 && pane.find("Welcome to Quillfinder") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    pane = run_command("tmux capture-pane -p -t " + name);
  }
  EXPECT_NE(pane.find("Welcome to Quillfinder"), std::string::npos) << pane;
  run_command("tmux kill-session -t " + name);
}

}  // namespace
}  // namespace qf
