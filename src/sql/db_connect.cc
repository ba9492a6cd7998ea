// Connection choice: which backend a database specification names.
#include <iostream>

#include "sql/backend_choice.h"
#include "sql/conninfo_mask.h"
#include "sql/db_spec.h"
#include "sql/sql_database.h"
#include "sql/sqlite_database.h"

namespace {

// Makes `db` the current connection and opens it; drops it again on failure.
// With `access`, first raises the refusal of `spec`, if any, and limits the
// connection before it opens anything.
bool open_current(std::unique_ptr<SqlDatabase> db, const std::string& param,
                  const std::string& spec, const DocumentAccess* access) {
  if (access != nullptr) {
    const std::string why = db->connect_refusal(param, *access);
    if (!why.empty()) throw AccessRefused("CONNECT to '" + mask_db_spec(spec) + "'", why);
    db->limit_access(access);
  }
  g_db.reset();
  g_db = std::move(db);
  if (g_db->initialize(param)) return true;
  g_db.reset();
  return false;
}

}  // namespace

bool g_db_connect(const std::string& spec, const DocumentAccess* access) {
  if (spec.empty()) {
    std::unique_ptr<SqlDatabase> server = make_default_server_backend();
    if (server != nullptr && open_current(std::move(server), "", spec, access)) return true;
    return open_current(std::make_unique<SQLiteDatabase>(), ":memory:", spec, access);
  }

  DbSpec parts = split_db_spec(spec);
  if (std::unique_ptr<SqlDatabase> server = make_server_backend(parts.type))
    return open_current(std::move(server), parts.param, spec, access);
  if (parts.type == "sqlite" || parts.type == "lite") {
    if (parts.param.empty()) parts.param = ":memory:";
    return open_current(std::make_unique<SQLiteDatabase>(), parts.param, spec, access);
  }
  g_db.reset();
  std::cerr << "ERROR: unknown (or not compiled) SQL database type \"" << parts.type << "\"!"
            << std::endl;
  return false;
}
