// The statistics and scalar SQL functions on both engines with the same expected values: the
// SQLite extension, and the schema that `zarquel install-functions` puts on a PostgreSQL server
// (installed here into a database of this test's own, which is dropped at the end).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "sql/pg_database.h"
#include "sql/pg_functions.h"
#include "sql/sqlite_database.h"
#include "unit/sql/pg_test_server.h"

namespace {

enum class Engine { kSQLite, kPostgreSQL };

const char* name_of(Engine engine) { return engine == Engine::kSQLite ? "SQLite" : "PostgreSQL"; }

void PrintTo(Engine engine, std::ostream* os) { *os << name_of(engine); }

// Names the test instances after their engine, which gives
// Engines/Statistics.ScalarFunctions/SQLite and the same with PostgreSQL; gtest takes letters,
// digits and underscores in this part and needs the names to differ.
std::string engine_name(const testing::TestParamInfo<Engine>& info) { return name_of(info.param); }

// The process id keeps runs side by side on one server apart. It stays the same through the
// process, so create(), SetUp() and drop() arrive at the same name.
std::string database_name() { return "zq_statistics_" + std::to_string(getpid()); }

template <typename Db>
bool open_quietly(Db& db, const std::string& param) {
  // gtest can hold one capture of standard error at a time, so it is read back before returning.
  // The text is dropped, and a failed connection shows in the result alone.
  testing::internal::CaptureStderr();
  const bool ok = db.initialize(param);
  testing::internal::GetCapturedStderr();
  return ok;
}

// The PostgreSQL database with the functions, made anew for a suite and dropped after it.
struct FunctionDatabase {
  static void create() {
    // Nothing is created without a server; the tests that need one skip themselves.
    if (test_server() == nullptr) return;
    PgSqlDatabase admin;
    if (!open_quietly(admin, test_server())) return;
    admin.execute("SET client_min_messages TO warning");
    // A process that ended early may have left a database under a reused process id, and CREATE
    // DATABASE fails on an existing name. The two statements go in separate calls because
    // PostgreSQL refuses both inside a transaction, and several statements sent in one string run
    // as one.
    admin.execute("DROP DATABASE IF EXISTS " + database_name());
    admin.execute("CREATE DATABASE " + database_name());
    PgSqlDatabase target;
    // The name is added as one more keyword=value pair, so the configured connection string has to
    // be in that form, not a URI.
    if (!open_quietly(target, std::string(test_server()) + " dbname=" + database_name())) return;
    install_pg_functions(target);
    // Installing twice replaces the functions.
    install_pg_functions(target);
  }
  static void drop() {
    if (test_server() == nullptr) return;
    PgSqlDatabase admin;
    // Dropping needs a connection to another database, since PostgreSQL does not drop one that a
    // session is still using. The connections of the tests are closed by then, as each fixture
    // object ends with its test.
    if (open_quietly(admin, test_server())) {
      admin.execute("SET client_min_messages TO warning");
      admin.execute("DROP DATABASE IF EXISTS " + database_name());
    }
  }
};

// Each test runs once per engine on a connection of its own. The tests write SQL that both engines
// accept and read results as text, so one table of expected values serves for both.
class Statistics : public testing::TestWithParam<Engine> {
 protected:
  static void SetUpTestSuite() { FunctionDatabase::create(); }
  static void TearDownTestSuite() { FunctionDatabase::drop(); }

  void SetUp() override {
    if (GetParam() == Engine::kSQLite) {
      auto lite = std::make_unique<SQLiteDatabase>();
      ASSERT_TRUE(open_quietly(*lite, ":memory:"));
      db_ = std::move(lite);
    } else {
      // The macro returns from SetUp(), and gtest then leaves out the test body, so `db_` is not
      // used while still null.
      SKIP_WITHOUT_SERVER();
      auto pg = std::make_unique<PgSqlDatabase>();
      ASSERT_TRUE(open_quietly(*pg, std::string(test_server()) + " dbname=" + database_name()));
      db_ = std::move(pg);
    }
    // Temporary tables belong to the connection and vanish with it, so the fixed names start out
    // empty in each test. The four tables differ in the type of x, which lets the same values be
    // aggregated as each type.
    db_->execute("CREATE TEMPORARY TABLE ints(g INTEGER, x INTEGER)");
    db_->execute("CREATE TEMPORARY TABLE reals(g INTEGER, x DOUBLE PRECISION)");
    db_->execute("CREATE TEMPORARY TABLE bigints(g INTEGER, x BIGINT)");
    db_->execute("CREATE TEMPORARY TABLE numerics(g INTEGER, x NUMERIC)");
  }

