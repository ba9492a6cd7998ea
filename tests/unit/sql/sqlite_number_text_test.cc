#include "sql/sqlite_number_text.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "sql/sqlite_database.h"

namespace {

// "SELECT ?1" on a connection of its own: the engine's text of a bound value.
class EngineText {
 public:
  EngineText() {
    EXPECT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_prepare_v2(db_, "SELECT ?1", -1, &stmt_, nullptr), SQLITE_OK);
  }
  ~EngineText() {
    sqlite3_finalize(stmt_);
    sqlite3_close(db_);
  }
  EngineText(const EngineText&) = delete;
  EngineText& operator=(const EngineText&) = delete;

  std::string of(double value) {
    sqlite3_bind_double(stmt_, 1, value);
    return step();
  }
  std::string of(int64_t value) {
    sqlite3_bind_int64(stmt_, 1, value);
    return step();
  }

 private:
  std::string step() {
    std::string text;
    if (sqlite3_step(stmt_) == SQLITE_ROW)
      text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, 0));
    sqlite3_reset(stmt_);
    return text;
  }

  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

double from_bits(uint64_t bits) {
  double d = 0;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

TEST(SqliteNumberText, FormsOfTheEngine) {
  const std::vector<std::pair<double, std::string>> cases = {
      {0.0, "0.0"},
      {-0.0, "0.0"},
      {1.0, "1.0"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {100.0, "100.0"},
      {1e14, "100000000000000.0"},
      {123456789012345.0, "123456789012345.0"},
      {99999999999999.95, "100000000000000.0"},
      {1e15, "1.0e+15"},
      {-1234567890123456.0, "-1.23456789012346e+15"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {1e-5, "1.0e-05"},
      {1e100, "1.0e+100"},
      {1.23456e202, "1.23456e+202"},
      {2.5e-300, "2.5e-300"},
      {4.9406564584124654e-324, "4.94065645841247e-324"},
      {1.7976931348623157e308, "1.79769313486232e+308"},
  };
  EngineText engine;
  for (const auto& [value, expected] : cases) {
    std::string text;
    EXPECT_TRUE(sqlite_real_text(value, text)) << expected;
    EXPECT_EQ(text, expected);
    EXPECT_EQ(engine.of(value), expected);
  }
  // Infinities are the engine's to write.
  std::string text = "unchanged";
  EXPECT_FALSE(sqlite_real_text(std::numeric_limits<double>::infinity(), text));
  EXPECT_FALSE(sqlite_real_text(-std::numeric_limits<double>::infinity(), text));
  EXPECT_EQ(text, "unchanged");
}

// Where the function writes a text, it is the engine's, for doubles of every
// bit pattern, short decimals of every magnitude, values next to halfway
// between two 15-digit numbers, integral values and denormals.
TEST(SqliteNumberText, TheEnginesTextOnRandomValues) {
  std::mt19937_64 rng(15);
  const auto pick = [&rng](uint64_t n) { return static_cast<int>(rng() % n); };
  EngineText engine;
  for (int k = 0; k < 400000; ++k) {
    double value = 0;
    char buf[64];
    switch (k % 5) {
      case 0:
        value = from_bits(rng());
        break;
      case 1:
        std::snprintf(buf, sizeof buf, "%llde%d",
                      static_cast<long long>(rng() % 100000000000000000ULL) >> pick(50),
                      pick(640) - 330);
        value = std::strtod(buf, nullptr);
        break;
      case 2:
        // 15 digits, then 5 and a tail that puts the value within a hair of
        // halfway, or exactly there.
        std::snprintf(buf, sizeof buf, "%lld5%03de%d",
                      static_cast<long long>(rng() % 900000000000000ULL + 100000000000000ULL),
                      pick(4) == 0 ? 0 : pick(1000), pick(640) - 345);
        value = std::strtod(buf, nullptr);
        if (pick(2) == 0) value = std::nextafter(value, pick(2) == 0 ? 0.0 : 1e308);
        break;
      case 3:
        value = static_cast<double>(static_cast<int64_t>(rng()) >> pick(64));
        break;
      default:
        value = from_bits(rng() & 0x800fffffffffffffULL);
    }
    if (pick(2) == 0) value = -value;
    std::string text;
    if (!sqlite_real_text(value, text)) continue;
    ASSERT_EQ(text, engine.of(value)) << std::hexfloat << value;
  }
}

TEST(SqliteNumberText, IntegersOnRandomValues) {
  std::mt19937_64 rng(64);
  EngineText engine;
  for (const int64_t value : {int64_t{0}, int64_t{-1}, std::numeric_limits<int64_t>::min(),
                              std::numeric_limits<int64_t>::max()})
    EXPECT_EQ(sqlite_integer_text(value), engine.of(value));
  for (int k = 0; k < 20000; ++k) {
    const int64_t value = static_cast<int64_t>(rng()) >> (rng() % 64);
    ASSERT_EQ(sqlite_integer_text(value), engine.of(value));
  }
}

// A result's text of a number cell is the engine's: REAL values stored in
// columns of every affinity (integral ones are kept as integers in a REAL
// column and read back as REAL), integers, and the cached text of a result
// read completely.
TEST(SqliteNumberText, ResultTextIsTheEnginesText) {
  testing::internal::CaptureStderr();
  SQLiteDatabase db;
  ASSERT_TRUE(db.initialize(":memory:"));
  testing::internal::GetCapturedStderr();
  db.execute("CREATE TABLE t(r REAL, n NUMERIC, i INTEGER, a)");
  std::mt19937_64 rng(3);
  for (int k = 0; k < 2000; ++k) {
    double value = from_bits(rng());
    if (k % 3 == 0) value = static_cast<double>(static_cast<int64_t>(rng() % 2000001) - 1000000);
    if (k % 3 == 1) value = static_cast<double>(rng() % 100000) / 64;
    if (!std::isfinite(value)) value = 0.5;
    char sql[128];
    std::snprintf(sql, sizeof sql, "INSERT INTO t VALUES (%.17g, %.17g, %.17g, %.17g)", value,
                  value, value, value);
    db.execute(sql);
  }
  const char* query =
      "SELECT r, n, i, a, r * 1, CAST(r AS TEXT), CAST(n AS TEXT), CAST(i AS TEXT), CAST(a AS "
      "TEXT), CAST(r * 1 AS TEXT) FROM t";
  const SqlQueryRef q = db.query(query);
  while (q->step()) {
    for (unsigned int c = 0; c < 5; ++c) ASSERT_EQ(q->text(c), q->text(c + 5)) << c;
  }
  const SqlQueryRef all = db.query(query);
  all->read_complete();
  for (unsigned int r = 0; r < all->num_rows(); ++r) {
    for (unsigned int c = 0; c < 5; ++c) ASSERT_EQ(all->text(r, c), all->text(r, c + 5)) << c;
  }
}

}  // namespace
