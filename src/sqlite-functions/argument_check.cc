/*
 * Prints a failed argument-count check and ends the process, flushing first because abort need not
 * flush open streams.
 */
#include "sqlite-functions/argument_check.h"

#include <cstdio>
#include <cstdlib>

void argument_check_failed(unsigned line, const char* function, const char* expression) {
  std::fprintf(stderr, "%s:%u %s: Assertion '%s' failed!\n", "src/sqlite-functions", line, function,
               expression);
  std::fflush(stderr);
  std::abort();
}
