// PostgreSQL backend: a connection to a server through libpq.
//
// Statements run one at a time and deliver their whole result at once, so a
// PgSqlQuery reads every row straight from the libpq result; there is no row
// cache and read_complete() does nothing. Values arrive in the server's text
// output form. The backend sends no transaction statements of its own.
#ifndef ZARQUEL_SQL_PG_DATABASE_H_
#define ZARQUEL_SQL_PG_DATABASE_H_

#include <string>
#include <vector>

#include "sql/sql_database.h"

struct pg_conn;
struct pg_result;

class PgSqlDatabase final : public SqlDatabase {
 public:
  PgSqlDatabase() = default;
  // Closes the connection, also one whose opening failed.
  ~PgSqlDatabase() override;

  PgSqlDatabase(const PgSqlDatabase&) = delete;
  PgSqlDatabase& operator=(const PgSqlDatabase&) = delete;

  int type() const override { return 0; }
  // Connects with the libpq connection text `conninfo` (keyword=value list or
  // URI; empty for the library's defaults). The notice shows the text with
  // its password masked.
  bool initialize(const std::string& conninfo) override;
  std::string placeholder(unsigned int index) const override;
  std::string quote_field(const std::string& name) const override;
  // A statement that returns rows is no error: its rows are dropped with the
  // notice "Return TUPLES!!!".
  bool execute(const std::string& sql) override;
  SqlQueryRef query(const std::string& sql) override;
  // Parameters travel as text; an empty string is an empty text, never NULL.
  SqlQueryRef query(const std::string& sql, const std::vector<std::string>& params) override;
  // Looks in every schema, temporary tables included.
  bool exist_table(const std::string& table) override;
  const char* errmsg() const override;

  pg_conn* handle() const { return conn_; }

 private:
  pg_conn* conn_ = nullptr;
};

class PgSqlQuery final : public SqlQueryImpl {
 public:
  // Runs `query` (with `params` bound as text to $1, $2, ...); raises when the
  // server reports an error. A statement without rows gives a valid object,
  // whose counts raise "Did not return tuples".
  PgSqlQuery(PgSqlDatabase& db, const std::string& query);
  PgSqlQuery(PgSqlDatabase& db, const std::string& query, const std::vector<std::string>& params);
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
