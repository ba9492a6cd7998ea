// MACRO: gnuplot variable assignments from the first row of a query, one
// line "<column name> = <value>" per column. A column name that gnuplot does
// not take for a variable name is warned about and written all the same, as
// far as the line can carry it (gnuplot_macro_name).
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

#include "document/line_match.h"
#include "gnuplot/gnuplot_text.h"
#include "gnuplot/zq_gnuplot.h"
#include "sql/sql_database.h"
#include "util/notice.h"
#include "util/numbers.h"
#include "util/strings.h"

namespace {

// One generated (or hand-written) assignment: "<name> = <value>".
const boost::regex& assignment_line() {
  static const boost::regex re("[^=]+ = .*");
  return re;
}

}  // namespace

bool is_gnuplot_variable_name(const std::string& name) {
  if (name.empty() || is_digit(name[0])) return false;
  for (const char c : name) {
    if (!(is_digit(c) || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
      return false;
  }
  return true;
}

std::string gnuplot_macro_name(const std::string& name) {
  std::string carried = name.empty() ? "_" : single_line(name);
  for (char& c : carried) {
    if (c == '=') c = '_';
  }
  const size_t first = leading_blanks(carried);
  if (first < carried.size() && carried[first] == '#') carried[first] = '_';
  return carried;
}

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
    for (unsigned int col = 0; col < result->num_cols(); ++col) {
      const std::string& name = result->col_name(col);
      const std::string written = gnuplot_macro_name(name);
      if (!is_gnuplot_variable_name(name)) {
        const std::string shown = single_line(name);
        print_warning("warning: MACRO column " + shown + " is no gnuplot variable name: " +
                      (written != shown ? "written as " + written
                                        : "only letters, digits and _ work, and no digit first"));
      }
      text += written + " = " + gnuplot_macro_value(result->text(0, col)) + "\n";
    }
  }

  size_t end = ln;
  while (end < lines.size() && !is_comment_line(lines[end], '#') &&
         match_line(lines[end], assignment_line()))
    ++end;
  lines.replace(ln, end, d.indent, text, "MACRO");
}
