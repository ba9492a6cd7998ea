// Engine-independent SQL connection and result interfaces, and the one
// current connection of the process.
//
// All SQL work goes through `g_db`, which `g_db_connect` opens from a database
// specification ("sqlite:file.db", "lite", ...). Failing statements raise
// std::runtime_error with a message that begins with "SQL query "; opening a
// connection never raises: it prints a notice and reports false.
#ifndef ZARQUEL_SQL_SQL_DATABASE_H_
#define ZARQUEL_SQL_SQL_DATABASE_H_

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sql/sql_value.h"
#include "util/document_access.h"

class SqlQueryImpl;
class SqlRowInserter;

// Shared handle to one result. The result (and the engine statement it holds)
// is destroyed with its last handle, which must go before its connection.
using SqlQueryRef = std::shared_ptr<SqlQueryImpl>;

// An open connection. Only `g_db_connect` constructs and initialises one.
class SqlDatabase {
 public:
  virtual ~SqlDatabase() = default;

  // Kind codes of type().
  static constexpr int kPostgreSQL = 0;
  static constexpr int kSQLite = 2;

  // The kind code of the backend.
  virtual int type() const = 0;

  // Opens the connection `param` describes. Writes a notice naming it; on
  // failure writes the failure notice, leaves the object safe to destroy and
  // returns false.
  virtual bool initialize(const std::string& param) = 0;

  // Text standing for the 0-based parameter `index`: "$1" for 0, as both
  // engines write it.
  virtual std::string placeholder(unsigned int index) const;

  // `name` as a quoted identifier: in double quotes, inner double quotes
  // doubled, as both engines quote identifiers.
  virtual std::string quote_field(const std::string& name) const;

  // Runs a statement whose rows are not wanted. Returns true or raises.
  virtual bool execute(const std::string& sql) = 0;

  // Opens a transaction that is going to write. By default "BEGIN".
  virtual void begin_write_transaction() { execute("BEGIN"); }

  // Inside the open transaction: waits until no other transaction holds the
  // name `table` (TEMPORARY or permanent, as qualified_table() tells them
  // apart), then holds it until this one ends. Two transactions that look
  // for, drop or create the same table after taking it thus run one after
  // the other, and the second sees what the first committed. Raises as
  // query() does. By default nothing: a backend whose write transactions
  // exclude each other already needs no more.
  virtual void lock_table_name(const std::string& table, bool temporary) {
    static_cast<void>(table);
    static_cast<void>(temporary);
  }

  // Prepares and runs `sql` up to its first row, so a statement without rows
  // has taken effect when this returns. Raises on failure.
  virtual SqlQueryRef query(const std::string& sql) = 0;

  // The same, with params[k] bound as text to placeholder(k). The values are
  // copied; they need not outlive the call.
  virtual SqlQueryRef query(const std::string& sql, const std::vector<std::string>& params) = 0;

  // The same, but with NULL bound instead of params[k] wherever nulls[k];
  // `nulls` is as long as `params`.
  virtual SqlQueryRef query(const std::string& sql, const std::vector<std::string>& params,
                            const std::vector<bool>& nulls) = 0;

  // Runs `sql` with `params` bound as for query() and drops its rows, if any.
  // The engine may hold the statement back and send it together with the
  // ones after it; it has run at the latest when flush() or any other call
  // on the connection returns. The first failing statement raises the error
  // query() would have raised for it, from flush(), from that other call or
  // from a later execute_deferred(); the deferred statements after it do not
  // take effect. By default the statement runs at once.
  virtual void execute_deferred(const std::string& sql, const std::vector<std::string>& params) {
    query(sql, params);
  }

  // The same, with NULLs as for query(sql, params, nulls).
  virtual void execute_deferred(const std::string& sql, const std::vector<std::string>& params,
                                const std::vector<bool>& nulls) {
    query(sql, params, nulls);
  }

  // Waits until every deferred statement has run; raises the first failure.
  virtual void flush() {}

  // A row inserter for `table` (quoted, and qualified where needed, as for a
  // statement) and the columns named `columns` (plain names), for the rows
  // of the open transaction. By default every row goes through the
  // statement of its shape with execute_deferred().
  virtual std::unique_ptr<SqlRowInserter> row_inserter(const std::string& table,
                                                       const std::vector<std::string>& columns);

