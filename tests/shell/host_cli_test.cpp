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
#include "tests/shell/shell_fixture.h"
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

// The shell commands as a shell runs them: what goes to standard output, what to standard
// error, and the status, for the slips and the questions of a first hour.
TEST(ShellCommands, OutputsAndStatusesAsAShellSeesThem) {
  test::TempFolder t;
  const std::string err = (t.path() / "err").string();
  const std::string qfmkdisc = QFMKDISC_EXECUTABLE;
  const std::string demo_cue = std::string(QF_BINARY_DIR) + "/demo-disc.cue";
  const std::string valid_json = " | python3 -c 'import json, sys; d = json.load(sys.stdin); print(\"JSON\", sorted(d))'";
  struct Case {
    std::string command;  // after qf, unless it names qfmkdisc
    int status;
    std::vector<std::string> out, error;  // what each holds
    bool quiet = false;                    // nothing on standard error
  } cases[] = {
      {"serach love", 2, {}, {"qf: unknown command 'serach'; did you mean search?"}},
      {"lsit", 2, {}, {"did you mean list?"}},
      {"exprot --format html out", 2, {}, {"did you mean export?"}},
      {"E", 2, {}, {"unknown command 'E'; the commands are search, show, list and export"}},
      {"demo-disc.iso", 2, {}, {"to read a disc, give qf --disc demo-disc.iso"}},
      {"--help", 0, {"  search ", "  show ", "  list ", "  export ", "--disc DISC"}, {}, true},
      {qfmkdisc + " --help", 0, {"Usage: qfmkdisc SOURCE_DIR", "--packed", "--jobs N", "--audio-first", "--bin-per-track",
                                 "--mode2", "--list DISC_DIR", "--version", "Exit status"}, {}, true},
      {qfmkdisc + " --version", 0, {"qfmkdisc 1."}, {}, true},
      {qfmkdisc, 2, {}, {"Usage: qfmkdisc", "qfmkdisc --help describes the options"}},
      {qfmkdisc + " --pakced src out", 2, {}, {"qfmkdisc: unknown option --pakced\nUsage: qfmkdisc"}},
      {qfmkdisc + " --list " + demo_cue, 1, {},
       {"demo-disc.cue is a file, and --list reads a disc folder (qf list --disc " + demo_cue + " reads a disc image)"}},
      {"show 'Psalms 23'", 2, {}, {"qf show: the disc holds no document named 'Psalms 23'"}},
      {"show KJ0EF.txt", 0, {"1 The LORD is my shepherd; I shall not want."}, {}, true},
      {"show --json KJ0EF.txt" + valid_json, 0, {"JSON ['header', 'name', 'text']"}, {}, true},
      {"show --json --header KJ0EF.txt" + valid_json, 0, {"JSON ['header', 'name']"}, {}, true},
      {"list --json" + valid_json, 0, {"JSON ['databases', 'documents', 'packed', 'records']"}, {}, true},
      {"search --json --context --limit 2 firmament" + valid_json, 0, {"JSON ['database', 'index', 'lines', 'titles']"}, {}, true},
      // Not a terminal: the lines of each title plain, as grep prints them into a pipe.
      {"search --context firmament", 0,
       {"KJ001.txt     Genesis 1\n  9: 6 And God said, Let there be a firmament in the midst of the waters, and let it\n"}, {}, true},
      {"search '\"still waters\"'", 0, {"use  still waters ", "2 documents", "KJ0EF.txt     Psalms 23"}, {}, true},
      {"search --limit 1 love", 0, {"211 documents\nKJ000.txt     Genesis, the whole book\nand 210 more titles\n"}, {}, true},
      {"search --limit -1 love", 2, {}, {"--limit takes a number of titles"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const bool own = c.command.starts_with("/");
    const test::CommandRun r = test::run_command("(cd " + t.path().string() + " && " + (own ? "" : qf() + " ") + c.command +
                                                 " 2>" + err + ")");
    const std::string errors = test::read_file(err);
    EXPECT_EQ(r.status, c.status) << r.out << errors;
    for (const std::string& o : c.out) EXPECT_NE(r.out.find(o), std::string::npos) << o << "\n" << r.out;
    for (const std::string& e : c.error) EXPECT_NE(errors.find(e), std::string::npos) << e << "\n" << errors;
    if (c.quiet) {
      EXPECT_EQ(errors, "");
    }
    if (!c.error.empty()) {
      EXPECT_EQ(r.out, "");
    }
  }
}

// On a terminal qf search --context marks the hits as grep --color does; NO_COLOR and a dumb
// terminal keep them plain.
TEST(ShellCommands, ContextHitsAreMarkedOnATerminal) {
  if (test::run_command("command -v tmux").out.empty()) GTEST_SKIP() << "tmux is not installed";
  struct Case {
    const char* env;
    bool marked;
  } cases[] = {{"TERM=xterm-256color", true}, {"TERM=xterm-256color NO_COLOR=1", false}, {"TERM=dumb", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.env);
    const std::string name = "qfcolour" + std::to_string(::getpid());
    test::run_command("tmux new-session -d -s " + name + " -x 120 -y 25 \"env " + c.env + " " + qf() +
                      " search --context --limit 1 firmament; echo EXITED-\\$?; sleep 30\"");
    std::string pane;
    for (int i = 0; i < 100 && pane.find("EXITED-") == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      pane = test::run_command("tmux capture-pane -e -p -t " + name).out;
    }
    test::run_command("tmux kill-session -t " + name);
    EXPECT_NE(pane.find("EXITED-0"), std::string::npos) << pane;
    // tmux keeps bold red as two attributes, the number's green as its colour.
    EXPECT_EQ(pane.find("\x1b[1m\x1b[31mfirmament") != std::string::npos, c.marked) << pane;
    EXPECT_EQ(pane.find("\x1b[32m13") != std::string::npos, c.marked) << pane;
    EXPECT_NE(pane.find("6 And God said, Let there be a"), std::string::npos) << pane;
  }
}

// bash completion as bash runs it: the commands, each command's options, the values of the
// options that take a few, and the database codes of the disc given (the demo disc's without
// one) for --database.
TEST(ShellCommands, BashCompletesCommandsOptionsAndDatabaseCodes) {
  if (test::run_command("command -v bash").out.empty()) GTEST_SKIP() << "bash is not installed";
  test::TempFolder disc;
  test::write_disc(disc, {{"BIBLE", "The Holy Bible"}, {"PSALMS", "The Psalms"}});
  const std::string completion = std::string(QF_SOURCE_DIR) + "/tools/completion/";
  struct Case {
    std::string script;  // the completion file
    std::vector<std::string> words;  // the command line, the word completed last
    std::string offered;
  } cases[] = {
      {"qf", {"qf", ""}, "search show list export"},
      {"qf", {"qf", "se"}, "search"},
      {"qf", {"qf", "--di"}, "--disc"},
      {"qf", {"qf", "search", "--"}, "--disc --database --index --json --queries --context --limit --help"},
      {"qf", {"qf", "show", "--"}, "--disc --header --json --help"},
      {"qf", {"qf", "list", "--j"}, "--json"},
      {"qf", {"qf", "export", "--format", ""}, "html markdown jsonl"},
      {"qf", {"qf", "export", "--"}, "--disc --audio --database --format --bulk --audio-format --force --help"},
      {"qf", {"qf", "export", "--audio-format", "f"}, "flac"},
      {"qf", {"qf", "export", "--audio", (disc.path() / "MENUTEXT.I").string()}, (disc.path() / "MENUTEXT.IDX").string()},
      {"qf", {"qf", "search", "--index", "a"}, "authors"},
      {"qf", {"qf", "search", "--database", ""}, "KJV DEVIL READ all"},
      {"qf", {"qf", "export", "--disc", disc.path().string(), "--database", ""}, "BIBLE PSALMS all"},
      {"qf", {"qf", "search", "--disc", disc.path().string(), "--database", "P"}, "PSALMS"},
      {"qf", {"qf", "search", "love"}, ""},
      {"qfmkdisc", {"qfmkdisc", "--b"}, "--bin-per-track"},
  };
  for (const Case& c : cases) {
    std::string words;
    for (std::size_t i = 0; i < c.words.size(); ++i) words += " '" + (i == 0 && c.script == "qf" ? qf() : c.words[i]) + "'";
    SCOPED_TRACE(words);
    const test::CommandRun r = test::run_command(
        "bash -c 'source \"$0\"; COMP_WORDS=(\"${@}\"); COMP_CWORD=$(($# - 1)); _" + c.script +
        "; echo \"${COMPREPLY[*]}\"' " + completion + c.script + words);
    EXPECT_EQ(r.out, c.offered + "\n");
  }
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
  // O_NOCTTY keeps the test process from taking the new terminal as its controlling one.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  // Copied at once, since ptsname returns a buffer that a later call may overwrite.
  const std::string slave_name = ::ptsname(master);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child opens the terminal as its standard streams, again with O_NOCTTY: were it the
  // controlling terminal, closing the master could send the hang-up signal that this test must do
  // without.
  for (int fd : {0, 1, 2}) posix_spawn_file_actions_addopen(&actions, fd, slave_name.c_str(), O_RDWR | O_NOCTTY, 0);
  // A copy of the master left open in the child would keep the terminal alive after the parent
  // closes its own.
  posix_spawn_file_actions_addclose(&actions, master);
  const std::string exe = qf(), home_arg = home.path().string();
  std::string a0 = "qf", a1 = "--home";
  char* argv[] = {a0.data(), a1.data(), const_cast<char*>(home_arg.c_str()), nullptr};
  std::string term = "TERM=xterm-256color", lang = "LANG=C.UTF-8", lines = "LINES=25", cols = "COLUMNS=80";
  // This replaces the inherited environment, so the terminal type and the 80 by 25 size do not
  // depend on where the test runs.
  char* envp[] = {term.data(), lang.data(), lines.data(), cols.data(), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp), 0);
  posix_spawn_file_actions_destroy(&actions);

  // Wait until the program has drawn its first screen.
  std::string seen;
  // At most 200 waits of up to 50 ms, about ten seconds. The text is gathered in one string
  // because "Welcome" may be split between two reads.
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
  // WNOHANG makes waitpid return 0 while the child still runs, so this polls for up to about 20
  // seconds.
  for (int i = 0; i < 400 && done == 0; ++i) {
    done = ::waitpid(pid, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The child is killed and reaped before the failure is reported, so no process outlives the
  // test.
  if (done == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    FAIL() << "the program went on after its terminal had gone";
  }
  ASSERT_TRUE(WIFEXITED(status));
  // 130 is 128 plus 2, the number of SIGINT, which is the usual shell status for Ctrl-C. The check
  // above rules out a death by signal, for which WEXITSTATUS has no meaning.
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
