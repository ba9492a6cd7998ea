// Formatting of result cells by a parsed REFORMAT clause: the extremes of
// marked rows and columns, rounding, decimals, width, digit groups, marking,
// and the escaping of text cells.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "reformat/comma_grouping.h"
#include "reformat/reformat.h"
#include "util/numbers.h"

namespace {

// v rounded to n decimals, halves away from zero. Where v has no digits
// beyond the n-th decimal that a double could tell apart, it is returned as
// it is, so no choice of n can turn it into an infinity or NaN.
double round_decimals(double v, int n) {
  const double scale = std::pow(10.0, n);
  if (scale == 0) return std::copysign(0.0, v);  // Rounds to a power of ten beyond any double.
  const double scaled = v * scale;
  if (!std::isfinite(scaled) || std::fabs(scaled) >= 4503599627370496.0) return v;  // 2^52
  return std::round(scaled) / scale;
}

// Keeps the running extremes of `line` up to date with the value v of `text`.
void collect(Reformat::Line& line, double v, const std::string& text) {
  // An empty text means "nothing collected yet" (cell texts are never empty
  // here), so even the largest double can become the minimum.
  if (line.min_text.empty() || line.min_value > v) {
    line.min_value = v;
    line.min_text = text;
  }
  if (line.max_text.empty() || v > line.max_value) {
    line.max_value = v;
    line.max_text = text;
  }
}

// `number` marked in marking mode `mode` (2 bold, 3 emphasis, else none).
std::string marked(uint32_t mode, std::string number, const CellMarkup& markup) {
  if (mode == 2) return markup.bold(number);
  if (mode == 3) return markup.emphasis(number);
  return number;
}

// Whether text cell (row, col) is escaped: the column's escape setting wins
// over the row's, which wins over the top level's.
bool escapes(const Reformat& f, int row, int col) {
  uint32_t mode = f.top.escape;
  const auto row_line = f.rows.find(static_cast<uint32_t>(row));
  if (row_line != f.rows.end() && row_line->second.escape != 0) mode = row_line->second.escape;
  const auto col_line = f.cols.find(static_cast<uint32_t>(col));
  if (col_line != f.cols.end() && col_line->second.escape != 0) mode = col_line->second.escape;
  return mode == 2;
}

}  // namespace

SqlQueryRef Reformat::run(std::string& query, SqlDatabase& db) {
  parse_query(query);
  SqlQueryRef result = db.query(query);
  prepare(result);
  return result;
}

void Reformat::apply_open_items(unsigned int num_rows, unsigned int num_cols) {
  rows.clear();
  cols.clear();
  for (const Item& item : items_) {
    std::map<uint32_t, Line>& target = item.is_col ? cols : rows;
    for (const uint32_t n : item.numbers.numbers) target[n].apply(item.line);
    const int64_t size = item.is_col ? num_cols : num_rows;
    for (int64_t n = item.numbers.from; item.numbers.open() && n < size; ++n)
      target[static_cast<uint32_t>(n)].apply(item.line);
  }
}

void Reformat::prepare(const SqlQueryRef& result) {
  result->read_complete();  // Does nothing when the caller has read it already.
  const unsigned int num_rows = result->num_rows();
  const unsigned int num_cols = result->num_cols();
  if (std::any_of(items_.begin(), items_.end(),
                  [](const Item& item) { return item.numbers.open(); }))
    apply_open_items(num_rows, num_cols);
  // Extremes are kept only in the lines the clause names: a line it does not
  // name marks nothing, so its extremes would never be read. Cells are read
  // only where a line asks for them.
  const auto reads_data = [](const std::pair<const uint32_t, Line>& entry) {
    return entry.second.readdata();
  };
  if (!top.readdata() && std::none_of(rows.begin(), rows.end(), reads_data) &&
      std::none_of(cols.begin(), cols.end(), reads_data))
    return;
  std::vector<Line*> col_lines(num_cols, nullptr);
  for (auto& [c, line] : cols) {
    if (c < num_cols) col_lines[c] = &line;
  }
  for (unsigned int r = 0; r < num_rows; ++r) {
    const auto found = rows.find(r);
    Line* const row_line = found == rows.end() ? nullptr : &found->second;
    for (unsigned int c = 0; c < num_cols; ++c) {
      Line* const col_line = col_lines[c];
      if (!(row_line != nullptr && row_line->readdata()) &&
          !(col_line != nullptr && col_line->readdata()) && !top.readdata())
        continue;
      if (row_line == nullptr && col_line == nullptr) continue;
      const std::string text = result->text(r, c);
      double v = 0;
      if (text.empty() || !parse_decimal_number(text, v)) continue;
      if (row_line != nullptr) collect(*row_line, v, text);
      if (col_line != nullptr) collect(*col_line, v, text);
    }
  }
}

bool Reformat::passes_cells_through() const {
  return top.round == 0 && top.precision == -1 && top.width == -1 && top.digits == -1 &&
         top.group.empty() && top.escape != 2 && rows.empty() && cols.empty() && items_.empty();
}

std::string Reformat::format(int row, int col, const std::string& text,
                             const CellMarkup& markup) const {
  double v = 0;
  if (text.empty()) return text;
  if (!parse_decimal_number(text, v)) return escapes(*this, row, col) ? markup.escape(text) : text;

  Line eff = top;
  const auto row_line = rows.find(static_cast<uint32_t>(row));
  if (row_line != rows.end()) eff.apply(row_line->second);
  const auto col_line = cols.find(static_cast<uint32_t>(col));
  if (col_line != cols.end()) eff.apply(col_line->second);

  int precision = eff.precision;
  bool as_read = false;
  switch (eff.round) {
    case 1:
      v = std::floor(v);
      if (precision == -1) precision = 0;
      break;
    case 2:
      v = std::ceil(v);
      if (precision == -1) precision = 0;
      break;
    case 3:
      v = round_decimals(v, eff.round_digits);
      if (precision == -1) precision = std::max(eff.round_digits, 0);
      break;
    default:
      as_read = precision == -1 && eff.width == -1 && eff.digits == -1 && eff.group.empty();
  }

  std::string result;
  if (as_read) {
    result = text;  // A number's text holds no group commas to replace.
  } else if (eff.digits == -1) {
    // -1 means not set; any other value, negative ones included, is set.
    append_grouped_fixed(result, v, precision == -1 ? 6 : precision, eff.width, eff.group);
  } else {
    if (eff.digits != 3) throw std::runtime_error("Error, currently only digits=3 is implemented.");
    // A NaN fails every comparison and gets no decimals.
    append_grouped_fixed(result, v, v < 1 ? 3 : v < 10 ? 2 : v < 100 ? 1 : 0, -1, eff.group);
  }

  if (text == eff.min_text) return marked(eff.min_mode, std::move(result), markup);
  if (text == eff.max_text) return marked(eff.max_mode, std::move(result), markup);
  return result;
}
