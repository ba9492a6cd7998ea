// Fuzz target for the string SQL functions: arbitrary bytes (malformed UTF-8 above all) go to
// the byte-range algorithms in buffers of exactly their size, and to every string function
// through a SQLite connection. Crashes, sanitizer reports and broken invariants (a left part
// that is no prefix, a padded text of the wrong width, ...) are findings.
#include <fuzzer/FuzzedDataProvider.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "sqlite-functions/extension_functions.h"
#include "sqlite-functions/text_ranges.h"

namespace {

// The do/while wrapper makes the check a single statement, so it fits after an unbraced if. The
// abort ends the process, which libFuzzer reports as a crash together with the input that led to
// it.
#define FUZZ_CHECK(condition)                                                                \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)

// A heap copy of a text without a terminating zero, so any read past its end is reported.
struct Exact {
  // An empty text gets a zero-length array: begin() equals end, and reading even one byte is out
  // of bounds.
  explicit Exact(const std::string& text) : bytes(new unsigned char[text.size()]) {
    std::memcpy(bytes.get(), text.data(), text.size());
    end = bytes.get() + text.size();
  }
  const unsigned char* begin() const { return bytes.get(); }
  std::unique_ptr<unsigned char[]> bytes;
  const unsigned char* end;
};

int64_t chars_of(const std::string& text) {
  const Exact e(text);
  return utf8_count(e.begin(), e.end);
}

// Runs the byte-range functions on `a`, with `b` as the text sought or the filter. Results are
// mostly checked against sizes and bounds, since malformed input leaves little else to compare
// with.
void check_ranges(const std::string& a, const std::string& b, int64_t n) {
  const Exact x(a);
  const Exact y(b);
  const int64_t count = utf8_count(x.begin(), x.end);
  // Each step must advance and stay within the range, otherwise this loop would not end or would
  // leave the buffer. The decoded value is dropped because only the reads matter here.
  for (const unsigned char* p = x.begin(); p < x.end;) {
    const unsigned char* next = utf8_next(p, x.end);
    FUZZ_CHECK(next > p && next <= x.end);
    utf8_decode(p, next);
    p = next;
  }
  // `n` can be negative or as large as INT64_MAX; the skip still has to stop at the end.
  FUZZ_CHECK(utf8_skip(x.begin(), x.end, n) <= x.end);
  std::unique_ptr<unsigned char[]> out(new unsigned char[a.size() + 1]);
  text_reverse(x.begin(), x.end, out.get());
  text_proper(x.begin(), x.end, out.get());
  // The bound counts characters, not bytes: for "abc" the values 0 to 3 pass.
  const int64_t at = text_charindex(y.begin(), y.end, x.begin(), x.end, n);
  FUZZ_CHECK(at >= 0 && at <= count);
  // The size is computed first and the writer must then end exactly there. Results above 1 MiB are
  // measured but not written, which bounds the memory of one run.
  const uint64_t size = text_filter_size(x.begin(), x.end, y.begin(), y.end);
  if (size <= (1u << 20)) {
    std::unique_ptr<unsigned char[]> filtered(new unsigned char[size + 1]);
    FUZZ_CHECK(text_filter(x.begin(), x.end, y.begin(), y.end, filtered.get()) ==
               filtered.get() + size);
  }
  // Four characters and the terminating zero, also for an empty text.
  char code[5];
  sound_code(x.begin(), x.end, code);
  FUZZ_CHECK(std::strlen(code) == 4);
}

// The string functions as statements: ?1 and ?2 texts, ?3 a count.
const char* const kStatements[] = {
    "SELECT leftstr(?1, ?3)",       "SELECT rightstr(?1, ?3)",
    "SELECT reverse(?1)",           "SELECT proper(?1)",
    "SELECT padl(?1, ?3)",          "SELECT padr(?1, ?3)",
    "SELECT padc(?1, ?3)",          "SELECT strfilter(?1, ?2)",
    "SELECT charindex(?2, ?1)",     "SELECT charindex(?2, ?1, ?3)",
    "SELECT replicate(?1, ?3 % 5)", "SELECT difference(?1, ?2)",
};
// The indexes of this table are the case numbers in check_sql, so a statement inserted in the
// middle shifts the checks.
constexpr int kStatementCount = sizeof kStatements / sizeof kStatements[0];

sqlite3* g_db = nullptr;
sqlite3_stmt* g_statements[kStatementCount];

void open_connection() {
  if (sqlite3_open(":memory:", &g_db) != SQLITE_OK) std::abort();
  // Without the lookaside pool every value is its own heap block the sanitizer can see.
  sqlite3_db_config(g_db, SQLITE_DBCONFIG_LOOKASIDE, nullptr, 0, 0);
  // Registration comes before the prepare loop because SQLite resolves function names while
  // preparing.
  RegisterExtensionFunctions(g_db);
  for (int i = 0; i < kStatementCount; ++i) {
    if (sqlite3_prepare_v2(g_db, kStatements[i], -1, &g_statements[i], nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "%s: %s\n", kStatements[i], sqlite3_errmsg(g_db));
      std::abort();
    }
  }
}

void bind_text(sqlite3_stmt* stmt, int index, const std::string& text, bool as_blob) {
  if (as_blob) {
    sqlite3_bind_blob(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  } else {
    sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
}

// Some statements lack ?2 or ?3; binding an index beyond a statement's last parameter only returns
// an error code, which is ignored. A step that fails or yields NULL passes unchecked.
void check_sql(int which, const std::string& a, const std::string& b, int64_t n, bool blob) {
  sqlite3_stmt* stmt = g_statements[which];
  bind_text(stmt, 1, a, blob);
  bind_text(stmt, 2, b, false);
  sqlite3_bind_int64(stmt, 3, n);
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    // The bytes are counted after the conversion to text and copied at once, since a later column
    // call may invalidate the pointer.
    const std::string result(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
    const int64_t count = chars_of(a);
    switch (which) {
      case 0:
        // compare() clamps to the length of `a`, so a result longer than `a` fails as well.
        FUZZ_CHECK(a.compare(0, result.size(), result) == 0);
        break;
      case 1:
        // The size test comes first because the unsigned subtraction would wrap for a longer
        // result.
        FUZZ_CHECK(result.size() <= a.size() &&
                   a.compare(a.size() - result.size(), result.size(), result) == 0);
        break;
      case 2:
      case 3:
        FUZZ_CHECK(result.size() == a.size());
        break;
      // With n = 5, "ab" must grow to 5 bytes; with n = 1 it stays at 2.
      case 4:
      case 5:
      case 6:
        // Bytes, not characters: spaces put before a stray continuation byte join it.
        FUZZ_CHECK(result.size() == a.size() + static_cast<size_t>(count < n ? n - count : 0));
        break;
      case 8:
      case 9:
        FUZZ_CHECK(sqlite3_column_int64(stmt, 0) >= 0 && sqlite3_column_int64(stmt, 0) <= count);
        break;
      case 11:
        FUZZ_CHECK(sqlite3_column_int64(stmt, 0) >= 0 && sqlite3_column_int64(stmt, 0) <= 4);
        break;
      default:
        break;
    }
  }
  // The statement is reused by later inputs, and SQLite refuses new bindings on one that has been
  // stepped but not reset.
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (g_db == nullptr) open_connection();
  FuzzedDataProvider input(data, size);
  const int which = input.ConsumeIntegralInRange<int>(0, kStatementCount - 1);
  const bool blob = input.ConsumeBool();
  static const int64_t kSpecialCounts[] = {INT64_MIN, -1, 0, 1, INT32_MAX, 1LL << 32, INT64_MAX};
  // The upper index 6 goes with the seven entries of kSpecialCounts and has to change with them.
  const int64_t n = input.ConsumeBool() ? kSpecialCounts[input.ConsumeIntegralInRange<size_t>(0, 6)]
                                        : input.ConsumeIntegralInRange<int64_t>(-4, 300);
  const std::string a = input.ConsumeRandomLengthString(512);
  // Takes whatever is left, so it must be the last value read from the input.
  const std::string b = input.ConsumeRemainingBytesAsString();
  check_ranges(a, b, n);
  check_ranges(b, a, n);
  check_sql(which, a, b, n, blob);
  return 0;
}
