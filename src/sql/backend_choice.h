// The backends that a program offers besides SQLite. Each program links
// exactly one definition: backend_choice_full.cc (PostgreSQL) in `zarquel`,
// backend_choice_lite.cc (none) in `zarquel-lite`.
#ifndef ZARQUEL_SQL_BACKEND_CHOICE_H_
#define ZARQUEL_SQL_BACKEND_CHOICE_H_

#include <memory>
#include <string>

#include "sql/sql_database.h"

// The server backend that the empty specification tries before the
// in-memory SQLite database, or null when there is none to try.
std::unique_ptr<SqlDatabase> make_default_server_backend();

// A new, unopened backend for the lower-case type word `type` (not one of
// SQLite's), or null when this program has no backend of that name.
std::unique_ptr<SqlDatabase> make_server_backend(const std::string& type);

#endif  // ZARQUEL_SQL_BACKEND_CHOICE_H_
