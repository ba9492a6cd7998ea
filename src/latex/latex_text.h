// Text for LaTeX documents: escaping, and the markup of reformatted cells.
#ifndef ZARQUEL_LATEX_LATEX_TEXT_H_
#define ZARQUEL_LATEX_LATEX_TEXT_H_

#include <string>
#include <utility>

#include "reformat/cell_markup.h"

// Makes text safe inside a LaTeX argument: # $ % & _ { } get a backslash;
// \ ^ ~ become \textbackslash{}, \textasciicircum{}, \textasciitilde{}.
std::string latex_escape(const std::string& text);

// Warns about text that LaTeX will read as markup: a cell or macro value
// holding one of _ % & # $ ^ ~ without a backslash before it, as text is
// written without REFORMAT(escape). One object serves one directive and
// warns once per character:
//   "warning: DEFMACRO \avg: '_' in 'gz_9 50%' is special in LaTeX;
//   REFORMAT(escape) writes it as text"
class LatexTextCheck {
 public:
  // `keyword` names the directive in the warnings.
  explicit LatexTextCheck(std::string keyword) : keyword_(std::move(keyword)) {}
  // Checks `text` as written; `where` names it after the keyword ("\avg",
  // "row 0 column 1").
  void check(const std::string& where, const std::string& text);

 private:
  std::string keyword_;
  std::string warned_;  // the characters warned about
};

// Marked numbers as "\bf N" and "\em N"; text cells through latex_escape.
class LatexCellMarkup final : public CellMarkup {
 public:
  std::string bold(const std::string& number) const override { return "\\bf " + number; }
  std::string emphasis(const std::string& number) const override { return "\\em " + number; }
  std::string escape(const std::string& text) const override { return latex_escape(text); }
};

#endif  // ZARQUEL_LATEX_LATEX_TEXT_H_
