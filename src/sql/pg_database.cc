#include "sql/pg_database.h"

#include <pg_config.h>
#include <pg_config_manual.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/conninfo_mask.h"
#include "sql/libpq_library.h"
#include "sql/pg_functions.h"
#include "util/interrupt.h"
#include "util/notice.h"
#include "util/strings.h"

namespace {

// Bytes of COPY data collected before they are handed to libpq.
constexpr size_t kSendBytes = size_t{1} << 16;
// Bytes of COPY data after which a chunk ends.
constexpr size_t kChunkBytes = size_t{8} << 20;

// One name serves all chunks, since begin_copy() releases the old savepoint before it sets the
// next.
constexpr char kSavepoint[] = "zq_copy";

// The error of statement `sql` whose parameter `index` (from 0) holds a
// NUL byte, which libpq would end the text at.
std::runtime_error nul_byte_error(const std::string& sql, size_t index) {
  return std::runtime_error("SQL query " + visible_nul(sql) + "\nFailed : parameter $" +
                            std::to_string(index + 1) + " holds a NUL byte: " +
                            PgSqlDatabase::kNoNulBytes);
}

bool holds_nul(std::string_view text) {
  return std::memchr(text.data(), '\0', text.size()) != nullptr;
}

// The server's notices as libpq would print them, but NOTICE and the
// severities below it ("table ... does not exist, skipping") as progress
// notices, which -q drops; WARNING always prints.
void receive_notice(void* /*arg*/, const PGresult* res) {
  std::string message = libpq().PQresultErrorMessage(res);
  if (!message.empty() && message.back() == '\n') message.pop_back();
  const char* severity = libpq().PQresultErrorField(res, PG_DIAG_SEVERITY_NONLOCALIZED);
  if (severity != nullptr && std::strcmp(severity, "WARNING") == 0) {
    print_remark(std::move(message));
  } else {
    print_notice(std::move(message));
  }
}

// Raises nul_byte_error() for the first parameter, not NULL by `nulls` (if
// given), that holds a NUL byte.
void refuse_nul_bytes(const std::string& sql, const std::vector<std::string>& params,
                      const std::vector<bool>* nulls) {
  for (size_t k = 0; k < params.size(); ++k) {
    if ((nulls == nullptr || !(*nulls)[k]) && holds_nul(params[k])) throw nul_byte_error(sql, k);
  }
}

// The values of `params` as libpq takes them: null where `nulls` (if given)
// says NULL. They point into `params`.
std::vector<const char*> param_values(const std::vector<std::string>& params,
                                      const std::vector<bool>* nulls) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (size_t k = 0; k < params.size(); ++k)
    values.push_back(nulls != nullptr && (*nulls)[k] ? nullptr : params[k].c_str());
  return values;
}

// Appends `text`, which holds no NUL byte, in COPY's text format: with
// backslash, tab, line feed and carriage return escaped.
void append_copy_text(std::string& out, std::string_view text) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    char escaped = 0;
    switch (text[i]) {
      case '\\':
        escaped = '\\';
        break;
      case '\t':
        escaped = 't';
        break;
      case '\n':
        escaped = 'n';
        break;
      case '\r':
        escaped = 'r';
        break;
      default:
        continue;
    }
    out.append(text.data() + start, i - start);
    out += '\\';
    out += escaped;
    start = i + 1;
  }
  out.append(text.data() + start, text.size() - start);
}

// The columns of one row of COPY text, `row` without its line feed,
// unescaped; a null column ("\N") gives an empty text, and true in `nulls`.
void split_copy_row(std::string_view row, std::vector<std::string>& columns,
                    std::vector<bool>& nulls) {
  columns.clear();
  nulls.clear();
  std::string column;
  size_t start = 0;
  for (size_t i = 0;; ++i) {
    // The loop runs one step past the last byte to close the last column. A raw tab can only be a
    // separator, because append_copy_text() escapes the tabs inside values.
    if (i == row.size() || row[i] == '\t') {
      columns.push_back(column);
      // The test reads the raw text, not the unescaped column: a value that really is "\N" was
      // written with two backslashes and so does not count as null.
      nulls.push_back(row.substr(start, i - start) == "\\N");
      column.clear();
      start = i + 1;
      if (i == row.size()) return;
      continue;
    }
    if (row[i] != '\\' || i + 1 == row.size()) {
      column += row[i];
      continue;
    }
    switch (row[++i]) {
      case 't':
        column += '\t';
        break;
      case 'n':
        column += '\n';
        break;
      case 'r':
        column += '\r';
        break;
      case 'N':
        break;
      default:
        column += row[i];
        break;
    }
  }
}

}  // namespace

