// TABLE [REFORMAT(...)] [PIVOT(column)] SELECT ...: a query result, pivoted
// when the clause asks for it (document/result_table.h), as a pipe table
// right below the directive comment:
// a header row of the column names, the delimiter row ("---:" for a column
// whose non-empty cells are all numbers, and at least one is; "---"
// otherwise), one row per result row, and the end marker
// "<!-- END TABLE -->" on a line of its own. Cells are formatted by an
// optional REFORMAT clause (escape, "**bold**" and "*emphasis*" marking as
// MarkdownCellMarkup writes them; the header row is always there, so the
// header key changes nothing); every '|' without a backslash gets one
// and line breaks become blanks, so a cell never splits; NULL is an empty
// cell. The columns are padded to a common width for the reader of the
// source; renderers drop the padding.
//
// The old table: when the line below the comment starts with '|', the rows
// from there on up to the first line that does not start with '|' are the
// table of an earlier run, and that line must be the end marker. Then
// everything from the comment's next line down to the marker is replaced.
// Without the marker the run fails naming the line where it was expected,
// before the document changes: a second table is never added below an old
// one. An end marker right below the comment (an empty old table) is
// replaced too; anything else stays and the table is inserted above it. A
// comment that follows the directive on its last line (a VALUE, say) must
// end on that line, since the table goes below it.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/result_table.h"
#include "markdown/markdown_text.h"
#include "markdown/zq_markdown.h"
#include "reformat/reformat.h"
#include "sql/sql_database.h"
#include "util/numbers.h"
#include "util/strings.h"

namespace {

const char kEndMarker[] = "<!-- END TABLE -->";

bool is_end_marker(std::string_view line) {
  return trim_spaces(line.substr(leading_blanks(line))) == kEndMarker;
}

bool is_table_row(std::string_view line) {
  const size_t i = leading_blanks(line);
  return i < line.size() && line[i] == '|';
}

// The width of `text` on a terminal, roughly: its UTF-8 characters.
size_t display_width(const std::string& text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// One row "| a | b |", each cell padded to its column's width on the side
// away from its alignment.
std::string table_row(const std::vector<std::string>& cells, const std::vector<size_t>& widths,
                      const std::vector<bool>& numeric) {
  std::string row = "|";
  for (size_t c = 0; c < cells.size(); ++c) {
    const std::string pad(widths[c] - display_width(cells[c]), ' ');
    row += " " + (numeric[c] ? pad + cells[c] : cells[c] + pad) + " |";
  }
  return row;
}

}  // namespace

void ZqMarkdown::table(const Directive& d) {
  // The table goes below the comment's line: a comment that opens after the
  // directive there must close there too, or it would take the table in.
  const std::string_view last = lines[d.ln - 1];
  for (size_t at = find_comment_open(last, directive_end(d)); at != std::string_view::npos;) {
    const size_t close = last.find("-->", at + 4);
    if (close == std::string_view::npos) {
      throw std::runtime_error(
          "TABLE: a comment after the directive on its line must end on that line");
    }
    at = find_comment_open(last, close + 3);
  }
  values_before(d);
  const size_t ln = d.ln;
  size_t old_end = ln;  // the old table's lines are [ln, old_end)
  while (old_end < lines.size() && is_table_row(lines[old_end])) ++old_end;
  if (old_end < lines.size() && is_end_marker(lines[old_end])) {
    ++old_end;
  } else if (old_end > ln) {
    throw std::runtime_error("TABLE: the table below the directive has no end marker " +
                             std::string(kEndMarker) + " at line " +
                             std::to_string(line_as_read(old_end)) +
                             " (after its last row); add it, or remove the old rows");
  }

  Reformat reformat;
  std::string sql = d.argument;
  const SqlQueryRef result = run_table_query(sql, reformat, *g_db);
  const unsigned int num_rows = result->num_rows();
  const unsigned int num_cols = result->num_cols();
  if (num_cols == 0) throw std::runtime_error("TABLE: the query returns no columns");
  const MarkdownCellMarkup markup;

  std::vector<std::vector<std::string>> cells(num_rows + 1, std::vector<std::string>(num_cols));
  std::vector<bool> numeric(num_cols, false);
  for (unsigned int c = 0; c < num_cols; ++c) {
    const std::string& name = result->col_name(c);
    cells[0][c] = table_cell(reformat.top.escape == 2 ? markdown_escape(name) : name);
    bool all_numbers = num_rows > 0;
    bool any_number = false;
    for (unsigned int r = 0; r < num_rows; ++r) {
      const std::string& text = result->text(r, c);
      cells[r + 1][c] =
          table_cell(reformat.format(static_cast<int>(r), static_cast<int>(c), text, markup));
      double v = 0;
      if (text.empty()) continue;
      if (parse_decimal_number(text, v)) {
        any_number = true;
      } else {
        all_numbers = false;
      }
    }
    numeric[c] = all_numbers && any_number;
  }

  std::vector<size_t> widths(num_cols, 3);
  for (const std::vector<std::string>& row : cells) {
    for (unsigned int c = 0; c < num_cols; ++c)
      widths[c] = std::max(widths[c], display_width(row[c]));
  }
  std::vector<std::string> delimiter(num_cols);
  for (unsigned int c = 0; c < num_cols; ++c) {
    delimiter[c] = numeric[c] ? std::string(widths[c] - 1, '-') + ":" : std::string(widths[c], '-');
  }

  std::vector<std::string> block;
  block.reserve(num_rows + 3);
  block.push_back(table_row(cells[0], widths, numeric));
  block.push_back(table_row(delimiter, widths, numeric));
  for (unsigned int r = 1; r <= num_rows; ++r)
    block.push_back(table_row(cells[r], widths, numeric));
  block.emplace_back(kEndMarker);
  const size_t written = block.size();
  lines.replace(ln, old_end, d.indent, std::move(block), "TABLE");
  values_ln_ = ln + written;
  values_ahead();
}
