// What every backend of SqlDatabase does alike, run against each engine.
#include "sql/sql_database.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "sql/pg_database.h"
#include "sql/sqlite_database.h"
#include "unit/sql/pg_test_server.h"

namespace {

// The parameter of every test below; each TEST_P body runs once per value listed in
// INSTANTIATE_TEST_SUITE_P.
enum class Engine { kSQLite, kPostgreSQL };

// Anything but kSQLite is named "PostgreSQL", so a further engine needs its own branch here. The
// names end up in test names, where GoogleTest accepts letters, digits and underscores, so they
// hold no spaces or dashes.
const char* name_of(Engine engine) { return engine == Engine::kSQLite ? "SQLite" : "PostgreSQL"; }

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Engine. With it, a failure message shows the engine's name rather than a bare value.
void PrintTo(Engine engine, std::ostream* os) { *os << name_of(engine); }

// Gives the last part of the test name: the ColumnMap test on SQLite becomes
// Engines/SqlDatabaseTest.ColumnMap/SQLite. The result has to differ for each engine, since
// GoogleTest wants unique names.
std::string engine_name(const testing::TestParamInfo<Engine>& info) { return name_of(info.param); }

// A fresh connection for every test: an in-memory SQLite database, or the
// test server with a new schema of its own for the permanent tables.
class SqlDatabaseTest : public testing::TestWithParam<Engine> {
 protected:
  // db_ is set only once the connection has opened. An ASSERT that fails earlier returns from here
  // with schema_ still empty, GoogleTest skips the test body, and TearDown then leaves the null
  // db_ alone.
  void SetUp() override {
    if (GetParam() == Engine::kSQLite) {
      auto lite = std::make_unique<SQLiteDatabase>();
      // What initialize() writes to stderr is swallowed to keep the test output short. The capture
      // has to end before the ASSERT below can return, because GoogleTest allows one stderr
      // capture at a time; hence the result is parked in `ok`.
      testing::internal::CaptureStderr();
      const bool ok = lite->initialize(":memory:");
      testing::internal::GetCapturedStderr();
      ASSERT_TRUE(ok);
      db_ = std::move(lite);
    } else {
      SKIP_WITHOUT_SERVER();
      auto pg = std::make_unique<PgSqlDatabase>();
      ASSERT_TRUE(open_in_schema(*pg, test_schema()));
      // Set after the schema has been opened, as TearDown takes a non-empty name to mean that
      // there is a schema to drop and a connection to drop it with.
      schema_ = test_schema();
      db_ = std::move(pg);
    }
  }
  void TearDown() override {
    // CASCADE takes the tables and views inside the schema along. PostgreSQL refuses any ordinary
    // statement in a transaction that has already failed, so a test that opens one must end it
    // with COMMIT or ROLLBACK before it gets here.
    if (!schema_.empty()) db_->execute("DROP SCHEMA " + schema_ + " CASCADE");
  }

  SqlDatabase& db() { return *db_; }

  // Every row of `sql` read sequentially, its cells joined by "|", a NULL
  // cell shown as "<NULL>".
  std::vector<std::string> rows(const std::string& sql,
                                const std::vector<std::string>& params = {}) {
    // The temporary query object lives until the end of this full expression, which is long enough
    // for rows_of() to read all its rows.
    return rows_of(db().query(sql, params));
  }
  // The same with NULL parameters where `nulls` says so.
  std::vector<std::string> rows(const std::string& sql, const std::vector<std::string>& params,
                                const std::vector<bool>& nulls) {
    return rows_of(db().query(sql, params, nulls));
  }

  // Expects a query that has not been stepped yet, and uses it up. No rows give an empty vector,
  // while one row with a single empty text gives a vector with one empty string. A "|" inside a
  // cell is not escaped, so expected values have to be chosen with that in mind.
  static std::vector<std::string> rows_of(const SqlQueryRef& q) {
    std::vector<std::string> result;
    while (q->step()) {
      std::string row;
      for (unsigned int c = 0; c < q->num_cols(); ++c) {
        if (c > 0) row += "|";
        // isNULL() has to be asked first, because text() gives an empty string for a NULL too.
        row += q->isNULL(c) ? "<NULL>" : q->text(c);
      }
      result.push_back(row);
    }
    return result;
  }

