#include "sql/sql_database.h"

#include <stdexcept>

#include "util/strings.h"

std::unique_ptr<SqlDatabase> g_db;

void g_db_free() { g_db.reset(); }

std::string SqlDatabase::placeholder(unsigned int index) const {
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

bool SqlDatabase::counts_any(const std::string& sql, const std::string& name) {
  const SqlQueryRef q = query(sql, {name});
  if (!q->step()) throw std::runtime_error("SQL query " + visible_nul(sql) + "\nReturned no row.");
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
