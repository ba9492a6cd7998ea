// The scalar and aggregate SQL functions, evaluated through a real in-memory SQLite connection:
// values, result types, NULL handling and error texts.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sql/sqlite_database.h"
#include "sqlite-functions/aggregate_functions.h"
#include "sqlite-functions/confidence_functions.h"
#include "sqlite-functions/extension_functions.h"
#include "sqlite-functions/math_functions.h"
#include "sqlite-functions/string_functions.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kInf = std::numeric_limits<double>::infinity();

// One result cell, or the error that stopped the statement (type kError).
struct Value {
  // Negative, so that it cannot collide with SQLite's own type codes, which run from 1 to 5.
  static constexpr int kError = -1;
  static constexpr int kAnyReal = -2;  // expectation only: any real value
  // Tells which of the members below counts; the others keep their defaults. A default Value is
  // therefore NULL.
  int type = SQLITE_NULL;
  int64_t i = 0;
  double d = 0;
  std::string text;  // text result or error message
};

Value Int(int64_t i) { return Value{SQLITE_INTEGER, i, 0, ""}; }
Value Real(double d) { return Value{SQLITE_FLOAT, 0, d, ""}; }
Value AnyReal() { return Value{Value::kAnyReal, 0, 0, ""}; }
Value Text(const std::string& s) { return Value{SQLITE_TEXT, 0, 0, s}; }
Value Null() { return Value{}; }
Value Error(const std::string& message) { return Value{Value::kError, 0, 0, message}; }
// Takes the message from the C library, since its wording for EDOM and ERANGE differs between
// platforms.
Value ErrnoError(int number) { return Error(std::strerror(number)); }

std::ostream& operator<<(std::ostream& os, const Value& v) {
  switch (v.type) {
    case SQLITE_INTEGER:
      return os << "integer " << v.i;
    case SQLITE_FLOAT:
      return os << "real " << v.d;
    case SQLITE_TEXT:
      return os << "text '" << v.text << "'";
    case SQLITE_NULL:
      return os << "NULL";
    case Value::kAnyReal:
      return os << "any real";
    default:
      return os << "error '" << v.text << "'";
  }
}

// Compares the type before the value, so Int(2) and Real(2.0) differ; many cases below are about
// just that. kAnyReal accepts every SQLITE_FLOAT whatever its value.
void ExpectSame(const Value& expected, const Value& actual, const std::string& sql) {
  SCOPED_TRACE(sql);
  if (expected.type == Value::kAnyReal) {
    EXPECT_EQ(actual.type, SQLITE_FLOAT) << actual;
    return;
  }
  // A fatal failure leaves this function only; the calling test goes on with its next case.
  ASSERT_EQ(expected.type, actual.type) << "expected " << expected << ", got " << actual;
  switch (expected.type) {
    case SQLITE_INTEGER:
      EXPECT_EQ(expected.i, actual.i);
      break;
    case SQLITE_FLOAT:
      // The difference of two equal infinities is NaN and would fail EXPECT_NEAR, so they are
      // compared exactly, sign included.
      if (std::isinf(expected.d)) {
        EXPECT_EQ(expected.d, actual.d);
      } else {
        // The tolerance is relative above 1 and absolute below: 1.6e7 for 1.6e19, but 1e-12 for
        // 0.5. It does not tell 0.0 from -0.0.
        EXPECT_NEAR(expected.d, actual.d, 1e-12 * std::max(1.0, std::fabs(expected.d)));
      }
      break;
    case SQLITE_TEXT:
    case Value::kError:
      EXPECT_EQ(expected.text, actual.text);
      break;
    default:
      break;
  }
}

// What `sql` holds depends on the test: a whole expression for ExpectCases(), an aggregate call
// that still lacks its FROM in QuantileFractions, or the expression for the column x in
// OrderStatisticsAcrossValueWidths.
struct Case {
  std::string sql;
  Value expected;
};

// An in-memory connection with the extension functions.
class SqlFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    ASSERT_EQ(RegisterExtensionFunctions(db_), 0);
  }
  // sqlite3_close() refuses to close a connection with open statements, so Rows() has to finalize
  // each one it prepares.
  void TearDown() override { sqlite3_close(db_); }

  // The first column of every row of `sql`; one error value when a step fails.
  std::vector<Value> Rows(const std::string& sql) {
    std::vector<Value> rows;
    sqlite3_stmt* stmt = nullptr;
    // A statement that does not compile, for instance for a misspelled function name, is a failure
    // of the test itself and never an expected Error. Expected errors come from stepping. No
    // statement exists after a failed prepare, so there is nothing to finalize.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return rows;
    }
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      Value v;
      // The type is read before the value, and then only the accessor of that type is called, so
      // SQLite converts nothing and the function's own result type is seen.
      v.type = sqlite3_column_type(stmt, 0);
      if (v.type == SQLITE_INTEGER) v.i = sqlite3_column_int64(stmt, 0);
      if (v.type == SQLITE_FLOAT) v.d = sqlite3_column_double(stmt, 0);
      if (v.type == SQLITE_TEXT) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        // The length comes from SQLite, so a zero byte inside the text would not cut it short. It
        // is asked for after the text, the order SQLite recommends.
        v.text.assign(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
      }
      rows.push_back(v);
    }
    // Rows read before the failure are dropped, so a caller sees exactly one error value. The
    // message is fetched before further calls on the connection can replace it.
    if (rc != SQLITE_DONE) rows.assign(1, Error(sqlite3_errmsg(db_)));
    sqlite3_finalize(stmt);
    return rows;
  }

  // The single value of `SELECT expression`.
  Value Eval(const std::string& expression) {
    const std::vector<Value> rows = Rows("SELECT " + expression);
    // An error raised while stepping still counts as one row and is returned as such. No row at
    // all follows a failed prepare, which Rows() has already reported.
    if (rows.size() != 1) {
      ADD_FAILURE() << expression << ": " << rows.size() << " rows";
      return Error("no single row");
    }
    return rows[0];
  }

  // Evaluates every case as `SELECT sql`.
  void ExpectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) ExpectSame(c.expected, Eval(c.sql), c.sql);
  }

  sqlite3* db_ = nullptr;
};

