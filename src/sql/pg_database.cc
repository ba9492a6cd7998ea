#include "sql/pg_database.h"

#include <libpq-fe.h>

#include <iostream>
#include <stdexcept>

#include "sql/conninfo_mask.h"

PgSqlDatabase::~PgSqlDatabase() {
  if (conn_ != nullptr) PQfinish(conn_);
}

bool PgSqlDatabase::initialize(const std::string& conninfo) {
  std::cerr << "Connecting to PostgreSQL database \"" << mask_conninfo(conninfo) << "\"."
            << std::endl;
  conn_ = PQconnectdb(conninfo.c_str());
  if (conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK) return true;
  std::cerr << "Connection to PostgreSQL failed: " << errmsg() << std::endl;
  return false;
}

std::string PgSqlDatabase::placeholder(unsigned int index) const {
  return "$" + std::to_string(static_cast<unsigned long>(index) + 1);
}

std::string PgSqlDatabase::quote_field(const std::string& name) const {
  std::string quoted = "\"";
  for (const char c : name) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

bool PgSqlDatabase::execute(const std::string& sql) {
  PGresult* const res = PQexec(conn_, sql.c_str());
  const ExecStatusType status = PQresultStatus(res);
  PQclear(res);
  if (status == PGRES_TUPLES_OK) {
    std::cerr << "SQL query " << sql << "\nReturn TUPLES!!!" << std::endl;
  } else if (status != PGRES_COMMAND_OK) {
    throw std::runtime_error("SQL query " + sql + "\nFailed with " + PQresStatus(status) + " : " +
                             errmsg());
  }
  return true;
}

SqlQueryRef PgSqlDatabase::query(const std::string& sql) {
  return std::make_shared<PgSqlQuery>(*this, sql);
}

SqlQueryRef PgSqlDatabase::query(const std::string& sql, const std::vector<std::string>& params) {
  return std::make_shared<PgSqlQuery>(*this, sql, params);
}

bool PgSqlDatabase::exist_table(const std::string& table) {
  PgSqlQuery q(*this, "SELECT COUNT(*) FROM pg_tables WHERE tablename = $1", {table});
  if (!q.step()) throw std::runtime_error("exist_table() failed.");
  return q.text(0) != "0";
}

const char* PgSqlDatabase::errmsg() const {
  return conn_ != nullptr ? PQerrorMessage(conn_) : "out of memory\n";
}

PgSqlQuery::PgSqlQuery(PgSqlDatabase& db, const std::string& query) : SqlQueryImpl(query), db_(db) {
  res_ = PQexec(db_.handle(), query.c_str());
  check_status();
}

PgSqlQuery::PgSqlQuery(PgSqlDatabase& db, const std::string& query,
                       const std::vector<std::string>& params)
    : SqlQueryImpl(query), db_(db) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const std::string& p : params) values.push_back(p.c_str());
  res_ = PQexecParams(db_.handle(), query.c_str(), static_cast<int>(values.size()), nullptr,
                      values.data(), nullptr, nullptr, 0);
  check_status();
}

PgSqlQuery::~PgSqlQuery() { PQclear(res_); }

void PgSqlQuery::check_status() {
  const ExecStatusType status = PQresultStatus(res_);
  if (status != PGRES_BAD_RESPONSE && status != PGRES_FATAL_ERROR) return;
  PQclear(res_);
  res_ = nullptr;
  throw std::runtime_error("SQL query " + query() + "\nFailed with " + PQresStatus(status) + " : " +
                           db_.errmsg());
}

void PgSqlQuery::require_tuples() const {
  if (PQresultStatus(res_) != PGRES_TUPLES_OK) {
    throw std::runtime_error("SQL query " + query() + "\nDid not return tuples : " + db_.errmsg());
  }
}

unsigned int PgSqlQuery::num_rows() const {
  require_tuples();
  return static_cast<unsigned int>(PQntuples(res_));
}

unsigned int PgSqlQuery::num_cols() const {
  require_tuples();
  return static_cast<unsigned int>(PQnfields(res_));
}

std::string PgSqlQuery::col_name(unsigned int col) const {
  const char* name = PQfname(res_, static_cast<int>(col));
  return name != nullptr ? name : "";
}

bool PgSqlQuery::step() {
  ++row_;
  return static_cast<unsigned int>(row_) < num_rows();
}

bool PgSqlQuery::isNULL(unsigned int col) const {
  return isNULL(static_cast<unsigned int>(row_), col);
}

std::string PgSqlQuery::text(unsigned int col) const {
  return text(static_cast<unsigned int>(row_), col);
}

bool PgSqlQuery::isNULL(unsigned int row, unsigned int col) const {
  return PQgetisnull(res_, static_cast<int>(row), static_cast<int>(col)) != 0;
}

std::string PgSqlQuery::text(unsigned int row, unsigned int col) const {
  const int r = static_cast<int>(row);
  const int c = static_cast<int>(col);
  const char* value = PQgetvalue(res_, r, c);
  if (value == nullptr) return std::string();
  return std::string(value, static_cast<size_t>(PQgetlength(res_, r, c)));
}
