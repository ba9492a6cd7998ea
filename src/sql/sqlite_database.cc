#include "sql/sqlite_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "sql/sqlite_file_guard.h"
#include "sql/sqlite_number_text.h"
#include "sqlite-functions/extension_functions.h"
#include "util/interrupt.h"
#include "util/notice.h"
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

// Whether a column of the declared type `decl` (null: none) has numeric
// affinity (INTEGER, REAL or NUMERIC) by SQLite's rules: a type containing
// "INT" is INTEGER; else one containing "CHAR", "CLOB" or "TEXT" is TEXT;
// else one containing "BLOB", or none, is BLOB; anything else is REAL or
// NUMERIC. "ANY" counts as not numeric: in a STRICT table it keeps text as
// text (elsewhere it is NUMERIC, and the text reaches the same number).
bool numeric_affinity(const char* decl) {
  if (decl == nullptr) return false;
  const std::string type = to_lower_ascii(decl);
  const auto has = [&type](const char* part) { return type.find(part) != std::string::npos; };
  if (has("int")) return true;
  if (has("char") || has("clob") || has("text") || has("blob")) return false;
  return !type.empty() && type != "any";
}

// The rows of an import through one prepared INSERT of every column; for a
// new table, many rows at a time through INSERTs of 2, 4, 8, ... rows.
class SQLiteRowInserter final : public SqlRowInserter {
 public:
  // `many_rows`: the table is new and plain (see new_table_inserter()).
  SQLiteRowInserter(SQLiteDatabase& db, const std::string& table, std::vector<std::string> columns,
                    bool many_rows);
  ~SQLiteRowInserter() override;

  SQLiteRowInserter(const SQLiteRowInserter&) = delete;
  SQLiteRowInserter& operator=(const SQLiteRowInserter&) = delete;

  void clear_shapes() override;
  void insert(size_t shape, const SqlValue* values) override;
  void release() override { put_held(); }
  void flush() override { put_held(); }

 private:
  // A row held back: its shape and where its values begin in held_values_.
  struct HeldRow {
    size_t shape;
    size_t first;
  };

  // Works out the parameters of the columns that each new shape leaves out.
  void learn_shapes();
  void bind(sqlite3_stmt* stmt, int index, size_t column, const SqlValue& value);
  // Binds the values of a row of `shape` as row `row` of `stmt`.
  void bind_row(sqlite3_stmt* stmt, size_t row, size_t shape, const SqlValue* values);
  // Runs `stmt`, bound; false when it failed (its error in failure_) but the
  // transaction lives on. Raises Interrupted after a signal, and the failure
  // as that of the statement of `shape` where it ended the transaction.
  bool run(sqlite3_stmt* stmt, size_t shape);
  std::runtime_error failure(size_t shape) const;
  // Inserts one row through stmt_, else through its shape's statement.
  void insert_one(size_t shape, const SqlValue* values);
  // Inserts the held rows, in statements of as many rows as they fill.
  void put_held();
  // Inserts `count` (a power of 2) held rows from `first` on in one
  // statement.
  void put_rows(size_t first, size_t count);
  // The statement of 2^`level` rows, made on first use; null when the
  // engine cannot compile it.
  sqlite3_stmt* statement(size_t level);

  SQLiteDatabase& lite_;
  std::string sql_start_;
  std::string row_parameters_;
  // Null when the rows go through their shapes' statements.
  sqlite3_stmt* stmt_ = nullptr;
  // Whether each column has numeric affinity (1) or not (0); bytes rather
  // than bits, as every value reads one.
  std::vector<unsigned char> numeric_;
  // For each shape, the parameters of the columns it leaves out.
  std::vector<std::vector<int>> left_out_;
  // With many rows a statement: the statements of 2^level rows (level 0
  // being stmt_), the rows held at most, and the rows held back.
  std::vector<sqlite3_stmt*> statements_;
  size_t max_held_ = 1;
  std::vector<HeldRow> held_;
  std::vector<SqlValue> held_values_;
  // The engine's error of the last statement that failed.
  std::string failure_;
};

// Parameters per statement of many rows at most: beyond a few hundred, more
// rows in one statement save nothing.
constexpr size_t kManyParameters = 1024;
// Rows per statement at most (a power of 2).
constexpr size_t kManyRows = 128;

