#include "sql/pg_database.h"

#include <libpq-fe.h>

#include <iostream>
#include <stdexcept>

#include "sql/conninfo_mask.h"
#include "util/strings.h"

PgSqlDatabase::~PgSqlDatabase() {
  if (conn_ != nullptr) PQfinish(conn_);
}

bool PgSqlDatabase::initialize(const std::string& conninfo) {
  std::cerr << "Connecting to PostgreSQL database \"" << mask_conninfo(conninfo) << "\"."
            << std::endl;
  conn_ = PQconnectdb(conninfo.c_str());
  if (conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK) return true;
  // The library's message may quote the connection text, password included.
  std::cerr << "Connection to PostgreSQL failed: " << mask_secrets(errmsg(), conninfo) << std::endl;
  return false;
}

bool PgSqlDatabase::execute(const std::string& sql) {
  flush();
  PGresult* const res = PQexec(conn_, sql.c_str());
  const ExecStatusType status = PQresultStatus(res);
  PQclear(res);
  if (status == PGRES_TUPLES_OK) {
    std::cerr << "SQL query " << sql << "\nReturn TUPLES!!!" << std::endl;
  } else if (status != PGRES_COMMAND_OK) {
    throw std::runtime_error("SQL query " + visible_nul(sql) + "\nFailed with " +
                             PQresStatus(status) + " : " + errmsg());
  }
  return true;
}

SqlQueryRef PgSqlDatabase::query(const std::string& sql) {
  return std::make_shared<PgSqlQuery>(*this, sql);
}

SqlQueryRef PgSqlDatabase::query(const std::string& sql, const std::vector<std::string>& params) {
  return std::make_shared<PgSqlQuery>(*this, sql, params);
}

void PgSqlDatabase::execute_deferred(const std::string& sql,
                                     const std::vector<std::string>& params) {
  if (!pipeline_) {
    // Between two sync points the server runs the statements in one implicit
    // transaction: outside a transaction block that would change which rows a
    // failure leaves behind.
    if (PQtransactionStatus(conn_) != PQTRANS_INTRANS || PQenterPipelineMode(conn_) != 1) {
      query(sql, params);
      return;
    }
    pipeline_ = true;
  }

  auto found = statement_index_.find(sql);
  if (found == statement_index_.end()) {
    found = statement_index_.emplace(sql, statements_.size()).first;
    statements_.push_back({sql, "zq_bulk_" + std::to_string(++serial_)});
    if (PQsendPrepare(conn_, statements_.back().name.c_str(), sql.c_str(), 0, nullptr) != 1) {
      failure_ = failure_text(sql, PQresStatus(PGRES_FATAL_ERROR), errmsg());
      flush();
    }
    pending_.push_back({Pending::kPrepare, found->second});
  }
  const Statement& statement = statements_[found->second];

  std::vector<const char*> values;
  values.reserve(params.size());
  for (const std::string& p : params) values.push_back(p.c_str());
  if (PQsendQueryPrepared(conn_, statement.name.c_str(), static_cast<int>(values.size()),
                          values.data(), nullptr, nullptr, 0) != 1) {
    if (failure_.empty()) failure_ = failure_text(sql, PQresStatus(PGRES_FATAL_ERROR), errmsg());
    flush();
  }
  pending_.push_back({Pending::kRow, found->second});
  if (++unsynced_ >= kBatchRows) {
    sync();
    // One batch stays with the server while the client reads the one before.
    while (syncs_in_flight_ > 1) collect_batch();
  }
  if (!failure_.empty()) flush();
}

void PgSqlDatabase::flush() {
  if (!pipeline_) return;
  if (failure_.empty()) {
    for (size_t i = 0; i < statements_.size(); ++i) {
      const std::string release = "DEALLOCATE " + statements_[i].name;
      if (PQsendQueryParams(conn_, release.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) !=
          1) {
        failure_ = failure_text(release, PQresStatus(PGRES_FATAL_ERROR), errmsg());
        break;
      }
      pending_.push_back({Pending::kRelease, i});
    }
  }
  sync();
  while (syncs_in_flight_ > 0) collect_batch();
  // Fails only when results are left unread, which a broken connection makes
  // irrelevant.
  PQexitPipelineMode(conn_);
  pipeline_ = false;
  statements_.clear();
  statement_index_.clear();
  pending_.clear();
  unsynced_ = 0;
  if (!failure_.empty()) {
    std::string failure;
    failure.swap(failure_);
    throw std::runtime_error(failure);
  }
}

