// TEXTTABLE, TABULAR and TABTABLE: query results as LaTeX table rows.
//
// Each writes its rows followed by an end marker comment "% END <keyword>
// <query>" (at most 80 bytes, cut to 77 and "..." at a character boundary).
// On the next run the first comment line below the directive is looked at:
// when it is the directive's end marker, everything from the directive down
// to the marker is replaced; otherwise the new block is inserted and older
// lines stay. TABULAR keeps what the author wrote after a row's "\\" (such as
// "\hline") on the row of the same position. Cells are not shortened, and
// escaped only by REFORMAT's escape key. Query and REFORMAT errors are
// raised before the document changes.
#include <algorithm>
#include <boost/regex.hpp>
#include <string>
#include <utility>
#include <vector>

#include "latex/zq_latex.h"
#include "reformat/reformat.h"
#include "sql/sql_database.h"
#include "util/strings.h"

namespace {

// "% END <keyword> <query>", cut to 80 bytes without splitting a UTF-8
// character.
std::string end_marker(const std::string& keyword, const std::string& query) {
  std::string marker = "% END " + keyword + " " + query;
  if (marker.size() <= 80) return marker;
  size_t cut = 77;
  while (cut > 0 && (static_cast<unsigned char>(marker[cut]) & 0xC0) == 0x80) --cut;
  return marker.substr(0, cut) + "...";
}

// Index of the first comment line from `ln`, or lines.size().
size_t first_comment(const TextLines& lines, size_t ln) {
  while (ln < lines.size() && !is_comment_line(lines[ln], '%')) ++ln;
  return ln;
}

}  // namespace

// How TABULAR and TABTABLE write their rows: the keyword, what goes between
// cells and at the end of a row, the end marker line and what of an old row
// is kept (group 1 of `tail`). The patterns are compiled once.
struct ZqLatex::TableForm {
  std::string keyword;
  std::string separator;
  std::string row_end;
  boost::regex end_marker;
  boost::regex tail;
};

const ZqLatex::TableForm& ZqLatex::tabular_form() {
  static const TableForm form = {"TABULAR", " & ", " \\\\",
                                 boost::regex("[[:blank:]]*% END TABULAR .*"),
                                 boost::regex(".*?\\\\\\\\(.*)")};
  return form;
}

const ZqLatex::TableForm& ZqLatex::tabtable_form() {
  static const TableForm form = {"TABTABLE", "\t", "",
                                 boost::regex("[[:blank:]]*% END TABTABLE .*"),
                                 boost::regex(".*\\t.*()")};
  return form;
}

void ZqLatex::texttable(const Directive& d) {
  const size_t ln = d.ln;
  const std::string& query = d.argument;
  const std::string table = g_db->query(query)->format_texttable();
  const std::string text = table + end_marker("TEXTTABLE", query) + "\n";

  const size_t k = first_comment(lines, ln);
  bool old_block = false;
  if (k < lines.size()) {
    const std::string& line = lines[k];
    const size_t words = line.find_first_not_of(' ', line.find('%') + 1);
    old_block = words != std::string::npos && line.compare(words, 13, "END TEXTTABLE") == 0;
  }
  lines.replace(ln, old_block ? k + 1 : ln, d.indent, text, "TEXTTABLE");
}

void ZqLatex::tabular(const Directive& d) { table(d.ln, d.indent, d.argument, tabular_form()); }

void ZqLatex::tabtable(const Directive& d) { table(d.ln, d.indent, d.argument, tabtable_form()); }

void ZqLatex::table(size_t ln, size_t indent, const std::string& query, const TableForm& form) {
  Reformat reformat;
  std::string sql = query;
  const SqlQueryRef result = reformat.run(sql, *g_db);
  const LatexCellMarkup markup;

  const unsigned int num_rows = result->num_rows();
  const unsigned int num_cols = result->num_cols();
  std::vector<std::vector<std::string>> cells(num_rows, std::vector<std::string>(num_cols));
  std::vector<size_t> widths(num_cols, 0);
  for (unsigned int r = 0; r < num_rows; ++r) {
    for (unsigned int c = 0; c < num_cols; ++c) {
      cells[r][c] =
          reformat.format(static_cast<int>(r), static_cast<int>(c), result->text(r, c), markup);
      widths[c] = std::max(widths[c], cells[r][c].size());
    }
  }

  std::vector<std::string> block;
  block.reserve(num_rows + 1);
  for (unsigned int r = 0; r < num_rows; ++r) {
    std::string row;
    for (unsigned int c = 0; c < num_cols; ++c) {
      if (c > 0) row += form.separator;
      row.append(widths[c] - cells[r][c].size(), ' ');
      row += cells[r][c];
    }
    row += form.row_end;
    block.push_back(std::move(row));
  }

  const size_t k = first_comment(lines, ln);
  const bool old_block = k < lines.size() && boost::regex_match(lines[k], form.end_marker);
  if (old_block) {
    boost::smatch m;
    for (size_t p = ln; p < k && p - ln < block.size(); ++p) {
      if (!boost::regex_match(lines[p], m, form.tail)) break;
      block[p - ln] += m.str(1);
    }
  }
  block.push_back(end_marker(form.keyword, sql));
  lines.replace(ln, old_block ? k + 1 : ln, indent, std::move(block), form.keyword);
}