SQLiteRowInserter::SQLiteRowInserter(SQLiteDatabase& db, const std::string& table,
                                     std::vector<std::string> columns, bool many_rows)
    : SqlRowInserter(db, std::move(columns)), lite_(db) {
  std::string names;
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) {
      names += ',';
      row_parameters_ += ',';
    }
    names += db.quote_field(columns_[i]);
    row_parameters_ += '?';
  }
  row_parameters_ = "(" + row_parameters_ + ")";
  // The declared types of the columns, as a query of them reports them.
  const std::string probe_sql = "SELECT " + names + " FROM " + table;
  sqlite3_stmt* probe = nullptr;
  const bool typed = sqlite3_prepare_v2(db.handle(), probe_sql.c_str(),
                                        static_cast<int>(probe_sql.size()), &probe,
                                        nullptr) == SQLITE_OK &&
                     probe != nullptr &&
                     static_cast<size_t>(sqlite3_column_count(probe)) == columns_.size();
  if (typed) {
    for (size_t i = 0; i < columns_.size(); ++i)
      numeric_.push_back(numeric_affinity(sqlite3_column_decltype(probe, static_cast<int>(i))) ? 1
                                                                                               : 0);
  }
  sqlite3_finalize(probe);
  if (!typed) return;
  sql_start_ = "INSERT INTO " + table + " (" + names + ") VALUES ";
  stmt_ = statement(0);
  if (stmt_ == nullptr) return;
  if (!many_rows || columns_.empty()) return;
  const size_t limit = static_cast<size_t>(
      std::max(1, sqlite3_limit(db.handle(), SQLITE_LIMIT_VARIABLE_NUMBER, -1)));
  const size_t rows = std::min(std::min(kManyParameters, limit) / columns_.size(), kManyRows);
  while (max_held_ * 2 <= rows) max_held_ *= 2;
}

SQLiteRowInserter::~SQLiteRowInserter() {
  // Rows still held are given up, as a transfer still running would be.
  for (sqlite3_stmt* const stmt : statements_) sqlite3_finalize(stmt);
}

void SQLiteRowInserter::clear_shapes() {
  put_held();
  SqlRowInserter::clear_shapes();
  left_out_.clear();
}

void SQLiteRowInserter::learn_shapes() {
  while (left_out_.size() < shapes_.size()) {
    std::vector<bool> filled(columns_.size());
    for (const size_t column : shapes_[left_out_.size()].columns) filled[column] = true;
    std::vector<int> left_out;
    for (size_t i = 0; i < filled.size(); ++i) {
      if (!filled[i]) left_out.push_back(static_cast<int>(i) + 1);
    }
    left_out_.push_back(std::move(left_out));
  }
}

void SQLiteRowInserter::bind(sqlite3_stmt* stmt, int index, size_t column, const SqlValue& value) {
  if (value.kind == SqlValue::kNull) {
    sqlite3_bind_null(stmt, index);
    return;
  }
  if (numeric_[column] != 0) {
    if (value.kind == SqlValue::kInteger) {
      sqlite3_bind_int64(stmt, index, value.integer);
      return;
    }
    if (value.kind == SqlValue::kReal) {
      sqlite3_bind_double(stmt, index, value.real);
      return;
    }
  }
  // A null pointer would bind NULL.
  const char* text = value.text.data() != nullptr ? value.text.data() : "";
  sqlite3_bind_text(stmt, index, text, static_cast<int>(value.text.size()), SQLITE_STATIC);
}

void SQLiteRowInserter::insert(size_t shape, const SqlValue* values) {
  if (stmt_ == nullptr) {
    insert_by_statement(shapes_[shape], values);
    return;
  }
  learn_shapes();
  if (max_held_ == 1) {
    insert_one(shape, values);
    return;
  }
  held_.push_back({shape, held_values_.size()});
  held_values_.insert(held_values_.end(), values, values + shapes_[shape].columns.size());
  if (held_.size() == max_held_) put_held();
}

void SQLiteRowInserter::bind_row(sqlite3_stmt* stmt, size_t row, size_t shape,
                                 const SqlValue* values) {
  const Shape& s = shapes_[shape];
  const int base = static_cast<int>(row * columns_.size());
  for (size_t k = 0; k < s.columns.size(); ++k)
    bind(stmt, base + static_cast<int>(s.columns[k]) + 1, s.columns[k], values[k]);
  for (const int index : left_out_[shape]) sqlite3_bind_null(stmt, base + index);
}