// The rows of an import through COPY, in chunks of kChunkBytes.
class PgRowInserter final : public SqlRowInserter {
 public:
  PgRowInserter(PgSqlDatabase& db, const std::string& table, std::vector<std::string> columns);
  // A COPY still running is given up, and with it the transaction.
  ~PgRowInserter() override;

  PgRowInserter(const PgRowInserter&) = delete;
  PgRowInserter& operator=(const PgRowInserter&) = delete;

  void clear_shapes() override;
  void insert(size_t shape, const SqlValue* values) override;
  void flush() override { pg_.flush(); }

  // Ends the running COPY; a failed chunk is sent again row by row (see
  // the notes of PgSqlDatabase).
  void end_copy();

 private:
  // Opens the savepoint and starts the COPY of a new chunk; on failure
  // leaves `bulk_` false.
  void begin_copy();
  // Whether the table has no triggers and no insert rules of its own (nor
  // its partitions).
  bool plain_table();
  // Hands the collected COPY data to libpq.
  void send();
  // Sends the rows of the failed chunk through their statements.
  void resend_chunk();
  // Why the chunk's COPY failed; empty while it has not.
  std::string copy_failure_;

  PgSqlDatabase& pg_;
  const std::string table_;
  std::string copy_sql_;
  // False once the rows go through their statements.
  bool bulk_ = true;
  // Whether plain_table() has been asked; its answer holds for the whole life of the inserter.
  bool checked_ = false;
  // Set and cleared together with `pg_.copying_`, through which the database finds the inserter
  // whose COPY it must end.
  bool copying_ = false;
  // Whether an earlier chunk has set the savepoint, so that there is one to release.
  bool savepoint_ = false;
  // Once set, send() does nothing more for this chunk; its rows still collect in `chunk_` until
  // end_copy() sends them again.
  bool send_failed_ = false;
  // The COPY text of the chunk's rows, and how much of it went to libpq.
  std::string chunk_;
  size_t sent_ = 0;
  // The shape of every row of the chunk.
  std::vector<uint32_t> row_shapes_;
  // The value of each column in the row at hand; null for none.
  std::vector<const SqlValue*> by_column_;
};

PgRowInserter::PgRowInserter(PgSqlDatabase& db, const std::string& table,
                             std::vector<std::string> columns)
    : SqlRowInserter(db, std::move(columns)), pg_(db), table_(table) {
  // `table_` goes in as it stands, so any quoting it needs must be done by the caller, while the
  // columns are quoted here. `columns` was moved into the base class, so only `columns_` may be
  // read.
  copy_sql_ = "COPY " + table_ + " (";
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) copy_sql_ += ", ";
    copy_sql_ += db.quote_field(columns_[i]);
  }
  copy_sql_ += ") FROM STDIN";
  by_column_.assign(columns_.size(), nullptr);
}

PgRowInserter::~PgRowInserter() {
  if (!copying_) return;
  copying_ = false;
  pg_.copying_ = nullptr;
  pg_conn* const conn = pg_.handle();
  if (libpq().PQputCopyEnd(conn, "import abandoned") == 1) {
    while (PGresult* res = libpq().PQgetResult(conn)) {
      const bool copy_state = libpq().PQresultStatus(res) == PGRES_COPY_IN;
      libpq().PQclear(res);
      if (copy_state) break;
    }
  }
}

void PgRowInserter::clear_shapes() {
  // The chunk's rows refer to their shapes by index, and resend_chunk() needs those shapes if the
  // COPY fails, so the chunk must end before they go.
  if (copying_) end_copy();
  SqlRowInserter::clear_shapes();
}

bool PgRowInserter::plain_table() {
  if (libpq().PQserverVersion(pg_.handle()) < 120000) return false;  // No pg_partition_tree().
  // The table and its partitions, if any.
  const std::string sql =
      "WITH rel AS (SELECT pg_catalog.to_regclass($1) AS oid), tree AS (SELECT oid AS relid FROM "
      "rel UNION SELECT p.relid FROM rel, pg_catalog.pg_partition_tree(rel.oid) AS p) "
      "SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_trigger WHERE NOT tgisinternal AND tgrelid IN "
      "(SELECT relid FROM tree)) OR EXISTS (SELECT 1 FROM pg_catalog.pg_rewrite WHERE ev_type = "
      "'3' AND ev_class IN (SELECT relid FROM tree))";
  const SqlQueryRef q = pg_.query(sql, {table_});
  return q->step() && q->text(0) == "f";
}

