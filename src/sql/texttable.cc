// SqlQueryImpl::format_texttable: a complete result as a ruled plain-text
// table. Columns whose non-empty cells all read as numbers are right-aligned,
// the others left-aligned; widths count bytes. Line breaks in names and cells
// are written as blanks, so that every row stays one line.
#include <algorithm>
#include <locale>
#include <sstream>
#include <vector>

#include "sql/sql_database.h"
#include "util/strings.h"

namespace {

// Whether extracting a double from `text` consumes all of it. Only reaching
// the end counts, so a lone sign keeps a column numeric.
bool reads_to_end(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double value = 0;
  in >> value;
  return in.eof();
}

}  // namespace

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
      if (numeric[c] && !t.empty() && !reads_to_end(t)) numeric[c] = false;
    }
  }

  std::string rule = "+-";
  for (unsigned int c = 0; c < cols; ++c) {
    if (c > 0) rule += "+-";
    rule += std::string(widths[c] + 1, '-');
  }
  rule += "+\n";

  std::string table = rule;
  table += "| ";
  for (unsigned int c = 0; c < cols; ++c) {
    if (c > 0) table += "| ";
    table += std::string(widths[c] - names[c].size(), ' ') + names[c] + ' ';
  }
  table += "|\n" + rule;
  for (unsigned int r = 0; r < rows; ++r) {
    table += "| ";
    for (unsigned int c = 0; c < cols; ++c) {
      if (c > 0) table += "| ";
      const std::string t = single_line(text(r, c));
      const std::string fill(widths[c] - t.size(), ' ');
      table += (numeric[c] ? fill + t : t + fill) + ' ';
    }
    table += "|\n";
  }
  table += rule;
  return table;
}
