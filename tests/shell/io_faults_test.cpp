// The standard session with the platform's file operations failing, one failure point at a
// time: the Nth read failing or short, the Nth write failing or the disk full, an open or a
// create refused, a seek, a close or a rename failing. Whatever fails, the run goes on to its
// end (the sanitized build reports any fault of memory), every copy or printer settings file
// that could not be written whole is reported, and nothing is reported done that was not.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "shell/headless_runner.h"
#include "shell/program.h"
#include "tests/shell/small_disc.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

namespace fs = std::filesystem;
using platform::DosFault;
using platform::DosOp;
using platform::FaultEffect;

bool has(const std::string& screen, std::string_view text) { return screen.find(text) != std::string::npos; }

// What a copy or a printout holds below its heading (the heading carries the time of day, which
// moves with the keys a failure path reads).
std::string body_of(const std::string& out) {
  const std::size_t at = out.find("\r\n\r\n\r\n");
  return at == std::string::npos ? out : out.substr(at);
}

struct Walk {
  test::TempFolder home;
  HeadlessSession session;
  int code = 0;
  explicit Walk(const fs::path& disc, std::vector<DosFault> faults = {}, const std::string& keys = test::STANDARD_SESSION)
      : session(home.path(), {disc}) {
    session.machine().dos.faults = std::move(faults);
    session.machine().dos.record_opens = true;
    code = session.run(keys);
  }
  const std::vector<std::string>& shots() const { return session.snapshots(); }
  bool exited() const { return !session.ended_by_script(); }
};

// The failure points of an operation the clean walk made `count` calls of: the first few, some
// spread over the middle, the last few (where the printer settings are saved).
std::vector<int> failure_points(int count) {
  std::set<int> n;
  for (int i = 1; i <= std::min(count, 6); ++i) n.insert(i);
  for (int k = 1; k <= 6; ++k) n.insert(std::max(1, count * k / 7));
  for (int i = std::max(1, count - 3); i <= count; ++i) n.insert(i);
  return {n.begin(), n.end()};
}

const char* const COPY_MESSAGES[] = {" Write failed, copy incomplete -- any key ", " Cannot open output file -- any key to resume ",
                                     " Cannot open file: "};
const char* const NOT_SAVED = "Could not write printer configuration.";

// Checks one faulted walk against the clean one.
void check_walk(Walk& clean, Walk& w, const std::string& what) {
  SCOPED_TRACE(what);
  // Each copy: asked for when its prompt held the name before Enter. A copy asked for is either
  // whole, or the user was told; when the user was told nothing, it is whole.
  const struct {
    const char* name;
    std::size_t shot;  // the snapshot before its Enter; the one after follows
  } copies[] = {{"COPY.TXT", 0}, {"TABLE.TXT", 2}};
  for (const auto& c : copies) {
    const fs::path target = w.home.path() / c.name;
    const std::string copied = fs::exists(target) ? test::read_file(target) : "";
    const bool whole = fs::exists(target) && body_of(copied) == body_of(clean.home.read(c.name));
    if (fs::exists(target)) {
      EXPECT_TRUE(whole) << c.name << " is a partial copy:\n" << copied;
    }
    if (w.shots().size() < c.shot + 2) continue;
    const bool asked = has(w.shots()[c.shot], "Enter the full path and file name") && has(w.shots()[c.shot], c.name);
    const std::string& after = w.shots()[c.shot + 1];
    const bool told = std::any_of(std::begin(COPY_MESSAGES), std::end(COPY_MESSAGES), [&](const char* m) { return has(after, m); });
    if (asked && !whole) {
      EXPECT_TRUE(told) << c.name << " was not copied and nothing was said:\n" << after;
    }
    if (asked && !told) {
      EXPECT_TRUE(whole) << c.name;
    }
  }
  // The printer settings, saved at exit: the old file kept whole or the new one written, or the
  // failure said.
  const bool saved_whole = w.home.read("PRINTER.CFG") == clean.home.read("PRINTER.CFG");
  if (fs::exists(w.home.path() / "PRINTER.CFG")) {
    EXPECT_TRUE(saved_whole);
  }
  if (w.exited() && w.session.program().shell.printer_settings_loaded && !saved_whole) {
    EXPECT_TRUE(has(w.session.console_output(), NOT_SAVED) || has(w.session.screen_text(), NOT_SAVED))
        << w.session.console_output() << w.session.screen_text();
  }
  // No working file is left behind, whatever failed: the folder holds only the program's files.
  for (const auto& e : fs::directory_iterator(w.home.path())) {
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
  }
  // A printout that carries its end marker holds every line of the document it names.
  for (const auto& job : w.session.machine().printer.jobs) {
    if (!has(job.bytes, "<< End of Text >>") && !has(job.bytes, "<< End of Table >>")) continue;
    const std::size_t file_at = job.bytes.find("File: ");
    ASSERT_NE(file_at, std::string::npos) << job.bytes;
    std::string path = job.bytes.substr(file_at + 6, job.bytes.find(' ', file_at + 6) - file_at - 6);
    if (path.size() > 2 && path[1] == ':') path.erase(0, 2);  // a table is named with its drive
    std::replace(path.begin(), path.end(), '\\', '/');
    const std::string source = test::read_file(test::small_disc().plain / path.substr(1));
    ASSERT_FALSE(source.empty()) << path;
    for (std::size_t at = 0, end; at < source.size(); at = end + 1) {
      end = source.find('\n', at);
      if (end == std::string::npos) end = source.size();
      std::string line = source.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '$') continue;
      EXPECT_TRUE(has(job.bytes, line + "\r\n")) << "a printout ended as whole lacks \"" << line << "\":\n" << job.bytes;
    }
  }
}