void PgRowInserter::begin_copy() {
  // Rows sent through statements before go first.
  pg_.flush();
  pg_conn* const conn = pg_.handle();
  if (libpq().PQtransactionStatus(conn) != PQTRANS_INTRANS) {
    bulk_ = false;
    return;
  }
  const std::string savepoint = std::string("SAVEPOINT ") + kSavepoint;
  pg_.execute(savepoint_ ? std::string("RELEASE SAVEPOINT ") + kSavepoint + "; " + savepoint
                         : savepoint);
  savepoint_ = true;
  const std::string rollback = std::string("ROLLBACK TO SAVEPOINT ") + kSavepoint;
  if (!checked_) {
    checked_ = true;
    try {
      bulk_ = plain_table();
    } catch (const std::runtime_error&) {
      bulk_ = false;
      pg_.execute(rollback);
      return;
    }
    if (!bulk_) return;
  }
  PGresult* const res = libpq().PQexec(conn, copy_sql_.c_str());
  const ExecStatusType status = libpq().PQresultStatus(res);
  libpq().PQclear(res);
  if (status != PGRES_COPY_IN) {
    bulk_ = false;
    pg_.execute(rollback);
    return;
  }
  copying_ = true;
  pg_.copying_ = this;
  send_failed_ = false;
}

void PgRowInserter::insert(size_t shape, const SqlValue* values) {
  if (bulk_ && !copying_) begin_copy();
  if (!bulk_) {
    insert_by_statement(shapes_[shape], values);
    return;
  }
  const std::vector<size_t>& columns = shapes_[shape].columns;
  for (size_t k = 0; k < columns.size(); ++k) {
    if (values[k].kind != SqlValue::kNull && holds_nul(values[k].text))
      throw nul_byte_error(shapes_[shape].sql, k);
  }
  for (size_t k = 0; k < columns.size(); ++k) by_column_[columns[k]] = &values[k];
  for (size_t c = 0; c < by_column_.size(); ++c) {
    if (c > 0) chunk_ += '\t';
    if (by_column_[c] == nullptr || by_column_[c]->kind == SqlValue::kNull) {
      chunk_ += "\\N";
    } else {
      append_copy_text(chunk_, by_column_[c]->text);
    }
    by_column_[c] = nullptr;
  }
  chunk_ += '\n';
  row_shapes_.push_back(static_cast<uint32_t>(shape));
  if (chunk_.size() - sent_ >= kSendBytes) send();
  if (chunk_.size() >= kChunkBytes) end_copy();
}

void PgRowInserter::send() {
  pg_conn* const conn = pg_.handle();
  while (!send_failed_ && sent_ < chunk_.size()) {
    const size_t n = std::min(chunk_.size() - sent_, size_t{1} << 30);
    if (libpq().PQputCopyData(conn, chunk_.data() + sent_, static_cast<int>(n)) != 1) {
      send_failed_ = true;
      break;
    }
    sent_ += n;
  }
}

void PgRowInserter::end_copy() {
  if (!copying_) return;
  copying_ = false;
  pg_.copying_ = nullptr;
  pg_conn* const conn = pg_.handle();
  send();
  bool ok = !send_failed_ && libpq().PQputCopyEnd(conn, nullptr) == 1;
  copy_failure_.clear();
  if (ok) {
    ExecStatusType status = PGRES_FATAL_ERROR;
    bool first = true;
    while (PGresult* res = libpq().PQgetResult(conn)) {
      const ExecStatusType s = libpq().PQresultStatus(res);
      if (first) {
        status = s;
        if (s != PGRES_COMMAND_OK) copy_failure_ = pg_.reason(res);
      }
      libpq().PQclear(res);
      first = false;
      if (s == PGRES_COPY_IN) break;
    }
    ok = status == PGRES_COMMAND_OK;
  } else {
    copy_failure_ = pg_.reason(nullptr);
  }
  if (!ok) resend_chunk();
  chunk_.clear();
  sent_ = 0;
  row_shapes_.clear();
}

