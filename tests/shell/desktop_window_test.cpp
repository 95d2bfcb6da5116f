// qf in a window of its own, as a person meets it on a desktop: started with --window under the
// test suite's virtual X server, keys and clicks sent with xdotool, and the window's pixels read
// from the server. Each text screen must be, pixel for pixel, the program's own drawing of the
// cells a headless run with the same keys ends on, in the same font; each figure the frame the
// emulated card showed (--frames).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/host/console_font.h"
#include "platform/text_render.h"
#include "platform/vga/adapter_spec.h"
#include "shell/headless_runner.h"
#include "tests/support/command.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_display.h"

extern char** environ;

namespace qf {
namespace {

using test::WindowPixels;

const std::filesystem::path DEMO = std::filesystem::path(QF_BINARY_DIR) / "demo-disc";

// The screen a headless run ends on after the keys, on the same card as the window's run.
platform::TextVideo headless_screen(const std::filesystem::path& home, const std::string& keys) {
  HeadlessSession s(home, std::vector<std::filesystem::path>{DEMO});
  platform::AdapterSpec vesa;
  std::string error;
  EXPECT_TRUE(platform::parse_adapter_spec("vesa", vesa, error)) << error;
  s.machine().adapter.configure(vesa);
  s.run(keys);
  return s.machine().video;
}

// Whether the window shows the frame over an area of `area_height` rows at scale 1, at its
// whole scale, centred on black. 8-bit colours from the card's 6-bit ones.
bool shows(const WindowPixels& w, const platform::Frame& f, int area_height) {
  const int scale = w.width / 640;
  if (scale < 1 || w.height < area_height * scale) return false;
  const int top = (w.height - area_height * scale) / 2, left = (w.width - 640 * scale) / 2;
  const int step_y = area_height * scale / f.height;  // 2 for 400 rows at 2x, 2 for 480
  for (int y = 0; y < w.height; ++y)
    for (int x = 0; x < w.width; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w.width) + static_cast<std::size_t>(x)) * 3;
      const bool inside = y >= top && y < top + area_height * scale && x >= left && x < left + 640 * scale;
      std::uint8_t want[3] = {0, 0, 0};
      if (inside) {
        const int fx = (x - left) / scale, fy = (y - top) / step_y;
        const std::size_t from = (static_cast<std::size_t>(fy) * static_cast<std::size_t>(f.width) + static_cast<std::size_t>(fx)) * 3;
        for (int c = 0; c < 3; ++c) want[c] = static_cast<std::uint8_t>(f.rgb[from + static_cast<std::size_t>(c)] * 255 / 63);
      }
      if (w.rgb[at] != want[0] || w.rgb[at + 1] != want[1] || w.rgb[at + 2] != want[2]) return false;
    }
  return true;
}

// The last frame --frames wrote (binary PPM, maxval 63).
platform::Frame last_frame(const std::filesystem::path& folder) {
  std::filesystem::path last;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".ppm" && e.path() > last) last = e.path();
  platform::Frame f;
  if (last.empty()) return f;
  const std::string bytes = test::read_file(last);
  int maxval = 0, consumed = 0;
  if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &f.width, &f.height, &maxval, &consumed) != 3) return {};
  f.rgb.assign(bytes.begin() + consumed + 1, bytes.end());
  return f;
}