 private:
  std::unique_ptr<SqlDatabase> db_;
  // Stays empty for SQLite, whose in-memory database vanishes with its connection.
  std::string schema_;
};

INSTANTIATE_TEST_SUITE_P(Engines, SqlDatabaseTest,
                         testing::Values(Engine::kSQLite, Engine::kPostgreSQL), engine_name);

TEST_P(SqlDatabaseTest, PlaceholdersAndQuoting) {
  // Indexes count from 0 and placeholders from 1. The last pair is the largest 32-bit unsigned
  // value: adding 1 in 32 bits would wrap to "$0", so the sum has to be made in a wider type.
  const std::vector<std::pair<unsigned int, std::string>> placeholders = {
      {0, "$1"}, {1, "$2"}, {9, "$10"}, {4294967295u, "$4294967296"}};
  for (const auto& [index, text] : placeholders) EXPECT_EQ(db().placeholder(index), text) << index;

  // A quote inside a name is doubled and the whole is then wrapped in quotes. A name of two quotes
  // thus becomes six: two doubled to four, plus the outer pair.
  const std::vector<std::pair<std::string, std::string>> quoted = {
      {"n", "\"n\""},
      {"N", "\"N\""},
      {"", "\"\""},
      {"a\"b", "\"a\"\"b\""},
      {"\"\"", "\"\"\"\"\"\""},
      {"x\"; DROP TABLE t; --", "\"x\"\"; DROP TABLE t; --\""},
  };
  for (const auto& [name, text] : quoted) EXPECT_EQ(db().quote_field(name), text) << name;

  // The engine reads the quoted names back as they were.
  const std::vector<std::string> names = {"a\"b", "x y", "select", "1st", "x\"; DROP TABLE t; --"};
  // The table's name holds a dot as well as a quote. Inside quotes the dot is part of the name and
  // does not separate a schema from a table.
  std::string create = "CREATE TABLE " + db().quote_field("t.a\"b") + " (";
  std::string insert = "INSERT INTO " + db().quote_field("t.a\"b") + " VALUES (";
  std::vector<std::string> values;
  for (unsigned int i = 0; i < names.size(); ++i) {
    create += (i > 0 ? ", " : "") + db().quote_field(names[i]) + " text";
    insert += (i > 0 ? ", " : "") + db().placeholder(i);
    // The values v0, v1 and so on differ per column, so that a mixed-up column or parameter shows.
    values.push_back("v" + std::to_string(i));
  }
  db().execute(create + ")");
  db().query(insert + ")", values);
  const SqlQueryRef q = db().query("SELECT * FROM " + db().quote_field("t.a\"b"));
  // Fatal, unlike the checks in the loop, because the loop reads as many columns as there are
  // names.
  ASSERT_EQ(q->num_cols(), names.size());
  ASSERT_TRUE(q->step());
  for (unsigned int i = 0; i < names.size(); ++i) {
    EXPECT_EQ(q->col_name(i), names[i]);
    EXPECT_EQ(q->text(i), values[i]) << names[i];
  }
}

TEST_P(SqlDatabaseTest, SequentialAndCompleteAccess) {
  db().execute("CREATE TABLE t (n integer, a integer, b text)");
  // Three statements in one text. The second row has a NULL next to an empty text, the third a
  // NULL text, so that both kinds of emptiness meet both columns' checks.
  db().execute(
      "INSERT INTO t VALUES (1, 10, 'x'); INSERT INTO t VALUES (2, NULL, ''); "
      "INSERT INTO t VALUES (3, 30, NULL)");
  const std::string sql = "SELECT a, b AS bee FROM t ORDER BY n";
  struct Cell {
    bool null;
    std::string text;
  };
  // NULL and the empty text read alike but for isNULL.
  const std::vector<std::vector<Cell>> expected = {
      {{false, "10"}, {false, "x"}},
      {{true, ""}, {false, ""}},
      {{false, "30"}, {true, ""}},
  };

  const SqlQueryRef seq = db().query(sql);
  ASSERT_EQ(seq->num_cols(), 2u);
  EXPECT_EQ(seq->col_name(0), "a");
  EXPECT_EQ(seq->col_name(1), "bee");
  for (unsigned int r = 0; r < expected.size(); ++r) {
    ASSERT_TRUE(seq->step()) << r;
    // Rows count from 0, and step() has to come first: after the first step() the current row is
    // 0.
    EXPECT_EQ(seq->current_row(), r);
    for (unsigned int c = 0; c < 2; ++c) {
      EXPECT_EQ(seq->isNULL(c), expected[r][c].null) << r << "," << c;
      EXPECT_EQ(seq->text(c), expected[r][c].text) << r << "," << c;
    }
  }
  EXPECT_FALSE(seq->step());

  const SqlQueryRef all = db().query(sql);
  // Loads the whole result, after which cells are addressed by row and column instead of by
  // step().
  all->read_complete();
  all->read_complete();  // Does nothing more.
  ASSERT_EQ(all->num_rows(), 3u);
  ASSERT_EQ(all->num_cols(), 2u);
  // Reads backwards, last cell first, to show that access after read_complete() does not depend on
  // order. The test `r-- > 0` compares before it decrements, so the body sees 2, 1, 0 and the
  // unsigned counter is never used after it wraps.
  for (unsigned int r = 3; r-- > 0;) {
    for (unsigned int c = 2; c-- > 0;) {
      EXPECT_EQ(all->isNULL(r, c), expected[r][c].null) << r << "," << c;
      EXPECT_EQ(all->text(r, c), expected[r][c].text) << r << "," << c;
    }
  }
}

TEST_P(SqlDatabaseTest, ColumnMap) {
  // The name x stands for columns 0 and 2. The map keeps the later one, so find_col("x") gives 2.
  // Names are matched with their case, so "X" is unknown.
  const SqlQueryRef q = db().query("SELECT 1 AS x, 2 AS y, 3 AS x");
  EXPECT_FALSE(q->exist_col("x"));  // Empty before read_colmap.
  q->read_colmap();
  EXPECT_TRUE(q->exist_col("x"));
  EXPECT_EQ(q->find_col("x"), 2u);
  EXPECT_EQ(q->find_col("y"), 1u);
  EXPECT_FALSE(q->exist_col("X"));
  // Caught by hand rather than with EXPECT_THROW because the message is compared whole: it has to
  // carry both the SQL text and the missing column.
  try {
    q->find_col("X");
    ADD_FAILURE() << "find_col did not fail";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(),
                 "SQL query SELECT 1 AS x, 2 AS y, 3 AS x\nColumn X not found in result!");
  }
}

