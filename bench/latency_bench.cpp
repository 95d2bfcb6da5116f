// The latency benchmark: how long a key takes to show on the screen, in the program's window
// and in the terminal. qf runs on the demo disc as a user would, goes to the main bar, and then
// Right and Left take turns there (each moves the bar's highlight and pulls down the next menu):
//
//   window    the key sent to the X server (XTest, as a keyboard types it) until the window's
//             pixels over the bar differ, read from the server every 0.2 ms
//   terminal  the key's bytes written to qf's terminal (a pseudo-terminal of 80 x 25) until qf
//             has written the screen's change and then nothing for 20 ms (the last byte's time)
//
// Each round waits until the screen has settled before the next key. The figures are the
// median, the 10th and 90th percentiles and the largest, in milliseconds.
//
// Usage: qf_latency_bench [--rounds N] [--qf PATH]   (the window needs $DISPLAY: run it
// under xvfb-run, as `bash setup.sh bench-latency` does)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/start_program.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void report(const char* what, std::vector<double> v) {
  if (v.empty()) {
    std::printf("%-10s no rounds\n", what);
    return;
  }
  std::sort(v.begin(), v.end());
  auto at = [&](double q) { return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)]; };
  std::printf("%-10s %4zu rounds  median %6.2f ms  p10 %6.2f  p90 %6.2f  max %6.2f\n", what, v.size(), at(0.5), at(0.1),
              at(0.9), v.back());
}

struct Options {
  int rounds = 200;
  std::string qf = QF_EXECUTABLE;
  fs::path disc = QF_DEMO_DISC;
};

// ---- the window ----

class WindowBench {
 public:
  explicit WindowBench(const Options& o) : o_(o) {}
  std::vector<double> run() {
    std::vector<double> times;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
      std::fprintf(stderr, "no X display ($DISPLAY): the window is not measured\n");
      return times;
    }
    const fs::path home = fs::temp_directory_path() / ("qf-latency-" + std::to_string(::getpid()));
    fs::create_directories(home);
    const pid_t pid = start_program({o_.qf, "--window", "--disc", o_.disc.string(), "--home", home.string()}, 0, O_RDONLY);
    if (pid < 0) return times;
    Window w = 0;
    for (int i = 0; i < 200 && !w; ++i) {
      w = find(d, "Quillfinder");
      if (!w) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (w) {
      XSetInputFocus(d, w, RevertToParent, CurrentTime);
      XSync(d, False);
      // Welcome, the publisher's picture, the disclaimer, the database list: the main bar.
      // (Each screen is given time to come up whole: a screen may drop keys typed ahead.)
      settle(d, w, 500);
      for (const KeySym k : {KeySym{XK_Return}, KeySym{XK_space}, KeySym{XK_Return}, KeySym{XK_Return}}) {
        key(d, k);
        settle(d, w, 500);
      }
      for (int r = 0; r < o_.rounds; ++r) {
        const std::vector<std::uint8_t> before = grab(d, w);
        const Clock::time_point t = Clock::now();
        key(d, r % 2 ? XK_Left : XK_Right);
        while (grab(d, w) == before && ms_since(t) < 2000) std::this_thread::sleep_for(std::chrono::microseconds(200));
        times.push_back(ms_since(t));
        settle(d, w, 100);
      }
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
    XCloseDisplay(d);
    fs::remove_all(home);
    return times;
  }

 private:
  static Window find(Display* d, const char* name) {
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned int n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
    for (unsigned int i = 0; i < n && !found; ++i) {
      XWindowAttributes a{};
      char* title = nullptr;
      if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && XFetchName(d, children[i], &title) && title) {
        if (std::strcmp(title, name) == 0) found = children[i];
        XFree(title);
      }
    }
    if (children) XFree(children);
    return found;
  }
  static void key(Display* d, KeySym k) {
    const KeyCode code = XKeysymToKeycode(d, k);
    XTestFakeKeyEvent(d, code, True, 0);
    XTestFakeKeyEvent(d, code, False, 0);
    XFlush(d);
  }
  // The window's pixels over the main bar's row (row 2 of the text screen, centred in the
  // window at its whole scale): a small grab, so that looking does not hold the server up.
  static std::vector<std::uint8_t> grab(Display* d, Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(d, w, &a);
    const int scale = std::max(1, a.width / 640), top = std::max(0, (a.height - 400 * scale) / 2);
    std::vector<std::uint8_t> out;
    XImage* im = XGetImage(d, w, 0, top + 2 * 16 * scale, static_cast<unsigned>(a.width), static_cast<unsigned>(16 * scale),
                           AllPlanes, ZPixmap);
    if (!im) return out;
    out.assign(im->data, im->data + static_cast<std::size_t>(im->bytes_per_line) * static_cast<std::size_t>(im->height));
    XDestroyImage(im);
    return out;
  }
  // Until the window has not changed for that long.
  static void settle(Display* d, Window w, int quiet_ms) {
    std::vector<std::uint8_t> last = grab(d, w);
    Clock::time_point same = Clock::now();
    while (ms_since(same) < quiet_ms) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::vector<std::uint8_t> now = grab(d, w);
      if (now != last) {
        last = std::move(now);
        same = Clock::now();
      }
    }
  }
  const Options& o_;
};

// ---- the terminal ----

class TerminalBench {
 public:
  explicit TerminalBench(const Options& o) : o_(o) {}
  std::vector<double> run() {
    std::vector<double> times;
    const fs::path home = fs::temp_directory_path() / ("qf-latency-t-" + std::to_string(::getpid()));
    fs::create_directories(home);
    winsize size{25, 80, 0, 0};
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return times;
    if (pid == 0) {
      ::setenv("TERM", "xterm-256color", 1);
      ::setenv("LANG", "C.UTF-8", 1);
      ::unsetenv("DISPLAY");
      ::unsetenv("WAYLAND_DISPLAY");
      ::execl(o_.qf.c_str(), o_.qf.c_str(), "--disc", o_.disc.c_str(), "--home", home.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    drain(master, 1000);
    // Welcome, the publisher's picture (drawn in the terminal), the disclaimer, the list.
    for (const char* k : {"\r", " ", "\r", "\r"}) {
      send(master, k);
      drain(master, 500);
    }
    for (int r = 0; r < o_.rounds; ++r) {
      const Clock::time_point t = Clock::now();
      send(master, r % 2 ? "\x1b[D" : "\x1b[C");
      const std::optional<double> last = drain(master, 20, t);
      if (last) times.push_back(*last);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(master);
    fs::remove_all(home);
    return times;
  }

 private:
  static void send(int fd, const char* bytes) {
    if (::write(fd, bytes, std::strlen(bytes)) < 0) std::perror("write");
  }
  // Reads what qf writes until it has been quiet for `quiet_ms`; the time from `since` to the
  // last byte read, when any came.
  static std::optional<double> drain(int fd, int quiet_ms, Clock::time_point since = Clock::now()) {
    std::optional<double> last;
    char buf[65536];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, last ? quiet_ms : 2000) <= 0) return last;
      if (::read(fd, buf, sizeof buf) <= 0) return last;
      last = ms_since(since);
    }
  }
  const Options& o_;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc) o.rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--qf" && i + 1 < argc) o.qf = argv[++i];
    else {
      std::fprintf(stderr, "usage: qf_latency_bench [--rounds N] [--qf PATH]\n");
      return 2;
    }
  }
  report("window", WindowBench(o).run());
  report("terminal", TerminalBench(o).run());
  return 0;
}
