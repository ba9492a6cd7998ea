#include "gnuplot/zq_gnuplot.h"

#include <stdexcept>

void zq_gnuplot(const std::string& filename, TextLines& /*lines*/) {
  throw std::runtime_error("--- Error processing " + filename +
                           " : gnuplot scripts are not supported yet.");
}
