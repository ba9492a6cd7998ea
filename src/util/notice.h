// Progress notices and warnings on standard error.
#ifndef ZARQUEL_UTIL_NOTICE_H_
#define ZARQUEL_UTIL_NOTICE_H_

#include <cstddef>
#include <string>

// Writes `line` and a line end to standard error at once: one write for the
// whole line instead of one for every piece of it, which counts when every
// directive of a large document reports itself. Progress notices (the echo of
// directives, replacements, connections, counts) are dropped with -q.
void print_notice(std::string line);

// The same for a warning, which -q keeps: something that the run does as
// asked but that may not be what the author meant. Every call counts one
// warning (see warnings_printed).
void print_warning(std::string line);

// The same for a message that -q keeps but that is no warning of its own:
// the second line of a warning, or what a run did to recover.
void print_remark(std::string line);

// The warnings printed by this process so far, for the driver's --strict.
size_t warnings_printed();

#endif  // ZARQUEL_UTIL_NOTICE_H_
