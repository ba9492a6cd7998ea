// Connection choice: which backend a database specification names.
//
// Compiled twice: with ZQ_WITH_POSTGRESQL for the full program, which knows
// the PostgreSQL type words and tries a server with the client library's
// defaults for the empty specification, and without it for the SQLite-only
// program, which refuses those words like any unknown one.
#include <algorithm>
#include <cctype>
#include <iostream>

#include "sql/sql_database.h"
#include "sql/sqlite_database.h"
#ifdef ZQ_WITH_POSTGRESQL
#include "sql/pg_database.h"
#endif

namespace {

// Makes `db` the current connection and opens it; drops it again on failure.
bool open_current(std::unique_ptr<SqlDatabase> db, const std::string& param) {
  g_db = std::move(db);
  if (g_db->initialize(param)) return true;
  g_db.reset();
  return false;
}

}  // namespace

bool g_db_connect(const std::string& spec) {
  g_db.reset();

  if (spec.empty()) {
#ifdef ZQ_WITH_POSTGRESQL
    if (open_current(std::make_unique<PgSqlDatabase>(), "")) return true;
#endif
    return open_current(std::make_unique<SQLiteDatabase>(), ":memory:");
  }

  const size_t colon = spec.find(':');
  std::string type = spec.substr(0, colon);
  std::string param = colon == std::string::npos ? std::string() : spec.substr(colon + 1);
  std::transform(type.begin(), type.end(), type.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

#ifdef ZQ_WITH_POSTGRESQL
  if (type == "postgresql" || type == "postgres" || type == "pgsql" || type == "pg") {
    return open_current(std::make_unique<PgSqlDatabase>(), param);
  }
#endif
  if (type == "sqlite" || type == "lite") {
    if (param.empty()) param = ":memory:";
    return open_current(std::make_unique<SQLiteDatabase>(), param);
  }
  std::cerr << "ERROR: unknown (or not compiled) SQL database type \"" << type << "\"!"
            << std::endl;
  return false;
}
