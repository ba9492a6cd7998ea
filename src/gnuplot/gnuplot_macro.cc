// MACRO: gnuplot variable assignments from the first row of a query.
#include <stdexcept>

#include "gnuplot/zq_gnuplot.h"

void ZqGnuplot::macro(size_t /*ln*/, size_t /*indent*/, const std::string& /*query*/) {
  throw std::runtime_error("MACRO: this directive is not available yet.");
}
