/*
 * Exercises the SQLite side of the database layer: connecting, reading results, error texts, bulk
 * inserters and interruption. The connection tests and the interrupt test work on the global g_db
 * and leave it empty at the end, while the SQLiteTest cases each get an in-memory database of
 * their own. The inserter tests fill twin tables by two routes and compare them through
 * stored_cells(), which reads with the SQLite library directly, so that no conversion in the
 * wrapper can hide a difference.
 */
#include "sql/sqlite_database.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "sql/sql_database.h"
#include "sql/sql_value.h"
#include "unit/test_support.h"
#include "util/interrupt.h"

namespace {

// Runs g_db_connect(spec) and returns what it printed on standard error.
std::string connect(const std::string& spec, bool* ok) {
  // The capture covers just the connecting. The success flag goes out through `ok`, as the return
  // value is taken up by the printed text.
  testing::internal::CaptureStderr();
  *ok = g_db_connect(spec);
  return testing::internal::GetCapturedStderr();
}

TEST(Connect, SqliteSpecifications) {
  // The type word may come without a colon, with nothing after it, or in mixed case; each time the
  // database is the one in memory.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"sqlite", ":memory:"},
      {"lite:", ":memory:"},
      {"SQLite:", ":memory:"},
  };
  // Each round connects while the connection of the round before is still there, so replacing a
  // live connection is tested as well.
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
  // The type is what stands before the first colon, in lower case: "mysql:test" is reported as
  // "mysql", and ":memory:" as an empty word because it starts with the colon.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"mysql:test", "mysql"},
      {":memory:", ""},
      {"MySQL", "mysql"},
  };
  for (const auto& [spec, word] : cases) {
    // Starts as true so that the false expected below must have been set by the call.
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
  // Reading the row back over a new connection, under the other type word, shows that both
  // specifications lead to the same file.
  connect("lite:" + file, &ok);
  ASSERT_TRUE(ok);
  SqlQueryRef q = g_db->query("SELECT a FROM t");
  ASSERT_TRUE(q->step());
  EXPECT_EQ(q->text(0), "7");
  // The statement belongs to the connection, so it has to go before the connection is freed.
  q.reset();
  g_db_free();
}

// Every test gets a fresh connection and with it an empty database, so table names can repeat
// between tests.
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
  // 4294967295, the largest 32-bit unsigned value, stands for a count not known yet. SQLite
  // produces rows one by one, so after the first of two rows the count is still open.
  EXPECT_EQ(q->num_rows(), 4294967295u);
  ASSERT_TRUE(q->step());
  EXPECT_EQ(q->num_rows(), 4294967295u);
}

TEST_F(SQLiteTest, EmbeddedZeroBytes) {
  SqlQueryRef seq = db.query("SELECT 'a' || char(0) || 'b'");
  ASSERT_TRUE(seq->step());
  // Read row by row, the value keeps its three bytes. The length is given because a plain literal
  // would end at the zero byte.
  EXPECT_EQ(seq->text(0), std::string("a\0b", 3));
  SqlQueryRef all = db.query("SELECT 'a' || char(0) || 'b'");
  all->read_complete();
  // After read_complete() the same value ends at its first zero byte, so the two ways of reading
  // differ here.
  EXPECT_EQ(all->text(0, 0), "a");
}

TEST_F(SQLiteTest, BlobsOfAUtf16DatabaseReadAsTheirText) {
  // SQLite takes the encoding only while the database is still empty, so this comes before
  // anything else.
  db.execute("PRAGMA encoding = 'UTF-16le'");
  // In little-endian UTF-16 the bytes 41 00 42 00 are "AB". Both ways of reading, by step and all
  // at once, must convert them.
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
  // query() compiles the first statement and ignores the rest, so b is not created; execute()
  // below runs the whole string.
  db.query("CREATE TABLE a(x); CREATE TABLE b(x)");
  EXPECT_TRUE(db.exist_table("a"));
  EXPECT_FALSE(db.exist_table("b"));
  db.execute("CREATE TABLE c(x); CREATE TABLE d(x)");
  EXPECT_TRUE(db.exist_table("d"));
  // exist_table() compares names by case, although SQLite itself would accept A for a. Temporary
  // tables do not count either.
  EXPECT_FALSE(db.exist_table("A"));
  db.execute("CREATE TEMPORARY TABLE tmp(x)");
  EXPECT_FALSE(db.exist_table("tmp"));
}

