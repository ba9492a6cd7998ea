// The shortening of the values that LaTeX plots and macros write.
#ifndef ZARQUEL_LATEX_SHORTEN_NUMBER_H_
#define ZARQUEL_LATEX_SHORTEN_NUMBER_H_

#include <string>

// A value longer than 8 characters that reads completely as a number (by
// the stream rule of util/numbers.h) is printed with 6 significant digits,
// as "%g" prints its double; anything else is unchanged.
std::string shorten_number(const std::string& value);

#endif  // ZARQUEL_LATEX_SHORTEN_NUMBER_H_