bool SQLiteRowInserter::run(sqlite3_stmt* stmt, size_t shape) {
  if (sqlite3_step(stmt) == SQLITE_DONE) {
    sqlite3_reset(stmt);
    return true;
  }
  failure_ = lite_.errmsg();
  sqlite3_reset(stmt);
  check_interrupt();
  // Where the failure ended the transaction, a statement after it would run
  // outside of it.
  if (sqlite3_get_autocommit(lite_.handle()) != 0) throw failure(shape);
  return false;
}

std::runtime_error SQLiteRowInserter::failure(size_t shape) const {
  return std::runtime_error("SQL query " + visible_nul(shapes_[shape].sql) +
                            "\nFailed : " + failure_);
}

void SQLiteRowInserter::insert_one(size_t shape, const SqlValue* values) {
  bind_row(stmt_, 0, shape, values);
  // The row's own statement raises its error as it would have without this
  // statement.
  if (!run(stmt_, shape)) insert_by_statement(shapes_[shape], values);
}

void SQLiteRowInserter::put_held() {
  size_t first = 0;
  try {
    // Statements of halving sizes put in what a full one leaves.
    for (size_t count = max_held_; first < held_.size(); count /= 2) {
      for (; held_.size() - first >= count; first += count) put_rows(first, count);
    }
  } catch (...) {
    // The rows after a failed one do not take effect.
    held_.clear();
    held_values_.clear();
    throw;
  }
  held_.clear();
  held_values_.clear();
}

sqlite3_stmt* SQLiteRowInserter::statement(size_t level) {
  while (statements_.size() <= level) {
    std::string sql = sql_start_ + row_parameters_;
    for (size_t i = 1; i < (size_t{1} << statements_.size()); ++i) sql += "," + row_parameters_;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(lite_.handle(), sql.c_str(), static_cast<int>(sql.size()), &stmt,
                           nullptr) != SQLITE_OK) {
      sqlite3_finalize(stmt);
      stmt = nullptr;
    }
    statements_.push_back(stmt);
  }
  return statements_[level];
}

void SQLiteRowInserter::put_rows(size_t first, size_t count) {
  size_t level = 0;
  while ((size_t{1} << level) < count) ++level;
  sqlite3_stmt* const stmt = level > 0 ? statement(level) : nullptr;
  if (stmt == nullptr) {
    for (size_t r = first; r < first + count; ++r)
      insert_one(held_[r].shape, &held_values_[held_[r].first]);
    return;
  }
  for (size_t r = 0; r < count; ++r) {
    const HeldRow& row = held_[first + r];
    bind_row(stmt, r, row.shape, &held_values_[row.first]);
  }
  if (run(stmt, held_[first].shape)) return;
  // The engine refused one of the rows, which only the row itself makes it
  // do in a new plain table: the rows go again one by one, so that the
  // refused one raises its own statement's error. The import fails either
  // way: should they all go in this time, the failure of the statement of
  // many stands. (Where it ended the transaction, which row it was is not
  // known: run() names the first one's statement.)
  const std::string failed = failure_;
  for (size_t r = first; r < first + count; ++r)
    insert_one(held_[r].shape, &held_values_[held_[r].first]);
  failure_ = failed;
  throw failure(held_[first].shape);
}

}  // namespace

SQLiteDatabase::SQLiteDatabase() {
  // The tool keeps no memory statistics: without them the engine takes no
  // global lock on every allocation. Only possible before its first use.
  static const int no_statistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  static_cast<void>(no_statistics);
  guard_ = std::make_unique<SQLiteFileGuard>();
}

SQLiteDatabase::~SQLiteDatabase() {
  stop_.reset();
  drop_statements();
  // A connection that stays open (a statement not finalized) keeps using the
  // guard's layer, which must then stay too.
  if (db_ != nullptr && sqlite3_close(db_) != SQLITE_OK) static_cast<void>(guard_.release());
}

void SQLiteDatabase::raise_refusal() { guard_->raise_refusal(); }

