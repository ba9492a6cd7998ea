// The line-by-line comparison that check mode prints.
#ifndef ZARQUEL_UTIL_LINE_DIFF_H_
#define ZARQUEL_UTIL_LINE_DIFF_H_

#include <string>

// Prints "A#n#line" and "B#n#line" on standard output for every line n where
// the two texts differ (a text without lines left gives empty lines).
void print_line_diff(const std::string& a, const std::string& b);

#endif  // ZARQUEL_UTIL_LINE_DIFF_H_
