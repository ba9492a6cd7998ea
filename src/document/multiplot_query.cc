/*
 * Runs the query of a plot directive and cuts its rows into series. The query is rewritten and run
 * and its columns are looked up first; the struct that comes out is then walked, which steps the
 * result forward row by row. A title is read from the row the result stands on, so it has to be
 * asked for inside the `begin` callback, before the next step. Matching new series with the
 * entries of an earlier run works on legends alone and touches no query.
 */
#include "document/multiplot_query.h"

#include <boost/regex.hpp>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "util/strings.h"

namespace {

const boost::regex& multiplot_directive() {
  // The list ends at the first closing parenthesis, so a group name can't hold one; exactly one
  // space must stand before SELECT.
  static const boost::regex re("MULTIPLOT\\(([^)]+)\\) (SELECT .+)");
  return re;
}

// The group names of a list: split at commas (an empty piece before a comma
// counts, a final empty piece does not), spaces trimmed.
std::vector<std::string> group_names(const std::string& list) {
  std::vector<std::string> names;
  std::istringstream pieces(list);
  for (std::string piece; std::getline(pieces, piece, ',');) names.push_back(trim_spaces(piece));
  return names;
}

unsigned int column(const SqlQueryImpl& q, const std::string& name, const char* role) {
  if (!q.exist_col(name))
    throw std::runtime_error("MULTIPLOT failed: result contains no '" + name + "' column" + role +
                             ".");
  return q.find_col(name);
}

}  // namespace

std::vector<size_t> assign_old_entries(const std::vector<std::string>& legends,
                                       const std::vector<const std::string*>& old_legends) {
  std::vector<size_t> taken_by(legends.size(), kNoEntry);
  std::vector<bool> taken(old_legends.size(), false);
  // Old legends by text, each with its entries in order, so that matching
  // costs no more than the entries.
  std::unordered_map<std::string, std::vector<size_t>> by_legend;
  // Filling from the last entry down leaves the lowest index at the back of each list, where the
  // first pass takes it off without shifting the rest.
  for (size_t j = old_legends.size(); j-- > 0;) {
    if (old_legends[j] != nullptr) by_legend[*old_legends[j]].push_back(j);
  }
  for (size_t i = 0; i < legends.size(); ++i) {
    const auto it = by_legend.find(legends[i]);
    if (it == by_legend.end() || it->second.empty()) continue;
    taken_by[i] = it->second.back();
    it->second.pop_back();
    taken[taken_by[i]] = true;
  }
  // `next` only moves forward, so this pass is linear too. With legends a, b and old legends b, c
  // the pass above gives b entry 0, and a takes entry 1 here: {1, 0}.
  size_t next = 0;
  for (size_t i = 0; i < legends.size(); ++i) {
    if (taken_by[i] != kNoEntry) continue;
    while (next < old_legends.size() && taken[next]) ++next;
    if (next == old_legends.size()) break;
    taken_by[i] = next;
    taken[next] = true;
  }
  return taken_by;
}

MultiplotQuery run_multiplot_query(const std::string& text, SqlDatabase& db) {
  boost::smatch directive;
  if (!boost::regex_match(text, directive, multiplot_directive()))
    throw std::runtime_error("MULTIPLOT() requires group column list.");
  const std::string group_list = directive.str(1);

  std::string query = directive.str(2);
  static const std::string kKeyword = "MULTIPLOT";
  // The search goes on behind the inserted list, so a list that itself contains the keyword isn't
  // replaced again and the loop ends.
  for (size_t at = query.find(kKeyword); at != std::string::npos;
       at = query.find(kKeyword, at + group_list.size())) {
    query.replace(at, kKeyword.size(), group_list);
  }

  MultiplotQuery m;
  m.groups = group_names(group_list);
  m.result = db.query(query);
  m.result->read_colmap();
  m.xcol = column(*m.result, "x", "");
  m.ycol = column(*m.result, "y", "");
  for (const std::string& name : m.groups)
    m.group_cols.push_back(column(*m.result, name, ", which is a MULTIPLOT group field"));
  m.special = find_plot_columns(*m.result);
  return m;
}

void walk_multiplot_series(const MultiplotQuery& m, const MultiplotSeries& series) {
  SqlQueryImpl& q = *m.result;
  std::vector<std::string> previous;
  std::vector<std::string> values;
  bool first = true;
  while (q.step()) {
    // A row left out doesn't touch `previous`, so a series goes on across it.
    if (series.takes && !series.takes(q)) continue;
    values.clear();
    for (const unsigned int col : m.group_cols) values.push_back(q.text(col));
    if (first || values != previous) {
      previous.swap(values);
      series.begin(previous, first);
      first = false;
    }
    series.point(q);
  }
}

std::string series_title(const MultiplotQuery& m, const std::vector<std::string>& values) {
  if (m.special.legend != kNoColumn) return m.result->text(m.special.legend);
  std::string title;
  for (size_t g = 0; g < m.groups.size(); ++g) {
    if (g > 0) title += ',';
    title += m.groups[g] + "=" + values[g];
  }
  return title;
}
