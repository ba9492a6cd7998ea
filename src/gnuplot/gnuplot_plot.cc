// PLOT and MULTIPLOT: data blocks in the companion data file and the
// multi-line plot command that draws them by index.
#include <boost/regex.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/multiplot_query.h"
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

// One entry line of a generated plot command:
// 'file' index N( title "...")(options)(, \). The options may be empty; a
// quote in the file name is doubled.
const boost::regex& plot_entry() {
  static const boost::regex re(
      "[[:blank:]]*'(?:[^']|'')+' index [0-9]+( title \"[^\"]*\")?( .*?)?(, \\\\)?[[:blank:]]*");
  return re;
}

// The rest of an entry line from `at`, after its index number, as the
// pattern's ( .*?)?(, \\)?[[:blank:]]* takes it where blanks are spaces only:
// the options are the text from a leading space up to the trailing ", \" and
// spaces (or up to the trailing spaces); false where the pattern fails.
bool read_entry_end(const std::string& line, size_t at, std::string& options, bool& continued) {
  const size_t n = line.size();
  if (at == n) {
    options.clear();
    continued = false;
    return true;
  }
  if (line[at] == ' ') {
    size_t end = n;
    while (end > at + 1 && line[end - 1] == ' ') --end;
    continued = end >= at + 4 && line.compare(end - 3, 3, ", \\") == 0;
    options = line.substr(at, (continued ? end - 3 : end) - at);
    return true;
  }
  if (line.compare(at, 3, ", \\") != 0) return false;
  for (size_t i = at + 3; i < n; ++i) {
    if (line[i] != ' ') return false;
  }
  options.clear();
  continued = true;
  return true;
}

// plot_entry() worked out directly for a line of printable ASCII characters,
// in the order in which the pattern tries its alternatives: 1 when it
// matches, 0 when not; -1 leaves any other line to the pattern.
int read_entry_directly(const std::string& line, std::string& options, bool& continued,
                        std::optional<std::string>& title) {
  for (const char c : line) {
    if (c < 0x20 || c > 0x7e) return -1;
  }
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i == line.size() || line[i] != '\'') return 0;
  size_t close = line.find('\'', i + 1);
  while (close != std::string::npos && close + 1 < line.size() && line[close + 1] == '\'')
    close = line.find('\'', close + 2);
  if (close == std::string::npos || close == i + 1) return 0;
  i = close + 1;
  if (line.compare(i, 7, " index ") != 0) return 0;
  i += 7;
  const size_t number = i;
  while (i < line.size() && is_digit(line[i])) ++i;
  if (i == number) return 0;
  // With a title if what follows it fits, else the title counts as options.
  if (line.compare(i, 8, " title \"") == 0) {
    const size_t quote = line.find('"', i + 8);
    if (quote != std::string::npos && read_entry_end(line, quote + 1, options, continued)) {
      title = line.substr(i + 8, quote - (i + 8));
      return 1;
    }
  }
  title.reset();
  return read_entry_end(line, i, options, continued) ? 1 : 0;
}

}  // namespace

bool read_plot_entry(const std::string& line, std::string& options, bool& continued,
                     std::optional<std::string>* title) {
  std::optional<std::string> found;
  const int direct = read_entry_directly(line, options, continued, found);
  if (direct < 0) {
    boost::smatch entry;
    if (!boost::regex_match(line, entry, plot_entry())) return false;
    options = entry.str(2);
    continued = entry[3].matched;
    // " title \"...\"": the text between the quotes.
    if (entry[1].matched) found = entry.str(1).substr(8, static_cast<size_t>(entry.length(1)) - 9);
  } else if (direct == 0) {
    return false;
  }
  if (title != nullptr) *title = std::move(found);
  return true;
}

std::string gnuplot_single_quoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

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
    entries += taken[i] == kNoEntry ? kNewEntryOptions : old[taken[i]].options;
  }

  const std::string command = datasets.empty() ? std::string() : "plot" + entries + "\n";
  lines.replace(ln, end, indent, command, keyword);
}
