// The LaTeX processor: runs the directives written in '%' comments of a
// document and rewrites the lines below them.
//
// A directive is a comment block whose text begins with an upper-case keyword
// (letters, '-' and '_'); the character after the keyword is dropped and the
// rest is the argument. The directives are the rows of ZqLatex::kDirectives.
// Errors leave as std::runtime_error and end the run: DirectiveFailed, with
// the directive's line, for a directive's work, a failed CONNECT ("Database
// connection lost.") and IMPORT-DATA ("IMPORT-DATA failed.") among them, and
// "Refused in NAME:LINE: ..." for one that reaches beyond what the document
// may (see DirectiveProcessor).
#ifndef ZARQUEL_LATEX_ZQ_LATEX_H_
#define ZARQUEL_LATEX_ZQ_LATEX_H_

#include <cstddef>
#include <string>

#include "document/directive_processor.h"
#include "document/document_job.h"
#include "document/text_lines.h"
#include "latex/latex_text.h"

// Processes one LaTeX document in place.
void zq_latex(const DocumentJob& job);

// One document's scan; the whole work runs in the constructor. Does not own
// what `job` refers to.
class ZqLatex final : private DirectiveProcessor {
 public:
  explicit ZqLatex(const DocumentJob& job);

 private:
  // The directives: keyword and handler. SQL, CONNECT and IMPORT-DATA are
  // the shared handlers of DirectiveProcessor.
  static const DirectiveRow<ZqLatex> kDirectives[];

  // Raises `message`.
  [[noreturn]] void data_source_failed(const Directive& d, const std::string& message) override;

  // The handlers write their lines at `d.ln`, indented by `d.indent`.
  void texttable(const Directive& d);
  // TABULAR and TABTABLE share one writer; `form` says how each writes.
  struct TableForm;
  static const TableForm& tabular_form();
  static const TableForm& tabtable_form();
  void tabular(const Directive& d);
  void tabtable(const Directive& d);
  void table(size_t ln, size_t indent, const std::string& query, const TableForm& form);
  void plot(const Directive& d);
  void multiplot(const Directive& d);
  void defmacro(const Directive& d);
};

#endif  // ZARQUEL_LATEX_ZQ_LATEX_H_