TEST_P(SqlDatabaseTest, ParametersAreCopiedAndBoundAsText) {
  db().execute("CREATE TABLE p (n integer, v text)");
  // Texts that a number, a NULL or a piece of SQL would not give back as they are.
  const std::vector<std::string> values = {
      "", "007", "1e3", " 5 ", "NULL", "it's'); DROP TABLE p; --", "$1", "\xc3\xa9"};
  // The row number goes in as n, so that ORDER BY n gives the rows back in the order of `values`
  // and the two vectors can be compared directly.
  for (size_t k = 0; k < values.size(); ++k) {
    db().query("INSERT INTO p (n, v) VALUES ($1, $2)", {std::to_string(k), values[k]});
  }
  EXPECT_EQ(rows("SELECT v FROM p ORDER BY n"), values);
  // Neither the empty text nor the word NULL may have become a real NULL.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM p WHERE v IS NULL"), std::vector<std::string>{"0"});
  // Text "007" is at index 1 and "1e3" at index 2. Had they been stored as numbers, they would
  // have come back as 7 and 1000 and these comparisons would find nothing.
  EXPECT_EQ(rows("SELECT n FROM p WHERE v = '007'"), std::vector<std::string>{"1"});
  EXPECT_EQ(rows("SELECT n FROM p WHERE v = $1", {"1e3"}), std::vector<std::string>{"2"});

  // A placeholder names its parameter wherever it stands, also out of order
  // and used twice.
  EXPECT_EQ(rows("SELECT $2, $1, $2", {"a", "b"}), std::vector<std::string>{"b|a|b"});

  // The values of a temporary vector still serve the rows read after the call.
  const SqlQueryRef q =
      db().query("SELECT $1 AS v UNION ALL SELECT $2", std::vector<std::string>{"first", "second"});
  // The vector of parameters was destroyed at the end of the declaration above, before this first
  // step(). Whatever the rows still need has to have been copied by then.
  ASSERT_TRUE(q->step());
  EXPECT_EQ(q->text(0), "first");
  ASSERT_TRUE(q->step());
  EXPECT_EQ(q->text(0), "second");

  // Ten parameters, so that $10 appears: it has to be read as the tenth parameter, not as $1
  // followed by a 0.
  std::vector<std::string> ten;
  std::string sql = "SELECT ";
  for (unsigned int i = 0; i < 10; ++i) {
    ten.push_back("p" + std::to_string(i + 1));
    sql += (i > 0 ? ", " : "") + db().placeholder(i);
  }
  EXPECT_EQ(rows(sql, ten), std::vector<std::string>{"p1|p2|p3|p4|p5|p6|p7|p8|p9|p10"});
}

