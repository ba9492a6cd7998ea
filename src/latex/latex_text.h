// Text for LaTeX documents: escaping, values in generated lines, and the
// markup of reformatted cells.
#ifndef ZARQUEL_LATEX_LATEX_TEXT_H_
#define ZARQUEL_LATEX_LATEX_TEXT_H_

#include <string>
#include <utility>
#include <vector>

#include "reformat/cell_markup.h"

// Makes text safe inside a LaTeX argument: # $ % & _ { } get a backslash;
// \ ^ ~ become \textbackslash{}, \textasciicircum{}, \textasciitilde{}.
std::string latex_escape(const std::string& text);

// Warns about text that LaTeX will read as markup: a cell or macro value
// holding one of _ & # $ ^ ~ without a backslash before it, as text is
// written without REFORMAT(escape). One object serves one directive and
// warns once per character:
//   "warning: DEFMACRO \avg: '_' in 'gz_9 50%' is special in LaTeX;
//   REFORMAT(escape) writes it as text"
class LatexTextCheck {
 public:
  // `keyword` names the directive in the warnings.
  explicit LatexTextCheck(std::string keyword) : keyword_(std::move(keyword)) {}
  // Checks `text` as written; `where` names it after the keyword ("\avg",
  // "row 0 column 1"). The warnings are held until report().
  void check(const std::string& where, const std::string& text);
  // The same for a table cell, named "row R column C".
  void check_cell(unsigned int row, unsigned int col, const std::string& text);
  // Prints the warnings held, in the order found; the directive calls it
  // once its result is complete, so that one that fails prints none.
  void report();

 private:
  // The index of the first character of `text` from `from` on to warn
  // about (special, no backslash before it, not warned about yet), or npos.
  size_t next_warned(const std::string& text, size_t from) const;

  std::string keyword_;
  std::string warned_;             // the characters warned about
  std::vector<std::string> held_;  // the warnings not printed yet
};

// What a value in a line that the LaTeX processor generates cannot carry
// besides line breaks. Such a line is found again on the next run by its
// structure (the closing brace of a coordinate list or of a \def, the "\\"
// that ends a tabular row, the line end), which a value must not end early.
enum class LatexSlot {
  kText,         // a \def body or a TABTABLE cell: a '%' would comment out the rest
  kCoordinate,   // in a coordinate list also '{' and '}', which end it
  kTabularCell,  // in a TABULAR cell also "\\", which ends the row
};

// `value` for the slot, read as TeX reads it (a backslash and the character
// after it are one token, so an escaped "\%" or "\}" stays as it is): every
// line feed and carriage return becomes a blank, a '%' that would start a
// comment gets a backslash, and so does a brace in a coordinate; in a
// TABULAR cell a "\\" becomes a blank, as a line break does.
std::string latex_line_text(const std::string& value, LatexSlot slot);
// The same, appended to `out`.
void append_latex_line_text(std::string& out, const std::string& value, LatexSlot slot);

// Whether `text` holds none of the characters that latex_line_text changes
// in any slot or that LatexTextCheck warns about: then it is written as it
// is, without a warning. Numbers are such texts.
bool is_plain_latex_text(const std::string& text);

// Marked numbers as "\bf N" and "\em N"; text cells through latex_escape.
class LatexCellMarkup final : public CellMarkup {
 public:
  std::string bold(const std::string& number) const override { return "\\bf " + number; }
  std::string emphasis(const std::string& number) const override { return "\\em " + number; }
  std::string escape(const std::string& text) const override { return latex_escape(text); }
};

#endif  // ZARQUEL_LATEX_LATEX_TEXT_H_