TEST(IoFaults, TheStandardSessionSurvivesEveryFailurePoint) {
  for (const fs::path& disc : {test::small_disc().plain, test::small_disc().packed}) {
    SCOPED_TRACE(disc.filename().string());
    Walk clean(disc);
    // The clean walk does all it should: two copies, two printouts, the settings saved.
    ASSERT_TRUE(clean.exited()) << clean.session.screen_text();
    ASSERT_EQ(clean.shots().size(), 4u);
    ASSERT_TRUE(has(clean.home.read("COPY.TXT"), "Nothing but hills and a lamb here."));
    ASSERT_TRUE(has(clean.home.read("TABLE.TXT"), "lamb       2"));
    ASSERT_EQ(clean.session.machine().printer.jobs.size(), 2u);
    ASSERT_EQ(clean.home.read("PRINTER.CFG").size(), 6u);
    const platform::HeadlessDos& dos = clean.session.machine().dos;

    const struct {
      DosOp op;
      FaultEffect effect;
      const char* what;
    } kinds[] = {
        {DosOp::read, FaultEffect::fail, "read fails"},   {DosOp::read, FaultEffect::short_count, "read short"},
        {DosOp::write, FaultEffect::fail, "write fails"}, {DosOp::write, FaultEffect::short_count, "disk full"},
        {DosOp::open, FaultEffect::fail, "open refused"}, {DosOp::create, FaultEffect::fail, "create refused"},
        {DosOp::seek, FaultEffect::fail, "seek fails"},   {DosOp::close, FaultEffect::fail, "close fails"},
        {DosOp::commit, FaultEffect::fail, "commit fails"},
    };
    for (const auto& k : kinds) {
      const int count = dos.calls(k.op);
      ASSERT_GT(count, 0) << k.what;
      for (int nth : failure_points(count)) {
        const std::string what = std::string(k.what) + " at call " + std::to_string(nth) + " of " + std::to_string(count);
        Walk w(disc, {{k.op, nth, k.effect}});
        check_walk(clean, w, what);
      }
    }
  }
}

// What the user is told when a file of the disc cannot be opened; empty where the program goes
// on with what it has (its own welcome and help, no exclusions, the default printer).
std::string_view message_for_refused(std::string_view file) {
  const auto ends = [&](std::string_view tail) { return file.ends_with(tail); };
  if (ends("MENUTEXT.IDX")) return "not a Quillfinder disc";
  if (ends("MENUTEXT.DAT")) return " Cannot find database. ";
  if (ends("words.mas") || ends("words.idx")) return " No indexes available for this selection ";
  if (ends(".txt") && file.find("\\QF\\") != std::string_view::npos) return " Cannot open file: ";
  if (ends(".pkg") || ends(".tab")) return " Cannot open file: ";
  return {};
}

// A file of the disc that cannot be opened, read or reached gives, at every step of the session,
// one of the program's own screens or its message for what is wrong.
TEST(IoFaults, EachFailedOpenOrReadShowsTheProgramsScreens) {
  const std::string keys = test::standard_session_with_screens();
  for (const fs::path& disc : {test::small_disc().plain, test::small_disc().packed}) {
    SCOPED_TRACE(disc.filename().string());
    Walk clean(disc, {}, keys);
    const platform::HeadlessDos& dos = clean.session.machine().dos;
    for (const auto& [op, what] : {std::pair{DosOp::open, "open refused"}, {DosOp::read, "read fails"}, {DosOp::seek, "seek fails"}}) {
      const int count = dos.calls(op);
      std::vector<int> points = failure_points(count);
      if (op == DosOp::open) {  // few enough to refuse each in turn
        points.resize(static_cast<std::size_t>(count));
        std::iota(points.begin(), points.end(), 1);
      }
      for (int nth : points) {
        SCOPED_TRACE(std::string(what) + " at call " + std::to_string(nth) + " of " + std::to_string(count));
        Walk w(disc, {{op, nth}}, keys);
        for (const std::string& shot : w.shots()) EXPECT_TRUE(test::known_screen(shot)) << shot;
        if (op == DosOp::open) {
          const std::string_view file = dos.opened[static_cast<std::size_t>(nth - 1)];
          // The table viewer, opening a table, looks for it a second time in its document's
          // folder; a printout or a copy of it does not.
          const auto before = dos.opened.begin() + (nth - 1);
          const bool looked_again = file.ends_with(".tab") && std::find(dos.opened.begin(), before, file) == before;
          const std::string_view message = looked_again ? std::string_view() : message_for_refused(file);
          if (!message.empty()) {
            EXPECT_TRUE(std::any_of(w.shots().begin(), w.shots().end(), [&](const std::string& shot) { return has(shot, message); }))
                << file << " was refused and the user was not told \"" << message << "\"";
          }
        }
        if (w.session.ended_by_script()) {
          EXPECT_TRUE(test::known_screen(w.session.screen_text())) << w.session.screen_text();
        }
      }
    }
  }
}

}  // namespace
}  // namespace qf
