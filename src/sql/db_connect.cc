// Connection choice: which backend a database specification names.
#include <algorithm>
#include <cctype>
#include <iostream>

#include "sql/sql_database.h"
#include "sql/sqlite_database.h"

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

  if (spec.empty()) return open_current(std::make_unique<SQLiteDatabase>(), ":memory:");

  const size_t colon = spec.find(':');
  std::string type = spec.substr(0, colon);
  std::string param = colon == std::string::npos ? std::string() : spec.substr(colon + 1);
  std::transform(type.begin(), type.end(), type.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

  if (type == "sqlite" || type == "lite") {
    if (param.empty()) param = ":memory:";
    return open_current(std::make_unique<SQLiteDatabase>(), param);
  }
  std::cerr << "ERROR: unknown (or not compiled) SQL database type \"" << type << "\"!"
            << std::endl;
  return false;
}
