/*
 * Engine-independent defaults of the SQL layer, and the process's one connection. A row given to
 * the base inserter is looked up by its shape number, copied into reused buffers and passed to
 * execute_deferred(), so its error may surface only in a later call. Lookups by column name rely
 * on a map that read_colmap() must fill first.
 */
#include "sql/sql_database.h"

#include <stdexcept>

#include "util/strings.h"

std::unique_ptr<SqlDatabase> g_db;

void g_db_free() { g_db.reset(); }

std::string SqlDatabase::placeholder(unsigned int index) const {
  // Widened before the addition, so that where long has 64 bits the largest index does not wrap to
  // "$0".
  return "$" + std::to_string(static_cast<unsigned long>(index) + 1);
}

std::string SqlDatabase::quote_field(const std::string& name) const {
  std::string quoted = "\"";
  for (const char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

std::unique_ptr<SqlRowInserter> SqlDatabase::row_inserter(
    const std::string& /*table*/, const std::vector<std::string>& columns) {
  return std::make_unique<SqlRowInserter>(*this, columns);
}

size_t SqlRowInserter::add_shape(std::string sql, std::vector<size_t> columns) {
  shapes_.push_back({std::move(sql), std::move(columns)});
  return shapes_.size() - 1;
}

void SqlRowInserter::clear_shapes() { shapes_.clear(); }

void SqlRowInserter::insert(size_t shape, const SqlValue* values) {
  // `shape` must come from add_shape() since the last clear_shapes(); the index is not checked.
  insert_by_statement(shapes_[shape], values);
}

void SqlRowInserter::insert_by_statement(const Shape& shape, const SqlValue* values) {
  // Only the length of shape.columns counts here: with columns {0, 2}, values[0] and values[1]
  // become $1 and $2.
  params_.resize(shape.columns.size());
  bool any_null = false;
  for (size_t k = 0; k < params_.size(); ++k) {
    params_[k].assign(values[k].text);
    if (values[k].kind == SqlValue::kNull) any_null = true;
  }
  if (!any_null) {
    db_.execute_deferred(shape.sql, params_);
    return;
  }
  nulls_.resize(params_.size());
  // Sets every flag anew, as nulls_ may still hold those of an earlier row.
  for (size_t k = 0; k < params_.size(); ++k) nulls_[k] = values[k].kind == SqlValue::kNull;
  db_.execute_deferred(shape.sql, params_, nulls_);
}

bool SqlDatabase::counts_any(const std::string& sql, const std::string& name) {
  const SqlQueryRef q = query(sql, {name});
  if (!q->step()) throw std::runtime_error("SQL query " + visible_nul(sql) + "\nReturned no row.");
  // The count is read as text, hence the comparison with "0".
  return q->text(0) != "0";
}

void SqlQueryImpl::read_colmap() {
  colmap_.clear();
  const unsigned int cols = num_cols();
  for (unsigned int c = 0; c < cols; ++c) colmap_[col_name(c)] = c;
}

bool SqlQueryImpl::exist_col(const std::string& name) const { return colmap_.count(name) != 0; }

unsigned int SqlQueryImpl::find_col(const std::string& name) const {
  const auto it = colmap_.find(name);
  if (it == colmap_.end())
    throw std::runtime_error("SQL query " + visible_nul(query_) + "\nColumn " + visible_nul(name) +
                             " not found in result!");
  return it->second;
}