TEST_P(SqlDatabaseTest, ParametersMarkedAsNullAreBoundAsNull) {
  db().execute("CREATE TABLE n (seq integer, i bigint, v text)");
  struct Case {
    std::string what;
    std::vector<std::string> params;
    std::vector<bool> nulls;
    std::string expected;  // The row stored, as rows() shows it.
  };
  // A NULL parameter's text does not count; the others stay as they are.
  const std::vector<Case> cases = {
      {"none", {"5", ""}, {false, false}, "5|"},
      {"a number", {"", "x"}, {true, false}, "<NULL>|x"},
      {"a text with a text given", {"7", "ignored"}, {false, true}, "7|<NULL>"},
      {"both", {"", ""}, {true, true}, "<NULL>|<NULL>"},
  };
  // The cases supply $2 and $3; the loop below puts the row number in front as $1.
  const std::string insert = "INSERT INTO n (seq, i, v) VALUES ($1, $2, $3)";
  // By query(), by execute_deferred() outside and inside a transaction.
  for (int way = 0; way < 3; ++way) {
    // Each way starts with an empty table, so rows left by the previous one cannot make up for
    // missing ones.
    db().execute("DELETE FROM n");
    if (way == 2) db().execute("BEGIN");
    for (size_t k = 0; k < cases.size(); ++k) {
      // Parameters and flags grow in step, as flag k belongs to parameter k. Case 1 gives {"1",
      // "", "x"} with {false, true, false}. Its empty text would be no valid bigint on PostgreSQL,
      // so the insert works there only if the flag is heeded.
      std::vector<std::string> params = {std::to_string(k)};
      params.insert(params.end(), cases[k].params.begin(), cases[k].params.end());
      std::vector<bool> nulls = {false};
      nulls.insert(nulls.end(), cases[k].nulls.begin(), cases[k].nulls.end());
      if (way == 0) {
        db().query(insert, params, nulls);
      } else {
        db().execute_deferred(insert, params, nulls);
      }
    }
    // Deferred statements may still be waiting, so they are flushed before the COMMIT and before
    // the rows are read.
    db().flush();
    if (way == 2) db().execute("COMMIT");
    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back(c.expected);
    EXPECT_EQ(rows("SELECT i, v FROM n ORDER BY seq"), expected) << "way " << way;
  }
  // A NULL in a query.
  EXPECT_EQ(rows("SELECT COALESCE($1, 'was null'), $2", {"given", "b"}, {true, false}),
            std::vector<std::string>{"was null|b"});
}

TEST_P(SqlDatabaseTest, RowInserterStoresNullValuesAsNull) {
  db().execute("CREATE TABLE r (seq integer, i bigint, d double precision, v text)");
  db().execute("BEGIN");
  // The column list fixes the positions that the shapes refer to: seq is 0, i is 1, d is 2 and v
  // is 3.
  const auto inserter = db().row_inserter("r", {"seq", "i", "d", "v"});
  ASSERT_EQ(inserter->add_shape("INSERT INTO r (seq,i,d,v) VALUES ($1,$2,$3,$4)", {0, 1, 2, 3}),
            0u);
  // The index list says which column each parameter fills: {3, 0} means that $1 is v and $2 is
  // seq. add_shape() returns the number that insert() takes, counting from 0.
  ASSERT_EQ(inserter->add_shape("INSERT INTO r (v,seq) VALUES ($1,$2)", {3, 0}), 1u);
  // The second row ends in an empty text and the third in the text \N, which is how COPY's text
  // format writes a NULL. Both have to come back as texts, apart from the real NULLs around them.
  const std::vector<std::vector<SqlValue>> all = {
      {SqlValue::read("0"), SqlValue::null(), SqlValue::null(), SqlValue::null()},
      {SqlValue::read("1"), SqlValue::read("10"), SqlValue::read("2.5"), SqlValue::of_text("")},
      {SqlValue::read("2"), SqlValue::read("-3"), SqlValue::null(), SqlValue::of_text("\\N")},
  };
  for (const std::vector<SqlValue>& values : all) inserter->insert(0, values.data());
  // The values follow the shape's parameters, not the column list: v first, then seq. The columns
  // i and d, which this shape leaves out, become NULL by default.
  const std::vector<SqlValue> partial = {SqlValue::null(), SqlValue::read("3")};
  inserter->insert(1, partial.data());
  // Comes before the COMMIT, so that rows still held by the inserter go in with this transaction.
  inserter->flush();
  db().execute("COMMIT");
  EXPECT_EQ(rows("SELECT seq, i, d, v FROM r ORDER BY seq"),
            (std::vector<std::string>{"0|<NULL>|<NULL>|<NULL>", "1|10|2.5|", "2|-3|<NULL>|\\N",
                                      "3|<NULL>|<NULL>|<NULL>"}));
}

