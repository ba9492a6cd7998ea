// PostgreSQL backend: a connection to a server through libpq.
//
// Statements run one at a time and deliver their whole result at once, so a
// PgSqlQuery reads every row straight from the libpq result; there is no row
// cache and read_complete() does nothing. Values arrive in the server's text
// output form. The backend sends no transaction statements of its own.
//
// Bulk path: inside a transaction, execute_deferred() sends its statements in
// libpq's pipeline mode, each distinct text prepared once, with a sync point
// every kBatchRows statements. At most two batches are in flight: the client
// reads the results of one while the server works on the next, so the
// results waiting for the client never exceed one batch (and libpq reads
// them while a send is blocked). Every other call on the connection first
// waits for the deferred statements (flush()). The statements are released
// (DEALLOCATE) with the flush.
//
// Row inserters send their rows with COPY ... FROM STDIN in chunks, each in
// a savepoint of its own. When a chunk fails, the server's error names the
// COPY, not the row: the chunk is rolled back to its savepoint and its rows
// are sent again through their shapes' statements on the bulk path above,
// which raises the error of the failing row. Any other call on the
// connection first ends the COPY running.
//
// The client library is opened at run time (libpq_library.h) when
// initialize() or connect_refusal() first needs it; the other calls need the
// connection that initialize() opened. A SIGINT or SIGTERM cancels the
// running statement on the server, and the call that ran it raises
// Interrupted (util/interrupt.h).
// The server's notices go to print_notice(), its warnings to print_remark().
#ifndef ZARQUEL_SQL_PG_DATABASE_H_
#define ZARQUEL_SQL_PG_DATABASE_H_

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "sql/sql_database.h"
#include "util/interrupt.h"

struct pg_cancel;
struct pg_conn;
struct pg_result;
class PgRowInserter;

class PgSqlDatabase final : public SqlDatabase {
 public:
  // Deferred statements (rows) sent between two sync points.
  static constexpr size_t kBatchRows = 1000;
  // Why a value with a NUL byte is refused.
  static constexpr char kNoNulBytes[] = "PostgreSQL text cannot hold NUL bytes";

  PgSqlDatabase() = default;
  // Closes the connection, also one whose opening failed. Deferred
  // statements still pending are dropped unseen; the server rolls back the
  // transaction they belong to.
  ~PgSqlDatabase() override;

  PgSqlDatabase(const PgSqlDatabase&) = delete;
  PgSqlDatabase& operator=(const PgSqlDatabase&) = delete;

  int type() const override { return kPostgreSQL; }
  // Connects with the libpq connection text `conninfo` (keyword=value list or
  // URI; empty for the library's defaults). The notice shows the text with
  // its password masked. On a server with the schema of `zarquel
  // install-functions`, the session's search path is extended by it
  // (pg_functions.h). False, with the reason printed, where the client
  // library cannot be loaded or the connection fails.
  bool initialize(const std::string& conninfo) override;
  // A statement that returns rows is no error: its rows are dropped with the
  // notice "Return TUPLES!!!".
  bool execute(const std::string& sql) override;
  SqlQueryRef query(const std::string& sql) override;
  // Parameters travel as text; an empty string is an empty text, never NULL.
  SqlQueryRef query(const std::string& sql, const std::vector<std::string>& params) override;
  SqlQueryRef query(const std::string& sql, const std::vector<std::string>& params,
                    const std::vector<bool>& nulls) override;
  // Deferred only inside a transaction block: outside one, each statement
  // runs at once and commits on its own, as with query(). Not for statements
  // that begin or end a transaction.
  void execute_deferred(const std::string& sql, const std::vector<std::string>& params) override;
  void execute_deferred(const std::string& sql, const std::vector<std::string>& params,
                        const std::vector<bool>& nulls) override;
  // Ends the COPY of a row inserter, if one runs, then waits for the
  // results of every deferred statement and leaves pipeline mode, also when
  // it raises; the connection is then ready for the next statement (a
  // ROLLBACK, say).
  void flush() override;
  // COPY in chunks (see above), inside a transaction block and for a table
  // without triggers and rules of its own (a COPY does not run rules, and
  // runs statement triggers once); elsewhere, or where COPY fails to start,
  // the rows go through their shapes' statements.
  std::unique_ptr<SqlRowInserter> row_inserter(const std::string& table,
                                               const std::vector<std::string>& columns) override;
  // A text cannot hold a NUL byte: a parameter or COPY value with one is
  // refused (raises, see PgSqlQuery) rather than cut there.
  std::string nul_bytes_refused() const override { return kNoNulBytes; }
  // A transaction-level advisory lock on the hash of the schema-qualified
  // name (in a key space of this program's own); nothing for a TEMPORARY
  // table, which no other session sees.
  void lock_table_name(const std::string& table, bool temporary) override;
  // Looks in every schema, temporary tables included.
  bool exist_table(const std::string& table) override;
  // Ordinary and partitioned tables of the session's temporary schema
  // ("pg_temp") or of current_schema().
  bool exist_table(const std::string& table, bool temporary) override;
  std::string qualified_table(const std::string& table, bool temporary) override;
  // Does not wait for deferred statements: their failures are raised, not
  // kept here.
  const char* errmsg() const override;
  // Empty where `conninfo` leads to the run's server of `access` (same host
  // and port, and the same address where it names one), or where the client
  // library rejects the text without connecting; otherwise why not. Read as
  // the library would read it: what the text leaves out comes from the
  // environment and the library's defaults. A service name is refused, as
  // its server is looked up by the library alone.
  std::string connect_refusal(const std::string& conninfo,
                              const DocumentAccess& access) const override;
  // Host, port and address as the library reports them.
  std::optional<ServerAddress> server_address() const override;

