// TEXTTABLE, TABULAR and TABTABLE: query results as LaTeX table rows.
//
// Each writes its rows followed by an end marker comment "% END <keyword>
// <query>" (at most 80 bytes, cut to 77 and "..." at a character boundary).
// On the next run the first comment line below the directive is looked at:
// when it is the directive's end marker, everything from the directive down
// to the marker is replaced; otherwise the new block is inserted and older
// lines stay. TABULAR keeps what the author wrote after a row's "\\" (such as
// "\hline") on the row of the same position. Cells are not shortened, and
// escaped by REFORMAT's escape key; what a row cannot carry is replaced or
// escaped in any case (latex_line_text): line breaks, a '%' that would
// comment out the rest of the row, and in TABULAR a "\\" that would end it.
// TEXTTABLE writes line breaks in cells as blanks. A PIVOT(<column>) clause
// (after REFORMAT's, see document/result_table.h) pivots the result first;
// the end marker keeps it. TABULAR and TABTABLE write the column names as a
// first row for REFORMAT(header) and for every pivoted table: escaped for
// LaTeX in TABULAR, never formatted or marked, with its tail kept like a
// row's. A TABULAR cell holding a character that LaTeX reads as markup is
// written as it is, with a warning (LatexTextCheck). Query, PIVOT and
// REFORMAT errors are raised before the document changes.
#include <algorithm>
#include <boost/regex.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/line_match.h"
#include "document/result_table.h"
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
// A header cell is the column name as `header_cell` writes it; with
// `latex_text`, the cells are LaTeX and text that LaTeX would misread is
// warned about.
struct ZqLatex::TableForm {
  std::string keyword;
  std::string separator;
  std::string row_end;
  boost::regex end_marker;
  boost::regex tail;
  std::string (*header_cell)(const std::string& name);
  bool latex_text;
  LatexSlot cell;  // what a cell cannot carry
};

namespace {

std::string as_written(const std::string& name) { return latex_line_text(name, LatexSlot::kText); }

std::string as_latex_text(const std::string& name) { return latex_escape(single_line(name)); }

}  // namespace

const ZqLatex::TableForm& ZqLatex::tabular_form() {
  static const TableForm form = {"TABULAR",
                                 " & ",
                                 " \\\\",
                                 boost::regex("[[:blank:]]*% END TABULAR .*"),
                                 boost::regex(".*?\\\\\\\\(.*)"),
                                 &as_latex_text,
                                 true,
                                 LatexSlot::kTabularCell};
  return form;
}

const ZqLatex::TableForm& ZqLatex::tabtable_form() {
  static const TableForm form = {"TABTABLE",
                                 "\t",
                                 "",
                                 boost::regex("[[:blank:]]*% END TABTABLE .*"),
                                 boost::regex(".*\\t.*()"),
                                 &as_written,
                                 false,
                                 LatexSlot::kText};
  return form;
}

void ZqLatex::texttable(const Directive& d) {
  const size_t ln = d.ln;
  const std::string& query = d.argument;
  std::string select = query;
  const PivotClause pivot(select);
  const std::string table = pivot.run(select, *g_db)->format_texttable();
  const std::string text = table + end_marker("TEXTTABLE", query) + "\n";

  const size_t k = first_comment(lines, ln);
  bool old_block = false;
  if (k < lines.size()) {
    const std::string_view line = lines[k];
    const size_t words = line.find_first_not_of(' ', line.find('%') + 1);
    old_block = words != std::string_view::npos && line.compare(words, 13, "END TEXTTABLE") == 0;
  }
  lines.replace(ln, old_block ? k + 1 : ln, d.indent, text, "TEXTTABLE");
}

void ZqLatex::tabular(const Directive& d) { table(d.ln, d.indent, d.argument, tabular_form()); }

void ZqLatex::tabtable(const Directive& d) { table(d.ln, d.indent, d.argument, tabtable_form()); }

void ZqLatex::table(size_t ln, size_t indent, const std::string& query, const TableForm& form) {
  Reformat reformat;
  std::string sql = query;
  bool pivoted = false;
  bool sequential = false;
  const SqlQueryRef result = run_table_query(sql, reformat, *g_db, &pivoted, &sequential);
  const LatexCellMarkup markup;
  const bool formats = !reformat.passes_cells_through();

  const unsigned int num_cols = result->num_cols();
  // The cells as written, one after another in `texts`, row by row; cell k
  // ends at ends[k]. The header row comes first when there is one; REFORMAT
  // counts the rows after it.
  const unsigned int first = reformat.header || pivoted ? 1 : 0;
  std::string texts;
  std::vector<size_t> ends;
  std::vector<size_t> widths(num_cols, 0);
  const auto add_cell = [&texts, &ends, &widths](unsigned int c, size_t start) {
    ends.push_back(texts.size());
    widths[c] = std::max(widths[c], texts.size() - start);
  };
  for (unsigned int c = 0; c < num_cols && first == 1; ++c) {
    const size_t start = texts.size();
    texts += form.header_cell(result->col_name(c));
    add_cell(c, start);
  }
  LatexTextCheck text_check(form.keyword);
  ResultCells cells(*result, sequential);
  size_t num_lines = first;
  for (; cells.next_row(); ++num_lines) {
    const unsigned int r = cells.row();
    for (unsigned int c = 0; c < num_cols; ++c) {
      const std::string text = cells.text(c);
      const std::string formatted =
          formats ? reformat.format(static_cast<int>(r), static_cast<int>(c), text, markup)
                  : std::string();
      const std::string& written = formats ? formatted : text;
      const size_t start = texts.size();
      if (is_plain_latex_text(written)) {
        texts += written;
      } else {
        if (form.latex_text) text_check.check_cell(r, c, written);
        append_latex_line_text(texts, written, form.cell);
      }
      add_cell(c, start);
    }
  }
  text_check.report();

  // Every row is as long: the cells filled with spaces on the left to the
  // width of their column, the separators and the row end.
  size_t row_size = form.row_end.size();
  for (unsigned int c = 0; c < num_cols; ++c)
    row_size += (c > 0 ? form.separator.size() : 0) + widths[c];
  std::vector<std::string> block;
  block.reserve(num_lines + 1);
  size_t k = 0;
  for (size_t r = 0; r < num_lines; ++r) {
    std::string row(row_size, ' ');
    char* out = &row[0];
    for (unsigned int c = 0; c < num_cols; ++c, ++k) {
      if (c > 0) out = std::copy(form.separator.begin(), form.separator.end(), out);
      const size_t start = k == 0 ? 0 : ends[k - 1];
      const size_t size = ends[k] - start;
      out += widths[c];  // The cell ends where its column does.
      texts.copy(out - size, size, start);
    }
    std::copy(form.row_end.begin(), form.row_end.end(), out);
    block.push_back(std::move(row));
  }

  const size_t marker = first_comment(lines, ln);
  const bool old_block = marker < lines.size() && match_line(lines[marker], form.end_marker);
  if (old_block) {
    LineMatch m;
    for (size_t p = ln; p < marker && p - ln < block.size(); ++p) {
      if (!match_line(lines[p], m, form.tail)) break;
      block[p - ln] += m.str(1);
    }
  }
  block.push_back(end_marker(form.keyword, sql));
  lines.replace(ln, old_block ? marker + 1 : ln, indent, std::move(block), form.keyword);
}
