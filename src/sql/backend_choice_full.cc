// The full program: PostgreSQL, by its type words and as the default server.
#include "sql/backend_choice.h"
#include "sql/db_spec.h"
#include "sql/pg_database.h"

std::unique_ptr<SqlDatabase> make_default_server_backend() {
  return std::make_unique<PgSqlDatabase>();
}

std::unique_ptr<SqlDatabase> make_server_backend(const std::string& type) {
  if (is_postgresql_type(type)) return std::make_unique<PgSqlDatabase>();
  return nullptr;
}
