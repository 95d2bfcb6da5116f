// A broken contract stops the program where it breaks, saying what broke, rather than showing
// as a wrong screen or a damaged file later.
#include <gtest/gtest.h>

#include <functional>

#include "platform/safe_file.h"
#include "tests/support/program_fixture.h"
#include "tests/support/temp_folder.h"
#include "tools/qfmkdisc/index_writer.h"
#include "ui/windows.h"

namespace qf {
namespace {

// Each row pairs the text of a contract with code that breaks it. The code runs in a child
// process, so one row's stop does not end the loop, and files or screens it leaves half done do
// not reach the next row.
TEST(Invariants, ABrokenContractStopsTheProgramWhereItBreaks) {
#if !(defined(QF_INVARIANTS) && QF_INVARIANTS)
  GTEST_SKIP() << "built without the invariant checks";
#endif
  // In this style the child starts the test program afresh and runs this test up to the row in
  // question, instead of forking from a process that may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    const char* contract;
    std::function<void()> break_it;
  } cases[] = {
      {"a window restored where it was opened",
       [] {
         test::ProgramFixture f;
         make_window(f.p(), window_spec(WindowId::change_exit_menu));
         open_window(f.p(), WindowId::change_exit_menu);
         ++f.p().ui.window(WindowId::change_exit_menu).bottom;  // moved while it holds the screen below it
         close_window(f.p(), WindowId::change_exit_menu);
       }},
      {"a file is not written once it has been committed or discarded",
       [] {
         test::TempFolder folder;
         platform::SafeFile file = platform::SafeFile::create(folder.path() / "copy.txt");
         file.write("whole");
         // The write before the commit is allowed; the one after it has to stop the program.
         file.commit();
         file.write("more");
       }},
      {"no document goes to an index writer once it has been finished",
       [] {
         test::TempFolder folder;
         qfmkdisc::IndexWriter writer({});
         std::vector<std::string> excluded;
         std::string error;
         writer.finish(folder.path(), excluded, error);
         qfmkdisc::IndexDocument late;
         late.number = 1;
         late.body = {"late"};
         writer.add(late, error);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contract);
    // The text is matched as a regular expression against the child's standard error, so a
    // contract worded with brackets or dots would need escaping here.
    EXPECT_DEATH(c.break_it(), std::string("invariant failed: ") + c.contract);
  }
}

}  // namespace
}  // namespace qf