// Errors follow the C library's errno: EDOM for an argument outside the domain, such as atanh(2),
// and ERANGE for a pole or an overflow, such as atanh(1) or exp(1000). cosh(1000) overflows, while
// tanh(1000) rounds to 1.0. cot(0) and coth(0) give infinity, which ExpectSame() compares exactly.
TEST_F(SqlFunctions, MathFunctions) {
  const std::vector<Case> cases = {
      {"log(100)", Real(4.605170185988092)},  // natural, not decimal
      {"ln(100)", Real(4.605170185988092)},
      {"log(10, 100)", Real(2.0)},  // base first
      {"log(2, 8)", Real(3.0)},
      {"log10(100)", Real(2.0)},
      {"ln(0)", ErrnoError(ERANGE)},
      {"log10(-1)", ErrnoError(EDOM)},
      {"log(-2, 8)", ErrnoError(EDOM)},
      {"log(10, 0)", ErrnoError(ERANGE)},
      {"exp(0)", Real(1.0)},
      {"exp(1)", Real(2.718281828459045)},
      {"exp(1000)", ErrnoError(ERANGE)},
      {"sqrt(4)", Real(2.0)},
      {"sqrt('2.25')", Real(1.5)},
      {"sqrt(-1)", ErrnoError(EDOM)},
      {"power(2, 10)", Real(1024.0)},
      {"power(2, 0.5)", Real(1.4142135623730951)},
      {"power(-8, 1.0/3)", ErrnoError(EDOM)},
      {"power(0, -1)", ErrnoError(ERANGE)},
      {"power(10, 400)", ErrnoError(ERANGE)},
      {"acos(1)", Real(0.0)},
      {"acos(2)", ErrnoError(EDOM)},
      {"asin(1)", Real(kPi / 2)},
      {"asin(-1.5)", ErrnoError(EDOM)},
      {"atan(1)", Real(kPi / 4)},
      {"atn2(1, 0)", Real(kPi / 2)},  // y, then x
      {"atan2(0, -1)", Real(kPi)},
      {"atan2(-1, 0)", Real(-kPi / 2)},
      {"acosh(1)", Real(0.0)},
      {"acosh(0.5)", ErrnoError(EDOM)},
      {"asinh(0)", Real(0.0)},
      {"atanh(0.5)", Real(0.5493061443340549)},
      {"atanh(1)", ErrnoError(ERANGE)},
      {"atanh(2)", ErrnoError(EDOM)},
      {"cos(0)", Real(1.0)},
      {"sin(0)", Real(0.0)},
      {"sin(1e300)", AnyReal()},  // never an error
      {"cos(-1e300)", AnyReal()},
      {"tan(0)", Real(0.0)},
      {"cot(1)", Real(0.6420926159343306)},
      {"cot(0)", Real(kInf)},  // division by zero is no error
      {"cosh(0)", Real(1.0)},
      {"cosh(1000)", ErrnoError(ERANGE)},
      {"sinh(0)", Real(0.0)},
      {"sinh(-1000)", ErrnoError(ERANGE)},
      {"tanh(1000)", Real(1.0)},
      {"coth(1)", Real(1.3130352854993312)},
      {"coth(0)", Real(kInf)},
      {"degrees(pi())", Real(180.0)},
      {"radians(180)", Real(kPi)},
      {"radians(90)", Real(kPi / 2)},
      {"pi()", Real(3.141592653589793)},
  };
  ExpectCases(cases);
}

// The result type depends on the argument and on whether the result fits. square(-3000000000) is
// 9e18, below the 64-bit limit of about 9.22e18, and stays an integer; square(4000000000) is
// 1.6e19 and becomes real. floor and ceil turn a real into an integer where it fits. Text counts
// as a double, so square('3') is 9.0 although floor('2.7') is the integer 2.
TEST_F(SqlFunctions, TypeKeepingFunctions) {
  const std::vector<Case> cases = {
      {"square(3)", Int(9)},
      {"square(-3000000000)", Int(9000000000000000000)},
      {"square(4000000000)", Real(1.6e19)},  // beyond 64 bits: the real square
      {"square(1.5)", Real(2.25)},
      {"square('3')", Real(9.0)},  // text reads as a double
      {"sign(-5)", Int(-1)},
      {"sign(0)", Int(0)},
      {"sign(9223372036854775807)", Int(1)},
      {"sign(2.5)", Real(1.0)},
      {"sign(-2.5)", Real(-1.0)},
      {"sign(-0.0)", Real(0.0)},
      {"sign('-3')", Real(-1.0)},
      {"floor(-2.5)", Int(-3)},
      {"floor(2.7)", Int(2)},
      {"floor(7)", Int(7)},
      {"floor('2.7')", Int(2)},
      {"floor(9223372036854775807)", Int(INT64_MAX)},
      {"floor(1e300)", Real(1e300)},  // beyond 64 bits: the real floor
      {"ceil(-2.5)", Int(-2)},
      {"ceil(2.1)", Int(3)},
      {"ceil(-7)", Int(-7)},
      {"ceil(-1e19)", Real(-1e19)},
  };
  ExpectCases(cases);
}