  // The same for a table that the open transaction has created with column
  // names and types alone (no constraint, default or trigger), so that only
  // the engine itself (a full disk, a value beyond its limits) can refuse a
  // row. Such an inserter may hold rows back and put many of them into one
  // statement: the texts of the values given to its insert() must then last
  // until its next release() or flush(). By default row_inserter().
  virtual std::unique_ptr<SqlRowInserter> new_table_inserter(
      const std::string& table, const std::vector<std::string>& columns) {
    return row_inserter(table, columns);
  }

  // Whether the row inserters of this connection make use of the numbers
  // that SqlValue::read() finds; if not, the text of a value is all they
  // need.
  virtual bool binds_numbers() const { return false; }

  // Why a text value cannot hold a NUL byte on this connection, for the
  // error that refuses one; empty where texts keep every byte.
  virtual std::string nul_bytes_refused() const { return std::string(); }

  // Whether a table of exactly that name exists (which tables count depends
  // on the engine: SQLite does not see TEMPORARY tables).
  virtual bool exist_table(const std::string& table) = 0;

  // Whether a table (not a view) of exactly that name exists among the
  // connection's TEMPORARY tables (`temporary`) or in the schema where a
  // permanent table of that name would be created. Raises as query() does.
  virtual bool exist_table(const std::string& table, bool temporary) = 0;

  // `table` quoted and qualified by that same schema, so that a statement
  // names the temporary or the permanent table even when both exist.
  virtual std::string qualified_table(const std::string& table, bool temporary) = 0;

  // The engine's text for the connection's most recent error.
  virtual const char* errmsg() const = 0;

  // Why a document limited by `access` may not have this backend open
  // `param` (initialize()'s parameter), or empty when it may. Asked before
  // anything is opened or sent.
  virtual std::string connect_refusal(const std::string& param,
                                      const DocumentAccess& access) const = 0;

  // From now on, until the next call, the statements on this connection
  // reach only what `access` allows (the backend keeps a copy); null lifts
  // the limit. A statement that reaches further fails with AccessRefused.
  // By default nothing is limited: the engine reaches no file of the client.
  virtual void limit_access(const DocumentAccess* /*access*/) {}

  // The server this connection reached; none for an embedded engine.
  virtual std::optional<ServerAddress> server_address() const { return std::nullopt; }

 protected:
  // Whether the one-row, one-column COUNT(*) statement `sql` with the
  // parameter `name` counts anything. Raises "SQL query <sql>\nReturned no
  // row." when it returns no row.
  bool counts_any(const std::string& sql, const std::string& name);
};

// Inserts rows into one table, as the statement of each row's shape would,
// but through one statement or one bulk transfer for all rows wherever the
// engine allows. Made by SqlDatabase::row_inserter() or new_table_inserter()
// inside a transaction; it must go before its connection, and before that
// transaction ends.
//
// A shape is the statement that inserts one row alone, with the row's values
// bound as text (or as NULL, for a NULL value) to $1, $2, ... in the row's
// order, and for each of those values the inserter column it fills. A
// column that a row's shape leaves out is NULL in the new row, so the caller
// leaves out only columns without a default (as in a table it has just
// created). A row that the table
// rejects raises exactly the error that its shape's statement raises with
// execute_deferred() (and no later than release() or flush()); the rows
// after it do not take effect. (Where an inserter of new_table_inserter()
// holds many rows in one statement and the failure also ends the
// transaction, such as a full disk, the statement named is that of the
// statement's first row.)
class SqlRowInserter {
 public:
  SqlRowInserter(SqlDatabase& db, std::vector<std::string> columns)
      : db_(db), columns_(std::move(columns)) {}
  virtual ~SqlRowInserter() = default;

  SqlRowInserter(const SqlRowInserter&) = delete;
  SqlRowInserter& operator=(const SqlRowInserter&) = delete;

  // Registers the shape of `sql` whose k-th value fills the inserter column
  // columns[k] (each column at most once); returns its number for insert().
  size_t add_shape(std::string sql, std::vector<size_t> columns);
  // The number of shapes registered.
  size_t shapes() const { return shapes_.size(); }
  // Forgets every shape, after a flush(); the numbers start at 0 again.
  virtual void clear_shapes();

