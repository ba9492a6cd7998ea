// PLOT and MULTIPLOT: data blocks in the companion data file and the
// multi-line plot command that draws them by index, one entry line per block:
// "'<data file>' index N" (the name single-quoted, a quote in it doubled),
// then for a MULTIPLOT series ' title "<title>"', then the entry's options.
//
// PLOT writes every result column into its block. A MULTIPLOT block holds x
// and y, then the "xerror" and "yerror" columns the result has (NULL as NaN,
// so the columns keep their place); a series is titled by series_title (the
// legend column, or "group=value,..."), escaped for a double-quoted string.
// A new entry gets " with linespoints", or the error lines ("xerrorlines",
// "yerrorlines", "xyerrorlines") for error columns, and before them
// " noenhanced" when its title holds what enhanced text would read as markup;
// an entry of an earlier run keeps its options, taken over by title first
// (assign_old_entries).
//
// A MULTIPLOT without rows writes the comment line "# (no data rows)" in
// place of the command, so that the next run finds its place again and never
// takes a plot command below it for its own. A "plot ... \" line is taken
// for an earlier run's command only when an entry line of the generated form
// follows it: one written by hand stays whole, and the new command goes
// above it.
#include <boost/regex.hpp>
#include <optional>
#include <string>
#include <vector>

#include "document/line_match.h"
#include "document/multiplot_query.h"
#include "document/plot_columns.h"
#include "gnuplot/gnuplot_text.h"
#include "gnuplot/zq_gnuplot.h"
#include "sql/sql_database.h"
#include "util/strings.h"

namespace {

const char kNewEntryOptions[] = " with linespoints";
// Before them for a title that gnuplot's enhanced text mode would misread
// ("bz2_9" with a subscript 9).
const char kLiteralTitleOption[] = " noenhanced";

// Whether `title` holds a character with a meaning in enhanced text.
bool has_enhanced_markup(const std::string& title) {
  return title.find_first_of("_^@&~{}") != std::string::npos;
}

// What stands for the plot command of a MULTIPLOT without rows.
const char kNoRowsLine[] = "# (no data rows)";

const boost::regex& no_rows_line() {
  static const boost::regex re("[[:blank:]]*# \\(no data rows\\)[[:blank:]]*");
  return re;
}

// The first line of a generated plot command: "plot ... \".
const boost::regex& plot_start() {
  static const boost::regex re("[[:blank:]]*plot.*\\\\[[:blank:]]*");
  return re;
}

// The entry line `head` (indent, file, index and title if `titled`),
// `options` and, when `more` entries follow, ", \", with the options settled
// so that the next run reads back these options, this title and this
// continuation: blanks at their end, a title at their start on an entry
// without one, and a ", \" at their end on the last entry would otherwise be
// read as part of the entry's own form.
std::string settled_entry(const std::string& head, bool titled, std::string options, bool more) {
  for (;;) {
    std::string line = head + options + (more ? ", \\" : "");
    std::string read;
    bool continued = false;
    std::optional<std::string> title;
    if (!read_plot_entry(line, read, continued, &title) ||
        (read == options && continued == more && title.has_value() == titled) ||
        read.size() >= options.size())
      return line;
    options = read;
  }
}

// The options of a new MULTIPLOT entry: error lines for a block with error
// columns, else the default.
std::string new_entry_options(const PlotColumns& special) {
  if (special.xerror != kNoColumn && special.yerror != kNoColumn) return " with xyerrorlines";
  if (special.xerror != kNoColumn) return " with xerrorlines";
  if (special.yerror != kNoColumn) return " with yerrorlines";
  return kNewEntryOptions;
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
  const std::vector<Dataset> datasets = {{datafile_index++, std::string(), kNewEntryOptions}};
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
    const std::string title = series_title(m, values);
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
  // An earlier run's command: a "plot ... \" line with at least one entry
  // line below it, or the line that stands for a command without rows. Its
  // entries lend their options to the new ones, an entry to the dataset of
  // its title first, then in turn; entries beyond the datasets are dropped.
  // Where its last entry line ends in ", \", the author has continued the
  // command below it, and the new command is continued as well.
  struct OldEntry {
    std::optional<std::string> title;  // as written between the quotes
    std::string options;
  };
  std::vector<OldEntry> old;
  size_t end = ln;
  bool continued = false;
  if (ln < lines.size() && match_line(lines[ln], no_rows_line())) {
    end = ln + 1;
  } else if (ln < lines.size() && match_line(lines[ln], plot_start())) {
    std::string options;
    std::optional<std::string> title;
    for (size_t j = ln + 1;
         j < lines.size() && read_plot_entry(lines[j], options, continued, &title);) {
      end = ++j;
      OldEntry o;
      o.options = options;
      o.title = std::move(title);
      old.push_back(std::move(o));
      if (old.size() <= datasets.size() && !continued) break;
    }
  }

  if (datasets.empty()) {
    // A continuation below stays part of a command.
    std::string text = std::string(kNoRowsLine) + "\n";
    if (continued) text += "plot \\\n";
    lines.replace(ln, end, indent, text, keyword);
    return;
  }

  std::vector<std::string> titles;
  titles.reserve(datasets.size());
  for (const Dataset& d : datasets) titles.push_back(gnuplot_quote_escape(d.title));
  std::vector<const std::string*> old_titles;
  old_titles.reserve(old.size());
  for (const OldEntry& o : old) old_titles.push_back(o.title ? &*o.title : nullptr);
  const std::vector<size_t> taken = assign_old_entries(titles, old_titles);

  std::string command = "plot \\\n";
  for (size_t i = 0; i < datasets.size(); ++i) {
    const Dataset& d = datasets[i];
    std::string head =
        "    " + gnuplot_single_quoted(datafile.name()) + " index " + std::to_string(d.id);
    if (!d.title.empty()) head += " title \"" + titles[i] + "\"";
    const bool more = i + 1 < datasets.size() || continued;
    std::string options;
    if (taken[i] != kNoEntry) {
      options = old[taken[i]].options;
    } else {
      if (has_enhanced_markup(d.title)) options = kLiteralTitleOption;
      options += d.new_options;
    }
    command += settled_entry(head, !d.title.empty(), options, more) + "\n";
  }
  lines.replace(ln, end, indent, command, keyword);
}