class WindowRun {
 public:
  WindowRun(const test::TempFolder& home, const std::filesystem::path& frames) {
    std::vector<std::string> args{QF_EXECUTABLE, "--window", "--disc", DEMO.string(), "--home", home.path().string(),
                                  "--frames", frames.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);  // no terminal: the window is the default too
    if (posix_spawn(&pid_, QF_EXECUTABLE, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~WindowRun() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  // The exit status once the program has ended (within a few seconds), else -1.
  int status() {
    for (int i = 0; i < 200 && pid_ > 0; ++i) {
      int st = 0;
      if (::waitpid(pid_, &st, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

class DesktopWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display || !x_.open()) GTEST_SKIP() << "no desktop";
    if (test::run_command("command -v xdotool").out.empty()) GTEST_SKIP() << "xdotool is not installed";
    font_ = platform::load_text_font(platform::console_font_candidates(), font_source_);
  }
  void xdotool(const std::string& what) {
    const test::CommandRun r = test::run_command("xdotool " + what);
    EXPECT_EQ(r.status, 0) << what << ": " << r.out;
  }
  unsigned long wait_for_window() {
    for (int i = 0; i < 200; ++i) {
      if (const auto w = x_.find_window("Quillfinder")) return *w;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
  }
  // Waits until the window shows the text screen the headless run ends on after `keys`, in any
  // phase of its blink and cursor.
  ::testing::AssertionResult shows_text_screen(unsigned long window, const std::string& keys) {
    const platform::TextVideo v = headless_screen(home_.path(), keys);
    std::vector<platform::Frame> looks;
    for (bool characters : {true, false})
      for (bool cursor : {true, false})
        looks.push_back(platform::render_text_screen(
            v.text_memory(), {v.cursor_row(), v.cursor_column(), v.cursor_shape()}, {characters, cursor}, font_));
    return wait_until(window, [&](const WindowPixels& p) {
      for (const platform::Frame& f : looks)
        if (shows(p, f, platform::TEXT_PIXEL_HEIGHT)) return true;
      return false;
    }, "the text screen after \"" + keys + "\"");
  }
  ::testing::AssertionResult shows_figure(unsigned long window, const std::filesystem::path& frames) {
    return wait_until(window, [&](const WindowPixels& p) {
      const platform::Frame f = last_frame(frames);
      return f.width == 640 && f.height == 480 && shows(p, f, 480);
    }, "the figure's frame");
  }

  test::XDisplay x_;
  test::TempFolder home_;
  platform::TextFont font_;
  std::string font_source_;

 private:
  template <class Check>
  ::testing::AssertionResult wait_until(unsigned long window, Check check, const std::string& what) {
    for (int i = 0; i < 200; ++i) {
      if (const auto p = x_.pixels(window); p && check(*p)) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return ::testing::AssertionFailure() << "the window does not show " << what << " (font " << font_source_ << ")";
  }
};

// Welcome, the publisher's picture, the disclaimer, the database list and the main bar; a
// click on the bar's Contents, the chart of the verses from it and Escape back, the wheel; and
// Alt-X, whose question ends the program with y. Each screen exactly as the program draws it.
// (The close button, which no window manager here can press, is tested as the headless
// runner's Close.)
TEST_F(DesktopWindow, TheProgramRunsInItsWindowAsInTheTerminal) {
  test::TempFolder frames;
  WindowRun run(home_, frames.path());
  ASSERT_TRUE(run.started());
  const unsigned long w = wait_for_window();
  ASSERT_NE(w, 0u) << "no window named Quillfinder";
  const std::optional<WindowPixels> first = x_.pixels(w);
  ASSERT_TRUE(first);
  EXPECT_GE(first->width, 640);
  EXPECT_GE(first->height, 400);
  xdotool("windowfocus --sync " + std::to_string(w));

  EXPECT_TRUE(shows_text_screen(w, ""));
  xdotool("key Return");
  EXPECT_TRUE(shows_figure(w, frames.path()));
  xdotool("key space");
  EXPECT_TRUE(shows_text_screen(w, "Enter Space"));
  xdotool("key Return");
  EXPECT_TRUE(shows_text_screen(w, "Enter Space Enter"));
  xdotool("key Return");
  std::string keys = "Enter Space Enter Enter";
  ASSERT_TRUE(shows_text_screen(w, keys));

  // Cell (2, 25), Contents on the bar, is 8 x 16 pixels at the window's scale, the text screen
  // centred in it.
  const int scale = first->width / 640, top = (first->height - 400 * scale) / 2;
  xdotool("mousemove --window " + std::to_string(w) + " " + std::to_string((25 * 8 + 4) * scale) + " " +
          std::to_string(top + (2 * 16 + 8) * scale) + " click 1");
  keys += " Click:2:25";
  EXPECT_TRUE(shows_text_screen(w, keys));
  xdotool("key Down Return");
  EXPECT_TRUE(shows_figure(w, frames.path()));
  xdotool("key Escape");
  keys += " Down Enter Esc";
  EXPECT_TRUE(shows_text_screen(w, keys));
  xdotool("click 5");
  keys += " WheelDown:12:40";
  EXPECT_TRUE(shows_text_screen(w, keys));
  xdotool("key alt+x");
  keys += " Alt-X";
  EXPECT_TRUE(shows_text_screen(w, keys));
  xdotool("key y");
  EXPECT_EQ(run.status(), 0);
}

}  // namespace
}  // namespace qf