void PgSqlDatabase::sync() {
  unsynced_ = 0;
  if (pending_.empty() || pending_.back().kind == Pending::kSync) return;
  if (PQpipelineSync(conn_) != 1) {
    abandon(pending_.back());
    return;
  }
  pending_.push_back({Pending::kSync, 0});
  ++syncs_in_flight_;
}

void PgSqlDatabase::collect_batch() {
  while (!pending_.empty()) {
    const Pending request = pending_.front();
    PGresult* res = PQgetResult(conn_);
    if (res == nullptr) {
      abandon(request);
      return;
    }
    pending_.pop_front();
    const ExecStatusType status = PQresultStatus(res);
    if (request.kind == Pending::kSync) {
      PQclear(res);
      --syncs_in_flight_;
      if (status != PGRES_PIPELINE_SYNC) abandon(request);
      return;
    }
    // After an error the server skips the rest of the batch (each reported as
    // aborted), and in a transaction block rejects the batches after it.
    if ((status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE) &&
        request.kind != Pending::kRelease && failure_.empty()) {
      failure_ = failure_text(statements_[request.statement].sql, PQresStatus(status),
                              PQresultErrorMessage(res));
    }
    PQclear(res);
    // The results of one request end with a null.
    while ((res = PQgetResult(conn_)) != nullptr && PQstatus(conn_) == CONNECTION_OK) PQclear(res);
    PQclear(res);
    if (PQstatus(conn_) != CONNECTION_OK) {
      abandon(request);
      return;
    }
  }
}

void PgSqlDatabase::abandon(const Pending& at) {
  if (failure_.empty()) {
    // A sync point names no statement: blame the last one prepared.
    const size_t statement = at.kind == Pending::kSync ? statements_.size() - 1 : at.statement;
    failure_ = failure_text(statement < statements_.size() ? statements_[statement].sql : "",
                            PQresStatus(PGRES_FATAL_ERROR), errmsg());
  }
  pending_.clear();
  unsynced_ = 0;
  syncs_in_flight_ = 0;
}

std::string PgSqlDatabase::failure_text(const std::string& sql, const char* status,
                                        const char* message) {
  return "SQL query " + visible_nul(sql) + "\nFailed with " + status + " : " + message;
}

bool PgSqlDatabase::exist_table(const std::string& table) {
  PgSqlQuery q(*this, "SELECT COUNT(*) FROM pg_tables WHERE tablename = $1", {table});
  if (!q.step()) throw std::runtime_error("exist_table() failed.");
  return q.text(0) != "0";
}

bool PgSqlDatabase::exist_table(const std::string& table, bool temporary) {
  return counts_any(temporary ? "SELECT COUNT(*) FROM pg_catalog.pg_class WHERE relname = $1 AND "
                                "relkind IN ('r', 'p') AND "
                                "relnamespace = pg_catalog.pg_my_temp_schema()"
                              : "SELECT COUNT(*) FROM pg_catalog.pg_class WHERE relname = $1 AND "
                                "relkind IN ('r', 'p') AND relnamespace = (SELECT oid FROM "
                                "pg_catalog.pg_namespace WHERE nspname = "
                                "pg_catalog.current_schema())",
                    table);
}

std::string PgSqlDatabase::qualified_table(const std::string& table, bool temporary) {
  std::string schema;
  if (temporary) {
    schema = "pg_temp";
  } else {
    const SqlQueryRef q = query("SELECT pg_catalog.current_schema()");
    if (q->step()) schema = q->text(0);
  }
  const std::string quoted = quote_field(table);
  return schema.empty() ? quoted : quote_field(schema) + "." + quoted;
}

const char* PgSqlDatabase::errmsg() const {
  return conn_ != nullptr ? PQerrorMessage(conn_) : "out of memory\n";
}

PgSqlQuery::PgSqlQuery(PgSqlDatabase& db, const std::string& query) : SqlQueryImpl(query), db_(db) {
  db_.flush();
  res_ = PQexec(db_.handle(), query.c_str());
  check_status();
}

PgSqlQuery::PgSqlQuery(PgSqlDatabase& db, const std::string& query,
                       const std::vector<std::string>& params)
    : SqlQueryImpl(query), db_(db) {
  db_.flush();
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
  throw std::runtime_error("SQL query " + visible_nul(query()) + "\nFailed with " +
                           PQresStatus(status) + " : " + db_.errmsg());
}

void PgSqlQuery::require_tuples() const {
  if (PQresultStatus(res_) != PGRES_TUPLES_OK) {
    throw std::runtime_error("SQL query " + visible_nul(query()) +
                             "\nDid not return tuples : " + db_.errmsg());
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