// Lengths and positions count characters, not bytes. The count 4294967297 is 2^32 + 1, so cutting
// it to 32 bits would make leftstr return 'a' instead of 'abc'. The size errors come in two kinds:
// 600000000 copies of 'ab' are 1.2e9 bytes, above SQLite's default limit of 1e9 for one value,
// while 2000000000 copies, 4e9 bytes, are reported as out of memory. difference counts equal
// places of two sound codes: L400 and L451 share the first two, hence 2.
TEST_F(SqlFunctions, StringFunctions) {
  const std::vector<Case> cases = {
      {"padl('ab', 5)", Text("   ab")},
      {"padr('ab', 5)", Text("ab   ")},
      {"padc('ab', 5)", Text(" ab  ")},  // the odd space goes right
      {"padc('ab', 6)", Text("  ab  ")},
      {"padc('', 3)", Text("   ")},
      {"padr('abc', 2)", Text("abc")},
      {"padl('hé', 4)", Text("  hé")},  // width in characters
      {"padl('ab', NULL)", Text("ab")},
      {"padl(12, 4)", Text("  12")},
      {"padl('ab', -1)", Error("domain error")},
      {"padc('ab', -1)", Error("domain error")},
      {"padr('ab', 1500000000)", Error("string or blob too big")},
      {"padl('ab', 9223372036854775807)", Error("out of memory")},
      {"leftstr('héllo', 2)", Text("hé")},
      {"leftstr('abc', 0)", Text("")},
      {"leftstr('abc', -1)", Text("")},
      {"leftstr('abc', 2147483648)", Text("abc")},  // counts are 64-bit
      {"leftstr('abc', 4294967297)", Text("abc")},
      {"rightstr('héllo', 4)", Text("éllo")},
      {"rightstr('abc', 5)", Text("abc")},
      {"rightstr('abc', 0)", Text("")},
      {"rightstr('abc', -2)", Text("")},
      {"rightstr('abc', 9223372036854775807)", Text("abc")},
      {"reverse('ab')", Text("ba")},
      {"reverse('')", Text("")},
      {"reverse('héllo€')", Text("€olléh")},  // characters keep their bytes in order
      {"reverse(123)", Text("321")},
      {"proper('hello WORLD')", Text("Hello World")},
      {"proper('o''neil-smith')", Text("O'neil-smith")},
      {"proper('  two\tWORDS')", Text("  Two\tWords")},
      {"proper('')", Text("")},
      {"charindex('b', 'abcb')", Int(2)},
      {"charindex('b', 'abcb', 3)", Int(4)},
      {"charindex('b', 'abcb', 4)", Int(4)},
      {"charindex('b', 'abcb', 5)", Int(0)},  // start past the end
      {"charindex('b', 'abcb', -3)", Int(2)},
      {"charindex('b', 'abcb', NULL)", Int(2)},
      {"charindex('bc', 'abcbc', 3)", Int(4)},
      {"charindex('cd', 'abc')", Int(0)},
      {"charindex('x', 'abc')", Int(0)},
      {"charindex('', 'abc')", Int(0)},
      {"charindex('é', 'héé', 3)", Int(3)},  // positions in characters
      {"charindex('€', 'a€b€')", Int(2)},
      {"strfilter('a1b2c3', '123')", Text("123")},
      {"strfilter('héllo wörld', 'lé')", Text("élll")},
      {"strfilter('abc', '')", Text("")},
      {"replicate('ab', 3)", Text("ababab")},
      {"replicate('é', 2)", Text("éé")},
      {"replicate('ab', 0)", Text("")},
      {"replicate('ab', NULL)", Text("")},
      {"replicate('', 9223372036854775807)", Text("")},
      {"replicate('ab', -1)", Error("domain error")},
      {"replicate('ab', 600000000)", Error("string or blob too big")},
      {"replicate('ab', 2000000000)", Error("out of memory")},
      {"difference('Robert', 'Rupert')", Int(4)},  // both R616
      {"difference('Lee', 'Lamb')", Int(2)},       // L400, L451
      {"difference('Robert', 'abc')", Int(0)},     // R616, A120
      {"difference('123', '!?')", Int(4)},         // both ?000
      {"difference('Ann', 'anne')", Int(4)},       // both A550
  };
  ExpectCases(cases);
}

// A NULL width, count or start is missing from these lists on purpose: padl('ab', NULL) returns
// the text, replicate('ab', NULL) an empty one, and charindex searches from the first character,
// as StringFunctions checks.
TEST_F(SqlFunctions, NullArgumentsGiveNull) {
  const char* const one_argument[] = {
      "acos", "asin",  "atan", "acosh", "asinh",  "atanh", "degrees", "radians", "cos",
      "sin",  "tan",   "cot",  "cosh",  "sinh",   "tanh",  "coth",    "exp",     "log",
      "ln",   "log10", "sign", "sqrt",  "square", "ceil",  "floor",   "reverse", "proper"};
  for (const char* name : one_argument) {
    ExpectSame(Null(), Eval(std::string(name) + "(NULL)"), name);
  }
  const std::vector<std::string> calls = {
      "atn2(NULL, 1)",         "atan2(1, NULL)",        "log(NULL, 8)",
      "log(2, NULL)",          "power(NULL, 2)",        "power(2, NULL)",
      "difference(NULL, 'a')", "difference('a', NULL)", "replicate(NULL, 2)",
      "charindex(NULL, 'a')",  "charindex('a', NULL)",  "charindex(NULL, 'a', 1)",
      "leftstr(NULL, 1)",      "leftstr('a', NULL)",    "rightstr(NULL, 1)",
      "rightstr('a', NULL)",   "padl(NULL, 3)",         "padr(NULL, 3)",
      "padc(NULL, 3)",         "strfilter(NULL, 'a')",  "strfilter('a', NULL)"};
  for (const std::string& call : calls) ExpectSame(Null(), Eval(call), call);
}

// Values 1 .. 10 as the column x.
const char* const kOneToTen =
    "(SELECT value AS x FROM (WITH RECURSIVE c(value) AS (SELECT 1 UNION ALL SELECT value + 1 "
    "FROM c WHERE value < 10) SELECT value FROM c))";

// Adds groups of chosen values to the connection of SqlFunctions. Over() builds the rows as SQL
// text, so an expected value can be checked against a group that is readable in the table of
// cases.
class SqlAggregates : public SqlFunctions {
 protected:
  // The value of `aggregate` over a group whose x values are the comma-separated `values`
  // (in this row order); an empty list makes an empty group.
  Value Over(const std::string& aggregate, const std::string& values) {
    std::string rows;
    size_t begin = 0;
    // Each item goes into the statement as it stands, so it may be NULL, a quoted text or an
    // expression such as 1099511627776+2, but may not contain a comma. "1,NULL,3" becomes "(1),
    // (NULL), (3)".
    while (begin < values.size()) {
      size_t end = values.find(',', begin);
      if (end == std::string::npos) end = values.size();
      rows += (rows.empty() ? "(" : ", (") + values.substr(begin, end - begin) + ")";
      // After the last item this lies past the end of the string, which ends the loop.
      begin = end + 1;
    }
    // VALUES needs at least one row, so an empty group is made by a condition that is false. An
    // aggregate without GROUP BY still returns one row for it. The columns of VALUES are named
    // column1 and so on and have no affinity, so integers, reals and texts reach the aggregate
    // unconverted.
    const std::string source = rows.empty() ? "(SELECT 1 AS x WHERE 0)"
                                            : "(SELECT column1 AS x FROM (VALUES " + rows + "))";
    return Eval(aggregate + " FROM " + source);
  }
};

