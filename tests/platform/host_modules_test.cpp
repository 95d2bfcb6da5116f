// The host modules are loaded only by the runs that use them: a headless run that shows a
// figure, searches, reads and prints to a file loads none of them nor their libraries; one that prints to a
// PDF loads the PDF module and cairo, and still neither SDL nor chafa.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/command.h"
#include "tests/support/temp_folder.h"

namespace qf {
namespace {

// The libraries and modules the run loaded, as the dynamic loader tells them.
std::string loaded_by(const std::string& options, const std::string& keys) {
  test::TempFolder home;
  return test::run_command("LD_DEBUG=files " + std::string(QF_EXECUTABLE) + " --headless --home '" +
                           home.path().string() + "' " + options + " --keys '" + keys + "' 2>&1 >/dev/null | grep -o 'file=[^ ]*'")
      .out;
}

TEST(HostModules, AHeadlessRunLoadsOnlyWhatItUses) {
  test::TempFolder data;
  const std::string print_table = "Enter Enter Enter C Enter F7 Esc";
  struct Case {
    const char* what;
    std::string options, keys;
    std::vector<std::string> loaded, not_loaded;
  } cases[] = {
      {"a figure, a search and a document", "",
       "Enter Space Enter Enter Right Right Down Enter Esc Left Left Enter Enter love Enter F10 Enter Esc Esc",
       {"libncursesw"},
       {"qf-", "libSDL2", "libcairo", "libchafa", "libfontconfig"}},
      {"a printout to a file", "--printer LPT1=" + (data.path() / "lpt1.prn").string(), print_table, {},
       {"qf-", "libSDL2", "libcairo", "libchafa"}},
      {"a printout to a PDF", "--printer LPT1=pdf:" + (data.path() / "out.pdf").string(), print_table,
       {"qf-pdf-printout.so", "libcairo"}, {"qf-picture-window", "qf-sound-output", "qf-terminal-picture", "libSDL2", "libchafa"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string loaded = loaded_by(c.options, c.keys);
    for (const std::string& l : c.loaded) EXPECT_NE(loaded.find(l), std::string::npos) << l << " in\n" << loaded;
    for (const std::string& l : c.not_loaded) EXPECT_EQ(loaded.find(l), std::string::npos) << l << " in\n" << loaded;
  }
}

}  // namespace
}  // namespace qf
