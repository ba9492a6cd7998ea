// The differences between two texts as a unified diff, the form that
// `diff -u` prints and `patch -p1` applies.
#ifndef ZARQUEL_UTIL_UNIFIED_DIFF_H_
#define ZARQUEL_UTIL_UNIFIED_DIFF_H_

#include <string>

// Returns "" when the texts are equal. Otherwise the header "--- a/NAME" and
// "+++ b/NAME", each name ended by a tab as `diff -u` ends it (so that a
// name with blanks reads whole), and one "@@ -l,n +l,n @@" hunk per group
// of changed lines, each with up to `context` unchanged lines around it
// (hunks whose context would touch are joined). Lines are split at
// newlines; a text that does not end in one gets "\ No newline at end of
// file" after its last line. Every line of the result ends in a newline.
std::string unified_diff(const std::string& name, const std::string& old_text,
                         const std::string& new_text, int context = 3);

#endif  // ZARQUEL_UTIL_UNIFIED_DIFF_H_