// `aggregate` is the call alone, in terms of x; Over() adds the FROM clause with `values`.
struct AggregateCase {
  std::string aggregate;
  std::string values;
  Value expected;
};

// The eight values of the first case have the mean 5 and squared deviations that add up to 32,
// divided by n - 1 = 7. A median of integers stays an integer when one value is taken and becomes
// real when two are averaged: for 1,2,3,4 the position 4 * 0.5 = 2 is the border between 2 and 3,
// which gives 2.5. Groups without a value give 0.0 for variance and stdev, but NULL for mode and
// the order statistics.
TEST_F(SqlAggregates, ValuesTypesAndNulls) {
  // Too wide for 32 bits, yet exact as a double, so the mean of it and of it plus 2 can be stated
  // exactly.
  const std::string big = "1099511627776";  // 2 to the power 40
  const std::vector<AggregateCase> cases = {
      {"variance(x)", "2,4,4,4,5,5,7,9", Real(32.0 / 7)},  // sample variance
      {"stdev(x)", "2,4,4,4,5,5,7,9", Real(std::sqrt(32.0 / 7))},
      {"variance(x)", "1,NULL,3", Real(2.0)},
      {"variance(x)", "1.5,2.5", Real(0.5)},
      {"variance(x)", "5", Real(0.0)},
      {"variance(x)", "", Real(0.0)},
      {"variance(x)", "NULL,NULL", Real(0.0)},
      {"stdev(x)", "5", Real(0.0)},
      {"stdev(x)", "", Real(0.0)},
      {"mode(x)", "1,2,2,3", Int(2)},
      {"mode(x)", "1,1,2,2", Null()},  // a tie has no mode
      {"mode(x)", "2.5,2.5,1.0", Real(2.5)},
      {"mode(x)", "1,2.5,2.5", Real(2.5)},  // a real later in the group is not truncated
      {"mode(x)", "2.5,1,2.5", Real(2.5)},
      {"mode(x)", big + "," + big + ",3", Int(1099511627776)},
      {"mode(x)", "", Null()},
      {"mode(x)", "NULL,NULL", Null()},
      {"median(x)", "3,1,2", Int(2)},  // row order does not matter
      {"median(x)", "1,2,3,4", Real(2.5)},
      {"median(x)", "1,1,1,2", Int(1)},
      {"median(x)", "1.0,2.0", Real(1.5)},
      {"median(x)", "NULL,5", Int(5)},
      {"median(x)", "1,2.9,3", Real(2.9)},  // mixed groups are computed on doubles
      {"median(x)", "2.9,1,3", Real(2.9)},
      {"median(x)", "3,1,2.9", Real(2.9)},
      {"median(x)", "1,3,'2.5'", Real(2.5)},  // text that reads as a real
      {"median(x)", "'1','2','3'", Int(2)},   // text that reads as integers
      {"median(x)", big, Int(1099511627776)},
      {"median(x)", big + "," + big + "+2", Real(1099511627777.0)},
      {"median(x)", "9223372036854775807,9223372036854775805", Real(9.223372036854775806e18)},
      {"median(x)", "", Null()},
      {"lower_quartile(x)", "1,2,3,4", Real(1.5)},
      {"upper_quartile(x)", "1,2,3,4", Real(3.5)},
      {"median(x)", "1,2,3,4,5", Int(3)},
      {"lower_quartile(x)", "5,4,3,2,1", Int(2)},
      {"upper_quartile(x)", "1,2,3,4,5", Int(4)},
      {"upper_quartile(x)", "1,2,3.5,4,5", Real(4.0)},
      {"lower_quartile(x)", "", Null()},
      {"quantile(x, 0.5)", "1,2,3,4", Real(2.5)},
      {"quantile(x, NULL)", "1,2,3,4", Null()},  // rows with a NULL fraction are ignored
  };
  for (const AggregateCase& c : cases) {
    ExpectSame(c.expected, Over(c.aggregate, c.values), c.aggregate + " of " + c.values);
  }
}

