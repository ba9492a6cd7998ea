// The gnuplot processor: runs the directives in '#' comments of a script.
#ifndef ZARQUEL_GNUPLOT_ZQ_GNUPLOT_H_
#define ZARQUEL_GNUPLOT_ZQ_GNUPLOT_H_

#include <string>

#include "driver/text_lines.h"

// Processes one gnuplot script in place; errors leave as std::runtime_error.
void zq_gnuplot(const std::string& filename, TextLines& lines);

#endif  // ZARQUEL_GNUPLOT_ZQ_GNUPLOT_H_
