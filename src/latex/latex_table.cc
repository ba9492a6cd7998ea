// TEXTTABLE, TABULAR and TABTABLE: query results as LaTeX table rows.
#include <stdexcept>

#include "latex/zq_latex.h"

void ZqLatex::texttable(size_t /*ln*/, size_t /*indent*/, const std::string& /*query*/) {
  throw std::runtime_error("TEXTTABLE: this directive is not available yet.");
}

void ZqLatex::tabular(size_t /*ln*/, size_t /*indent*/, const std::string& /*query*/,
                      const std::string& keyword, const std::string& /*separator*/,
                      const std::string& /*row_end*/, const std::string& /*tail_pattern*/) {
  throw std::runtime_error(keyword + ": this directive is not available yet.");
}