// Groups where selecting from a flat array could go wrong: ties, runs of equal values across
// the target position, even counts, ends of the order, NULLs, single values, mixed types, text.
TEST_F(SqlAggregates, OrderStatisticsEdges) {
  // A position is the count times the fraction. For 1,2,2,2,2,3,4,5 the lower quartile lies at
  // 2.0, inside the run of 2s that covers 1 to 5, so the result is the integer 2. With 8 distinct
  // values the same position is a border, and 2 and 3 average to 2.5. In the mode case with 0.5
  // the group is real, where 9007199254740993 rounds to 9007199254740992, so the two integers
  // count as one value.
  const std::vector<AggregateCase> cases = {
      {"mode(x)", "3,1,3,1,2", Null()},  // two values share the highest count
      {"mode(x)", "1,2,2,3,3,3", Int(3)},
      {"mode(x)", "7", Int(7)},
      {"mode(x)", "7.5", Real(7.5)},
      {"mode(x)", "1,1,2.5", Real(1.0)},        // integers counted as reals
      {"mode(x)", "1,2,1.0,2.0,2", Real(2.0)},  // 2 and 2.0 are one value
      {"mode(x)", "0.0,-0.0,1", Real(0.0)},     // so are 0.0 and -0.0
      {"mode(x)", "9007199254740993,9007199254740992,0.5", Real(9007199254740992.0)},
      {"mode(x)", "'a','b',1", Real(0.0)},  // texts that read as no number count as 0.0
      {"mode(x)", "NULL,4,NULL", Int(4)},
      {"median(x)", "4,1,3,2", Real(2.5)},
      {"median(x)", "1,1,2,2", Real(1.5)},
      {"median(x)", "2,2,2,2", Int(2)},  // the border between equal values takes one value
      {"median(x)", "9,5,1,5", Int(5)},
      {"median(x)", "7", Int(7)},
      {"median(x)", "7.5", Real(7.5)},
      {"median(x)", "NULL,3,NULL,1", Real(2.0)},
      {"median(x)", "NULL", Null()},
      {"median(x)", "1,2.5,3,4", Real(2.75)},
      {"median(x)", "-0.0,-0.0", Real(0.0)},
      {"median(x)", "'x',1,2", Real(1.0)},
      {"median(x)", "'10','9','100'", Int(10)},  // text read as numbers, not sorted as text
      {"lower_quartile(x)", "1,2,2,2,2,3,4,5", Int(2)},
      {"lower_quartile(x)", "8,7,6,5,4,3,2,1", Real(2.5)},
      {"upper_quartile(x)", "1,2,3,4,5,6,7,8", Real(6.5)},
      {"upper_quartile(x)", "1.5", Real(1.5)},
      {"quantile(x, 0)", "3,1,2", Int(1)},
      {"quantile(x, 1)", "3,1,2", Int(3)},
      {"quantile(x, 0.0)", "2.5,1.5", Real(1.5)},
      {"quantile(x, 1.0)", "2.5,1.5", Real(2.5)},
      {"quantile(x, 0)", "5", Int(5)},
      {"quantile(x, 1)", "5", Int(5)},
      {"quantile(x, 0.5)", "5", Int(5)},
      {"quantile(x, 0.3)", "1,2,3,4,5,6,7,8,9,10", Real(3.5)},  // 10 * 0.3 is 3.0
      {"quantile(x, 0.35)", "1,2,3,4,5,6,7,8,9,10", Int(4)},
      {"quantile(x, 1.0000001)", "1,2,3", Null()},
      {"quantile(x, -0.0000001)", "1,2,3", Null()},
  };
  for (const AggregateCase& c : cases) {
    ExpectSame(c.expected, Over(c.aggregate, c.values), c.aggregate + " of " + c.values);
  }
}

// The order statistics over random groups with many repeated values, against the definition:
// the distinct values in ascending order with their counts; a value is taken when the positions
// its run of equal values covers include the target, and two values taken are averaged.
TEST_F(SqlAggregates, OrderStatisticsAgreeWithCountedRuns) {
  // The fixed seed yields the same groups in every run, so a failure can be repeated.
  std::mt19937 random(12345);
  for (int group = 0; group < 300; ++group) {
    const int size = 1 + static_cast<int>(random() % 40);
    // At most 12 different values for up to 40 rows, so ties and long runs are frequent.
    const int spread = 1 + static_cast<int>(random() % 12);
    std::vector<int64_t> values;
    std::string list;
    for (int i = 0; i < size; ++i) {
      // Shifted down by half the spread to include negative values: a spread of 12 gives -6 to 5.
      values.push_back(static_cast<int64_t>(random() % static_cast<uint32_t>(spread)) - spread / 2);
      list += (i == 0 ? "" : ",") + std::to_string(values.back());
    }
    // The map keeps its keys in ascending order, which the walk over positions in `at` relies on.
    std::map<int64_t, int64_t> runs;
    for (const int64_t v : values) ++runs[v];
    // Computes the expected result for a position from 0 to n, where `passed` is the number of
    // rows in the runs already walked.
    const auto at = [&](double position) {
      int64_t passed = 0;
      std::vector<int64_t> taken;
      for (const auto& run : runs) {
        const auto before = static_cast<double>(passed);
        // Both ends are inclusive, so a position on a border takes the runs on either side. With
        // two 1s and two 2s, position 2 is the end of 0 to 2 and the start of 2 to 4, which gives
        // 1.5; position 1 takes only the 1. Each run has at least one row, so no more than two can
        // match.
        if (before <= position && before + static_cast<double>(run.second) >= position) {
          taken.push_back(run.first);
        }
        passed += run.second;
      }
      if (taken.empty()) return Null();
      if (taken.size() == 1) return Int(taken[0]);
      return Real((static_cast<double>(taken[0]) + static_cast<double>(taken[1])) / 2);
    };
    int64_t best = 0;
    int sharing = 0;
    int64_t mode = 0;
    for (const auto& run : runs) {
      // A strictly higher count starts over with one holder; an equal one adds a holder. Counts of
      // 2, 2, 3 leave `sharing` at 1 and the third value as the mode, while 3, 3 leave it at 2,
      // for which NULL is expected.
      if (run.second > best) {
        best = run.second;
        sharing = 1;
        mode = run.first;
      } else if (run.second == best) {
        ++sharing;
      }
    }
    const double n = size;
    ExpectSame(sharing == 1 ? Int(mode) : Null(), Over("mode(x)", list), "mode of " + list);
    ExpectSame(at(n * 0.5), Over("median(x)", list), "median of " + list);
    ExpectSame(at(n * 0.25), Over("lower_quartile(x)", list), "lower_quartile of " + list);
    // Quarters of such small counts are exact in binary, so a position meant to fall on a border
    // does so here as well.
    ExpectSame(at(static_cast<double>(size * 3) * 0.25), Over("upper_quartile(x)", list),
               "upper_quartile of " + list);
    for (const double fraction : {0.0, 0.1, 0.5, 0.75, 1.0}) {
      // std::to_string writes six decimals, enough for these fractions to read back as the same
      // doubles, so both sides start from an equal position.
      const std::string call = "quantile(x, " + std::to_string(fraction) + ")";
      ExpectSame(at(n * fraction), Over(call, list), call + " of " + list);
    }
  }
}

