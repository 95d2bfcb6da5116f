/*
 * Starts a headless Chromium and drives it over two pipes with JSON messages that each end in a
 * zero byte. Requests go out one at a time: call() writes one and reads until the answer with its
 * number comes, noting a page's load event on the way. The first open() makes a page and a session
 * for it, which later calls reuse, so eval() and wait_for() need an open() before them. Failed
 * calls give null and leave the reason in why_.
 */
#include "tests/support/chromium.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

extern char** environ;

namespace qf::test {

namespace {

// Debian's browser, else one on the PATH.
std::string browser_program() {
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (::access(p, X_OK) == 0) return p;
  return {};
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

Chromium::Chromium() {
  const std::string program = browser_program();
  if (program.empty()) {
    why_ = "no chromium on this machine";
    return;
  }
  // The protocol runs over the browser's fds 3 (what it reads) and 4 (what it writes).
  int in[2], out[2];
  // Close-on-exec keeps the test's own pipe ends out of the browser; the copies made for fds 3 and
  // 4 do not carry the flag.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    why_ = "no pipes";
    return;
  }
  std::vector<std::string> args = {program, "--headless", "--disable-gpu", "--no-first-run",
                                   "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                   "--user-data-dir=" + profile_.path().string(), "--remote-debugging-pipe"};
  // The sandbox cannot start as root; users run with it.
  if (::geteuid() == 0) args.push_back("--no-sandbox");
  args.push_back("about:blank");
  // These pointers go into the strings of `args`, which must not change from here to the spawn.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 3);
  posix_spawn_file_actions_adddup2(&actions, out[1], 4);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  posix_spawn_file_actions_adddup2(&actions, null, 1);
  posix_spawn_file_actions_adddup2(&actions, null, 2);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(null);
  ::close(in[0]);
  ::close(out[1]);
  // Kept even when the spawn failed, so that the destructor closes them. As the browser's ends are
  // closed here, a read ends once the browser's side is gone.
  to_browser_ = in[1];
  from_browser_ = out[0];
  if (spawned != 0) {
    why_ = "chromium could not be started";
    return;
  }
  pid_ = pid;
  // It answers once it is up; one that does not is taken for one that cannot start here.
  if (call("Browser.getVersion", nlohmann::json::object(), false).is_null()) {
    why_ = "chromium did not answer: " + why_;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // The child has been reaped, so the destructor must not wait for it again; it only closes the
    // pipes.
    pid_ = -1;
  }
}

Chromium::~Chromium() {
  if (pid_ > 0) {
    call("Browser.close", nlohmann::json::object(), false);
    ::close(to_browser_);
    // A browser that does not close at once is ended.
    for (int i = 0; i < 50 && ::waitpid(pid_, nullptr, WNOHANG) == 0; ++i) ::usleep(100 * 1000);
    // A browser the loop has already reaped gives -1 here, not 0, so only one still running after
    // about 5 seconds is killed.
    if (::waitpid(pid_, nullptr, WNOHANG) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  } else if (to_browser_ >= 0) {
    ::close(to_browser_);
  }
  if (from_browser_ >= 0) ::close(from_browser_);
}

bool Chromium::read_message(nlohmann::json& message, double seconds) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    // One read may bring part of a message or several, so the bytes left over stay in pending_ for
    // the next call. Looking here first returns a waiting message even when no time is left.
    const std::size_t end = pending_.find('\0');
    if (end != std::string::npos) {
      // Text that is not JSON gives a discarded value instead of an exception, and still counts as
      // a message.
      message = nlohmann::json::parse(pending_.substr(0, end), nullptr, false);
      pending_.erase(0, end + 1);
      return true;
    }
    const double left = seconds - seconds_since(start);
    if (left <= 0) return false;
    pollfd p{from_browser_, POLLIN, 0};
    // The added millisecond keeps a remainder below 1 ms from becoming a poll that does not wait.
    if (::poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) return false;
    char buffer[65536];
    const ssize_t n = ::read(from_browser_, buffer, sizeof buffer);
    if (n <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

nlohmann::json Chromium::call(const std::string& method, const nlohmann::json& params, bool in_page) {
  if (to_browser_ < 0) return nullptr;
  const int id = next_id_++;
  nlohmann::json request = {{"id", id}, {"method", method}, {"params", params}};
  if (in_page && !session_.empty()) request["sessionId"] = session_;
  // dump() escapes control characters, so the only zero byte is the one that ends the message.
  const std::string bytes = request.dump() + std::string(1, '\0');
  // A pipe may take only part of a long request.
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(to_browser_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      why_ = "the pipe to chromium broke";
      return nullptr;
    }
    done += static_cast<std::size_t>(n);
  }
  nlohmann::json message;
  // The 120 seconds apply to each message, so a browser that keeps sending events can hold the
  // call longer.
  while (read_message(message, 120)) {
    // The load event can come before the answer awaited here; if it were dropped, wait_for_load()
    // would wait for it in vain.
    if (message.value("method", "") == "Page.loadEventFired") loaded_ = true;
    if (!message.contains("id") || message["id"] != id) continue;
    if (message.contains("error")) {
      why_ = message["error"].dump();
      return nullptr;
    }
    return message["result"];
  }
  why_ = "no answer to " + method;
  return nullptr;
}

bool Chromium::wait_for_load(double seconds) {
  const auto start = std::chrono::steady_clock::now();
  nlohmann::json message;
  while (!loaded_ && read_message(message, seconds - seconds_since(start)))
    if (message.value("method", "") == "Page.loadEventFired") loaded_ = true;
  return loaded_;
}

bool Chromium::open(const std::string& url, int width, int height) {
  if (!started()) return false;
  if (session_.empty()) {
    const nlohmann::json target = call("Target.createTarget", {{"url", "about:blank"}}, false);
    if (target.is_null()) return false;
    const nlohmann::json attached =
        call("Target.attachToTarget", {{"targetId", target["targetId"]}, {"flatten", true}}, false);
    if (attached.is_null()) return false;
    session_ = attached["sessionId"];
    call("Page.enable", nlohmann::json::object());
    call("Runtime.enable", nlohmann::json::object());
  }
  // Set before the page is loaded, so that its first layout has this size. A width of 599 counts
  // as mobile, 600 does not.
  call("Emulation.setDeviceMetricsOverride",
       {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", width < 600}});
  // Cleared before the request, since call() itself may see the new page's event; an earlier
  // page's must not count.
  loaded_ = false;
  if (call("Page.navigate", {{"url", url}}).is_null()) return false;
  return wait_for_load();
}

// Waits for a promise and returns its value. Null can mean a failure, but also an expression that
// gave null or undefined.
nlohmann::json Chromium::eval(const std::string& expression) {
  const nlohmann::json r =
      call("Runtime.evaluate", {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}});
  if (r.is_null()) return nullptr;
  if (r.contains("exceptionDetails")) {
    why_ = r["exceptionDetails"].dump();
    return nullptr;
  }
  return r["result"].value("value", nlohmann::json());
}

bool Chromium::wait_for(const std::string& expression, double seconds) {
  const auto start = std::chrono::steady_clock::now();
  while (seconds_since(start) < seconds) {
    // The parentheses keep an expression such as a || b whole, and !! makes any true-like value
    // count. One that throws gives null and is tried again until the time is up.
    if (eval("!!(" + expression + ")") == true) return true;
    ::usleep(50 * 1000);
  }
  return false;
}

}  // namespace qf::test
