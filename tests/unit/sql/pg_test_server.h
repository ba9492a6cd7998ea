// The PostgreSQL server of the unit tests: the libpq connection string in
// $ZQ_TEST_PGSQL.
#ifndef ZARQUEL_TESTS_UNIT_SQL_PG_TEST_SERVER_H_
#define ZARQUEL_TESTS_UNIT_SQL_PG_TEST_SERVER_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "sql/pg_database.h"

// Connection string of the test server, or null when none is configured.
inline const char* test_server() {
  const char* conninfo = std::getenv("ZQ_TEST_PGSQL");
  return conninfo != nullptr && *conninfo != '\0' ? conninfo : nullptr;
}

#define SKIP_WITHOUT_SERVER()                                                       \
  if (test_server() == nullptr) {                                                   \
    GTEST_SKIP() << "ZQ_TEST_PGSQL is not set: no PostgreSQL server for this test"; \
  }

// The schema of this test process for its permanent tables.
inline std::string test_schema() { return "zq_unit_" + std::to_string(getpid()); }

// Connects `db` to the test server (its connect notice swallowed) and makes
// the schema `schema`, created anew and empty, the one where permanent
// tables go. False when the connection fails.
inline bool open_in_schema(PgSqlDatabase& db, const std::string& schema) {
  testing::internal::CaptureStderr();
  const bool ok = db.initialize(test_server());
  testing::internal::GetCapturedStderr();
  if (!ok) return false;
  db.execute("SET client_min_messages TO warning; DROP SCHEMA IF EXISTS " + schema +
             " CASCADE; CREATE SCHEMA " + schema + "; SET search_path TO " + schema);
  return true;
}

#endif  // ZARQUEL_TESTS_UNIT_SQL_PG_TEST_SERVER_H_
