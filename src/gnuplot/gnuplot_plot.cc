// PLOT and MULTIPLOT: data blocks in the companion data file and the
// multi-line plot command that draws them by index.
#include <boost/regex.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/multiplot_query.h"
#include "document/plot_columns.h"
#include "gnuplot/gnuplot_text.h"
#include "gnuplot/zq_gnuplot.h"
#include "sql/sql_database.h"
#include "util/strings.h"

namespace {

const char kNewEntryOptions[] = " with linespoints";

// The first line of a generated plot command: "plot ... \".
const boost::regex& plot_start() {
  static const boost::regex re("[[:blank:]]*plot.*\\\\[[:blank:]]*");
  return re;
}

// The options of a new MULTIPLOT entry: error lines for a block with error
// columns, else the default.
std::string new_entry_options(const PlotColumns& special) {
  if (special.xerror != kNoColumn && special.yerror != kNoColumn) return " with xyerrorlines";
  if (special.xerror != kNoColumn) return " with xerrorlines";
  if (special.yerror != kNoColumn) return " with yerrorlines";
  return std::string();
}

// An error column's text in a data block: NULL as NaN, so that the columns
// after it keep their place.
std::string error_text(SqlQueryImpl& q, unsigned int col) {
  return q.isNULL(col) ? std::string("NaN") : q.text(col);
}

}  // namespace

void ZqGnuplot::plot(const Directive& d) {
  const std::string& query = d.argument;
  const SqlQueryRef q = g_db->query(query);
  datafile.begin_block("PLOT " + query);
  std::ostream& out = datafile.stream();
  while (q->step()) {
    for (unsigned int col = 0; col < q->num_cols(); ++col) {
      if (col > 0) out << '\t';
      out << q->text(col);
    }
    out << '\n';
  }
  out << "\n\n";
  const std::vector<Dataset> datasets = {{datafile_index++, std::string(), std::string()}};
  plot_rewrite(d.ln, d.indent, datasets, "PLOT");
}

void ZqGnuplot::multiplot(const Directive& d) {
  const MultiplotQuery m = run_multiplot_query(d.text, *g_db);

  datafile.begin_block(d.text);
  std::ostream& out = datafile.stream();
  std::vector<Dataset> datasets;
  const PlotColumns& special = m.special;
  const std::string options = new_entry_options(special);
  MultiplotSeries series;
  series.begin = [&](const std::vector<std::string>& values, bool first) {
    if (!first) {
      out << "\n\n";
      ++datafile_index;
    }
    std::string title;
    if (special.legend != kNoColumn) {
      // The series' first row, current while it begins, names it.
      title = m.result->text(special.legend);
    } else {
      for (size_t g = 0; g < m.groups.size(); ++g) {
        if (g > 0) title += ',';
        title += m.groups[g] + "=" + values[g];
      }
    }
    out << "# index " << datafile_index << ' ' << title << '\n';
    datasets.push_back({datafile_index, title, options});
  };
  series.point = [&](SqlQueryImpl& q) {
    out << q.text(m.xcol) << '\t' << q.text(m.ycol);
    if (special.xerror != kNoColumn) out << '\t' << error_text(q, special.xerror);
    if (special.yerror != kNoColumn) out << '\t' << error_text(q, special.yerror);
    out << '\n';
  };
  walk_multiplot_series(m, series);
  if (datasets.empty()) out << "- # (no data rows)\n";
  out << "\n\n";
  ++datafile_index;
  plot_rewrite(d.ln, d.indent, datasets, "MULTIPLOT");
}

void ZqGnuplot::plot_rewrite(size_t ln, size_t indent, const std::vector<Dataset>& datasets,
                             const std::string& keyword) {
  // An earlier run's command: its entries lend their options to the new
  // ones, an entry to the dataset of its title first, then in turn; entries
  // beyond the datasets are dropped.
  struct OldEntry {
    std::optional<std::string> title;  // as written between the quotes
    std::string options;
  };
  std::vector<OldEntry> old;
  size_t end = ln;
  if (ln < lines.size() && boost::regex_match(lines[ln], plot_start())) {
    std::string options;
    bool continued = false;
    std::optional<std::string> title;
    for (end = ln + 1;
         end < lines.size() && read_plot_entry(lines[end], options, continued, &title);) {
      ++end;
      OldEntry o;
      o.options = options;
      o.title = std::move(title);
      old.push_back(std::move(o));
      if (old.size() <= datasets.size() && !continued) break;
    }
  }
  std::vector<std::string> titles;
  titles.reserve(datasets.size());
  for (const Dataset& d : datasets) titles.push_back(gnuplot_quote_escape(d.title));
  std::vector<const std::string*> old_titles;
  old_titles.reserve(old.size());
  for (const OldEntry& o : old) old_titles.push_back(o.title ? &*o.title : nullptr);
  const std::vector<size_t> taken = assign_old_entries(titles, old_titles);

  std::string entries;
  for (size_t i = 0; i < datasets.size(); ++i) {
    const Dataset& d = datasets[i];
    if (i > 0) entries += ',';
    entries +=
        " \\\n    " + gnuplot_single_quoted(datafile.name()) + " index " + std::to_string(d.id);
    if (!d.title.empty()) entries += " title \"" + titles[i] + "\"";
    if (taken[i] != kNoEntry) {
      entries += old[taken[i]].options;
    } else {
      entries += d.new_options.empty() ? kNewEntryOptions : d.new_options;
    }
  }

  const std::string command = datasets.empty() ? std::string() : "plot" + entries + "\n";
  lines.replace(ln, end, indent, command, keyword);
}