// With ten values the position is ten times the fraction: 0.25 gives 2.5, inside the run of the 3,
// while 0.9 gives 9.0, a border. In the case x / 10.0 the fraction changes from row to row; the
// first one, 0.1, gives position 1.0 and so the mean of 1 and 2.
TEST_F(SqlAggregates, QuantileFractions) {
  const std::vector<Case> cases = {
      {"quantile(x, 0.9)", Real(9.5)},  // position 9.0: between 9 and 10
      {"quantile(x, 1.0)", Int(10)},
      {"quantile(x, 1)", Int(10)},
      {"quantile(x, 0)", Int(1)},
      {"quantile(x, 0.25)", Int(3)},
      {"quantile(x, 2.0)", Null()},  // outside 0 .. 1
      {"quantile(x, -0.5)", Null()},
      {"quantile(x, x / 10.0)", Real(1.5)},  // the first counted row's fraction: 0.1
      {"median(x)", Real(5.5)},
      {"lower_quartile(x)", Int(3)},
      {"upper_quartile(x)", Int(8)},
  };
  for (const Case& c : cases) {
    ExpectSame(c.expected, Eval(c.sql + " FROM " + kOneToTen), c.sql);
  }
}

// The rows of the groups are interleaved in the source. Group 2 holds 1.5, 2 and 4 and so has a
// real median; this must not turn the integer result of group 1 into a real, nor give group 3 a
// value.
TEST_F(SqlAggregates, GroupsKeepTheirOwnState) {
  const std::vector<Value> rows = Rows(
      "SELECT median(x) FROM (SELECT column1 AS g, column2 AS x FROM (VALUES (1, 1), (2, 1.5), "
      "(1, 2), (2, 2), (3, NULL), (1, 3), (2, 4))) GROUP BY g ORDER BY g");
  // Fatal, because the lines below index the rows.
  ASSERT_EQ(rows.size(), 3u);
  ExpectSame(Int(2), rows[0], "all-integer group");
  ExpectSame(Real(2.0), rows[1], "group with a real");
  ExpectSame(Null(), rows[2], "group of NULLs");
}

// Input that is already sorted, in either direction, is the well-known bad case for selecting with
// a poorly chosen pivot. For 1 to 300000 the median position is 150000, the border between 150000
// and 150001. The descending group is real because it starts at 300000.0, and its lower quartile
// lies at the border 75000. Its values are all distinct and share the count 1, so it has no mode.
TEST_F(SqlAggregates, LongSortedGroups) {
  const std::string ascending =
      "FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300000) "
      "SELECT x FROM c)";
  ExpectSame(Real(150000.5), Eval("median(x) " + ascending), "median ascending");
  ExpectSame(Int(300000), Eval("quantile(x, 1.0) " + ascending), "maximum");
  const std::string descending =
      "FROM (WITH RECURSIVE c(x) AS (SELECT 300000.0 UNION ALL SELECT x - 1 FROM c WHERE x > 1) "
      "SELECT x FROM c)";
  ExpectSame(Real(75000.5), Eval("lower_quartile(x) " + descending), "quartile descending");
  ExpectSame(Null(), Eval("mode(x) " + descending), "mode of distinct values");
}

// The order statistics keep integers in 4 bytes while they fit in 32 bits: a wider integer or a
// real later in the group widens the values kept so far, in short groups and in long ones.
TEST_F(SqlAggregates, OrderStatisticsAcrossValueWidths) {
  // 2147483647 is the largest 32-bit integer and 2147483648 the first beyond it; the negative
  // cases do the same at the lower end. The second group sorts to -2147483649, -2147483648, 0, 5,
  // and the middle two average to -1073741824.0. A result is still an integer if all values are,
  // however wide they are.
  const std::vector<AggregateCase> cases = {
      {"median(x)", "2147483647,2147483648,1", Int(2147483647)},
      {"median(x)", "-2147483648,-2147483649,0,5", Real(-1073741824.0)},
      {"median(x)", "1,2,4294967296,3.5", Real(2.75)},
      {"median(x)", "1,2,3.5", Real(2.0)},
      {"median(x)", "9223372036854775807,1,2", Int(2)},
      {"quantile(x, 1.0)", "-5,2147483648,7", Int(2147483648)},
      {"lower_quartile(x)", "3000000000,1,2,3", Real(1.5)},
      {"upper_quartile(x)", "-3000000000,-1,-2,-3,-4", Int(-2)},
      {"mode(x)", "2147483648,1,2147483648", Int(2147483648)},
  };
  for (const AggregateCase& c : cases) {
    ExpectSame(c.expected, Over(c.aggregate, c.values), c.aggregate + " of " + c.values);
  }
  // One or two rows out of 300000 are replaced, which shifts the middle in a way that can be
  // counted. In the first case 150000 leaves and a huge value joins at the top, so the two middle
  // values become 150001 and 150002. In the second 0.5 joins at the bottom, and they are 149999
  // and 150001. The third widens twice, first to 64-bit integers and then to reals.
  const std::vector<Case> long_cases = {
      {"CASE WHEN i = 150000 THEN 1099511627776 ELSE i END", Real(150001.5)},
      {"CASE WHEN i = 150000 THEN 0.5 ELSE i END", Real(150000.0)},
      {"CASE WHEN i = 1000 THEN 1099511627776 WHEN i = 200000 THEN 0.5 ELSE i END", Real(150000.5)},
      {"CASE WHEN i = 299999 THEN -1099511627776 ELSE i * 2 END", Real(299999.0)},
  };
  for (const Case& c : long_cases) {
    const std::string sql =
        "median(x) FROM (WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT "
        "i + 1 FROM c WHERE i < 300000) SELECT " +
        c.sql + " AS x FROM c)";
    ExpectSame(c.expected, Eval(sql), sql);
  }
}

