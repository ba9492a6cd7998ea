// Process-wide options, written only while the processor's command line is
// parsed (and -q also by the import sub-command's, for its own process).
#ifndef ZARQUEL_UTIL_GLOBAL_OPTIONS_H_
#define ZARQUEL_UTIL_GLOBAL_OPTIONS_H_

#include <string>

extern int gopt_verbose;          // -v, counted
extern bool gopt_check_output;    // -C: compare output instead of writing it
extern std::string gopt_filetype; // -f: "latex", "gnuplot" or empty
extern bool gopt_quiet;           // -q: no progress notices

#endif  // ZARQUEL_UTIL_GLOBAL_OPTIONS_H_
