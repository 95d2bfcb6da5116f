// A signal in the middle of a write: SIGTERM or SIGHUP (a closed terminal) during a printout or
// a copy in qf, or during a build of qfmkdisc, ends the program and leaves nothing of what it
// was writing: no hidden working file or folder, no half printout. A build killed with -9 has
// its leftovers cleared by the next build of the same target.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "tests/support/command.h"
#include "tests/support/genesis_disc.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

namespace fs = std::filesystem;

// The names in a folder that a writer made of its own (hidden working files and folders).
std::vector<std::string> hidden_names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with(".")) names.push_back(e.path().filename().string());
  return names;
}

// A disc whose one document is 2 GB (mostly a hole), so that printing or copying it lasts.
struct VastDisc {
  test::TempFolder source, disc, home, out;
  VastDisc() {
    test::build_genesis_disc(source, disc.path() / "d");
    const fs::path doc = disc.path() / "d" / "QF" / "BI00" / "BI000.txt";
    fs::resize_file(doc, std::uintmax_t{1} << 31);
  }
  // The viewer of the document, then `keys`.
  std::string qf(const std::string& options, const std::string& keys) const {
    return std::string(QF_EXECUTABLE) + " --disc " + (disc.path() / "d").string() + " --home " + home.path().string() +
           " " + options + " --keys 'Enter Right Right Enter Enter Enter " + keys + "'";
  }
};

// Runs a shell script (written to a file of its own, so that nothing of it is quoted twice).
test::CommandRun run_script(const std::string& script) {
  const test::TempFolder folder;
  const fs::path file = folder.write("script.sh", script);
  return test::run_command("bash " + file.string());
}

// Runs `command` in the background, sends `signal` once a name starting with `working` shows
// in `dir` (a writer's working file or folder), and gives the program's exit status (128 + the
// signal when it ended by it).
int interrupt(const std::string& command, const fs::path& dir, const std::string& working, int signal) {
  const test::CommandRun r = run_script("(" + command + ") >/dev/null 2>&1 &\npid=$!\n"
                                        "for i in $(seq 1000); do ls -a '" + dir.string() + "' | grep -q '^" + working +
                                        "' && break; sleep 0.01; done\n"
                                        "kill -" + std::to_string(signal) + " $pid\nwait $pid\necho status=$?\n");
  const std::size_t at = r.out.rfind("status=");
  return at == std::string::npos ? -1 : std::stoi(r.out.substr(at + 7));
}

TEST(InterruptedWrites, ASignalDuringAPrintoutOrACopyLeavesNothing) {
  struct Case {
    const char* what;
    const char* options;
    const char* keys;
    const char* target;
  } cases[] = {
      {"a printout", "--headless --printer LPT1=OUT/printout.prn", "F7", "printout.prn"},
      {"a copy", "--headless", "F8 OUT/copy.txt Enter", "copy.txt"},
  };
  for (const Case& c : cases) {
    for (const int signal : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(c.what) + " " + strsignal(signal));
      VastDisc v;
      auto with_out = [&](std::string s) {
        for (std::size_t at; (at = s.find("OUT")) != std::string::npos;) s.replace(at, 3, v.out.path().string());
        return s;
      };
      const int status = interrupt(v.qf(with_out(c.options), with_out(c.keys)), v.out.path(), "\\." + std::string(c.target), signal);
      EXPECT_EQ(status, 128 + signal);
      EXPECT_EQ(hidden_names(v.out.path()), std::vector<std::string>{});
      EXPECT_FALSE(fs::exists(v.out.path() / c.target));
    }
  }
}

