// PLOT and MULTIPLOT: pgfplots coordinate lists from query results. Values
// are written so that every generated line stays one line whose coordinate
// list the next run finds again: line breaks as blanks, braces and a '%'
// escaped (latex_line_text).
#include <boost/regex.hpp>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "document/line_match.h"
#include "document/multiplot_query.h"
#include "document/plot_columns.h"
#include "latex/shorten_number.h"
#include "latex/zq_latex.h"
#include "sql/sql_database.h"
#include "util/global_options.h"
#include "util/notice.h"
#include "util/strings.h"

namespace {

// An \addplot line written by an earlier run: (head "coordinates {")(tail
// "};..."). The list between them ends at the first brace that no backslash
// escapes.
const boost::regex& plot_line() {
  static const boost::regex re(
      "[[:blank:]]*(\\\\addplot.*coordinates \\{)(?:[^\\\\}]|\\\\.)+(\\};.*)");
  return re;
}

// An \addlegendentry line: ("\addlegendentry{")(legend)(tail from the last "};").
const boost::regex& legend_line() {
  static const boost::regex re("[[:blank:]]*(\\\\addlegendentry\\{)(.*)(\\};.*)");
  return re;
}

// Whether line `ln` exists and matches `re`; fills `m` when it does.
bool line_matches(const TextLines& lines, size_t ln, const boost::regex& re, LineMatch& m) {
  return ln < lines.size() && match_line(lines[ln], m, re);
}

// Appends a coordinate value: NULL is "nan", which pgfplots skips.
void append_coordinate(std::string& out, const SqlQueryImpl& q, unsigned int col) {
  if (q.isNULL(col)) {
    out += "nan";
    return;
  }
  append_latex_line_text(out, shorten_number(q.text(col)), LatexSlot::kCoordinate);
}

// Appends the explicit error of the current row, " +- (xerror,yerror)", 0 for
// a column the result does not have; nothing without error columns.
void append_error(std::string& out, const SqlQueryImpl& q, const PlotColumns& special) {
  if (!special.has_errors()) return;
  out += " +- (";
  if (special.xerror == kNoColumn) {
    out += '0';
  } else {
    append_coordinate(out, q, special.xerror);
  }
  out += ',';
  if (special.yerror == kNoColumn) {
    out += '0';
  } else {
    append_coordinate(out, q, special.yerror);
  }
  out += ')';
}

// The head of a plot line that zarquel inserts: with the options that make
// pgfplots draw the explicit errors the result has.
std::string new_plot_head(const PlotColumns& special) {
  if (!special.has_errors()) return "\\addplot coordinates {";
  std::string options;
  if (special.xerror != kNoColumn) options += ", x dir=both, x explicit";
  if (special.yerror != kNoColumn) options += ", y dir=both, y explicit";
  return "\\addplot+[error bars/.cd" + options + "] coordinates {";
}

}  // namespace

void ZqLatex::plot(const Directive& d) {
  const size_t ln = d.ln;
  const SqlQueryRef q = g_db->query(d.argument);
  const PlotColumns special = find_plot_columns(*q);
  // The line is built in place: with a large result it is long.
  LineMatch m;
  const bool old_line = line_matches(lines, ln, plot_line(), m);
  std::string line = old_line ? m.str(1) : new_plot_head(special);
  while (q->step()) {
    line += " (";
    bool first = true;
    for (unsigned int col = 0; col < q->num_cols(); ++col) {
      if (special.is_error(col)) continue;
      if (!first) line += ',';
      first = false;
      append_coordinate(line, *q, col);
    }
    line += ')';
    append_error(line, *q, special);
  }
  line += old_line ? " " + m.str(2) : " };";

  std::vector<std::string> block;
  block.push_back(std::move(line));
  lines.replace(ln, old_line ? ln + 1 : ln, d.indent, std::move(block), "PLOT");
}

void ZqLatex::multiplot(const Directive& d) {
  const size_t ln = d.ln;
  const MultiplotQuery m = run_multiplot_query(d.text, *g_db);

  // Rows whose x or y is NULL are left out, with a warning.
  std::vector<std::string> plots, legends;
  std::string coords;
  MultiplotSeries series;
  series.takes = [&m](SqlQueryImpl& q) {
    if (!q.isNULL(m.xcol) && !q.isNULL(m.ycol)) return true;
    print_warning(std::string("MULTIPLOT warning: '") + (q.isNULL(m.xcol) ? "x" : "y") +
                  "' is NULL in row " + std::to_string(q.current_row()) + ".");
    return false;
  };
  series.begin = [&](const std::vector<std::string>& values, bool first) {
    if (!first) plots.push_back(std::move(coords));
    coords.clear();
    legends.push_back(latex_escape(single_line(series_title(m, values))));
  };
  series.point = [&](SqlQueryImpl& q) {
    coords += " (";
    append_coordinate(coords, q, m.xcol);
    coords += ',';
    append_coordinate(coords, q, m.ycol);
    coords += ')';
    append_error(coords, q, m.special);
  };
  walk_multiplot_series(m, series);
  if (!coords.empty()) plots.push_back(std::move(coords));

  if (gopt_verbose >= 1) {
    for (size_t i = 0; i < plots.size(); ++i) {
      std::cerr << "coordinates {" << plots[i] << " }" << std::endl;
      std::cerr << "legend {" << legends[i] << " }" << std::endl;
    }
  }

  // The earlier run's block: each plot line and the legend line after it.
  struct OldEntry {
    LineMatch plot;
    bool has_legend = false;
    LineMatch legend;
    std::string legend_text;
  };
  std::vector<OldEntry> old;
  size_t p = ln;
  for (OldEntry entry; line_matches(lines, p, plot_line(), entry.plot); entry = OldEntry()) {
    entry.has_legend = line_matches(lines, p + 1, legend_line(), entry.legend);
    if (entry.has_legend) entry.legend_text = entry.legend.str(2);
    p += entry.has_legend ? 2 : 1;
    old.push_back(std::move(entry));
  }
  std::vector<const std::string*> old_legends;
  old_legends.reserve(old.size());
  for (const OldEntry& entry : old)
    old_legends.push_back(entry.has_legend ? &entry.legend_text : nullptr);
  const std::vector<size_t> taken = assign_old_entries(legends, old_legends);

  std::string out;
  for (size_t i = 0; i < plots.size(); ++i) {
    if (taken[i] == kNoEntry) {
      out += new_plot_head(m.special) + plots[i] + " };\n";
      out += "\\addlegendentry{" + legends[i] + "};\n";
      continue;
    }
    const OldEntry& entry = old[taken[i]];
    out += entry.plot.str(1) + plots[i] + " " + entry.plot.str(2) + "\n";
    if (entry.has_legend) {
      out += entry.legend.str(1) + legends[i] + entry.legend.str(3) + "\n";
    } else {
      out += "\\addlegendentry{" + legends[i] + "};\n";
    }
  }
  lines.replace(ln, p, d.indent, out, "MULTIPLOT");
}
