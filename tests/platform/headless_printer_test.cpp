// The headless printer keeps its jobs' bytes for the tests that look at them, within one bound
// over all jobs: a long run of printouts costs no more memory than one vast one.
#include <gtest/gtest.h>

#include "platform/headless/headless_printer.h"

namespace qf::platform {
namespace {

TEST(HeadlessPrinter, KeepsTheJobsBytesWithinOneBoundAndCountsTheRest) {
  HeadlessPrinter printer;
  printer.keep_bytes = 10;
  for (const char* job : {"ABCDEFGH", "IJKLMNOP", "QRST"}) {
    ASSERT_TRUE(printer.open_job("LPT1"));
    for (const char* c = job; *c; ++c) ASSERT_EQ(printer.put(static_cast<std::uint8_t>(*c)), 0);
    ASSERT_EQ(printer.close_job(), 0);
  }
  ASSERT_EQ(printer.jobs.size(), 3u);
  EXPECT_EQ(printer.jobs[0].bytes, "ABCDEFGH");
  EXPECT_EQ(printer.jobs[1].bytes, "IJ");
  EXPECT_EQ(printer.jobs[2].bytes, "");
  EXPECT_EQ(printer.jobs[0].taken + printer.jobs[1].taken + printer.jobs[2].taken, 20u);
  EXPECT_EQ(printer.output("LPT1"), "ABCDEFGHIJ");
}

}  // namespace
}  // namespace qf::platform
