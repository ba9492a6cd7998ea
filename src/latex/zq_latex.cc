/*
 * Rewrites a LaTeX document by running its directives: building the scan object does the whole
 * job, as its constructor passes the keyword table to run_directives.
 */
#include "latex/zq_latex.h"

#include <stdexcept>

void zq_latex(const DocumentJob& job) { ZqLatex scan(job); }

const DirectiveRow<ZqLatex> ZqLatex::kDirectives[] = {
    {"SQL", &ZqLatex::sql},
    {"IMPORT-DATA", &ZqLatex::importdata},
    {"CONNECT", &ZqLatex::connect},
    {"TEXTTABLE", &ZqLatex::texttable},
    {"PLOT", &ZqLatex::plot},
    {"MULTIPLOT", &ZqLatex::multiplot},
    {"TABULAR", &ZqLatex::tabular},
    {"TABTABLE", &ZqLatex::tabtable},
    {"DEFMACRO", &ZqLatex::defmacro},
};

ZqLatex::ZqLatex(const DocumentJob& job) : DirectiveProcessor(job, " % ") {
  run_directives(*this, kDirectives);
}

// Never returns: the error leaves through the handler that met it.
void ZqLatex::data_source_failed(const Directive& /*d*/, const std::string& message) {
  throw std::runtime_error(message);
}