TEST_F(SQLiteTest, StatementsWithoutRowsStepToTheEnd) {
  // A text of comments alone compiles to no statement at all; it must act as an empty result and
  // not as an error.
  SqlQueryRef q = db.query("  -- nothing");
  EXPECT_EQ(q->num_cols(), 0u);
  EXPECT_FALSE(q->step());
  SqlQueryRef create = db.query("CREATE TABLE u(a)");
  EXPECT_FALSE(create->step());
}

TEST_F(SQLiteTest, Errors) {
  // The cases fail at different stages: a syntax error with a position, an unknown table where the
  // position stays blank, and an overflow that appears only when the statement runs. The smallest
  // integer is written as a difference because 9223372036854775808 by itself would be read as a
  // real.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"SELEC 1", "SQL query parse SELEC 1\nFailed at  1 : near \"SELEC\": syntax error"},
      {"SELECT * FROM nope",
       "SQL query parse SELECT * FROM nope\nFailed at  : no such table: nope"},
      {"SELECT abs(-9223372036854775807 - 1)",
       "SQL query SELECT abs(-9223372036854775807 - 1)\nFailed : integer overflow"},
  };
  for (const auto& [sql, message] : cases) {
    try {
      // No step() is needed even for the overflow: query() already runs the statement as far as
      // its first row.
      db.query(sql);
      ADD_FAILURE() << sql << " did not fail";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), message);
    }
  }
  // execute() quotes the whole string in its message, also when an earlier statement in it has
  // succeeded.
  try {
    db.execute("CREATE TABLE x(a); INSERT INTO nope VALUES (1)");
    ADD_FAILURE() << "execute did not fail";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "SQL query \"CREATE TABLE x(a); INSERT INTO nope VALUES (1)\"\n"
                 "Failed at no such table: nope : no such table: nope");
  }
}

// A database file that another connection holds locked: compiling a
// statement fails reading the schema, and the message says so.
TEST(SQLiteLocked, CompilingSaysWhatFailed) {
  const ScratchDir dir;
  const std::string file = dir.path() + "/locked.db";
  // The file has to exist beforehand, since connecting does not create a missing one.
  std::ofstream(file).close();
  SQLiteDatabase holder;
  SQLiteDatabase waiter;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(holder.initialize(file));
  ASSERT_TRUE(waiter.initialize(file));
  testing::internal::GetCapturedStderr();
  // The table appears after the other connection was opened, so that one has to read the schema
  // from the file to compile its query.
  holder.execute("CREATE TABLE x(a)");
  // An exclusive transaction shuts out readers too; a plain BEGIN would not lock the file yet.
  holder.execute("BEGIN EXCLUSIVE");
  sqlite3_busy_timeout(waiter.handle(), 0);  // Fail at once rather than wait.
  std::string error = "(no error)";
  try {
    waiter.query("SELECT a FROM x");
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  EXPECT_EQ(error,
            "SQL query parse SELECT a FROM x\nFailed at reading the database schema : database "
            "is locked");
  // With the lock gone the same query compiles on the same connection. The table is empty, so the
  // first step already reports the end.
  holder.execute("COMMIT");
  EXPECT_FALSE(waiter.query("SELECT a FROM x")->step());
}

// The first row is abs(1) and succeeds; the overflow waits in the second. The error therefore
// comes out of step() and is worded "Step failed", unlike a failure on the first row, which
// query() raises.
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

// Every cell of `table` exactly: its storage class and its value (a REAL
// with its bits), row by row.
std::vector<std::vector<std::string>> stored_cells(SQLiteDatabase& db, const std::string& table) {
  sqlite3_stmt* stmt = nullptr;
  // Rows inserted one after another get rising rowids, so this is the order of insertion and two
  // tables can be compared row by row.
  const std::string sql = "SELECT * FROM " + table + " ORDER BY rowid";
  EXPECT_EQ(sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &stmt, nullptr), SQLITE_OK);
  std::vector<std::vector<std::string>> rows;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
      // The storage class is asked for before the value is fetched, as SQLite leaves it undefined
      // once a fetch has converted the value.
      switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
          row.push_back("integer " + std::to_string(sqlite3_column_int64(stmt, c)));
          break;
        case SQLITE_FLOAT: {
          const double d = sqlite3_column_double(stmt, c);
          uint64_t bits = 0;
          // The bits tell 0.0 from -0.0 and show a difference in the last place beyond doubt; the
          // decimal form is there for reading the failure message.
          std::memcpy(&bits, &d, sizeof bits);
          char text[64];
          std::snprintf(text, sizeof text, "real %.17g (%016llx)", d,
                        static_cast<unsigned long long>(bits));
          row.push_back(text);
          break;
        }
        case SQLITE_TEXT:
          // The length comes from SQLite and not from a terminator, so text after a zero byte is
          // compared too.
          row.push_back("text '" +
                        std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                    static_cast<size_t>(sqlite3_column_bytes(stmt, c))) +
                        "'");
          break;
        case SQLITE_NULL:
          row.push_back("null");
          break;
        default:
          row.push_back("blob");
          break;
      }
    }
    rows.push_back(row);
  }
  sqlite3_finalize(stmt);
  return rows;
}