// In a terminal the program ends on SIGTERM or SIGHUP through its own code: the printout it was
// sending is dropped there too.
TEST(InterruptedWrites, ASignalInTheTerminalDropsThePrintout) {
  if (test::run_command("command -v tmux").out.empty()) GTEST_SKIP() << "tmux is not installed";
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    VastDisc v;
    const std::string session = "qf-interrupt-" + std::to_string(::getpid()) + "-" + std::to_string(signal);
    const std::string qf = std::string(QF_EXECUTABLE) + " --disc " + (v.disc.path() / "d").string() + " --home " +
                           v.home.path().string() + " --printer LPT1=" + (v.out.path() / "printout.prn").string();
    test::run_command("tmux new-session -d -s " + session + " -x 80 -y 25 '" + qf + "'");
    const auto keys = [&](const std::string& k) {
      test::run_command("sleep 0.4; tmux send-keys -t " + session + " " + k);
    };
    keys("Enter");
    keys("Right Right Enter");
    keys("Enter Enter");
    keys("F7");
    run_script("for i in $(seq 1000); do ls -a '" + v.out.path().string() +
               "' | grep -q '^\\.printout' && break; sleep 0.01; done\n"
               "kill -" + std::to_string(signal) + " $(tmux list-panes -t " + session + " -F '#{pane_pid}')\nsleep 1\n");
    test::run_command("tmux kill-session -t " + session + " 2>/dev/null");
    EXPECT_EQ(hidden_names(v.out.path()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(v.out.path() / "printout.prn"));
  }
}

// A source large enough that its build lasts a moment.
void write_source(const test::TempFolder& t) {
  t.write("src/disc.txt", "database: db\n");
  t.write("src/db/database.txt", "code: DB\ntitle: Many\nkind: text\n");
  std::string contents;
  for (int g = 0; g < 20; ++g) {
    contents += "Group " + std::to_string(g) + "\n";
    for (int i = 0; i < 100; ++i) {
      const std::string name = "d" + std::to_string(g * 100 + i) + ".txt";
      contents += "  doc: " + name + "\n";
      std::string text = "Title: Document " + std::to_string(g * 100 + i) + "\n\n";
      for (int w = 0; w < 300; ++w) text += "word" + std::to_string((w * 7919 + i * 31 + g) % 5000) + " ";
      t.write("src/db/" + name, text + "\n");
    }
  }
  t.write("src/db/contents.txt", contents);
}

// What a build leaves beside its target and in its temporary folder.
std::vector<std::string> build_leftovers(const test::TempFolder& t) {
  std::vector<std::string> names = hidden_names(t.path() / "out");
  for (const auto& e : fs::directory_iterator(t.path() / "tmp")) names.push_back("tmp/" + e.path().filename().string());
  return names;
}

TEST(InterruptedWrites, AnInterruptedBuildLeavesNothingAndAKilledOneIsClearedByTheNext) {
  struct Case {
    const char* target;
    int signal;
  } cases[] = {
      {"disc", SIGTERM}, {"disc.iso", SIGTERM}, {"disc.cue", SIGHUP}, {"disc.cue", SIGINT}, {"disc.cue", SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + strsignal(c.signal));
    test::TempFolder t;
    write_source(t);
    fs::create_directory(t.path() / "out");
    fs::create_directory(t.path() / "tmp");
    const std::string build = "TMPDIR=" + (t.path() / "tmp").string() + " " + QFMKDISC_EXECUTABLE + " " +
                              (t.path() / "src").string() + " " + (t.path() / "out" / c.target).string() + " --jobs 1";
    // (A program started in the background has SIGINT ignored unless it is told otherwise.)
    const std::string command = c.signal == SIGINT ? "env --default-signal=INT " + build : build;
    const int status = interrupt(command, t.path() / "out", "\\." + std::string(c.target), c.signal);
    EXPECT_EQ(status, 128 + c.signal);
    if (c.signal == SIGKILL) {
      // Nothing could be done then; the next build of the same target clears it.
      const test::CommandRun again = test::run_command(build);
      EXPECT_EQ(again.status, 0) << again.out;
    }
    EXPECT_EQ(build_leftovers(t), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace qf