  pg_conn* handle() const { return conn_; }

 private:
  friend class PgRowInserter;
  friend class PgSqlQuery;

  // Ends the COPY that a row inserter has running, if any.
  void end_copy();
  // Puts the schema of the installed functions on the session's search
  // path, where the server has it; a failure is only a warning.
  void use_function_schema();

  // A prepared statement of the current pipeline.
  struct Statement {
    std::string sql;
    std::string name;
  };
  // A request sent in pipeline mode whose result is still to be read.
  struct Pending {
    enum Kind { kPrepare, kRow, kRelease, kSync } kind;
    size_t statement;  // Index into statements_; unused for kSync.
  };

  // The two execute_deferred(); `nulls` may be null (no NULLs).
  void defer(const std::string& sql, const std::vector<std::string>& params,
             const std::vector<bool>* nulls);
  // Sends a sync point after the requests sent since the last one, if any.
  void sync();
  // Reads the results up to and including the oldest sync point in flight;
  // keeps the first failure in failure_.
  void collect_batch();
  // Gives up the requests in flight of a connection that broke.
  void abandon(const Pending& at);
  // The text query() raises for `sql` failing with `status` and `message`.
  static std::string failure_text(const std::string& sql, const char* status,
                                  const std::string& message);
  // The failure_text() of `sql`, which the connection failed to send or to
  // answer: a fatal error for the reason() the connection gives.
  std::string lost_failure(const std::string& sql) const;
  // Why a statement failed, as libpq gives it: the server's message of
  // `res` (null for none), else the connection's, else what the state of
  // the connection tells. Never empty.
  std::string reason(const pg_result* res) const;

  pg_conn* conn_ = nullptr;
  // The cancel request of conn_, and its registration: a signal cancels the
  // running statement, which then raises Interrupted (see util/interrupt.h).
  pg_cancel* cancel_ = nullptr;
  std::unique_ptr<InterruptStop> stop_;
  bool pipeline_ = false;
  // Prepared statement names are never reused on a connection.
  unsigned long serial_ = 0;
  std::vector<Statement> statements_;
  std::unordered_map<std::string, size_t> statement_index_;
  std::deque<Pending> pending_;
  // Rows sent since the last sync point.
  size_t unsynced_ = 0;
  size_t syncs_in_flight_ = 0;
  // The error of the first failed deferred statement; empty while none.
  std::string failure_;
  // The row inserter whose COPY runs; null while none.
  PgRowInserter* copying_ = nullptr;
};

class PgSqlQuery final : public SqlQueryImpl {
 public:
  // Runs `query` (with `params` bound as text to $1, $2, ..., NULL where
  // `nulls`, if given, says so) after the deferred statements of `db`; raises
  // when the server reports an error, and before sending anything when a
  // parameter holds a NUL byte ("SQL query <query>\nFailed : parameter $K
  // holds a NUL byte: PostgreSQL text cannot hold NUL bytes"). A statement
  // without rows gives a valid object, whose counts raise "Did not return
  // tuples".
  PgSqlQuery(PgSqlDatabase& db, const std::string& query);
  PgSqlQuery(PgSqlDatabase& db, const std::string& query, const std::vector<std::string>& params,
             const std::vector<bool>* nulls = nullptr);
  ~PgSqlQuery() override;

  PgSqlQuery(const PgSqlQuery&) = delete;
  PgSqlQuery& operator=(const PgSqlQuery&) = delete;

  // Both raise "Did not return tuples" for a statement without rows.
  unsigned int num_rows() const override;
  unsigned int num_cols() const override;
  std::string col_name(unsigned int col) const override;

  unsigned int current_row() const override { return static_cast<unsigned int>(row_); }
  bool step() override;
  bool isNULL(unsigned int col) const override;
  std::string text(unsigned int col) const override;

  void read_complete() override {}
  // `row` and `col` must lie inside the result.
  bool isNULL(unsigned int row, unsigned int col) const override;
  std::string text(unsigned int row, unsigned int col) const override;

 private:
  // Raises the error of a failed statement.
  void check_status();
  // Raises "Did not return tuples" unless the statement returned rows.
  void require_tuples() const;

  PgSqlDatabase& db_;
  pg_result* res_ = nullptr;
  // -1 before the first step(), then the current row.
  int row_ = -1;
};

#endif  // ZARQUEL_SQL_PG_DATABASE_H_
