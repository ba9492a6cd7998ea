#include "sql/sqlite_database.h"

#include <sqlite3.h>

#include <cstdlib>
#include <iostream>
#include <stdexcept>

#include "sql/sqlite_number_text.h"
#include "sqlite-functions/extension_functions.h"
#include "util/strings.h"

namespace {

// The engine's index of the parameter "$<k + 1>" in `stmt`. The engine numbers
// parameters in the order they first appear ("$2" is the first one of
// "SELECT $2, $1"); a nameless "?" parameter keeps its position.
int parameter_index(sqlite3_stmt* stmt, size_t k) {
  const int position = static_cast<int>(k + 1);
  const char* name = sqlite3_bind_parameter_name(stmt, position);
  if (name == nullptr || (name[0] == '$' && std::strtoul(name + 1, nullptr, 10) == k + 1))
    return position;
  const int named = sqlite3_bind_parameter_index(stmt, ("$" + std::to_string(position)).c_str());
  return named != 0 ? named : position;
}

// Idle statements kept per connection at most.
constexpr size_t kMaxIdleStatements = 16;

}  // namespace

SQLiteDatabase::~SQLiteDatabase() {
  drop_statements();
  if (db_ != nullptr) sqlite3_close(db_);
}

sqlite3_stmt* SQLiteDatabase::take_statement(const std::string& sql) {
  const auto it = idle_statements_.find(sql);
  if (it == idle_statements_.end()) return nullptr;
  sqlite3_stmt* const stmt = it->second;
  idle_statements_.erase(it);
  return stmt;
}

void SQLiteDatabase::keep_statement(const std::string& sql, sqlite3_stmt* stmt) {
  sqlite3_reset(stmt);
  // The parameters point into the finished query's copies of the values.
  sqlite3_clear_bindings(stmt);
  if (idle_statements_.size() < kMaxIdleStatements && idle_statements_.emplace(sql, stmt).second)
    return;
  sqlite3_finalize(stmt);
}

void SQLiteDatabase::drop_statements() {
  for (const auto& [sql, stmt] : idle_statements_) sqlite3_finalize(stmt);
  idle_statements_.clear();
}

bool SQLiteDatabase::initialize(const std::string& param) {
  std::cerr << "Connecting to SQLite3 database \"" << param << "\"." << std::endl;
  // The tool keeps no memory statistics: without them the engine takes no
  // global lock on every allocation. Only possible before its first use.
  static const int no_statistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  static_cast<void>(no_statistics);
  if (sqlite3_open_v2(param.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) ==
      SQLITE_OK) {
    // Another process writing to the same file (a second import, say) holds
    // its lock briefly: wait for it rather than fail at once.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    RegisterExtensionFunctions(db_);
    return true;
  }
  std::cerr << "Connection to SQLite3 failed: " << sqlite3_errmsg(db_) << std::endl;
  sqlite3_close(db_);
  db_ = nullptr;
  return false;
}

bool SQLiteDatabase::execute(const std::string& sql) {
  drop_statements();
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
  const std::string reason = error != nullptr ? error : "";
  sqlite3_free(error);
  throw std::runtime_error("SQL query \"" + visible_nul(sql) + "\"\nFailed at " + reason + " : " +
                           errmsg());
}

void SQLiteDatabase::begin_write_transaction() { execute("BEGIN IMMEDIATE"); }

SqlQueryRef SQLiteDatabase::query(const std::string& sql) {
  drop_statements();
  return std::make_shared<SQLiteQuery>(*this, sql);
}

SqlQueryRef SQLiteDatabase::query(const std::string& sql, const std::vector<std::string>& params) {
  return std::make_shared<SQLiteQuery>(*this, sql, params);
}

bool SQLiteDatabase::exist_table(const std::string& table) {
  SQLiteQuery q(*this, "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name = $1",
                {table});
  if (!q.step()) throw std::runtime_error("exist_table() failed.");
  return q.text(0) != "0";
}

bool SQLiteDatabase::exist_table(const std::string& table, bool temporary) {
  return counts_any(temporary ? "SELECT COUNT(*) FROM temp.sqlite_master WHERE type='table' AND "
                                "name = $1"
                              : "SELECT COUNT(*) FROM main.sqlite_master WHERE type='table' AND "
                                "name = $1",
                    table);
}

std::string SQLiteDatabase::qualified_table(const std::string& table, bool temporary) {
  return quote_field(temporary ? "temp" : "main") + "." + quote_field(table);
}

const char* SQLiteDatabase::errmsg() const { return sqlite3_errmsg(db_); }

SQLiteQuery::SQLiteQuery(SQLiteDatabase& db, const std::string& query)
    : SqlQueryImpl(query), db_(db) {
  prepare();
  first_step();
}

