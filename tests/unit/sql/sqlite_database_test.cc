#include "sql/sqlite_database.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "sql/sql_database.h"
#include "unit/test_support.h"

namespace {

// Runs g_db_connect(spec) and returns what it printed on standard error.
std::string connect(const std::string& spec, bool* ok) {
  testing::internal::CaptureStderr();
  *ok = g_db_connect(spec);
  return testing::internal::GetCapturedStderr();
}

TEST(Connect, SqliteSpecifications) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"sqlite", ":memory:"},
      {"lite:", ":memory:"},
      {"SQLite:", ":memory:"},
  };
  for (const auto& [spec, param] : cases) {
    bool ok = false;
    EXPECT_EQ(connect(spec, &ok), "Connecting to SQLite3 database \"" + param + "\".\n") << spec;
    EXPECT_TRUE(ok) << spec;
    ASSERT_NE(g_db, nullptr);
    EXPECT_EQ(g_db->type(), 2);
  }
  g_db_free();
  EXPECT_EQ(g_db, nullptr);
}

TEST(Connect, UnknownTypesLeaveNoConnection) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"mysql:test", "mysql"},
      {":memory:", ""},
      {"MySQL", "mysql"},
  };
  for (const auto& [spec, word] : cases) {
    bool ok = true;
    ASSERT_TRUE(g_db_connect("lite"));  // The old connection goes even when the new one fails.
    EXPECT_EQ(connect(spec, &ok),
              "ERROR: unknown (or not compiled) SQL database type \"" + word + "\"!\n");
    EXPECT_FALSE(ok);
    EXPECT_EQ(g_db, nullptr);
  }
}

TEST(Connect, DatabaseFiles) {
  const ScratchDir dir;
  const std::string missing = dir.path() + "/missing.db";
  bool ok = true;
  EXPECT_EQ(connect("sqlite:" + missing, &ok),
            "Connecting to SQLite3 database \"" + missing +
                "\".\nConnection to SQLite3 failed: unable to open database file\n");
  EXPECT_FALSE(ok);
  EXPECT_EQ(g_db, nullptr);
  EXPECT_NE(access(missing.c_str(), F_OK), 0) << "a missing database file is not created";

  // The type word is lower-cased, the file name is not; a name may hold ':'.
  const std::string file = dir.path() + "/A:b.db";
  std::ofstream(file).close();  // An empty file is a valid, empty database.
  connect("SQLite:" + file, &ok);
  ASSERT_TRUE(ok);
  g_db->execute("CREATE TABLE t(a); INSERT INTO t VALUES (7)");
  connect("lite:" + file, &ok);
  ASSERT_TRUE(ok);
  SqlQueryRef q = g_db->query("SELECT a FROM t");
  ASSERT_TRUE(q->step());
  EXPECT_EQ(q->text(0), "7");
  q.reset();
  g_db_free();
}

class SQLiteTest : public testing::Test {
 protected:
  void SetUp() override {
    testing::internal::CaptureStderr();
    ASSERT_TRUE(db.initialize(":memory:"));
    testing::internal::GetCapturedStderr();
  }
  SQLiteDatabase db;
};

TEST_F(SQLiteTest, RowCountIsUnknownUntilReadCompletely) {
  SqlQueryRef q = db.query("SELECT 1 UNION ALL SELECT 2");
  EXPECT_EQ(q->num_rows(), 4294967295u);
  ASSERT_TRUE(q->step());
  EXPECT_EQ(q->num_rows(), 4294967295u);
}

TEST_F(SQLiteTest, EmbeddedZeroBytes) {
  SqlQueryRef seq = db.query("SELECT 'a' || char(0) || 'b'");
  ASSERT_TRUE(seq->step());
  EXPECT_EQ(seq->text(0), std::string("a\0b", 3));
  SqlQueryRef all = db.query("SELECT 'a' || char(0) || 'b'");
  all->read_complete();
  EXPECT_EQ(all->text(0, 0), "a");
}

TEST_F(SQLiteTest, BlobsOfAUtf16DatabaseReadAsTheirText) {
  db.execute("PRAGMA encoding = 'UTF-16le'");
  SqlQueryRef seq = db.query("SELECT x'41004200', x'4100420043004400'");
  ASSERT_TRUE(seq->step());
  EXPECT_EQ(seq->text(0), "AB");
  EXPECT_EQ(seq->text(1), "ABCD");
  SqlQueryRef all = db.query("SELECT x'41004200', x'4100420043004400'");
  all->read_complete();
  EXPECT_EQ(all->text(0, 0), "AB");
  EXPECT_EQ(all->text(0, 1), "ABCD");
}

TEST_F(SQLiteTest, OnlyTheFirstStatementOfAQueryRuns) {
  db.query("CREATE TABLE a(x); CREATE TABLE b(x)");
  EXPECT_TRUE(db.exist_table("a"));
  EXPECT_FALSE(db.exist_table("b"));
  db.execute("CREATE TABLE c(x); CREATE TABLE d(x)");
  EXPECT_TRUE(db.exist_table("d"));
  EXPECT_FALSE(db.exist_table("A"));
  db.execute("CREATE TEMPORARY TABLE tmp(x)");
  EXPECT_FALSE(db.exist_table("tmp"));
}

TEST_F(SQLiteTest, StatementsWithoutRowsStepToTheEnd) {
  SqlQueryRef q = db.query("  -- nothing");
  EXPECT_EQ(q->num_cols(), 0u);
  EXPECT_FALSE(q->step());
  SqlQueryRef create = db.query("CREATE TABLE u(a)");
  EXPECT_FALSE(create->step());
}

TEST_F(SQLiteTest, Errors) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"SELEC 1", "SQL query parse SELEC 1\nFailed at  1 : near \"SELEC\": syntax error"},
      {"SELECT * FROM nope",
       "SQL query parse SELECT * FROM nope\nFailed at  : no such table: nope"},
      {"SELECT abs(-9223372036854775807 - 1)",
       "SQL query SELECT abs(-9223372036854775807 - 1)\nFailed : integer overflow"},
  };
  for (const auto& [sql, message] : cases) {
    try {
      db.query(sql);
      ADD_FAILURE() << sql << " did not fail";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
  try {
    db.execute("CREATE TABLE x(a); INSERT INTO nope VALUES (1)");
    ADD_FAILURE() << "execute did not fail";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "SQL query \"CREATE TABLE x(a); INSERT INTO nope VALUES (1)\"\n"
                 "Failed at no such table: nope : no such table: nope");
  }
}

TEST_F(SQLiteTest, StepFailure) {
  SqlQueryRef q =
      db.query("SELECT abs(v) FROM (SELECT 1 AS v UNION ALL SELECT -9223372036854775807 - 1)");
  ASSERT_TRUE(q->step());
  try {
    q->step();
    ADD_FAILURE() << "step did not fail";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "SQL query " + q->query() + "\nStep failed : integer overflow");
  }
}

}  // namespace
