/*
 * Splits a specification at its first colon, so "sqlite:a:b" gives the parameter "a:b"; only the
 * type word is made lower case.
 */
#include "sql/db_spec.h"

#include "util/strings.h"

DbSpec split_db_spec(const std::string& spec) {
  const size_t colon = spec.find(':');
  if (colon == std::string::npos) return {to_lower_ascii(spec), std::string(), false};
  return {to_lower_ascii(spec.substr(0, colon)), spec.substr(colon + 1), true};
}

bool is_postgresql_type(const std::string& type) {
  return type == "postgresql" || type == "postgres" || type == "pgsql" || type == "pg";
}
