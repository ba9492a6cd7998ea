// MACRO: gnuplot variable assignments from the first row of a query, one
// line "<column name> = <value>" per column.
//
// The old block is every line from the directive down that reads as an
// assignment with one blank on each side of its "=", up to the first line
// that does not, or the first comment line (first non-blank character '#'),
// so a directive that follows the block is never taken for part of it. The
// old block is replaced by the new lines. A result with several rows writes
// the first row; a result without rows writes nothing and removes the old
// block, whatever the backend, so the script's later use of the variables
// fails visibly instead of reading stale values. Query errors are raised
// before the script changes.
#include "gnuplot/gnuplot_macro.h"

#include <boost/regex.hpp>
#include <string>

#include "gnuplot/gnuplot_text.h"
#include "gnuplot/zq_gnuplot.h"
#include "sql/sql_database.h"
#include "util/numbers.h"
#include "util/strings.h"

namespace {

// One generated (or hand-written) assignment: "<name> = <value>".
const boost::regex& assignment_line() {
  static const boost::regex re("[^=]+ = .*");
  return re;
}

}  // namespace

std::string gnuplot_macro_value(const std::string& value) {
  if (value.find_first_of("\n\r") != std::string::npos)
    return "\"" + gnuplot_quote_escape(value) + "\"";
  double number = 0;
  if (read_stream_double(value, number)) return value;
  return gnuplot_single_quoted(value);
}

void ZqGnuplot::macro(const Directive& d) {
  const size_t ln = d.ln;
  const SqlQueryRef result = g_db->query(d.argument);
  result->read_complete();

  std::string text;
  if (result->num_rows() > 0) {
    for (unsigned int col = 0; col < result->num_cols(); ++col)
      text += result->col_name(col) + " = " + gnuplot_macro_value(result->text(0, col)) + "\n";
  }

  size_t end = ln;
  while (end < lines.size() && !is_comment_line(lines[end], '#') &&
         boost::regex_match(lines[end], assignment_line()))
    ++end;
  lines.replace(ln, end, d.indent, text, "MACRO");
}
