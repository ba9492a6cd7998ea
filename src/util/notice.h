// Progress notices on standard error.
#ifndef ZARQUEL_UTIL_NOTICE_H_
#define ZARQUEL_UTIL_NOTICE_H_

#include <string>

// Writes `line` and a line end to standard error at once: one write for the
// whole line instead of one for every piece of it, which counts when every
// directive of a large document reports itself. Progress notices (the echo of
// directives, replacements, connections, counts) are dropped with -q.
void print_notice(std::string line);

// The same for a warning, which -q keeps.
void print_warning(std::string line);

#endif  // ZARQUEL_UTIL_NOTICE_H_