SQLiteQuery::SQLiteQuery(SQLiteDatabase& db, const std::string& query,
                         const std::vector<std::string>& params)
    : SqlQueryImpl(query),
      db_(db),
      stmt_(db.take_statement(query)),
      reusable_(true),
      params_(params) {
  if (stmt_ == nullptr) prepare();
  // The engine reads the values from this query's own copies, which live as
  // long as the statement runs for it.
  for (size_t k = 0; k < params_.size(); ++k) {
    sqlite3_bind_text(stmt_, parameter_index(stmt_, k), params_[k].data(),
                      static_cast<int>(params_[k].size()), SQLITE_STATIC);
  }
  first_step();
}

SQLiteQuery::~SQLiteQuery() {
  if (reusable_ && stmt_ != nullptr) {
    db_.keep_statement(query(), stmt_);
  } else {
    sqlite3_finalize(stmt_);
  }
}

void SQLiteQuery::prepare() {
  const std::string& sql = query();
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db_.handle(), sql.c_str(), static_cast<int>(sql.size() + 1), &stmt_,
                         &tail) != SQLITE_OK) {
    // The rest of the text from where the engine stopped, NUL bytes included.
    const std::string rest =
        tail != nullptr ? sql.substr(std::min(static_cast<size_t>(tail - sql.c_str()), sql.size()))
                        : std::string();
    throw std::runtime_error("SQL query parse " + visible_nul(sql) + "\nFailed at " +
                             visible_nul(rest) + " : " + db_.errmsg());
  }
}

void SQLiteQuery::first_step() {
  if (stmt_ == nullptr) {  // Text without a statement (blank or comments only).
    row_ = -2;
    return;
  }
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) {
    row_ = -1;
  } else if (rc == SQLITE_DONE) {
    row_ = -2;
  } else {
    const std::string reason = db_.errmsg();
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    throw std::runtime_error("SQL query " + visible_nul(query()) + "\nFailed : " + reason);
  }
}

unsigned int SQLiteQuery::num_rows() const {
  return complete_ ? static_cast<unsigned int>(rows_.size()) : 4294967295u;
}

unsigned int SQLiteQuery::num_cols() const {
  return static_cast<unsigned int>(sqlite3_column_count(stmt_));
}

std::string SQLiteQuery::col_name(unsigned int col) const {
  const char* name = sqlite3_column_name(stmt_, static_cast<int>(col));
  return name != nullptr ? name : "";
}

bool SQLiteQuery::step() {
  if (row_ == -1) {
    row_ = 0;
    return true;
  }
  if (row_ == -2) return false;
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW || rc == SQLITE_DONE) {
    ++row_;
    return rc == SQLITE_ROW;
  }
  throw std::runtime_error("SQL query " + visible_nul(query()) + "\nStep failed : " + db_.errmsg());
}

bool SQLiteQuery::isNULL(unsigned int col) const {
  return sqlite3_column_type(stmt_, static_cast<int>(col)) == SQLITE_NULL;
}

std::string SQLiteQuery::text(unsigned int col) const {
  // Numbers are written here as the engine would write them, which spares
  // it making and keeping a text copy of each.
  switch (sqlite3_column_type(stmt_, static_cast<int>(col))) {
    case SQLITE_INTEGER:
      return sqlite_integer_text(sqlite3_column_int64(stmt_, static_cast<int>(col)));
    case SQLITE_FLOAT: {
      std::string number;
      if (sqlite_real_text(sqlite3_column_double(stmt_, static_cast<int>(col)), number))
        return number;
      break;
    }
    default:
      break;
  }
  // The text first, then its length: reading a value as text may convert it (a blob of a
  // UTF-16 database), and only the length taken afterwards is that of the text.
  const unsigned char* data = sqlite3_column_text(stmt_, static_cast<int>(col));
  const int bytes = sqlite3_column_bytes(stmt_, static_cast<int>(col));
  if (data == nullptr) return std::string();
  return std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(bytes));
}

void SQLiteQuery::read_complete() {
  if (complete_) return;
  const unsigned int cols = num_cols();
  while (step()) {
    Row row;
    row.reserve(cols);
    for (unsigned int c = 0; c < cols; ++c) {
      if (isNULL(c)) {
        row.emplace_back(true, std::string());
      } else {
        row.emplace_back(false, text(c));
      }
    }
    rows_.push_back(std::move(row));
  }
  complete_ = true;
}

bool SQLiteQuery::isNULL(unsigned int row, unsigned int col) const { return rows_[row][col].first; }

std::string SQLiteQuery::text(unsigned int row, unsigned int col) const {
  const std::string& t = rows_[row][col].second;
  return t.substr(0, t.find('\0'));
}
