// Connection choice: which backend a database specification names.
#include <iostream>

#include "sql/backend_choice.h"
#include "sql/db_spec.h"
#include "sql/sql_database.h"
#include "sql/sqlite_database.h"

namespace {

// Makes `db` the current connection and opens it; drops it again on failure.
bool open_current(std::unique_ptr<SqlDatabase> db, const std::string& param) {
  // A server that is built but fails to open is destroyed again by the reset below, so g_db is
  // null after a false return.
  g_db = std::move(db);
  if (g_db->initialize(param)) return true;
  g_db.reset();
  return false;
}

}  // namespace

bool g_db_connect(const std::string& spec) {
  // The old connection closes before the new one opens, so a failed connect leaves none.
  g_db.reset();

  if (spec.empty()) {
    std::unique_ptr<SqlDatabase> server = make_default_server_backend();
    // A failed server has already been dropped by open_current(), so SQLite starts from a null
    // g_db.
    if (server != nullptr && open_current(std::move(server), "")) return true;
    return open_current(std::make_unique<SQLiteDatabase>(), ":memory:");
  }

  DbSpec parts = split_db_spec(spec);
  // A named server that fails to open ends the call here, without falling back to SQLite.
  if (std::unique_ptr<SqlDatabase> server = make_server_backend(parts.type))
    return open_current(std::move(server), parts.param);
  if (parts.type == "sqlite" || parts.type == "lite") {
    if (parts.param.empty()) parts.param = ":memory:";
    return open_current(std::make_unique<SQLiteDatabase>(), parts.param);
  }
  std::cerr << "ERROR: unknown (or not compiled) SQL database type \"" << parts.type << "\"!"
            << std::endl;
  return false;
}
