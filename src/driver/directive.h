// The keyword grammar of directive comments, shared by the processors.
#ifndef ZARQUEL_DRIVER_DIRECTIVE_H_
#define ZARQUEL_DRIVER_DIRECTIVE_H_

#include <initializer_list>
#include <string>

// Reads the text of a comment block. Its keyword is the longest prefix made
// of capitals, '-' and '_'; the argument is the text after the keyword and
// one more character. Returns true when the keyword is one of `known` and is
// not directly followed by a letter or digit ("SQLite is ..." is prose).
// Otherwise returns false, after the warning "? maybe unknown keyword K" for
// a keyword of more than three characters that does not begin with '-'.
bool read_directive(const std::string& text, std::initializer_list<const char*> known,
                    std::string& keyword, std::string& argument);

#endif  // ZARQUEL_DRIVER_DIRECTIVE_H_
