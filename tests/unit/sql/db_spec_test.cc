#include "sql/db_spec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DbSpec, SplitAtTheFirstColon) {
  struct Case {
    std::string spec;
    std::string type, param;
    bool has_param;
  };
  const std::vector<Case> cases = {
      {"sqlite:results.db", "sqlite", "results.db", true},
      {"lite", "lite", "", false},
      {"lite:", "lite", "", true},
      {"PG:Host=H Password=X", "pg", "Host=H Password=X", true},  // Only the type is lowered.
      {"SQLite:/tmp/A:b.db", "sqlite", "/tmp/A:b.db", true},
      {":memory:", "", "memory:", true},
      {"", "", "", false},
      {"My\xc3\x84SQL", "my\xc3\x84sql", "", false},
  };
  for (const Case& c : cases) {
    const DbSpec parts = split_db_spec(c.spec);
    EXPECT_EQ(parts.type, c.type) << c.spec;
    EXPECT_EQ(parts.param, c.param) << c.spec;
    EXPECT_EQ(parts.has_param, c.has_param) << c.spec;
  }
}

TEST(DbSpec, PostgreSQLTypeWords) {
  for (const std::string type : {"postgresql", "postgres", "pgsql", "pg"})
    EXPECT_TRUE(is_postgresql_type(type)) << type;
  // The words are compared as split_db_spec leaves them: lower case, whole.
  for (const std::string type :
       {"PG", "Postgres", "pg ", "postgre", "psql", "pgsql:", "", "sqlite"})
    EXPECT_FALSE(is_postgresql_type(type)) << type;
}

}  // namespace
