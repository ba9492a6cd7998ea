// PLOT and MULTIPLOT: data blocks in the companion data file and the
// multi-line plot command that draws them by index.
#include <boost/regex.hpp>
#include <stdexcept>
#include <vector>

#include "document/multiplot_query.h"
#include "gnuplot/zq_gnuplot.h"
#include "sql/sql_database.h"

namespace {

const char kNewEntryOptions[] = " with linespoints";

// The first line of a generated plot command: "plot ... \".
const boost::regex& plot_start() {
  static const boost::regex re("[[:blank:]]*plot.*\\\\[[:blank:]]*");
  return re;
}

// One entry line of a generated plot command:
// 'file' index N( title "...")(options)(, \). The options may be empty.
const boost::regex& plot_entry() {
  static const boost::regex re(
      "[[:blank:]]*'[^']+' index [0-9]+( title \"[^\"]*\")?( .*?)?(, \\\\)?[[:blank:]]*");
  return re;
}

}  // namespace

std::string gnuplot_quote_escape(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '"':
        escaped += "\\042";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

void ZqGnuplot::plot(size_t ln, size_t indent, const std::string& query) {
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
  const std::vector<Dataset> datasets = {{datafile_index++, std::string()}};
  plot_rewrite(ln, indent, datasets, "PLOT");
}

void ZqGnuplot::multiplot(size_t ln, size_t indent, const std::string& text) {
  const MultiplotQuery m = run_multiplot_query(text);
  SqlQueryImpl& q = *m.result;

  datafile.begin_block(text);
  std::ostream& out = datafile.stream();
  std::vector<Dataset> datasets;
  std::vector<std::string> previous;
  while (q.step()) {
    std::vector<std::string> values;
    for (const unsigned int col : m.group_cols) values.push_back(q.text(col));
    const unsigned int row = q.current_row();
    if (row == 0 || values != previous) {
      if (row != 0) {
        out << "\n\n";
        ++datafile_index;
      }
      std::string title;
      for (size_t g = 0; g < m.groups.size(); ++g) {
        if (g > 0) title += ',';
        title += m.groups[g] + "=" + values[g];
      }
      out << "# index " << datafile_index << ' ' << title << '\n';
      datasets.push_back({datafile_index, title});
      previous = std::move(values);
    }
    out << q.text(m.xcol) << '\t' << q.text(m.ycol) << '\n';
  }
  if (datasets.empty()) out << "- # (no data rows)\n";
  out << "\n\n";
  ++datafile_index;
  plot_rewrite(ln, indent, datasets, "MULTIPLOT");
}

void ZqGnuplot::plot_rewrite(size_t ln, size_t indent, const std::vector<Dataset>& datasets,
                             const std::string& keyword) {
  // An earlier run's command: its entries lend their options to the new
  // ones, an entry to the dataset of its title first, then in turn; entries
  // beyond the datasets are dropped.
  struct OldEntry {
    bool titled = false;
    std::string title;  // as written between the quotes
    std::string options;
  };
  std::vector<OldEntry> old;
  size_t end = ln;
  if (ln < lines.size() && boost::regex_match(lines[ln], plot_start())) {
    boost::smatch entry;
    for (end = ln + 1; end < lines.size() && boost::regex_match(lines[end], entry, plot_entry());) {
      ++end;
      OldEntry o;
      o.titled = entry[1].matched;
      // " title \"...\"": the text between the quotes.
      if (o.titled) o.title = entry.str(1).substr(8, entry.length(1) - 9);
      o.options = entry.str(2);
      old.push_back(std::move(o));
      if (old.size() <= datasets.size() && !entry[3].matched) break;
    }
  }
  std::vector<std::string> titles;
  for (const Dataset& d : datasets) titles.push_back(gnuplot_quote_escape(d.title));
  std::vector<const std::string*> old_titles;
  for (const OldEntry& o : old) old_titles.push_back(o.titled ? &o.title : nullptr);
  const std::vector<size_t> taken = assign_old_entries(titles, old_titles);

  std::string entries;
  for (size_t i = 0; i < datasets.size(); ++i) {
    const Dataset& d = datasets[i];
    if (i > 0) entries += ',';
    entries += " \\\n    '" + datafile.name() + "' index " + std::to_string(d.id);
    if (!d.title.empty()) entries += " title \"" + titles[i] + "\"";
    entries += taken[i] == kNoEntry ? kNewEntryOptions : old[taken[i]].options;
  }

  const std::string command = datasets.empty() ? std::string() : "plot" + entries + "\n";
  lines.replace(ln, end, indent, command, keyword);
}
