#include "latex/zq_latex.h"

#include <stdexcept>

#include "document/directive_failed.h"

void zq_latex(const std::string& filename, TextLines& lines) { ZqLatex scan(filename, lines); }

namespace {

const DirectiveSyntax kLatexSyntax = {
    '%',
    " % ",
    {"SQL", "IMPORT-DATA", "CONNECT", "TEXTTABLE", "PLOT", "MULTIPLOT", "TABULAR", "TABTABLE",
     "DEFMACRO"},
};

}  // namespace

ZqLatex::ZqLatex(const std::string& filename, TextLines& document)
    : DirectiveProcessor(filename, document, kLatexSyntax) {
  Directive d;
  while (next_directive(d)) try {
      const std::string& keyword = d.keyword;
      if (keyword == "SQL") {
        sql(d.ln, d.indent, d.argument);
      } else if (keyword == "IMPORT-DATA") {
        // The importer has said why; a document must not pass as processed
        // without the data it asked for.
        if (importdata(d.ln, d.indent, d.text) != 0)
          throw std::runtime_error("IMPORT-DATA failed.");
      } else if (keyword == "CONNECT") {
        if (!connect(d.ln, d.indent, d.argument))
          throw std::runtime_error("Database connection lost.");
      } else if (keyword == "PLOT") {
        plot(d.ln, d.indent, d.argument);
      } else if (keyword == "MULTIPLOT") {
        multiplot(d.ln, d.indent, d.text);
      } else if (keyword == "TEXTTABLE") {
        texttable(d.ln, d.indent, d.argument);
      } else if (keyword == "TABULAR") {
        tabular(d.ln, d.indent, d.argument, tabular_form());
      } else if (keyword == "TABTABLE") {
        tabular(d.ln, d.indent, d.argument, tabtable_form());
      } else if (keyword == "DEFMACRO") {
        defmacro(d.ln, d.indent, d.argument);
      }
    } catch (const std::runtime_error& e) {
      throw DirectiveFailed(e.what(), d.line);
    }
}
