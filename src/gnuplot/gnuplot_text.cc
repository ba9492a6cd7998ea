// Text helpers of the gnuplot processor: the data file's name, the entries
// of a generated plot command, gnuplot's double-quoted strings.
#include "gnuplot/gnuplot_text.h"

#include <boost/regex.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "document/line_match.h"
#include "util/strings.h"

std::string datafile_name_for(const std::string& filename) {
  const size_t slash = filename.rfind('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = filename.rfind('.');
  const bool dot_in_base = dot != std::string::npos && dot >= base;
  return filename.substr(0, dot_in_base ? dot : filename.size()) + "-data.txt";
}

namespace {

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
bool read_entry_end(std::string_view line, size_t at, std::string& options, bool& continued) {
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
int read_entry_directly(std::string_view line, std::string& options, bool& continued,
                        std::optional<std::string>& title) {
  for (const char c : line) {
    if (c < 0x20 || c > 0x7e) return -1;
  }
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i == line.size() || line[i] != '\'') return 0;
  size_t close = line.find('\'', i + 1);
  while (close != std::string_view::npos && close + 1 < line.size() && line[close + 1] == '\'')
    close = line.find('\'', close + 2);
  if (close == std::string_view::npos || close == i + 1) return 0;
  i = close + 1;
  if (line.compare(i, 7, " index ") != 0) return 0;
  i += 7;
  const size_t number = i;
  while (i < line.size() && is_digit(line[i])) ++i;
  if (i == number) return 0;
  // With a title if what follows it fits, else the title counts as options.
  if (line.compare(i, 8, " title \"") == 0) {
    const size_t quote = line.find('"', i + 8);
    if (quote != std::string_view::npos && read_entry_end(line, quote + 1, options, continued)) {
      title = std::string(line.substr(i + 8, quote - (i + 8)));
      return 1;
    }
  }
  title.reset();
  return read_entry_end(line, i, options, continued) ? 1 : 0;
}

}  // namespace

bool read_plot_entry(std::string_view line, std::string& options, bool& continued,
                     std::optional<std::string>* title) {
  std::optional<std::string> found;
  const int direct = read_entry_directly(line, options, continued, found);
  if (direct < 0) {
    LineMatch entry;
    if (!match_line(line, entry, plot_entry())) return false;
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
  for (const char c : text) {
    if (c == '\'') quoted += '\'';
    quoted += c;
  }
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