// The row inserter binds numbers where the text would have become that very
// number: every value lands as the text parameters of a plain INSERT store
// it, in columns of every affinity, STRICT ones too.
TEST_F(SQLiteTest, RowInserterStoresWhatTextParametersStore) {
  std::vector<std::string> values = {
      "", "0", "-0", "+0", "007", "-007", "+5", " 5", "5 ", "5\r", "\t5", "1e3", "1E3", "1e+3",
      "1e-3", "1.0", "1.", ".5", "-.5", ".", "-", "+", "e5", "1e", "1e+", "0x10", "1.5e",
      "2.5", "-2.5", "0.1", "0.3", "0.152878", "0.179743", "2.305423", "8.253552",
      "17.196021", "413.026961", "0.9222322617", "0.53767575326", "6.93541075588",
      "9223372036854775807", "-9223372036854775808", "9223372036854775808",
      "-9223372036854775809", "99999999999999999999", "9007199254740992", "9007199254740993",
      "9007199254740993.0", "2251799813685248", "2251799813685248.0", "1e15", "1e16",
      "1e308", "1e309", "-1e309", "1e-308", "4.9e-324", "1e-400", "123456789012345678.5",
      "0.30000000000000004", "nan", "inf", "-inf", "Infinity", "1,5", "1_000", "0.0",
      "-0.0", "00.00", "1e0", "1e-0", "1.5e300", "12345678901234567890e-10",
      "0000000000000000000000000001", "1.00000000000000000000000000001",
      "3.14159265358979323846", "abc", "x1", "1x", "\xc3\xa9", std::string("7\0", 2)};
  // Decimals of every length, the point anywhere, some with exponents.
  std::mt19937_64 random(20240601);
  // The generator has a fixed seed, and the standard defines its sequence, so a failure comes back
  // with the same values on every run. The digits 4071 with the point at 1 give "4.071"; at 0 or 4
  // the point stands at an end, as in ".4071" or "4071.". About one in five gets an exponent from
  // -20 to 20.
  for (int i = 0; i < 20000; ++i) {
    const int digits = 1 + static_cast<int>(random() % 17);
    std::string d;
    for (int k = 0; k < digits; ++k) d += static_cast<char>('0' + random() % 10);
    const size_t point = random() % (d.size() + 1);
    std::string v = (random() % 4 == 0 ? "-" : "") + d.substr(0, point) + "." + d.substr(point);
    if (random() % 5 == 0) v += "e" + std::to_string(static_cast<int>(random() % 41) - 20);
    values.push_back(v);
  }

  // SQLite derives a column's affinity from parts of the type name, looking for INT first: CHARINT
  // and FLOATING POINT are therefore integer columns. BOOLEAN, DATETIME and DECIMAL match no part
  // and become numeric, and an empty type converts nothing.
  const std::vector<std::string> types = {
      "BIGINT",  "DOUBLE PRECISION", "VARCHAR",  "NUMERIC",        "INTEGER", "REAL", "TEXT",
      "BLOB",    "",                 "ANY",      "DECIMAL(10, 2)", "FLOATING POINT",  "BOOLEAN",
      "CHARINT", "DATETIME"};
  std::string columns;
  std::vector<std::string> names;
  for (size_t i = 0; i < types.size(); ++i) {
    names.push_back("c" + std::to_string(i));
    columns += (i > 0 ? ", " : "") + names.back() + " " + types[i];
  }
  for (const char* table : {"by_text", "by_inserter"}) {
    db.execute(std::string("CREATE TABLE ") + table + " (" + columns + ")");
  }
  // Only values that every STRICT column takes.
  db.execute("CREATE TABLE strict_by_text (t TEXT, a ANY) STRICT");
  // An ANY column of a STRICT table stores what it is given without conversion. The text parameter
  // "5" stays text there, so the inserter must not bind a number for it.
  db.execute("CREATE TABLE strict_by_inserter (t TEXT, a ANY) STRICT");

  std::string insert = "INSERT INTO by_text VALUES (";
  // Builds one parameter per column, $1 up to $15, so that the same text can be stored under every
  // type at once.
  for (size_t i = 0; i < types.size(); ++i) insert += (i > 0 ? ", $" : "$") + std::to_string(i + 1);
  insert += ")";
  std::vector<size_t> positions;
  for (size_t i = 0; i < types.size(); ++i) positions.push_back(i);
  db.execute("BEGIN");
  const auto inserter = db.row_inserter("by_inserter", names);
  // The positions say which column each value of a row goes to, here simply in order. The first
  // argument is statement text for error messages, and no error is expected here.
  const size_t shape = inserter->add_shape("unused", positions);
  const auto strict_inserter = db.row_inserter("strict_by_inserter", {"t", "a"});
  const size_t strict_shape = strict_inserter->add_shape("unused", {0, 1});
  for (const std::string& v : values) {
    db.query(insert, std::vector<std::string>(types.size(), v));
    db.query("INSERT INTO strict_by_text VALUES ($1, $2)", {v, v});
    const std::vector<SqlValue> row(types.size(), SqlValue::read(v));
    inserter->insert(shape, row.data());
    // Takes the same array as the other inserter; its shape has two positions, so it uses the
    // first two values.
    strict_inserter->insert(strict_shape, row.data());
  }
  db.execute("COMMIT");

  const auto expected = stored_cells(db, "by_text");
  const auto got = stored_cells(db, "by_inserter");
  // The sizes are asserted first because the loop below indexes both results by the number of
  // values.
  ASSERT_EQ(got.size(), values.size());
  ASSERT_EQ(expected.size(), values.size());
  for (size_t r = 0; r < values.size(); ++r) {
    for (size_t c = 0; c < types.size(); ++c)
      EXPECT_EQ(got[r][c], expected[r][c]) << "'" << values[r] << "' in " << types[c];
  }
  EXPECT_EQ(stored_cells(db, "strict_by_inserter"), stored_cells(db, "strict_by_text"));
}

