#pragma once
// Headless Chromium for the tests of the exported website, driven through its DevTools
// protocol over a pipe (no port, no network): a page is opened at a size, scripts run in it
// and their values read back, as a person's browser would load and show it.
#include <sys/types.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "tests/support/temp_folder.h"

namespace qf::test {

class Chromium {
 public:
  // Starts Debian's chromium with a profile of its own; started() is false (with why()) where
  // it cannot be started, and the tests that need it skip.
  Chromium();
  ~Chromium();
  Chromium(const Chromium&) = delete;
  Chromium& operator=(const Chromium&) = delete;

  bool started() const { return pid_ > 0; }
  const std::string& why() const { return why_; }

  // Opens a URL in the page (made on first use) at that viewport size and waits for its load.
  bool open(const std::string& url, int width = 1280, int height = 900);
  // The value of an expression evaluated in the page (a promise is awaited); null when it
  // throws, with the error in why().
  nlohmann::json eval(const std::string& expression);
  // Evaluates the expression until it is true (the page's scripts run meanwhile), for at most
  // `seconds`: a guard against a page that never gets there, not a measure of its speed.
  bool wait_for(const std::string& expression, double seconds = 60);
  // Waits for the load of a page that a click or a script navigated to.
  bool wait_for_load(double seconds = 60);

 private:
  nlohmann::json call(const std::string& method, const nlohmann::json& params, bool in_page = true);
  bool read_message(nlohmann::json& message, double seconds);

  TempFolder profile_;
  pid_t pid_ = -1;
  int to_browser_ = -1, from_browser_ = -1;
  int next_id_ = 1;
  std::string session_;
  std::string pending_;  // bytes read past the last message
  bool loaded_ = false;  // a load event arrived since the last navigation began
  std::string why_;
};

}  // namespace qf::test
