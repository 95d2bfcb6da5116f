/*
 * Prints the failed contract's place, message and condition text to stderr, then aborts.
 */
#include "base/invariant.h"

#include <cstdio>
#include <cstdlib>

namespace qf {

void invariant_failed(const char* file, int line, const char* condition, const char* what) {
  std::fprintf(stderr, "%s:%d: invariant failed: %s (%s)\n", file, line, what, condition);
  // Flushed first, since abort need not write out buffered output.
  std::fflush(stderr);
  std::abort();
}

}  // namespace qf