void PgRowInserter::resend_chunk() {
  // A cancelled COPY is no row's failure.
  check_interrupt();
  try {
    pg_.execute(std::string("ROLLBACK TO SAVEPOINT ") + kSavepoint);
  } catch (const std::runtime_error&) {
    // The connection broke: the rows fail as their statements would, for
    // the reason the COPY failed.
    throw std::runtime_error(PgSqlDatabase::failure_text(
        row_shapes_.empty() ? std::string() : shapes_[row_shapes_.front()].sql,
        libpq().PQresStatus(PGRES_FATAL_ERROR),
        copy_failure_.empty() ? pg_.reason(nullptr) : copy_failure_));
  }
  std::vector<std::string> columns;
  std::vector<bool> nulls;
  std::vector<SqlValue> values;
  size_t begin = 0;
  for (const uint32_t shape : row_shapes_) {
    const size_t end = chunk_.find('\n', begin);
    split_copy_row(std::string_view(chunk_).substr(begin, end - begin), columns, nulls);
    begin = end + 1;
    const Shape& s = shapes_[shape];
    values.clear();
    for (const size_t column : s.columns) {
      values.push_back(nulls[column] ? SqlValue::null() : SqlValue::of_text(columns[column]));
    }
    insert_by_statement(s, values.data());
  }
  // Raises the error of the failing row.
  pg_.flush();
}

std::unique_ptr<SqlRowInserter> PgSqlDatabase::row_inserter(
    const std::string& table, const std::vector<std::string>& columns) {
  return std::make_unique<PgRowInserter>(*this, table, columns);
}

void PgSqlDatabase::end_copy() {
  if (copying_ != nullptr) copying_->end_copy();
}

PgSqlDatabase::~PgSqlDatabase() {
  stop_.reset();
  if (cancel_ != nullptr) libpq().PQfreeCancel(cancel_);
  if (conn_ != nullptr) libpq().PQfinish(conn_);
}

bool PgSqlDatabase::initialize(const std::string& conninfo) {
  print_notice("Connecting to PostgreSQL database \"" + mask_conninfo(conninfo) + "\".");
  std::string why;
  if (libpq_functions(why) == nullptr) {
    std::cerr << "Connection to PostgreSQL failed: the PostgreSQL client library " << why
              << std::endl;
    return false;
  }
  conn_ = libpq().PQconnectdb(conninfo.c_str());
  if (conn_ != nullptr && libpq().PQstatus(conn_) == CONNECTION_OK) {
    // A signal asks the server to cancel the running statement.
    cancel_ = libpq().PQgetCancel(conn_);
    if (cancel_ != nullptr) {
      stop_ = std::make_unique<InterruptStop>(
          [](void* cancel) noexcept {
            char error[256];
            libpq().PQcancel(static_cast<PGcancel*>(cancel), error, sizeof error);
          },
          cancel_);
    }
    libpq().PQsetNoticeReceiver(conn_, &receive_notice, nullptr);
    use_function_schema();
    return true;
  }
  // The library's message may quote the connection text, password included.
  std::cerr << "Connection to PostgreSQL failed: " << mask_secrets(errmsg(), conninfo) << std::endl;
  return false;
}

namespace {

// Owns the option array of PQconninfoParse() or PQconndefaults().
struct ConninfoOptions {
  explicit ConninfoOptions(PQconninfoOption* o) : options(o) {}
  ~ConninfoOptions() { libpq().PQconninfoFree(options); }
  ConninfoOptions(const ConninfoOptions&) = delete;
  ConninfoOptions& operator=(const ConninfoOptions&) = delete;

  // The value of `keyword`; none where it is not set (an empty value is).
  std::optional<std::string> value(const char* keyword) const {
    for (const PQconninfoOption* o = options; o != nullptr && o->keyword != nullptr; ++o) {
      if (std::string_view(o->keyword) == keyword && o->val != nullptr) return std::string(o->val);
    }
    return std::nullopt;
  }