  // Inserts one row of shape `shape`, values[k] being the value of its k-th
  // column. The texts of the values need to last only for this call, but
  // for an inserter of SqlDatabase::new_table_inserter().
  virtual void insert(size_t shape, const SqlValue* values);

  // The texts of the values given to insert() so far are about to go, or
  // the rows are to land before a statement of the caller's: an inserter
  // that holds rows back puts them in now (raising as flush() does). By
  // default nothing.
  virtual void release() {}

  // Waits until every row inserted has reached the table; raises the error
  // of the first row that did not.
  virtual void flush() {}

 protected:
  struct Shape {
    std::string sql;
    std::vector<size_t> columns;
  };

  // Inserts a row of `shape` through its statement with execute_deferred().
  void insert_by_statement(const Shape& shape, const SqlValue* values);

  SqlDatabase& db_;
  const std::vector<std::string> columns_;
  std::vector<Shape> shapes_;

 private:
  // The text values of the row at hand and which of them are NULL, kept to
  // save allocations.
  std::vector<std::string> params_;
  std::vector<bool> nulls_;
};

// The result of one statement, read either sequentially (step() until false)
// or completely (read_complete() first, then random access), never mixed.
// Text of a NULL cell is empty; only isNULL tells NULL from "".
class SqlQueryImpl {
 public:
  explicit SqlQueryImpl(const std::string& query) : query_(query) {}
  virtual ~SqlQueryImpl() = default;

  SqlQueryImpl(const SqlQueryImpl&) = delete;
  SqlQueryImpl& operator=(const SqlQueryImpl&) = delete;

  const std::string& query() const { return query_; }

  // Renders the whole result as a ruled plain-text table, every line ended by
  // a newline. Reads the result completely: call it before any step().
  std::string format_texttable();

  // Row count; 4294967295 while a fetching backend has not read all rows.
  virtual unsigned int num_rows() const = 0;
  virtual unsigned int num_cols() const = 0;
  virtual std::string col_name(unsigned int col) const = 0;

  // Fills the column map from col_name(); a repeated name maps to its last
  // column.
  virtual void read_colmap();
  // Whether the column map holds `name` (false before read_colmap()).
  virtual bool exist_col(const std::string& name) const;
  // The column map's index for `name`; raises "SQL query <statement>\nColumn
  // <name> not found in result!" when it holds none.
  virtual unsigned int find_col(const std::string& name) const;

  // Sequential access: step() moves to the next row (the first call to the
  // first row) and returns false when there is none.
  virtual unsigned int current_row() const = 0;
  virtual bool step() = 0;
  virtual bool isNULL(unsigned int col) const = 0;
  virtual std::string text(unsigned int col) const = 0;

  // Complete access: read_complete() before any step(); later calls do nothing.
  virtual void read_complete() = 0;
  virtual bool isNULL(unsigned int row, unsigned int col) const = 0;
  virtual std::string text(unsigned int row, unsigned int col) const = 0;

 private:
  const std::string query_;
  std::map<std::string, unsigned int> colmap_;
};

// Row cache of a backend that fetches rows one at a time.
class SqlDataCache {
 protected:
  // (is-NULL, text); a NULL cell has an empty text.
  using Cell = std::pair<bool, std::string>;
  using Row = std::vector<Cell>;

  bool complete_ = false;
  std::vector<Row> rows_;
};

// The current connection, null when none is open. Replaced only by
// g_db_connect and cleared by g_db_free.
extern std::unique_ptr<SqlDatabase> g_db;

// Replaces the current connection by the one `spec` describes; true when it is
// open. The old connection is closed first, so a failed call leaves none.
// An empty `spec` selects the default database (an in-memory SQLite one).
//
// With `access`, the connection is a document's: before anything is opened,
// a specification that the document may not reach raises AccessRefused
// ("CONNECT to 'SPEC'", password masked) and leaves the current connection
// as it was; the new connection is limited by `access` (limit_access()).
bool g_db_connect(const std::string& spec, const DocumentAccess* access = nullptr);

// Closes the current connection, if any.
void g_db_free();

#endif  // ZARQUEL_SQL_SQL_DATABASE_H_
