// Text for LaTeX documents, shared by the processors and the reformatter.
#ifndef ZARQUEL_UTIL_LATEX_TEXT_H_
#define ZARQUEL_UTIL_LATEX_TEXT_H_

#include <string>

// Makes text safe inside a LaTeX argument: # $ % & _ { } get a backslash;
// \ ^ ~ become \textbackslash{}, \textasciicircum{}, \textasciitilde{}.
std::string latex_escape(const std::string& text);

#endif  // ZARQUEL_UTIL_LATEX_TEXT_H_
