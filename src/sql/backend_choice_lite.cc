// The SQLite-only program: no server backend, so the PostgreSQL type words
// are refused like any unknown one and the empty specification opens SQLite.
#include "sql/backend_choice.h"

std::unique_ptr<SqlDatabase> make_default_server_backend() { return nullptr; }

std::unique_ptr<SqlDatabase> make_server_backend(const std::string& /*type*/) { return nullptr; }
