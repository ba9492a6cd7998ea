// SQLite backend: an in-memory database or an existing database file.
//
// Every connection gets the extension SQL functions registered. Rows are
// fetched one at a time; read_complete() caches them all for random access.
//
// A SIGINT or SIGTERM stops the running statement (or the next one), and
// the call that ran it raises Interrupted (util/interrupt.h). Under a limit
// of limit_access(), a call whose statement reaches a file the limit
// refuses raises AccessRefused in place of the engine's error (see
// SQLiteFileGuard).
#ifndef ZARQUEL_SQL_SQLITE_DATABASE_H_
#define ZARQUEL_SQL_SQLITE_DATABASE_H_

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "sql/sql_database.h"
#include "util/interrupt.h"

struct sqlite3;
struct sqlite3_stmt;
class SQLiteFileGuard;

class SQLiteDatabase final : public SqlDatabase {
 public:
  SQLiteDatabase();
  // Closes the connection. One that cannot close (a statement still open)
  // stays open until exit, and keeps its file guard with it.
  ~SQLiteDatabase() override;

  SQLiteDatabase(const SQLiteDatabase&) = delete;
  SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

  // How long a statement waits for another connection's lock on the
  // database file before it fails with "database is locked".
  static constexpr int kBusyTimeoutMs = 10000;
  // How many engine instructions a statement runs between two looks at
  // whether SIGINT or SIGTERM arrived (see util/interrupt.h). A statement
  // that fails once one has arrived raises Interrupted.
  static constexpr int kInterruptCheckOps = 1000;

  int type() const override { return kSQLite; }
  // Opens `param` read-write: ":memory:" or an existing database file, which
  // is never created. Raises AccessRefused where the limit of
  // limit_access() refuses the file.
  bool initialize(const std::string& param) override;
  // Runs every statement of `sql`.
  bool execute(const std::string& sql) override;
  // "BEGIN IMMEDIATE": the write lock is taken at once, waiting for another
  // writer as the busy timeout allows, so that two transactions that would
  // both write never end in a deadlock that fails one of them.
  void begin_write_transaction() override;
  // lock_table_name() does nothing: the write lock of BEGIN IMMEDIATE
  // already keeps every other writer out until the transaction ends.

  // Only the first statement of `sql` is compiled and run.
  SqlQueryRef query(const std::string& sql) override;
  SqlQueryRef query(const std::string& sql, const std::vector<std::string>& params) override;
  SqlQueryRef query(const std::string& sql, const std::vector<std::string>& params,
                    const std::vector<bool>& nulls) override;
  // Looks only at the main database's catalogue: TEMPORARY tables are not seen.
  bool exist_table(const std::string& table) override;
  // One INSERT statement for all rows, its values bound as numbers where the
  // column's affinity would turn their text into that number anyway (see
  // SqlValue), else as text; rows go through their shapes' statements when
  // that statement cannot be compiled.
  std::unique_ptr<SqlRowInserter> row_inserter(const std::string& table,
                                               const std::vector<std::string>& columns) override;
  // For a new table, INSERTs of many rows each (up to 128, or 1024 values);
  // a row the engine refuses goes in again alone to raise its own error.
  std::unique_ptr<SqlRowInserter> new_table_inserter(
      const std::string& table, const std::vector<std::string>& columns) override;
  bool binds_numbers() const override { return true; }
  // The schemas "temp" and "main".
  bool exist_table(const std::string& table, bool temporary) override;
  std::string qualified_table(const std::string& table, bool temporary) override;
  const char* errmsg() const override;
  // As SQLiteFileGuard::file_refusal() decides it.
  std::string connect_refusal(const std::string& param,
                              const DocumentAccess& access) const override;
  // Limits the files the connection opens: see SQLiteFileGuard.
  void limit_access(const DocumentAccess* access) override;

  sqlite3* handle() const { return db_; }

 private:
  friend class SQLiteQuery;

  // Compiled statements of finished parameterised queries, kept for the next
  // query with the same text (an import runs one INSERT per row). Only
  // consecutive parameterised queries share them: execute() and the plain
  // query() drop them all, since any such statement may change the schema.
  sqlite3_stmt* take_statement(const std::string& sql);
  void keep_statement(const std::string& sql, sqlite3_stmt* stmt);
  void drop_statements();

  // Raises the refusal that made the engine's last call fail, if any.
  void raise_refusal();

  // Made before the connection opens, gone after it closes.
  std::unique_ptr<SQLiteFileGuard> guard_;
  sqlite3* db_ = nullptr;
  // Interrupts db_ when a signal arrives; goes before db_ is closed.
  std::unique_ptr<InterruptStop> stop_;
  std::unordered_map<std::string, sqlite3_stmt*> idle_statements_;
};

class SQLiteQuery final : public SqlQueryImpl, private SqlDataCache {
 public:
  // Compiles the first statement of `query`, binds `params` as text (NULL
  // where `nulls`, if given, says so) and steps once; raises on a compile or
  // first-step failure.
  SQLiteQuery(SQLiteDatabase& db, const std::string& query);
  SQLiteQuery(SQLiteDatabase& db, const std::string& query, const std::vector<std::string>& params,
              const std::vector<bool>* nulls = nullptr);
  ~SQLiteQuery() override;

  unsigned int num_rows() const override;
  unsigned int num_cols() const override;
  std::string col_name(unsigned int col) const override;

  unsigned int current_row() const override { return static_cast<unsigned int>(row_); }
  bool step() override;
  bool isNULL(unsigned int col) const override;
  // The engine's text form, embedded zero bytes included.
  std::string text(unsigned int col) const override;

  void read_complete() override;
  bool isNULL(unsigned int row, unsigned int col) const override;
  // The cached text up to its first zero byte.
  std::string text(unsigned int row, unsigned int col) const override;

 private:
  void prepare();
  void first_step();

  SQLiteDatabase& db_;
  sqlite3_stmt* stmt_ = nullptr;
  // Whether the statement goes back to the connection for reuse.
  bool reusable_ = false;
  // The values bound to the statement's parameters.
  const std::vector<std::string> params_;
  // -1: the constructor fetched the first row; -2: no row; else the current row.
  int row_ = -1;
};

#endif  // ZARQUEL_SQL_SQLITE_DATABASE_H_