TEST_P(SqlDatabaseTest, RowInserterFailsOnANullAsTheRowsOwnStatement) {
  db().execute("CREATE TABLE f (seq integer, v text NOT NULL)");
  const std::string insert = "INSERT INTO f (seq,v) VALUES ($1,$2)";
  // Rows before and after the NULL one; on PostgreSQL the NULL fails the COPY,
  // and the rows sent again must keep it a NULL.
  const auto run = [&](bool by_inserter) {
    // If neither run failed, both would return this text and the comparison of the two would hold;
    // the check for the "SQL query" prefix further down is what rules that out.
    std::string error = "(no error)";
    db().execute("BEGIN");
    {
      // Declared in the inner block so that the inserter is gone before the ROLLBACK that follows
      // the block.
      std::unique_ptr<SqlRowInserter> inserter;
      if (by_inserter) {
        inserter = db().row_inserter("f", {"seq", "v"});
        inserter->add_shape(insert, {0, 1});
      }
      try {
        for (int i = 0; i < 6; ++i) {
          const std::string seq = std::to_string(i);
          if (by_inserter) {
            const std::vector<SqlValue> values = {
                SqlValue::of_text(seq), i == 3 ? SqlValue::null() : SqlValue::of_text("x")};
            inserter->insert(0, values.data());
          } else {
            // The flags mark only v, and only in row 3. The "x" passed with it does not count
            // then.
            db().execute_deferred(insert, {seq, "x"}, {false, i == 3});
          }
        }
        // The error may come out of an insert or only out of one of these flushes, so both stand
        // inside the try.
        if (inserter) inserter->flush();
        db().flush();
      } catch (const std::runtime_error& e) {
        error = e.what();
      }
    }
    // Ends the failed transaction and empties the table, which lets the second run start from the
    // same state as the first.
    db().execute("ROLLBACK");
    return error;
  };
  const std::string by_statement = run(false);
  EXPECT_EQ(run(true), by_statement);
  // rfind() with position 0 looks at the start only, so this tests for a prefix: the message has
  // to name the row's own INSERT.
  EXPECT_EQ(by_statement.rfind("SQL query " + insert + "\n", 0), 0u) << by_statement;
  EXPECT_EQ(rows("SELECT COUNT(*) FROM f"), std::vector<std::string>{"0"});
}

TEST_P(SqlDatabaseTest, FailuresRaiseSqlQueryErrorsAndLeaveTheConnectionUsable) {
  // The first row, 1, is fine. The second is the smallest 64-bit integer, whose absolute value
  // does not fit into 64 bits. It is written as -9223372036854775807 - 1 because
  // 9223372036854775808 by itself is already too large for a 64-bit integer.
  const std::string overflow =
      "SELECT abs(v) FROM (SELECT 1 AS v UNION ALL SELECT -9223372036854775807 - 1) AS s";
  struct Case {
    std::string sql;
    std::function<void(SqlDatabase&)> action;
  };
  const std::vector<Case> cases = {
      {"SELEC 1", [](SqlDatabase& d) { d.execute("SELEC 1"); }},
      {"INSERT INTO nope VALUES (1)",
       [](SqlDatabase& d) { d.execute("INSERT INTO nope VALUES (1)"); }},
      {"SELEC 1", [](SqlDatabase& d) { d.query("SELEC 1"); }},
      {"SELECT * FROM nope", [](SqlDatabase& d) { d.query("SELECT * FROM nope"); }},
      {"SELECT * FROM nope WHERE a = $1",
       [](SqlDatabase& d) { d.query("SELECT * FROM nope WHERE a = $1", {"1"}); }},
      // The second row overflows: raised by query() or by a later step().
      {overflow,
       [&](SqlDatabase& d) {
         // The query is stepped to its end, because an engine that computes rows on demand meets
         // the second row only then.
         const SqlQueryRef q = d.query(overflow);
         while (q->step()) {
         }
       }},
      {overflow, [&](SqlDatabase& d) { d.query(overflow)->read_complete(); }},
  };
  for (const Case& c : cases) {
    try {
      c.action(db());
      ADD_FAILURE() << c.sql << ": no error";
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("SQL query ", 0), 0u) << message;
      EXPECT_NE(message.find(c.sql), std::string::npos) << message;
    }
    // Run on the same connection after each failure, outside a transaction: an error must not
    // leave anything behind that blocks the next statement.
    EXPECT_EQ(rows("SELECT 6 * 7"), std::vector<std::string>{"42"}) << "after " << c.sql;
  }
}

