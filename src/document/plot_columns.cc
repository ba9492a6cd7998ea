/*
 * Finds the error and legend columns of a result by exact name, in one pass over its columns.
 */
#include "document/plot_columns.h"

#include <string>

PlotColumns find_plot_columns(const SqlQueryImpl& q) {
  PlotColumns columns;
  for (unsigned int col = 0; col < q.num_cols(); ++col) {
    const std::string name = q.col_name(col);
    if (name == "xerror") columns.xerror = col;
    if (name == "yerror") columns.yerror = col;
    if (name == "legend") columns.legend = col;
  }
  return columns;
}