std::string SQLiteDatabase::connect_refusal(const std::string& param,
                                            const DocumentAccess& access) const {
  return SQLiteFileGuard::file_refusal(param, access);
}

void SQLiteDatabase::limit_access(const DocumentAccess* access) { guard_->limit(access); }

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
  print_notice("Connecting to SQLite3 database \"" + param + "\".");
  guard_->clear();
  if (sqlite3_open_v2(param.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                      guard_->vfs_name()) == SQLITE_OK) {
    guard_->connected(db_);
    // Another process writing to the same file (a second import, say) holds
    // its lock briefly: wait for it rather than fail at once.
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // A signal stops the running statement; one that arrives between two
    // statements stops the next one, after a few instructions.
    stop_ = std::make_unique<InterruptStop>(
        [](void* db) noexcept { sqlite3_interrupt(static_cast<sqlite3*>(db)); }, db_);
    sqlite3_progress_handler(
        db_, kInterruptCheckOps, [](void*) { return interrupt_signal() != 0 ? 1 : 0; }, nullptr);
    RegisterExtensionFunctions(db_);
    return true;
  }
  const std::string reason = sqlite3_errmsg(db_);
  sqlite3_close(db_);
  db_ = nullptr;
  raise_refusal();
  std::cerr << "Connection to SQLite3 failed: " << reason << std::endl;
  return false;
}

bool SQLiteDatabase::execute(const std::string& sql) {
  drop_statements();
  guard_->clear();
  char* error = nullptr;
  if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
  const std::string reason = error != nullptr ? error : "";
  sqlite3_free(error);
  raise_refusal();
  check_interrupt();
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

SqlQueryRef SQLiteDatabase::query(const std::string& sql, const std::vector<std::string>& params,
                                  const std::vector<bool>& nulls) {
  return std::make_shared<SQLiteQuery>(*this, sql, params, &nulls);
}

std::unique_ptr<SqlRowInserter> SQLiteDatabase::row_inserter(
    const std::string& table, const std::vector<std::string>& columns) {
  return std::make_unique<SQLiteRowInserter>(*this, table, columns, false);
}

std::unique_ptr<SqlRowInserter> SQLiteDatabase::new_table_inserter(
    const std::string& table, const std::vector<std::string>& columns) {
  return std::make_unique<SQLiteRowInserter>(*this, table, columns, true);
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
                         const std::vector<std::string>& params, const std::vector<bool>* nulls)
    : SqlQueryImpl(query),
      db_(db),
      stmt_(db.take_statement(query)),
      reusable_(true),
      params_(params) {
  if (stmt_ == nullptr) prepare();
  // The engine reads the values from this query's own copies, which live as
  // long as the statement runs for it.
  for (size_t k = 0; k < params_.size(); ++k) {
    if (nulls != nullptr && (*nulls)[k]) {
      sqlite3_bind_null(stmt_, parameter_index(stmt_, k));
      continue;
    }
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
  db_.guard_->clear();
  if (sqlite3_prepare_v2(db_.handle(), sql.c_str(), static_cast<int>(sql.size() + 1), &stmt_,
                         &tail) != SQLITE_OK) {
    db_.raise_refusal();
    // The rest of the text from where the engine stopped, NUL bytes included.
    std::string rest =
        tail != nullptr
            ? visible_nul(sql.substr(std::min(static_cast<size_t>(tail - sql.c_str()), sql.size())))
            : std::string();
    // A failure that is not the text's (a lock another connection holds on
    // the file, an I/O error) comes from reading the schema, which compiling
    // needs first.
    if (rest.empty() && (sqlite3_errcode(db_.handle()) & 0xff) != SQLITE_ERROR)
      rest = "reading the database schema";
    throw std::runtime_error("SQL query parse " + visible_nul(sql) + "\nFailed at " + rest +
                             " : " + db_.errmsg());
  }
}

void SQLiteQuery::first_step() {
  if (stmt_ == nullptr) {  // Text without a statement (blank or comments only).
    row_ = -2;
    return;
  }
  db_.guard_->clear();
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) {
    row_ = -1;
  } else if (rc == SQLITE_DONE) {
    row_ = -2;
  } else {
    const std::string reason = db_.errmsg();
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    db_.raise_refusal();
    check_interrupt();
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
  db_.raise_refusal();
  check_interrupt();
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