  PQconninfoOption* options;
};

std::string text_or_empty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

std::string PgSqlDatabase::connect_refusal(const std::string& conninfo,
                                           const DocumentAccess& access) const {
  if (access.trusted()) return "";
  // Without the library no connection is tried at all; the attempt says why.
  std::string unloaded;
  if (libpq_functions(unloaded) == nullptr) return "";
  char* error = nullptr;
  const ConninfoOptions given(libpq().PQconninfoParse(conninfo.c_str(), &error));
  libpq().PQfreemem(error);
  // The library fails on such a text before it connects anywhere.
  if (given.options == nullptr) return "";
  if (given.value("service").has_value()) return "a service, whose server is not checked";
  // What the text leaves unset comes from the environment (a service of
  // PGSERVICE included) and the library's defaults; what is empty then takes
  // the library's built-in value.
  const ConninfoOptions defaults(libpq().PQconndefaults());
  const auto effective = [&](const char* keyword, const char* builtin) {
    std::string value = given.value(keyword).value_or(defaults.value(keyword).value_or(""));
    return value.empty() ? std::string(builtin) : value;
  };
  const std::string host = effective("host", DEFAULT_PGSOCKET_DIR);
  const std::string port = effective("port", DEF_PGPORT_STR);
  const std::string hostaddr = effective("hostaddr", "");
  const std::optional<ServerAddress>& run = access.run_server();
  const bool same = run.has_value() && host == run->host && port == run->port &&
                    (hostaddr.empty() || hostaddr == run->hostaddr);
  return same ? "" : "not the run's server";
}

std::optional<ServerAddress> PgSqlDatabase::server_address() const {
  if (conn_ == nullptr || libpq().PQstatus(conn_) != CONNECTION_OK) return std::nullopt;
  return ServerAddress{text_or_empty(libpq().PQhost(conn_)), text_or_empty(libpq().PQport(conn_)),
                       text_or_empty(libpq().PQhostaddr(conn_))};
}

void PgSqlDatabase::use_function_schema() {
  PGresult* const res = libpq().PQexec(conn_, pg_function_search_path_statement().c_str());
  if (libpq().PQresultStatus(res) != PGRES_COMMAND_OK) {
    print_warning("The search path does not reach schema \"" + std::string(kPgFunctionSchema) +
                  "\": " + reason(res));
  }
  libpq().PQclear(res);
}

bool PgSqlDatabase::execute(const std::string& sql) {
  check_interrupt();
  flush();
  PGresult* const res = libpq().PQexec(conn_, sql.c_str());
  const ExecStatusType status = libpq().PQresultStatus(res);
  const std::string why = status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK
                              ? std::string()
                              : reason(res);
  libpq().PQclear(res);
  if (status == PGRES_TUPLES_OK) {
    std::cerr << "SQL query " << sql << "\nReturn TUPLES!!!" << std::endl;
  } else if (status != PGRES_COMMAND_OK) {
    check_interrupt();
    throw std::runtime_error(failure_text(sql, libpq().PQresStatus(status), why));
  }
  return true;
}

SqlQueryRef PgSqlDatabase::query(const std::string& sql) {
  // The constructor runs the statement, so an SQL error is thrown here and not at the first
  // step().
  return std::make_shared<PgSqlQuery>(*this, sql);
}

SqlQueryRef PgSqlDatabase::query(const std::string& sql, const std::vector<std::string>& params) {
  return std::make_shared<PgSqlQuery>(*this, sql, params);
}

SqlQueryRef PgSqlDatabase::query(const std::string& sql, const std::vector<std::string>& params,
                                 const std::vector<bool>& nulls) {
  return std::make_shared<PgSqlQuery>(*this, sql, params, &nulls);
}

void PgSqlDatabase::execute_deferred(const std::string& sql,
                                     const std::vector<std::string>& params) {
  defer(sql, params, nullptr);
}

void PgSqlDatabase::execute_deferred(const std::string& sql, const std::vector<std::string>& params,
                                     const std::vector<bool>& nulls) {
  defer(sql, params, &nulls);
}

void PgSqlDatabase::defer(const std::string& sql, const std::vector<std::string>& params,
                          const std::vector<bool>* nulls) {
  refuse_nul_bytes(sql, params, nulls);
  end_copy();
  if (!pipeline_) {
    // Between two sync points the server runs the statements in one implicit
    // transaction: outside a transaction block that would change which rows a
    // failure leaves behind.
    if (libpq().PQtransactionStatus(conn_) != PQTRANS_INTRANS ||
        libpq().PQenterPipelineMode(conn_) != 1) {
      const PgSqlQuery run_now(*this, sql, params, nulls);
      return;
    }
    pipeline_ = true;
  }

  auto found = statement_index_.find(sql);
  if (found == statement_index_.end()) {
    found = statement_index_.emplace(sql, statements_.size()).first;
    statements_.push_back({sql, "zq_bulk_" + std::to_string(++serial_)});
    const std::string& name = statements_.back().name;
    if (libpq().PQsendPrepare(conn_, name.c_str(), sql.c_str(), 0, nullptr) != 1) {
      failure_ = lost_failure(sql);
      flush();
    }
    pending_.push_back({Pending::kPrepare, found->second});
  }
  const Statement& statement = statements_[found->second];

  const std::vector<const char*> values = param_values(params, nulls);
  if (libpq().PQsendQueryPrepared(conn_, statement.name.c_str(), static_cast<int>(values.size()),
                                  values.data(), nullptr, nullptr, 0) != 1) {
    if (failure_.empty()) failure_ = lost_failure(sql);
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
  end_copy();
  if (!pipeline_) return;
  if (failure_.empty()) {
    for (size_t i = 0; i < statements_.size(); ++i) {
      const std::string release = "DEALLOCATE " + statements_[i].name;
      if (libpq().PQsendQueryParams(conn_, release.c_str(), 0, nullptr, nullptr, nullptr, nullptr,
                                    0) != 1) {
        failure_ = lost_failure(release);
        break;
      }
      pending_.push_back({Pending::kRelease, i});
    }
  }
  sync();
  while (syncs_in_flight_ > 0) collect_batch();
  // Fails only when results are left unread, which a broken connection makes
  // irrelevant.
  libpq().PQexitPipelineMode(conn_);
  pipeline_ = false;
  statements_.clear();
  statement_index_.clear();
  pending_.clear();
  unsynced_ = 0;
  if (!failure_.empty()) {
    std::string failure;
    failure.swap(failure_);
    check_interrupt();
    throw std::runtime_error(failure);
  }
}

void PgSqlDatabase::sync() {
  unsynced_ = 0;
  if (pending_.empty() || pending_.back().kind == Pending::kSync) return;
  if (libpq().PQpipelineSync(conn_) != 1) {
    abandon(pending_.back());
    return;
  }
  pending_.push_back({Pending::kSync, 0});
  ++syncs_in_flight_;
}

void PgSqlDatabase::collect_batch() {
  while (!pending_.empty()) {
    const Pending request = pending_.front();
    PGresult* res = libpq().PQgetResult(conn_);
    if (res == nullptr) {
      abandon(request);
      return;
    }
    pending_.pop_front();
    const ExecStatusType status = libpq().PQresultStatus(res);
    if (request.kind == Pending::kSync) {
      libpq().PQclear(res);
      --syncs_in_flight_;
      if (status != PGRES_PIPELINE_SYNC) abandon(request);
      return;
    }
    // After an error the server skips the rest of the batch (each reported as
    // aborted), and in a transaction block rejects the batches after it.
    if ((status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE) &&
        request.kind != Pending::kRelease && failure_.empty()) {
      failure_ = failure_text(statements_[request.statement].sql, libpq().PQresStatus(status),
                              libpq().PQresultErrorMessage(res));
    }
    libpq().PQclear(res);
    // The results of one request end with a null.
    while ((res = libpq().PQgetResult(conn_)) != nullptr &&
           libpq().PQstatus(conn_) == CONNECTION_OK)
      libpq().PQclear(res);
    libpq().PQclear(res);
    if (libpq().PQstatus(conn_) != CONNECTION_OK) {
      abandon(request);
      return;
    }
  }
}

void PgSqlDatabase::abandon(const Pending& at) {
  if (failure_.empty()) {
    // A sync point names no statement: blame the last one prepared.
    const size_t statement = at.kind == Pending::kSync ? statements_.size() - 1 : at.statement;
    failure_ = lost_failure(statement < statements_.size() ? statements_[statement].sql : "");
  }
  pending_.clear();
  unsynced_ = 0;
  syncs_in_flight_ = 0;
}

std::string PgSqlDatabase::failure_text(const std::string& sql, const char* status,
                                        const std::string& message) {
  return "SQL query " + visible_nul(sql) + "\nFailed with " + status + " : " + message;
}

std::string PgSqlDatabase::lost_failure(const std::string& sql) const {
  return failure_text(sql, libpq().PQresStatus(PGRES_FATAL_ERROR), reason(nullptr));
}

std::string PgSqlDatabase::reason(const pg_result* res) const {
  const char* server = res != nullptr ? libpq().PQresultErrorMessage(res) : "";
  if (*server != '\0') return server;
  const char* library = errmsg();
  if (*library != '\0') return library;
  return conn_ == nullptr || libpq().PQstatus(conn_) == CONNECTION_BAD
             ? "the connection to the server is lost"
             : "the server gave no reason";
}

void PgSqlDatabase::lock_table_name(const std::string& table, bool temporary) {
  if (temporary) return;
  // The first key, "zq1" in ASCII, sets these locks apart from other
  // programs' two-key ones.
  query("SELECT pg_catalog.pg_advisory_xact_lock(8024369, pg_catalog.hashtext($1))",
        {qualified_table(table, false)});
}

bool PgSqlDatabase::exist_table(const std::string& table) {
  // Counts tables of this name in every schema, unlike the overload with `temporary`, which looks
  // in a single one.
  PgSqlQuery q(*this, "SELECT COUNT(*) FROM pg_tables WHERE tablename = $1", {table});
  if (!q.step()) throw std::runtime_error("exist_table() failed.");
  return q.text(0) != "0";
}

bool PgSqlDatabase::exist_table(const std::string& table, bool temporary) {
  // Only ordinary and partitioned tables count, so a view of the same name does not. Before the
  // session has a temporary schema, pg_my_temp_schema() gives 0, which matches nothing.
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
    // current_schema() is null when the search path names no existing schema; text() makes that
    // empty, and the table name then goes without a schema.
    if (q->step()) schema = q->text(0);
  }
  const std::string quoted = quote_field(table);
  // Schema and table are quoted separately, so that the dot between them stays a separator.
  return schema.empty() ? quoted : quote_field(schema) + "." + quoted;
}

const char* PgSqlDatabase::errmsg() const {
  return conn_ != nullptr ? libpq().PQerrorMessage(conn_) : "out of memory\n";
}

PgSqlQuery::PgSqlQuery(PgSqlDatabase& db, const std::string& query) : SqlQueryImpl(query), db_(db) {
  check_interrupt();
  db_.flush();
  res_ = libpq().PQexec(db_.handle(), query.c_str());
  check_status();
}

PgSqlQuery::PgSqlQuery(PgSqlDatabase& db, const std::string& query,
                       const std::vector<std::string>& params, const std::vector<bool>* nulls)
    : SqlQueryImpl(query), db_(db) {
  check_interrupt();
  refuse_nul_bytes(query, params, nulls);
  db_.flush();
  const std::vector<const char*> values = param_values(params, nulls);
  res_ = libpq().PQexecParams(db_.handle(), query.c_str(), static_cast<int>(values.size()), nullptr,
                              values.data(), nullptr, nullptr, 0);
  check_status();
}

PgSqlQuery::~PgSqlQuery() { libpq().PQclear(res_); }

void PgSqlQuery::check_status() {
  const ExecStatusType status = libpq().PQresultStatus(res_);
  if (status != PGRES_BAD_RESPONSE && status != PGRES_FATAL_ERROR) return;
  const std::string why = db_.reason(res_);
  libpq().PQclear(res_);
  res_ = nullptr;
  check_interrupt();
  throw std::runtime_error(PgSqlDatabase::failure_text(query(), libpq().PQresStatus(status), why));
}

void PgSqlQuery::require_tuples() const {
  if (libpq().PQresultStatus(res_) != PGRES_TUPLES_OK) {
    throw std::runtime_error("SQL query " + visible_nul(query()) +
                             "\nDid not return tuples : " + db_.errmsg());
  }
}

unsigned int PgSqlQuery::num_rows() const {
  require_tuples();
  return static_cast<unsigned int>(libpq().PQntuples(res_));
}

unsigned int PgSqlQuery::num_cols() const {
  require_tuples();
  return static_cast<unsigned int>(libpq().PQnfields(res_));
}

std::string PgSqlQuery::col_name(unsigned int col) const {
  const char* name = libpq().PQfname(res_, static_cast<int>(col));
  return name != nullptr ? name : "";
}

bool PgSqlQuery::step() {
  // Moves before it tests, so step() must return true once before the forms of text() and isNULL()
  // without a row are used.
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
  return libpq().PQgetisnull(res_, static_cast<int>(row), static_cast<int>(col)) != 0;
}

std::string PgSqlQuery::text(unsigned int row, unsigned int col) const {
  const int r = static_cast<int>(row);
  const int c = static_cast<int>(col);
  const char* value = libpq().PQgetvalue(res_, r, c);
  if (value == nullptr) return std::string();
  return std::string(value, static_cast<size_t>(libpq().PQgetlength(res_, r, c)));
}