  // The single value of the query `sql` as a number, NULL as nullopt.
  std::optional<double> value(const std::string& sql) {
    // An aggregate without GROUP BY gives one row even over an empty group, so a missing row is an
    // error in the test and not a NULL.
    const SqlQueryRef q = db_->query(sql);
    if (!q->step()) throw std::runtime_error("no row: " + sql);
    if (q->isNULL(0)) return std::nullopt;
    return std::strtod(q->text(0).c_str(), nullptr);
  }
  // The same as text, NULL as "<NULL>".
  std::string text(const std::string& sql) {
    const SqlQueryRef q = db_->query(sql);
    if (!q->step()) throw std::runtime_error("no row: " + sql);
    return q->isNULL(0) ? "<NULL>" : q->text(0);
  }

  std::unique_ptr<SqlDatabase> db_;
  // Counts on over all four tables within a test, so no two calls of group() share rows.
  int next_group_ = 0;

  // A new group of `table` holding the comma-separated `values` (NULL allowed, empty list:
  // an empty group); returns its condition.
  std::string group(const std::string& table, const std::string& values) {
    // The number is used up even when no row follows: for "" the loop does not run, and the
    // condition selects nothing.
    const int g = ++next_group_;
    size_t begin = 0;
    while (begin < values.size()) {
      // Cuts at the commas and puts each piece into the statement as it stands: "1,NULL,3" becomes
      // three inserts, the middle one a real NULL. The last piece has no comma after it and ends
      // with the string.
      size_t end = values.find(',', begin);
      if (end == std::string::npos) end = values.size();
      db_->execute("INSERT INTO " + table + " VALUES (" + std::to_string(g) + ", " +
                   values.substr(begin, end - begin) + ")");
      begin = end + 1;
    }
    // Starts with a space so that it can be appended directly to "SELECT variance(x)".
    return " FROM " + table + " WHERE g = " + std::to_string(g);
  }
};

INSTANTIATE_TEST_SUITE_P(Engines, Statistics,
                         testing::Values(Engine::kSQLite, Engine::kPostgreSQL), engine_name);

constexpr double kNull = std::numeric_limits<double>::quiet_NaN();  // expectation: NULL

struct AggregateCase {
  std::string aggregate;
  std::string values;
  double expected;
  double tolerance = 1e-12;  // relative; 5e-10 for t-table values of ten digits
};

void ExpectValue(double expected, const std::optional<double>& actual, const std::string& what,
                 double tolerance = 1e-12) {
  // NaN stands for an expected NULL and equals nothing, itself included, so it has to be
  // recognised before any comparison.
  if (std::isnan(expected)) {
    // The streamed part is evaluated only when the check fails, that is, when there is a value to
    // dereference.
    EXPECT_FALSE(actual.has_value()) << what << ": " << *actual;
    return;
  }
  ASSERT_TRUE(actual.has_value()) << what << ": NULL";
  // The tolerance is relative above 1 and absolute below: 100 may be off by 1e-10, 0.5 by 1e-12.
  EXPECT_NEAR(expected, *actual, tolerance * std::max(1.0, std::fabs(expected))) << what;
}

TEST_P(Statistics, AggregatesOverIntegersAndReals) {
  // The eight values have mean 5 and squared deviations adding up to 32, so the sample variance is
  // 32/7 and the standard error is the root of that over 8.
  const double sem8 = std::sqrt(32.0 / 7 / 8);
  // With p·n whole, a quantile is the mean of that value and the next, else the value at p·n
  // rounded up: for ten values 0.9 gives (9+10)/2 = 9.5 and 0.25 gives the third. Quartiles and
  // median agree with this. NULLs do not count. Below two values variance is 0 but sem and ci are
  // NULL; a tied mode is NULL. The pair 1,3 has standard error 1, so its interval is the t value
  // itself.
  const std::vector<AggregateCase> cases = {
      {"variance(x)", "2,4,4,4,5,5,7,9", 32.0 / 7},
      {"stdev(x)", "2,4,4,4,5,5,7,9", std::sqrt(32.0 / 7)},
      {"variance(x)", "1,NULL,3", 2.0},
      {"variance(x)", "5", 0.0},
      {"variance(x)", "", 0.0},
      {"stdev(x)", "NULL", 0.0},
      {"mode(x)", "1,2,2,3", 2},
      {"mode(x)", "1,1,2,2", kNull},
      {"mode(x)", "", kNull},
      {"mode(x)", "NULL,2,NULL,2,3", 2},
      {"median(x)", "3,1,2", 2},
      {"median(x)", "1,2,3,4", 2.5},
      {"median(x)", "1,1,1,2", 1},
      {"median(x)", "NULL,5", 5},
      {"median(x)", "", kNull},
      {"lower_quartile(x)", "1,2,3,4", 1.5},
      {"upper_quartile(x)", "1,2,3,4", 3.5},
      {"lower_quartile(x)", "5,4,3,2,1", 2},
      {"upper_quartile(x)", "1,2,3,4,5", 4},
      {"lower_quartile(x)", "NULL,1,2,NULL,3,4", 1.5},
      {"quantile(x, 0.9)", "1,2,3,4,5,6,7,8,9,10", 9.5},
      {"quantile(x, 1.0)", "1,2,3,4,5,6,7,8,9,10", 10},
      {"quantile(x, 0)", "1,2,3,4,5,6,7,8,9,10", 1},
      {"quantile(x, 0.25)", "1,2,3,4,5,6,7,8,9,10", 3},
      {"quantile(x, 2.0)", "1,2,3,4,5,6,7,8,9,10", kNull},
      {"quantile(x, NULL)", "1,2,3", kNull},
      {"sem(x)", "2,4,4,4,5,5,7,9", sem8},
      {"ci95(x)", "2,4,4,4,5,5,7,9", 2.364624252 * sem8, 5e-10},
      {"ci(x, 0.99)", "2,4,4,4,5,5,7,9", 3.499483297 * sem8, 5e-10},
      {"ci95(x)", "1,3", 1 / std::tan(0.025 * 3.141592653589793)},  // t(1) = cot(π q)
      {"ci(x, 0.5)", "1,3", 1.0},
      {"sem(x)", "5", kNull},
      {"ci95(x)", "NULL,5", kNull},
      {"ci(x, 0.9)", "", kNull},
  };
  for (const std::string table : {"ints", "reals", "bigints", "numerics"}) {
    for (const AggregateCase& c : cases) {
      const std::string what = c.aggregate + " of " + c.values + " in " + table;
      // group() inserts its rows while the query text is being put together, so they are there
      // when value() runs it.
      ExpectValue(c.expected, value("SELECT " + c.aggregate + group(table, c.values)), what,
                  c.tolerance);
    }
  }
}

TEST_P(Statistics, GroupsAndConfidenceAgainstStdev) {
  // Odd and even i give two groups of fifteen. For i = 5 the value is 25 % 17 + 1.25 = 9.25;
  // quarters survive the six decimals of to_string unchanged.
  for (int i = 1; i <= 30; ++i) {
    db_->execute("INSERT INTO reals VALUES (" + std::to_string(i % 2) + ", " +
                 std::to_string((i * i) % 17 + 0.25 * i) + ")");
  }
  // Dividing ci95 by the standard error computed from stdev leaves the bare t factor, whatever the
  // data; the sem column must come to 1 in the same way.
  const SqlQueryRef q = db_->query(
      "SELECT g, ci95(x) / (stdev(x) / sqrt(count(x))), sem(x) * sqrt(count(x)) / stdev(x), "
      "median(x) FROM reals GROUP BY g ORDER BY g");
  // Fifteen values per group: t(14, 0.95) = 2.144786688.
  for (int g = 0; g < 2; ++g) {
    ASSERT_TRUE(q->step());
    EXPECT_NEAR(2.144786688, std::strtod(q->text(1).c_str(), nullptr), 1e-9);
    EXPECT_NEAR(1.0, std::strtod(q->text(2).c_str(), nullptr), 1e-14);
  }
  EXPECT_FALSE(q->step());
}

TEST_P(Statistics, ScalarFunctions) {
  struct Case {
    std::string expression;
    std::string expected;
  };
  // Lengths and positions count characters, not bytes: the two bytes \xc3\xa9 are one letter, so
  // leftstr(…, 2) returns three bytes. charindex counts from 1 and gives 0 for an empty search
  // string. padc puts the odd space on the right, and padding never shortens. proper starts a new
  // word after a space but not after an apostrophe or hyphen.
  const std::vector<Case> cases = {
      {"replicate('ab', 3)", "ababab"},
      {"replicate('ab', 0)", ""},
      {"charindex('b', 'abcb')", "2"},
      {"charindex('b', 'abcb', 3)", "4"},
      {"charindex('', 'abc')", "0"},
      {"leftstr('h\xc3\xa9llo', 2)", "h\xc3\xa9"},
      {"rightstr('abc', 5)", "abc"},
      {"rightstr('abc', 0)", ""},
      {"padl('ab', 5)", "   ab"},
      {"padc('ab', 5)", " ab  "},
      {"padr('abc', 2)", "abc"},
      {"padl('h\xc3\xa9', 3)", " h\xc3\xa9"},
      {"strfilter('a1b2c3', '123')", "123"},
      {"proper('hello WORLD')", "Hello World"},
      {"proper('o''neil-smith')", "O'neil-smith"},
      {"difference('Robert', 'Rupert')", "4"},
      {"difference('123', '!!')", "4"},
      {"difference('Robert', 'Miller')", "0"},
      {"reverse('ab')", "ba"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, text("SELECT " + c.expression)) << c.expression;

  struct Numeric {
    std::string expression;
    double expected;
  };
  // This is a FROM clause with one row, not the number: it is appended to each expression below,
  // so that x is a stored double and expressions without x still give a single row.
  const std::string x = group("reals", "2.675");
  // log with one argument is the natural logarithm, although PostgreSQL's own is decimal, so the
  // installed function has to be the one found; with two arguments the base comes first. The added
  // 0.0001 moves 2.675 off the tie between 2.67 and 2.68.
  const std::vector<Numeric> numbers = {
      {"log(100)", std::log(100.0)},   {"log(x)", std::log(2.675)},
      {"log(10, 100)", 2.0},           {"log10(100)", 2.0},
      {"ln(x)", std::log(2.675)},      {"square(3)", 9},
      {"square(x)", 2.675 * 2.675},    {"atn2(1, 2)", std::atan2(1.0, 2.0)},
      {"coth(x)", 1 / std::tanh(2.675)}, {"round(x * 10, 0)", 27},
      {"round(x + 0.0001, 2)", 2.68},  {"round(-x, 1)", -2.7},
      {"floor(x)", 2},                 {"ceil(x)", 3},
      {"sign(-x)", -1},                {"pi()", 3.141592653589793},
  };
  for (const Numeric& n : numbers) {
    ExpectValue(n.expected, value("SELECT " + n.expression + x), n.expression);
  }
}

TEST_P(Statistics, ErrorsOfBothEngines) {
  const std::string x = group("reals", "1,2,3");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"SELECT replicate('ab', -1)", "domain error"},
      {"SELECT padl('ab', -1)", "domain error"},
      {"SELECT ci(x, 1)" + x, "ci(): the confidence level must lie strictly between 0 and 1"},
      {"SELECT ci(x, 0)" + x, "ci(): the confidence level must lie strictly between 0 and 1"},
      {"SELECT ci(x, -0.5)" + x, "ci(): the confidence level must lie strictly between 0 and 1"},
  };
  for (const auto& [sql, message] : cases) {
    try {
      // The error may come from query() or from the first step(), so both stand inside the try.
      // ADD_FAILURE does not throw and cannot end up in the handler below.
      const SqlQueryRef q = db_->query(sql);
      q->step();
      ADD_FAILURE() << sql << ": no error";
    } catch (const std::runtime_error& e) {
      // The message need only occur somewhere in the error text, which may carry more around it.
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << sql << ": " << e.what();
    }
  }
}

}  // namespace