// mode counts distinct values in a table as they come and, once most values turn out distinct
// (here the first 34000), keeps the values and counts them at the end: by hashing when few of
// them are distinct, else by sorting. Each row's group is i = 1 .. rows with x = `value`. The
// first zero of a group gives the sign of a zero mode, whichever way it was counted.
TEST_F(SqlAggregates, ModeOfLongGroups) {
  // `value` is the SQL expression for x in terms of the row number i, and `rows` the last i.
  struct LongCase {
    std::string value;
    int rows;
    Value expected;
    bool negative = false;  // a zero result: -0.0
  };
  // A tail for a CASE expression: callers put CASE, with or without further branches, in front.
  // Every third row is 7 and the rest spread over 1000 other values, so 7 wins clearly.
  const std::string seven = "WHEN i % 3 = 0 THEN 7 ELSE i % 1000 + 100000 END";
  const std::string zero = "WHEN i % 3 = 0 THEN 0.0 ELSE i % 1000 + 0.25 END";
  // The cases that alternate between two values fix the exact count: rows 34001 to 100000 hold
  // 33000 of each, a tie, and row 100001 adds one more 100001. In the last pair, 9999 rows hold
  // 4999 times 2^53 + 1 and 2500 times 2^53, and the integer group keeps them apart. Row 10000
  // makes the group real, and both then count as 2^53.
  const std::vector<LongCase> cases = {
      {"CASE " + seven, 300000, Int(7)},                          // counted throughout
      {"CASE WHEN i <= 34000 THEN i " + seven, 1200000, Int(7)},  // then hashed
      {"CASE WHEN i <= 34000 THEN i " + seven, 100000, Int(7)},   // then sorted
      {"CASE WHEN i <= 34000 THEN i ELSE i % 2 + 100000 END", 100000, Null()},
      {"CASE WHEN i <= 34000 THEN i ELSE i % 2 + 100000 END", 100001, Int(100001)},
      // Kept values that widen to 64-bit integers, or that are wide from the start, or reals.
      {"CASE WHEN i <= 34000 THEN i WHEN i % 3 = 0 THEN 3000000000 ELSE i % 1000 END", 100000,
       Int(3000000000)},
      {"CASE WHEN i <= 34000 THEN i * 4294967296 " + seven, 100000, Int(7)},
      {"CASE WHEN i <= 34000 THEN i WHEN i = 50000 THEN 0.5 " + seven, 100000, Real(7.0)},
      {"CASE WHEN i = 1 THEN -0.0 WHEN i <= 34000 THEN i + 0.5 " + zero, 100000, Real(0.0), true},
      {"CASE WHEN i = 1 THEN -0.0 WHEN i <= 34000 THEN i + 0.5 " + zero, 1200000, Real(0.0), true},
      {"CASE WHEN i <= 34000 THEN i + 0.5 WHEN i = 34002 THEN -0.0 " + zero, 100000, Real(0.0),
       true},
      {"CASE WHEN i <= 34000 THEN i + 0.5 WHEN i = 34002 THEN -0.0 " + zero, 1200000, Real(0.0),
       true},
      {"CASE WHEN i = 1 THEN 0 WHEN i % 2 = 0 THEN -0.0 ELSE i + 0.5 END", 1000, Real(0.0)},
      {"CASE WHEN i = 1 THEN -0.0 WHEN i % 2 = 0 THEN 0 ELSE i + 0.5 END", 1000, Real(0.0), true},
      {"CASE WHEN i = 2 THEN -0.0 WHEN i % 2 = 0 THEN 0.0 ELSE i + 0.5 END", 1000, Real(0.0), true},
      // An integer table with many keys turns real at its last row; 2^53 + 1 becomes 2^53.
      {"CASE WHEN i = 10000 THEN 0.5 WHEN i % 2 = 0 THEN 9007199254740993 "
       "WHEN i % 4 = 1 THEN 9007199254740992 ELSE i END",
       10000, Real(9007199254740992.0)},
      {"CASE WHEN i = 10000 THEN 0.5 WHEN i % 2 = 0 THEN 9007199254740993 "
       "WHEN i % 4 = 1 THEN 9007199254740992 ELSE i END",
       9999, Int(9007199254740993)},
  };
  for (const LongCase& c : cases) {
    const std::string sql =
        "mode(x) FROM (WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
        "FROM c WHERE i < " +
        std::to_string(c.rows) + ") SELECT " + c.value + " AS x FROM c)";
    const Value v = Eval(sql);
    ExpectSame(c.expected, v, sql);
    // ExpectSame() takes 0.0 and -0.0 for equal, so the sign of a zero needs a check of its own.
    if (c.expected.type == SQLITE_FLOAT && c.expected.d == 0.0) {
      EXPECT_EQ(c.negative, std::signbit(v.d)) << sql;
    }
  }
}

TEST_F(SqlAggregates, ConfidenceIntervalsOfTheMean) {
  // 2, 4, 4, 4, 5, 5, 7, 9: n = 8, sample variance 32 / 7; t(7, 0.95) = 2.364624252,
  // t(7, 0.99) = 3.499483297 (tables, ten digits).
  const double sem8 = std::sqrt(32.0 / 7 / 8);
  const std::string eight = "2,4,4,4,5,5,7,9";
  const std::vector<AggregateCase> cases = {
      {"sem(x)", eight, Real(sem8)},
      {"sem(x)", "1.5,2.5", Real(0.5)},
      {"sem(x)", "1,NULL,3", Real(1.0)},
      {"sem(x)", "3,3,3", Real(0.0)},
      {"ci95(x)", "1,3", Real(1 / std::tan(0.025 * kPi))},  // t(1) = cot(π q)
      {"ci(x, 0.99)", "1,3", Real(1 / std::tan(0.005 * kPi))},
      {"ci(x, 0.5)", "1,3", Real(1.0)},
      {"ci(x, 0.9)", "1,2,3", Real(2.919985580353725 / std::sqrt(3.0))},  // t(2) closed form
      {"ci(x, NULL)", "1,2,3", Null()},  // rows without a level are ignored
      {"ci(x, CASE WHEN x = 1 THEN 0.5 ELSE NULL END)", "1,2,3", Null()},
  };
  for (const AggregateCase& c : cases) {
    ExpectSame(c.expected, Over(c.aggregate, c.values), c.aggregate + " of " + c.values);
  }
  // Table values hold ten digits.
  const std::vector<std::pair<std::string, double>> tabled = {{"ci95(x)", 2.364624252 * sem8},
                                                              {"ci(x, 0.95)", 2.364624252 * sem8},
                                                              {"ci(x, 0.99)", 3.499483297 * sem8}};
  // The tabled quantiles are rounded to ten digits, too coarse for the tolerance of ExpectSame(),
  // so these are compared within 5e-10 of the value.
  for (const auto& [aggregate, expected] : tabled) {
    const Value v = Over(aggregate, eight);
    ASSERT_EQ(v.type, SQLITE_FLOAT) << aggregate;
    EXPECT_NEAR(expected, v.d, 5e-10 * expected) << aggregate;
  }
  // Fewer than two values that are not NULL give NULL here, whereas variance and stdev return 0.0
  // for them.
  for (const std::string aggregate : {"sem(x)", "ci95(x)", "ci(x, 0.95)"}) {
    for (const std::string values : {"", "5", "NULL,NULL", "NULL,5"}) {
      ExpectSame(Null(), Over(aggregate, values), aggregate + " of " + values);
    }
  }
}