TEST_P(SqlDatabaseTest, StatementWithoutRowsHasRunWhenQueryReturns) {
  db().query("CREATE TABLE a (x integer)");  // The result goes at once.
  EXPECT_TRUE(db().exist_table("a", false));
  // Held in a variable so that its result is still open while the next query reads the table. The
  // row has to be there although step() was never called on this one.
  const SqlQueryRef insert = db().query("INSERT INTO a VALUES ($1)", {"5"});  // Never stepped.
  EXPECT_EQ(rows("SELECT x FROM a"), std::vector<std::string>{"5"});

  // execute() runs every statement of its text.
  db().execute("CREATE TABLE b (x integer); CREATE TABLE c (x integer)");
  EXPECT_TRUE(db().exist_table("b", false));
  EXPECT_TRUE(db().exist_table("c", false));
}

TEST_P(SqlDatabaseTest, ExistTableTellsTemporaryFromPermanentTables) {
  // One table of each kind and one name that is used for both, so that the two lookups have to be
  // told apart; the views check that only tables are counted.
  db().execute("CREATE TEMPORARY TABLE only_temp (v text)");
  db().execute("CREATE TABLE only_perm (v text)");
  db().execute("CREATE TABLE both_kinds (v text)");
  db().execute("CREATE TEMPORARY TABLE both_kinds (v text)");
  db().execute("CREATE VIEW a_view AS SELECT 1 AS v");
  db().execute("CREATE TEMPORARY VIEW a_temp_view AS SELECT 1 AS v");
  struct Case {
    std::string name;
    bool temporary, permanent;
  };
  const std::vector<Case> cases = {
      {"only_temp", true, false},    {"only_perm", false, true},
      {"both_kinds", true, true},    {"a_view", false, false},     // Views are no tables.
      {"a_temp_view", false, false}, {"ONLY_PERM", false, false},  // Exactly that name.
      {"only_per", false, false},    {"only_perm' OR '1'='1", false, false},
      {"nothing", false, false},
  };
  // "only_per" would be found by a prefix match, and the name with OR '1'='1 would be found if it
  // were pasted into the lookup's SQL instead of being treated as a name.
  for (const Case& c : cases) {
    EXPECT_EQ(db().exist_table(c.name, true), c.temporary) << c.name;
    EXPECT_EQ(db().exist_table(c.name, false), c.permanent) << c.name;
  }
}

TEST_P(SqlDatabaseTest, QualifiedTableNamesTheTemporaryOrThePermanentTable) {
  // Names that only quoting keeps whole, and one whose unquoted form differs.
  const std::vector<std::string> names = {"both", "Mixed Case", "dot.ted", "a\"b", "x'y", "-- z"};
  for (const std::string& name : names) {
    // The permanent table is made through its qualified name, the temporary one through the plain
    // quoted name with TEMPORARY.
    db().execute("CREATE TABLE " + db().qualified_table(name, false) + " (v text)");
    db().execute("CREATE TEMPORARY TABLE " + db().quote_field(name) + " (v text)");
    ASSERT_TRUE(db().exist_table(name, true)) << name;
    ASSERT_TRUE(db().exist_table(name, false)) << name;
    const std::string temp = db().qualified_table(name, true);
    const std::string perm = db().qualified_table(name, false);
    // While both tables exist, a bare name means the temporary one on either engine. Without the
    // qualification both rows would land there and the two reads below would not differ.
    db().query("INSERT INTO " + temp + " VALUES ($1)", {"temp"});
    db().query("INSERT INTO " + perm + " VALUES ($1)", {"perm"});
    EXPECT_EQ(rows("SELECT v FROM " + temp), std::vector<std::string>{"temp"}) << name;
    EXPECT_EQ(rows("SELECT v FROM " + perm), std::vector<std::string>{"perm"}) << name;

    // As the importer replaces the temporary table.
    db().execute("DROP TABLE " + temp);
    // With the temporary table gone, the temporary name has to be unknown, while the permanent
    // table keeps its row.
    EXPECT_FALSE(db().exist_table(name, true)) << name;
    EXPECT_TRUE(db().exist_table(name, false)) << name;
    EXPECT_EQ(rows("SELECT v FROM " + perm), std::vector<std::string>{"perm"}) << name;
  }
  // The table "dot.ted" has to be one name and not be split at the dot, and "Mixed Case" must not
  // be found in lower case.
  EXPECT_FALSE(db().exist_table("dot", false));
  EXPECT_FALSE(db().exist_table("ted", false));
  EXPECT_FALSE(db().exist_table("mixed case", false));
}

