// The database specification of -D and CONNECT: a type word, optionally ":"
// and the backend's parameter ("sqlite:results.db", "pg:dbname=r", "lite").
#ifndef ZARQUEL_SQL_DB_SPEC_H_
#define ZARQUEL_SQL_DB_SPEC_H_

#include <string>

struct DbSpec {
  std::string type;   // the text before the first ':', made lower case
  std::string param;  // the text after it; empty without a ':'
  bool has_param;     // whether there is a ':'
};

DbSpec split_db_spec(const std::string& spec);

// Whether the lower-case type word names PostgreSQL: "postgresql",
// "postgres", "pgsql" or "pg".
bool is_postgresql_type(const std::string& type);

#endif  // ZARQUEL_SQL_DB_SPEC_H_
