// Times the order-statistics aggregates over long groups in an in-memory SQLite database and
// prints the figures with the process's memory high-water mark. Every query but the table's
// creation runs three times; the least time is shown. bench/aggregate-bench runs the same
// queries in DuckDB beside it.
//
// Usage: zq_aggregate_bench [ROWS]   (default 10000000)
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sqlite-functions/extension_functions.h"

namespace {

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM"), -1 when unknown.
double status_mib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // Including the colon in the comparison makes the whole field name match, so a name that
    // merely begins with `field` is passed over.
    if (line.compare(0, field.size() + 1, field + ":") == 0) {
      // The number is in kB: strtod skips the blanks before it and stops at the unit, so 204800 kB
      // gives 200.0.
      return std::strtod(line.c_str() + field.size() + 1, nullptr) / 1024.0;
    }
  }
  return -1;
}

// Runs `sql` once, returns its first value (or "-") and stores the wall time; exits on an error.
std::string run(sqlite3* db, const char* label, const std::string& sql, double* seconds) {
  const auto start = std::chrono::steady_clock::now();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", label, sqlite3_errmsg(db));
    std::exit(1);
  }
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    std::fprintf(stderr, "%s: %s\n", label, sqlite3_errmsg(db));
    std::exit(1);
  }
  const std::string value = rc == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr
                                ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))
                                : "-";
  sqlite3_finalize(stmt);
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return value;
}

// Runs `sql` `times` times and prints its first value, the least wall time and memory.
void measure(sqlite3* db, const char* label, const std::string& sql, int times = 3) {
  double seconds = 0;
  std::string value = run(db, label, sql, &seconds);
  for (int i = 1; i < times; ++i) {
    double again = 0;
    run(db, label, sql, &again);
    if (again < seconds) seconds = again;
  }
  std::printf("%-34s %9.3f s   result %-22s rss %7.1f MiB   peak %7.1f MiB\n", label, seconds,
              value.c_str(), status_mib("VmRSS"), status_mib("VmHWM"));
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const long long rows = argc > 1 ? std::atoll(argv[1]) : 10000000;
  sqlite3* db = nullptr;
  if (sqlite3_open(":memory:", &db) != SQLITE_OK) return 1;
  RegisterExtensionFunctions(db);
  const std::string n = std::to_string(rows);
  const std::string series =
      "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
      "WHERE x < " +
      n + ") ";
  std::printf("%lld sorted values\n", rows);
  measure(db, "median, generated rows", series + "SELECT median(x) FROM c");
  measure(db, "count, generated rows (baseline)", series + "SELECT count(x) FROM c");
  measure(db, "create table", "CREATE TABLE t AS " + series + "SELECT x, x + 0.5 AS r FROM c", 1);
  measure(db, "scan baseline", "SELECT count(x) FROM t");
  measure(db, "median, ascending integers", "SELECT median(x) FROM t");
  measure(db, "median, descending integers", "SELECT median(-x) FROM t");
  measure(db, "median, ascending reals", "SELECT median(r) FROM t");
  measure(db, "median, integers then one real",
          "SELECT median(v) FROM (SELECT x AS v FROM t UNION ALL SELECT 0.5)");
  measure(db, "mode, 1000 distinct values", "SELECT mode(x % 1000) FROM t");
  measure(db, "mode, distinct values", "SELECT mode(x) FROM t");
  measure(db, "quantile 0.9", "SELECT quantile(x, 0.9) FROM t");
  measure(db, "lower_quartile", "SELECT lower_quartile(x) FROM t");
  measure(db, "upper_quartile", "SELECT upper_quartile(x) FROM t");
  measure(db, "variance", "SELECT variance(x) FROM t");
  sqlite3_close(db);
  return 0;
}
