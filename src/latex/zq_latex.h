// The LaTeX processor: runs the directives written in '%' comments of a
// document and rewrites the lines below them.
//
// A directive is a comment block whose text begins with an upper-case keyword
// (letters, '-' and '_'); the character after the keyword is dropped and the
// rest is the argument. Errors leave as std::runtime_error and end the run.
#ifndef ZARQUEL_LATEX_ZQ_LATEX_H_
#define ZARQUEL_LATEX_ZQ_LATEX_H_

#include <cstddef>
#include <string>

#include "document/directive_processor.h"
#include "document/text_lines.h"
#include "util/latex_text.h"

// Processes one LaTeX document in place; `filename` names it in messages.
void zq_latex(const std::string& filename, TextLines& lines);

// One document's scan; the whole work runs in the constructor. Does not own
// `document`.
class ZqLatex final : private DirectiveProcessor {
 public:
  ZqLatex(const std::string& filename, TextLines& document);

 private:
  // Every handler gets `ln`, the first line after the directive comment, and
  // `indent`, the column of its '%'; generated lines are indented by it.
  // SQL, CONNECT and IMPORT-DATA are the shared ones of DirectiveProcessor.
  void texttable(size_t ln, size_t indent, const std::string& query);
  // TABULAR and TABTABLE share one handler; `form` says how each writes.
  struct TableForm;
  static const TableForm& tabular_form();
  static const TableForm& tabtable_form();
  void tabular(size_t ln, size_t indent, const std::string& query, const TableForm& form);
  void plot(size_t ln, size_t indent, const std::string& query);
  void multiplot(size_t ln, size_t indent, const std::string& text);
  void defmacro(size_t ln, size_t indent, const std::string& query);
};

#endif  // ZARQUEL_LATEX_ZQ_LATEX_H_
