// DEFMACRO: the first result row as \def lines.
#include <stdexcept>

#include "latex/zq_latex.h"

void ZqLatex::defmacro(size_t /*ln*/, size_t /*indent*/, const std::string& /*query*/) {
  throw std::runtime_error("DEFMACRO: this directive is not available yet.");
}