// The inserter of a new table puts many rows into one statement: whatever
// their number, shapes and values, and wherever release() comes, they land
// as the inserter of one row at a time puts them, in order.
TEST_F(SQLiteTest, NewTableInserterLandsRowsAsOneRowAtATime) {
  const std::vector<std::string> texts = {
      "",        "0", "-7", "2.5", "0.1", "1e3", "x", "9223372036854775808", std::string("a\0b", 3),
      "\xc3\xa9"};
  const std::vector<std::string> names = {"n", "d", "v"};
  // The counts lie around the 128 rows that fill one statement: nothing at all, just below,
  // exactly, just above, and 300 as two full statements with 44 rows left. 1000 also passes
  // several calls of release().
  for (const size_t count : {0u, 1u, 2u, 3u, 127u, 128u, 129u, 300u, 1000u}) {
    db.execute("CREATE TABLE one (n BIGINT, d DOUBLE PRECISION, v VARCHAR)");
    db.execute("CREATE TABLE many (n BIGINT, d DOUBLE PRECISION, v VARCHAR)");
    db.execute("BEGIN");
    {
      const auto one = db.row_inserter("one", names);
      const auto many = db.new_table_inserter("many", names);
      // Both inserters get the same shapes in the same order, so an index means the same to each.
      // "v and n" sends its first value to v and its second to n; a column that a shape leaves out
      // stays NULL.
      for (const auto& inserter : {one.get(), many.get()}) {
        inserter->add_shape("all", {0, 1, 2});
        inserter->add_shape("v and n", {2, 0});
        inserter->add_shape("d", {1});
      }
      // The texts of the rows last until release(), as a batch of an
      // import does; the values need not.
      std::deque<std::string> batch;
      for (size_t i = 0; i < count; ++i) {
        // Growing a deque at its end leaves the existing strings where they are. In a vector they
        // could move while waiting rows still refer to them.
        const std::string& a = batch.emplace_back(texts[i % texts.size()]);
        const std::string& b = batch.emplace_back(texts[(i / 3) % texts.size()]);
        // Multiples of 7 take shape 1, other multiples of 11 shape 2, the rest shape 0: row 11
        // gets 2, row 77 gets 1. No shape lasts longer than six rows in a row, so changes between
        // shapes come up constantly.
        const size_t shape = i % 7 == 0 ? 1 : i % 11 == 0 ? 2 : 0;
        std::vector<SqlValue> values = {SqlValue::read(a), SqlValue::read(b),
                                        i % 13 == 0 ? SqlValue::null() : SqlValue::read(a)};
        // Cuts the row to the number of values its shape has: three, two or one.
        values.resize(shape == 0 ? 3 : shape == 1 ? 2 : 1);
        one->insert(shape, values.data());
        many->insert(shape, values.data());
        if (i % 200 == 199) {
          // After rows 199, 399 and so on, release() must come before the texts are cleared,
          // because rows still waiting refer to them.
          many->release();
          batch.clear();
        }
      }
      // Sends the rows still waiting, for instance 200 to 299 when the count is 300. Without it
      // they would be missing at the commit.
      many->flush();
    }
    db.execute("COMMIT");
    EXPECT_EQ(stored_cells(db, "many"), stored_cells(db, "one")) << count << " rows";
    // Checked against the count as well, since two tables that lost the same rows would compare
    // equal.
    EXPECT_EQ(stored_cells(db, "many").size(), count);
    db.execute("DROP TABLE one; DROP TABLE many");
  }
}