// The texts of `values` as SqlValues, read for numbers.
std::vector<SqlValue> read_values(const std::vector<std::string>& values) {
  std::vector<SqlValue> read;
  for (const std::string& v : values) read.push_back(SqlValue::read(v));
  return read;
}

TEST_P(SqlDatabaseTest, RowInserterLandsRowsAsTheirStatementsWould) {
  db().execute("CREATE TABLE r (seq integer, a text, b text, c text)");
  struct Row {
    size_t shape;
    std::vector<std::string> values;
  };
  // Texts that COPY and quoting must carry unchanged.
  const std::vector<std::string> texts = {
      "", "\\", "\\N", "\\\\N", "a\tb", "a\nb", "a\rb", "\r", "it's",   "\"q\"",
      "$1", "NULL", "\xc3\xa9", " 5 ", "\\.", "\\t", "x\x01y"};
  std::vector<Row> input;
  // The shape changes with every row. Shape 0 puts the text in column a, shape 1 puts it in c with
  // seq last, and shape 2 sends seq alone. Row 1, a single backslash, goes in as {"\", "1"} and
  // comes back as 1|<NULL>|<NULL>|\.
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string seq = std::to_string(i);
    input.push_back({i % 3, i % 3 == 0   ? std::vector<std::string>{seq, texts[i], "b", "c"}
                            : i % 3 == 1 ? std::vector<std::string>{texts[i], seq}
                                         : std::vector<std::string>{seq}});
  }
  db().execute("BEGIN");
  const auto inserter = db().row_inserter("r", {"seq", "a", "b", "c"});
  ASSERT_EQ(inserter->add_shape("INSERT INTO r (seq,a,b,c) VALUES ($1,$2,$3,$4)", {0, 1, 2, 3}), 0u);
  ASSERT_EQ(inserter->add_shape("INSERT INTO r (c,seq) VALUES ($1,$2)", {3, 0}), 1u);
  ASSERT_EQ(inserter->add_shape("INSERT INTO r (seq) VALUES ($1)", {0}), 2u);
  // The vector behind data() lives only until this statement ends, so insert() may use the pointer
  // during the call but must not keep it.
  for (const Row& row : input) inserter->insert(row.shape, read_values(row.values).data());
  inserter->flush();
  db().execute("COMMIT");

  std::vector<std::string> expected;
  for (size_t i = 0; i < texts.size(); ++i) {
    const std::string seq = std::to_string(i);
    expected.push_back(i % 3 == 0   ? seq + "|" + texts[i] + "|b|c"
                       : i % 3 == 1 ? seq + "|<NULL>|<NULL>|" + texts[i]
                                    : seq + "|<NULL>|<NULL>|<NULL>");
  }
  EXPECT_EQ(rows("SELECT seq, a, b, c FROM r ORDER BY seq"), expected);
}

