// Text for LaTeX documents: escaping, and the markup of reformatted cells.
#ifndef ZARQUEL_LATEX_LATEX_TEXT_H_
#define ZARQUEL_LATEX_LATEX_TEXT_H_

#include <string>

#include "reformat/cell_markup.h"

// Makes text safe inside a LaTeX argument: # $ % & _ { } get a backslash;
// \ ^ ~ become \textbackslash{}, \textasciicircum{}, \textasciitilde{}.
std::string latex_escape(const std::string& text);

// Marked numbers as "\bf N" and "\em N"; text cells through latex_escape.
class LatexCellMarkup final : public CellMarkup {
 public:
  std::string bold(const std::string& number) const override { return "\\bf " + number; }
  std::string emphasis(const std::string& number) const override { return "\\em " + number; }
  std::string escape(const std::string& text) const override { return latex_escape(text); }
};

#endif  // ZARQUEL_LATEX_LATEX_TEXT_H_
