// SqlQueryImpl::format_texttable: a complete result as a ruled plain-text
// table. Columns whose non-empty cells all read as numbers are right-aligned,
// the others left-aligned; widths count bytes. Line breaks in names and cells
// are written as blanks, so that every row stays one line.
#include <algorithm>
#include <vector>

#include "sql/sql_database.h"
#include "util/numbers.h"
#include "util/strings.h"

std::string SqlQueryImpl::format_texttable() {
  read_complete();
  const unsigned int cols = num_cols();
  const unsigned int rows = num_rows();
  std::vector<size_t> widths(cols, 0);
  std::vector<bool> numeric(cols, true);

  std::vector<std::string> names(cols);
  for (unsigned int c = 0; c < cols; ++c) {
    names[c] = single_line(col_name(c));
    widths[c] = names[c].size();
  }
  for (unsigned int r = 0; r < rows; ++r) {
    for (unsigned int c = 0; c < cols; ++c) {
      const std::string t = single_line(text(r, c));
      widths[c] = std::max(widths[c], t.size());
      if (numeric[c] && !t.empty() && !extraction_reaches_end(t)) numeric[c] = false;
    }
  }

  std::string rule = "+-";
  for (unsigned int c = 0; c < cols; ++c) {
    if (c > 0) rule += "+-";
    rule.append(widths[c] + 1, '-');
  }
  rule += "+\n";

  // Every line is as long as the rule.
  std::string table;
  table.reserve(rule.size() * (static_cast<size_t>(rows) + 4));
  table += rule;
  table += "| ";
  for (unsigned int c = 0; c < cols; ++c) {
    if (c > 0) table += "| ";
    table.append(widths[c] - names[c].size(), ' ');
    table += names[c];
    table += ' ';
  }
  table += "|\n";
  table += rule;
  for (unsigned int r = 0; r < rows; ++r) {
    table += "| ";
    for (unsigned int c = 0; c < cols; ++c) {
      if (c > 0) table += "| ";
      const std::string t = single_line(text(r, c));
      const size_t fill = widths[c] - t.size();
      if (numeric[c]) table.append(fill, ' ');
      table += t;
      if (!numeric[c]) table.append(fill, ' ');
      table += ' ';
    }
    table += "|\n";
  }
  table += rule;
  return table;
}
