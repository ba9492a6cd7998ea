// PLOT and MULTIPLOT: data blocks in the companion data file and the
// multi-line plot command that draws them by index.
#include <boost/regex.hpp>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "gnuplot/zq_gnuplot.h"
#include "sql/sql_database.h"

namespace {

const std::string kRule(80, '#');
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

const boost::regex& multiplot_directive() {
  static const boost::regex re("MULTIPLOT\\(([^)]+)\\) (SELECT .+)");
  return re;
}

// The group names of a MULTIPLOT list: split at commas (an empty piece before
// a comma counts, a final empty piece does not), spaces trimmed.
std::vector<std::string> group_names(const std::string& list) {
  std::vector<std::string> names;
  std::istringstream pieces(list);
  for (std::string piece; std::getline(pieces, piece, ',');) {
    const size_t first = piece.find_first_not_of(' ');
    names.push_back(first == std::string::npos
                        ? std::string()
                        : piece.substr(first, piece.find_last_not_of(' ') - first + 1));
  }
  return names;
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
  std::ostream& out = datafile.stream();
  out << kRule << "\n# PLOT " << query << "\n#\n";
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
  boost::smatch directive;
  if (!boost::regex_match(text, directive, multiplot_directive()))
    throw std::runtime_error("MULTIPLOT() requires group column list.");
  const std::string group_list = directive.str(1);
  const std::vector<std::string> groups = group_names(group_list);

  // "MULTIPLOT" in the query stands for the group column list.
  std::string query = directive.str(2);
  const std::string placeholder = "MULTIPLOT";
  for (size_t at = query.find(placeholder); at != std::string::npos;
       at = query.find(placeholder, at + group_list.size())) {
    query.replace(at, placeholder.size(), group_list);
  }

  const SqlQueryRef q = g_db->query(query);
  q->read_colmap();
  for (const char* axis : {"x", "y"}) {
    if (!q->exist_col(axis))
      throw std::runtime_error(std::string("MULTIPLOT failed: result contains no '") + axis +
                               "' column.");
  }
  const unsigned int xcol = q->find_col("x");
  const unsigned int ycol = q->find_col("y");
  std::vector<unsigned int> group_cols;
  for (const std::string& name : groups) {
    if (!q->exist_col(name))
      throw std::runtime_error("MULTIPLOT failed: result contains no '" + name +
                               "' column, which is a MULTIPLOT group field.");
    group_cols.push_back(q->find_col(name));
  }

  std::ostream& out = datafile.stream();
  out << kRule << "\n# " << text << "\n#\n";
  std::vector<Dataset> datasets;
  std::vector<std::string> previous;
  while (q->step()) {
    std::vector<std::string> values;
    for (const unsigned int col : group_cols) values.push_back(q->text(col));
    const unsigned int row = q->current_row();
    if (row == 0 || values != previous) {
      if (row != 0) {
        out << "\n\n";
        ++datafile_index;
      }
      std::string title;
      for (size_t g = 0; g < groups.size(); ++g) {
        if (g > 0) title += ',';
        title += groups[g] + "=" + values[g];
      }
      out << "# index " << datafile_index << ' ' << title << '\n';
      datasets.push_back({datafile_index, title});
      previous = std::move(values);
    }
    out << q->text(xcol) << '\t' << q->text(ycol) << '\n';
  }
  if (datasets.empty()) out << "- # (no data rows)\n";
  out << "\n\n";
  ++datafile_index;
  plot_rewrite(ln, indent, datasets, "MULTIPLOT");
}

void ZqGnuplot::plot_rewrite(size_t ln, size_t indent, const std::vector<Dataset>& datasets,
                             const std::string& keyword) {
  std::string entries;
  size_t next = 0;  // the next dataset to write
  const auto write_entry = [&](const std::string& options) {
    const Dataset& d = datasets[next];
    if (next > 0) entries += ',';
    entries += " \\\n    '" + datafile.name() + "' index " + std::to_string(d.id);
    if (!d.title.empty()) entries += " title \"" + gnuplot_quote_escape(d.title) + "\"";
    entries += options;
    ++next;
  };

  // An earlier run's command: its entries lend their options to the new
  // ones in turn; entries beyond the datasets are dropped.
  size_t end = ln;
  if (ln < lines.size() && boost::regex_match(lines[ln], plot_start())) {
    boost::smatch entry;
    for (end = ln + 1; end < lines.size() && boost::regex_match(lines[end], entry, plot_entry());) {
      ++end;
      if (next < datasets.size()) {
        write_entry(entry.str(2));
        if (!entry[3].matched) break;
      }
    }
  }
  while (next < datasets.size()) write_entry(kNewEntryOptions);

  const std::string command = datasets.empty() ? std::string() : "plot" + entries + "\n";
  lines.replace(ln, end, indent, command, keyword);
}
