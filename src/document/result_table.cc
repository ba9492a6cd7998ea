/*
 * Cuts a leading PIVOT clause from a table query, runs the rest and regroups the rows into an
 * in-memory table that reads like any other result. run_table_query has the REFORMAT clause parsed
 * first, because PIVOT is only recognised at the very front of what remains, and prepares the
 * formatter on the pivoted result rather than the raw one. When neither clause needs the whole
 * result it stays unread, and ResultCells hides from its caller which of the two ways of reading
 * applies.
 */
#include "document/result_table.h"

#include <map>
#include <stdexcept>
#include <utility>

#include "util/strings.h"

namespace {

// A cell's value as pivoting compares it: NULL apart from every text.
using Value = std::pair<bool, std::string>;  // (is NULL, text)

// The text of a NULL is left empty, so that NULLs compare equal to each other while the flag keeps
// them apart from an empty text.
Value value_at(const SqlQueryImpl& result, unsigned int row, unsigned int col) {
  const bool null = result.isNULL(row, col);
  return {null, null ? std::string() : result.text(row, col)};
}

std::string shown(const Value& value) { return value.first ? "NULL" : value.second; }

// `text` without blanks at either end.
std::string trim_blanks(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && is_blank(text[begin])) ++begin;
  while (end > begin && is_blank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

}  // namespace

ResultTable::ResultTable(const std::string& query, std::vector<std::string> names)
    : SqlQueryImpl(query), names_(std::move(names)) {}

unsigned int ResultTable::add_row() {
  cells_.emplace_back(names_.size());
  return num_rows() - 1;
}

void ResultTable::set(unsigned int row, unsigned int col, std::string text) {
  Cell& cell = cells_.at(row).at(col);
  cell.null = false;
  cell.text = std::move(text);
}

// The first call stays on row 0, so two rows give true, true and then false for good; `row_` stops
// at the number of rows.
bool ResultTable::step() {
  if (!stepped_) {
    stepped_ = true;
    return !cells_.empty();
  }
  if (row_ >= cells_.size()) return false;
  ++row_;
  return row_ < cells_.size();
}

bool ResultTable::isNULL(unsigned int row, unsigned int col) const {
  return cells_.at(row).at(col).null;
}

std::string ResultTable::text(unsigned int row, unsigned int col) const {
  return cells_.at(row).at(col).text;
}

std::shared_ptr<ResultTable> ResultTable::pivot(SqlQueryImpl& result, const std::string& column) {
  const std::string clause = "PIVOT(" + column + "): ";
  result.read_complete();
  result.read_colmap();
  if (!result.exist_col(column))
    throw std::runtime_error(clause + "the result has no column " + column);
  const unsigned int pivot_col = result.find_col(column);
  const unsigned int num_cols = result.num_cols();
  // The pivot column was found, so there is at least one column and this can't wrap below zero.
  const unsigned int value_col = num_cols - 1;
  if (pivot_col == value_col)
    throw std::runtime_error(clause + "the last column fills the cells; pivot on another one");

  std::vector<unsigned int> key_cols;
  std::vector<std::string> names;
  for (unsigned int c = 0; c < value_col; ++c) {
    if (c == pivot_col) continue;
    key_cols.push_back(c);
    names.push_back(result.col_name(c));
  }

  // Rows and pivot values get their index in order of first appearance;
  // the cells wait until the number of columns is known.
  std::map<std::vector<Value>, unsigned int> row_of;
  // The vectors below point at the keys of these maps; the pointers stay valid as the maps grow,
  // since a std::map never moves its nodes.
  std::map<Value, unsigned int> col_of;
  std::vector<const std::vector<Value>*> keys;  // by row index
  std::vector<const Value*> pivot_values;       // by pivot column index
  struct Entry {
    unsigned int row;
    unsigned int col;
    Value value;
  };
  std::vector<Entry> entries;
  const unsigned int num_rows = result.num_rows();
  entries.reserve(num_rows);
  for (unsigned int r = 0; r < num_rows; ++r) {
    std::vector<Value> key;
    key.reserve(key_cols.size());
    for (const unsigned int c : key_cols) key.push_back(value_at(result, r, c));
    // The next free index is offered, and emplace ignores it when the key is already there. Rows
    // (10, a, 1), (10, b, 2), (20, a, 3) over n, algo, time make entries at (0, 0), (0, 1) and (1,
    // 0), for a table with the columns n, a, b.
    const auto row = row_of.emplace(std::move(key), static_cast<unsigned int>(keys.size()));
    if (row.second) keys.push_back(&row.first->first);
    const auto col = col_of.emplace(value_at(result, r, pivot_col),
                                    static_cast<unsigned int>(pivot_values.size()));
    if (col.second) pivot_values.push_back(&col.first->first);
    entries.push_back({row.first->second, col.first->second, value_at(result, r, value_col)});
  }

  for (const Value* value : pivot_values) names.push_back(value->second);
  auto table = std::make_shared<ResultTable>(result.query(), std::move(names));
  for (const std::vector<Value>* key : keys) {
    const unsigned int row = table->add_row();
    for (unsigned int k = 0; k < key->size(); ++k) {
      if (!(*key)[k].first) table->set(row, k, (*key)[k].second);
    }
  }
  // Filled cells are tracked apart from the table, because a NULL value leaves its cell looking
  // untouched yet counts as given: a second row for that cell still raises.
  std::vector<std::vector<bool>> given(keys.size(), std::vector<bool>(pivot_values.size()));
  const unsigned int first_value_col = static_cast<unsigned int>(key_cols.size());
  for (Entry& e : entries) {
    if (given[e.row][e.col]) {
      std::string message = clause + "two values for ";
      for (size_t k = 0; k < key_cols.size(); ++k) {
        message += result.col_name(key_cols[k]);
        message += '=';
        message += shown((*keys[e.row])[k]);
        message += " and ";
      }
      message += column;
      message += '=';
      message += shown(*pivot_values[e.col]);
      throw std::runtime_error(message);
    }
    given[e.row][e.col] = true;
    if (!e.value.first) table->set(e.row, first_value_col + e.col, std::move(e.value.second));
  }
  return table;
}

PivotClause::PivotClause(std::string& query) {
  static const std::string kWord = "PIVOT";
  // Only the very first characters count: a query with a blank before the word passes unchanged,
  // and one that starts with a longer word such as PIVOTS fails below for lack of a parenthesis.
  if (query.compare(0, kWord.size(), kWord) != 0) return;
  size_t pos = kWord.size();
  while (pos < query.size() && is_blank(query[pos])) ++pos;
  if (pos == query.size() || query[pos] != '(')
    throw std::runtime_error("Invalid PIVOT clause: no parentheses");
  const size_t close = query.find(')', pos);
  if (close == std::string::npos)
    throw std::runtime_error("Unbalanced parentheses in PIVOT() clause.");
  column_ = trim_blanks(query.substr(pos + 1, close - pos - 1));
  if (column_.empty()) throw std::runtime_error("Invalid PIVOT clause: no column");
  query = trim_blanks(query.substr(close + 1));
  if (starts_with(query, "REFORMAT"))
    throw std::runtime_error("Invalid PIVOT clause: REFORMAT(...) goes before PIVOT(...)");
}

SqlQueryRef PivotClause::run(const std::string& query, SqlDatabase& db) const {
  SqlQueryRef result = db.query(query);
  result->read_complete();
  if (!given()) return result;
  // The table holds its own copies of the cell texts, so they outlast the source result, which is
  // let go here.
  return ResultTable::pivot(*result, column_);
}

SqlQueryRef run_table_query(std::string& query, Reformat& reformat, SqlDatabase& db, bool* pivoted,
                            bool* sequential) {
  reformat.parse_query(query);
  std::string select = query;
  const PivotClause pivot(select);
  if (pivoted != nullptr) *pivoted = pivot.given();
  const bool leave_unread =
      sequential != nullptr && !pivot.given() && reformat.passes_cells_through();
  if (sequential != nullptr) *sequential = leave_unread;
  // `reformat` is not prepared on this path; that happens only for a result that was read
  // completely.
  if (leave_unread) return db.query(select);
  SqlQueryRef result = pivot.run(select, db);
  reformat.prepare(result);
  return result;
}

ResultCells::ResultCells(SqlQueryImpl& result, bool sequential)
    : result_(result), sequential_(sequential) {}

bool ResultCells::next_row() {
  if (sequential_ ? !result_.step() : rows_ == result_.num_rows()) return false;
  // Counted only on success, so after the last row row() still names that row.
  ++rows_;
  return true;
}

std::string ResultCells::text(unsigned int col) const {
  if (!sequential_) return result_.text(row(), col);
  std::string text = result_.text(col);
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}