namespace {

// The search path of connections to a server with and without the schema, and the order that
// lets the user's own functions win.
class PgFunctionSchema : public testing::Test {
 protected:
  // Takes the same database name as the other suite. That works because gtest finishes one suite
  // before it starts the next, and create() begins by dropping.
  static void SetUpTestSuite() { FunctionDatabase::create(); }
  static void TearDownTestSuite() { FunctionDatabase::drop(); }
};

TEST_F(PgFunctionSchema, SearchPathOrder) {
  SKIP_WITHOUT_SERVER();
  PgSqlDatabase plain;
  // Connects as the configured string says, to a database without the schema, where the search
  // path must still be PostgreSQL's default.
  ASSERT_TRUE(open_quietly(plain, test_server()));
  const auto path = [](SqlDatabase& db) {
    const SqlQueryRef q = db.query("SELECT current_setting('search_path')");
    return q->step() ? q->text(0) : std::string("<no row>");
  };
  EXPECT_EQ("\"$user\", public", path(plain));

  PgSqlDatabase with;
  ASSERT_TRUE(open_quietly(with, std::string(test_server()) + " dbname=" + database_name()));
  // pg_catalog has to be named, and last: when the path leaves it out, PostgreSQL searches it
  // first, and built-in functions would win over those in zarquel.
  EXPECT_EQ("\"$user\", public, zarquel, pg_catalog", path(with));
  // With equal argument types the schema earlier in the path decides, so the plain call finds the
  // one in public, and the qualified call still reaches the installed one.
  with.execute("CREATE FUNCTION public.leftstr(s text, n integer) RETURNS text "
               "LANGUAGE sql AS $$ SELECT 'mine' $$");
  const SqlQueryRef q = with.query("SELECT leftstr('abc', 1), zarquel.leftstr('abc', 1)");
  ASSERT_TRUE(q->step());
  EXPECT_EQ("mine", q->text(0));
  EXPECT_EQ("a", q->text(1));
  // The function is permanent and would otherwise outlast this connection in the database that the
  // suite shares.
  with.execute("DROP FUNCTION public.leftstr(text, integer)");
}

}  // namespace