// Should a row of many in one statement be refused, it goes in again alone
// and fails with its own statement's error, as with one row at a time.
TEST_F(SQLiteTest, NewTableInserterFailsAsOneRowAtATime) {
  const std::string insert = "INSERT INTO f (seq,v) VALUES ($1,$2)";
  // In full statements of 128 rows and in the shorter ones of what is left.
  for (const int failing : {0, 5, 63, 64, 200, 256, 290, 299}) {
    std::vector<std::string> errors;
    for (const bool many : {false, true}) {
      // The failing row carries 200 and breaks the limit; all others carry 1. The table is made
      // before BEGIN, so the rollback leaves it in place and it has to be dropped separately.
      db.execute("CREATE TABLE f (seq BIGINT, v BIGINT CHECK (v < 100))");
      db.execute("BEGIN");
      std::string error = "(no error)";
      {
        const auto inserter =
            many ? db.new_table_inserter("f", {"seq", "v"}) : db.row_inserter("f", {"seq", "v"});
        inserter->add_shape(insert, {0, 1});
        // The texts last until flush().
        std::deque<std::string> texts;
        // With many rows in a statement the error may appear at a later insert() or at flush(), so
        // both are inside. The comparison is about the message, not the moment.
        try {
          for (int i = 0; i < 300; ++i) {
            const std::vector<SqlValue> values = {
                SqlValue::read(texts.emplace_back(std::to_string(i))),
                SqlValue::read(i == failing ? "200" : "1")};
            inserter->insert(0, values.data());
          }
          inserter->flush();
        } catch (const std::runtime_error& e) {
          error = e.what();
        }
      }
      // The inserter is gone by now, closed by the block above. A failed constraint undoes its own
      // statement and leaves the transaction open, so there is still one to roll back.
      db.execute("ROLLBACK");
      db.execute("DROP TABLE f");
      errors.push_back(error);
    }
    EXPECT_EQ(errors[1], errors[0]) << failing;
    // rfind from position 0 tests for a prefix; what SQLite adds after "failed" is left open. This
    // also rules out that both runs passed without an error and compared equal.
    EXPECT_EQ(errors[0].rfind("SQL query " + insert + "\nFailed : CHECK constraint failed", 0), 0u)
        << errors[0];
  }
}

}  // namespace

namespace {

// Once a signal has arrived, a statement that runs on is stopped by the
// engine within a few instructions, and raises Interrupted, not the
// statement's failure; the connection is usable again afterwards.
TEST(SqliteInterrupt, RunawayStatementRaisesInterrupted) {
  ASSERT_TRUE(g_db_connect("lite"));
  // Records the request as if the signal had arrived; none is really sent. It is set before the
  // query, whose recursion has no end and would otherwise never return.
  request_interrupt(SIGINT);
  try {
    g_db->query("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c");
    ADD_FAILURE() << "the statement was not stopped";
  } catch (const Interrupted& e) {
    EXPECT_EQ(e.signal(), SIGINT);
  }
  // The request stays until it is cleared, and would stop the next statement as well.
  clear_interrupt();
  {
    // The block ends the query before the connection it belongs to is freed.
    const SqlQueryRef q = g_db->query("SELECT 6 * 7");
    ASSERT_TRUE(q->step());
    EXPECT_EQ(q->text(0), "42");
  }
  g_db_free();
}

}  // namespace
