// The result columns of PLOT and MULTIPLOT that are not coordinates: "xerror" and "yerror", the
// symmetric error of each point in x and y, and "legend", the legend or title of a MULTIPLOT
// series. Shared by the LaTeX and gnuplot processors; a result without them plots as before.
#ifndef ZARQUEL_DOCUMENT_PLOT_COLUMNS_H_
#define ZARQUEL_DOCUMENT_PLOT_COLUMNS_H_

#include "sql/sql_database.h"

// The column number of a column the result does not have.
constexpr unsigned int kNoColumn = static_cast<unsigned int>(-1);

struct PlotColumns {
  unsigned int xerror = kNoColumn;
  unsigned int yerror = kNoColumn;
  unsigned int legend = kNoColumn;

  bool has_errors() const { return xerror != kNoColumn || yerror != kNoColumn; }
  // Whether column `col` holds an error rather than a coordinate.
  bool is_error(unsigned int col) const { return col == xerror || col == yerror; }
};

// The special columns of `q` by name; of several columns of one name, the last counts, as in
// the column map.
PlotColumns find_plot_columns(const SqlQueryImpl& q);

#endif  // ZARQUEL_DOCUMENT_PLOT_COLUMNS_H_