// Dividing by stdev(x) / sqrt(n) cancels the data, so the ratio is the quantile for 29 degrees of
// freedom whatever the thirty values are.
TEST_F(SqlAggregates, ConfidenceIntervalsAgreeWithStdev) {
  // Thirty values: the half-width is t(29) stdev / sqrt(n), t(29, 0.95) = 2.045229642.
  const std::string thirty =
      "FROM (WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 30) "
      "SELECT i * i % 17 + 0.25 * i AS x FROM c)";
  const Value ratio = Eval("ci95(x) / (stdev(x) / sqrt(count(x))) " + thirty);
  ASSERT_EQ(ratio.type, SQLITE_FLOAT);
  EXPECT_NEAR(2.045229642, ratio.d, 5e-10 * 2.045229642);
  const Value sem_ratio = Eval("sem(x) * sqrt(count(x)) / stdev(x) " + thirty);
  ASSERT_EQ(sem_ratio.type, SQLITE_FLOAT);
  // Both sides come from the same data without a rounded table value, so only the rounding of a
  // few operations is allowed for.
  EXPECT_NEAR(1.0, sem_ratio.d, 1e-14);
}

// The level is a fraction strictly between 0 and 1, so the percentage 95 is an error too. This
// differs from quantile, which accepts 0 and 1 and gives NULL outside of them.
TEST_F(SqlAggregates, ConfidenceLevelOutsideTheOpenIntervalIsAnError) {
  for (const std::string level : {"0", "1", "1.0", "-0.5", "95", "'abc'"}) {
    ExpectSame(Error(kCiLevelError), Over("ci(x, " + level + ")", "1,2,3"), "level " + level);
  }
}

// SQLite checks the number of arguments against the registration before it calls a function.
// Registering replicateFunc under a second name with one argument lets such a call reach it; it
// answers with NULL instead of aborting as the functions in the death test below do.
TEST_F(SqlFunctions, ReplicateWithAnotherArgumentCountGivesNull) {
  ASSERT_EQ(sqlite3_create_function(db_, "replicate1", 1, SQLITE_UTF8, nullptr, replicateFunc,
                                    nullptr, nullptr),
            SQLITE_OK);
  ExpectSame(Null(), Eval("replicate1('ab')"), "replicate1('ab')");
}

// Nothing is registered here, so the functions must come with initialize(). The natural log(100)
// is about 4.605 and passes the comparison; SQLite's own log, where built in, is decimal and would
// give 2. padc and median stand for the text functions and the aggregates.
TEST(SqlFunctionsConnection, EverySQLiteDatabaseConnectionHasTheFunctions) {
  SQLiteDatabase db;
  ASSERT_TRUE(db.initialize(":memory:"));
  SqlQueryRef q = db.query("SELECT log(100) > 4.6, padc('ab', 5), median(x) FROM (SELECT 1 AS x)");
  ASSERT_TRUE(q->step());
  EXPECT_EQ(q->text(0), "1");
  EXPECT_EQ(q->text(1), " ab  ");
  EXPECT_EQ(q->text(2), "1");
}

// The expression text as an extended regular expression.
std::string Escaped(const std::string& text) {
  // The assertion texts contain characters with a meaning in a pattern: "argc==3 ||argc==2"
  // becomes "argc==3 \|\|argc==2", which would otherwise be read as alternatives.
  std::string escaped;
  for (const char c : text) {
    if (std::strchr(".^$|()[]{}*+?\\", c) != nullptr) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// SQLite uses one signature for scalar functions and for the step functions of aggregates, so both
// fit into one table.
typedef void (*Callback)(sqlite3_context*, int, sqlite3_value**);

TEST(SqlFunctionsDeathTest, WrongArgumentCountAborts) {
  struct DeathCase {
    Callback function;
    const char* name;
    int argc;
    const char* expression;
  };
  // The expressions repeat the asserted conditions character by character, spacing and operand
  // order included, because the message quotes them.
  const DeathCase cases[] = {
      {squareFunc, "squareFunc", 2, "argc==1"},
      {atn2Func, "atn2Func", 1, "argc==2"},
      {reverseFunc, "reverseFunc", 0, "1==argc"},
      {charindexFunc, "charindexFunc", 4, "argc==3 ||argc==2"},
      {padcFunc, "padcFunc", 3, "argc==2"},
      {varianceStep, "varianceStep", 2, "argc==1"},
      {modeStep, "modeStep", 2, "argc==1"},
      {orderStep, "orderStep", 2, "argc==1"},
      {orderStepArg, "orderStepArg", 1, "argc==2"},
      {ciStep, "ciStep", 1, "argc==2"},
  };
  for (const DeathCase& c : cases) {
    // The blank before each asterisk is optional, since compilers differ in how they print a
    // function's signature.
    const std::string pattern = "src/sqlite-functions:[0-9]+ void " + std::string(c.name) +
                                "\\(sqlite3_context ?\\*, int, sqlite3_value ?\\*\\*\\): "
                                "Assertion '" +
                                Escaped(c.expression) + "' failed!";
    // The call runs in a child process whose stderr is matched against the pattern, so the abort
    // does not end the test program. Context and arguments are null: the count has to be checked
    // before either is used.
    EXPECT_DEATH(c.function(nullptr, c.argc, nullptr), pattern) << c.name;
  }
}

}  // namespace
