// The query of a MULTIPLOT directive, shared by the LaTeX and gnuplot
// processors: "MULTIPLOT(<group columns>) SELECT ...".
#ifndef ZARQUEL_DOCUMENT_MULTIPLOT_QUERY_H_
#define ZARQUEL_DOCUMENT_MULTIPLOT_QUERY_H_

#include <functional>
#include <string>
#include <vector>

#include "document/plot_columns.h"
#include "sql/sql_database.h"

struct MultiplotQuery {
  // The group names as written in the directive, spaces trimmed.
  std::vector<std::string> groups;
  // The result, its column map read, not yet stepped.
  SqlQueryRef result;
  // Result columns of x, y and of every group, in the order of `groups`.
  unsigned int xcol = 0;
  unsigned int ycol = 0;
  std::vector<unsigned int> group_cols;
  // The error and legend columns, where the result has them.
  PlotColumns special;
};

// Matches the whole directive `text`, runs its query on `db` with every
// "MULTIPLOT" in it replaced by the group list, and finds the columns (the
// special ones of find_plot_columns among them). Raises
// "MULTIPLOT() requires group column list." for text of another form and
// "MULTIPLOT failed: result contains no '<name>' column..." for a missing x, y
// or group column; query errors pass through.
MultiplotQuery run_multiplot_query(const std::string& text, SqlDatabase& db);

// What a processor writes for the series of a MULTIPLOT result.
struct MultiplotSeries {
  // Whether the current row goes into a series at all; empty: every row.
  std::function<bool(SqlQueryImpl& q)> takes;
  // A new series begins with the current row: `values` are its group
  // columns' texts; `first` is set for the first series of the result.
  std::function<void(const std::vector<std::string>& values, bool first)> begin;
  // The current row, a point of the series begun last.
  std::function<void(SqlQueryImpl& q)> point;
};

// Steps through the whole result of `m`: every row that `series` takes
// starts a new series when the texts of its group columns differ from those
// of the row taken before it (the first row taken always does), and is then
// handed on as a point.
void walk_multiplot_series(const MultiplotQuery& m, const MultiplotSeries& series);

// The title of the series that begins with the current row of `m.result`,
// whose group columns' texts are `values`: the text of its legend column
// when the result has one, else "<group>=<value>" for every group, joined
// by ','. As the data holds it: the processor escapes it for its format.
std::string series_title(const MultiplotQuery& m, const std::vector<std::string>& values);

// Which entry of an earlier run's plot block each new series takes over (its
// options, its style, the text after it): for series i, the index of an old
// entry whose legend equals legends[i] exactly, the first such entry not taken
// yet; the series left over then take the old entries left over, both in
// their order; kNoEntry where none is left. An old entry without a legend
// (`old_legends[j]` null) only goes to a series left over. Where every legend
// matches in order, series i takes entry i.
constexpr size_t kNoEntry = static_cast<size_t>(-1);
std::vector<size_t> assign_old_entries(const std::vector<std::string>& legends,
                                       const std::vector<const std::string*>& old_legends);

#endif  // ZARQUEL_DOCUMENT_MULTIPLOT_QUERY_H_