TEST_P(SqlDatabaseTest, RowInserterFailsAsTheRowsOwnStatement) {
  db().execute("CREATE TABLE f (seq integer NOT NULL, v integer CHECK (v < 100))");
  const std::string both = "INSERT INTO f (seq,v) VALUES ($1,$2)";
  const std::string only_v = "INSERT INTO f (v) VALUES ($1)";
  struct Case {
    std::string what;
    bool without_seq;  // The failing row leaves seq out.
    std::string v;
  };
  // Each case breaks a different rule. The text "x" is refused by PostgreSQL as no integer; SQLite
  // keeps it as text, which sorts above every number, so that v < 100 fails there. The last case
  // leaves out seq, which is NOT NULL and has no default.
  const std::vector<Case> cases = {
      {"a value the check rejects", false, "200"},
      {"a text for a number", false, "x"},
      {"a missing value", true, "5"},
  };
  // Three rows, the failing one, two more.
  std::unique_ptr<SqlRowInserter> inserter;
  // Runs the same six rows whichever way `row` sends them, and returns the error's text. Apart
  // from row 3, v is the row's own number, from 0 to 5, and passes the check.
  const auto run = [&](const Case& c, const std::function<void(bool, int, const std::string&)>& row) {
    std::string error = "(no error)";
    db().execute("BEGIN");
    try {
      for (int i = 0; i < 6; ++i) {
        if (i == 3) {
          row(c.without_seq, i, c.v);
        } else {
          row(false, i, std::to_string(i));
        }
      }
      // Brings out errors of statements that were deferred and have not been sent yet.
      db().flush();
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    inserter.reset();  // Before its transaction ends.
    db().execute("ROLLBACK");
    return error;
  };
  for (const Case& c : cases) {
    const std::string by_statement = run(c, [&](bool without_seq, int i, const std::string& v) {
      if (without_seq) {
        db().execute_deferred(only_v, {v});
      } else {
        db().execute_deferred(both, {std::to_string(i), v});
      }
    });
    const std::string by_inserter = run(c, [&](bool without_seq, int i, const std::string& v) {
      // Built at the first row because run() has begun the transaction by then. run() resets the
      // inserter at its end, so each case gets a new one.
      if (!inserter) {
        inserter = db().row_inserter("f", {"seq", "v"});
        inserter->add_shape(both, {0, 1});
        // This becomes shape 1: its one parameter fills column 1, v, and seq is left out of the
        // statement.
        inserter->add_shape(only_v, {1});
      }
      if (without_seq) {
        inserter->insert(1, read_values({v}).data());
      } else {
        inserter->insert(0, read_values({std::to_string(i), v}).data());
      }
      // Row 5 is the last, and flushing here keeps the call inside run()'s try. If an earlier
      // insert has thrown, this is never reached.
      if (i == 5) inserter->flush();
    });
    // The two texts have to be equal, so a caller cannot tell from the error which way the row was
    // sent.
    EXPECT_EQ(by_inserter, by_statement) << c.what;
    EXPECT_EQ(by_statement.rfind("SQL query INSERT INTO f ", 0), 0u) << by_statement;
    EXPECT_EQ(rows("SELECT COUNT(*) FROM f"), std::vector<std::string>{"0"}) << c.what;
  }
}

// A text with a NUL byte is kept whole where the engine can (SQLite), and
// refused on every path where it cannot (PostgreSQL), never cut at the NUL.
TEST_P(SqlDatabaseTest, NulBytesInValuesAreKeptOrRefusedNeverCut) {
  db().execute("CREATE TABLE z (seq integer, v text)");
  const std::string insert = "INSERT INTO z (seq,v) VALUES ($1,$2)";
  // The length is given because a string built from the bare literal would end at the NUL and hold
  // only "ab".
  const std::string value("ab\0cd", 5);
  const bool refused = GetParam() == Engine::kPostgreSQL;
  // The call returns the reason for refusing, or an empty string where NUL bytes are accepted.
  EXPECT_EQ(db().nul_bytes_refused(), refused ? "PostgreSQL text cannot hold NUL bytes" : "");
  const std::string error =
      refused ? "SQL query " + insert +
                    "\nFailed : parameter $2 holds a NUL byte: PostgreSQL text cannot hold NUL bytes"
              : "(no error)";
  const std::vector<std::pair<std::string, std::function<void()>>> paths = {
      {"query", [&] { db().query(insert, {"1", value}); }},
      {"query with NULLs", [&] { db().query(insert, {"2", value}, {false, false}); }},
      {"deferred", [&] { db().execute_deferred(insert, {"3", value}); }},
      {"row inserter",
       [&] {
         // Local to this path, so it is destroyed before the loop ends the transaction. Row 4 is
         // harmless and comes first, so that on PostgreSQL the refusal meets a row already handed
         // over.
         const auto inserter = db().row_inserter("z", {"seq", "v"});
         inserter->add_shape(insert, {0, 1});
         inserter->insert(0, read_values({"4", "x"}).data());
         inserter->insert(0, read_values({"5", value}).data());
         inserter->flush();
       }},
  };
  for (const auto& [what, path] : paths) {
    // Each path has its own transaction, so a refused one can be rolled back without touching the
    // others.
    db().execute("BEGIN");
    std::string got = "(no error)";
    try {
      path();
      db().flush();
    } catch (const std::runtime_error& e) {
      got = e.what();
    }
    EXPECT_EQ(got, error) << what;
    db().execute(refused ? "ROLLBACK" : "COMMIT");
  }
  // A NULL is no text, and goes in.
  EXPECT_NO_THROW(db().query(insert, {"6", value}, {false, true}));
  const SqlQueryRef q = db().query("SELECT v FROM z WHERE v IS NOT NULL ORDER BY seq");
  std::vector<std::string> stored;
  while (q->step()) stored.push_back(q->text(0));
  // On SQLite rows 1, 2, 3 and 5 hold the full five bytes and row 4 holds "x"; std::string
  // compares past the NUL, so a cut "ab" would differ. On PostgreSQL every path was rolled back,
  // and row 6, a NULL, is filtered out by the query on both engines.
  const std::vector<std::string> expected =
      refused ? std::vector<std::string>{}
              : std::vector<std::string>{value, value, value, "x", value};
  EXPECT_EQ(stored, expected);
}

}  // namespace
