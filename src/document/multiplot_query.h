// The query of a MULTIPLOT directive, shared by the LaTeX and gnuplot
// processors: "MULTIPLOT(<group columns>) SELECT ...".
#ifndef ZARQUEL_DOCUMENT_MULTIPLOT_QUERY_H_
#define ZARQUEL_DOCUMENT_MULTIPLOT_QUERY_H_

#include <string>
#include <vector>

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
};

// Matches the whole directive `text`, runs its query on `g_db` with every
// "MULTIPLOT" in it replaced by the group list, and finds the columns. Raises
// "MULTIPLOT() requires group column list." for text of another form and
// "MULTIPLOT failed: result contains no '<name>' column..." for a missing x, y
// or group column; query errors pass through.
MultiplotQuery run_multiplot_query(const std::string& text);

#endif  // ZARQUEL_DOCUMENT_MULTIPLOT_QUERY_H_
