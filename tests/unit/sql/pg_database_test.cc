#include "sql/pg_database.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <pg_config.h>
#include <pg_config_manual.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "sql/conninfo_mask.h"
#include "sql/sql_database.h"
#include "unit/sql/pg_test_server.h"

namespace {

// Every PG* variable the client library reads.
const std::vector<std::string> kPgVariables = {
    "PGHOST",          "PGHOSTADDR",        "PGPORT",       "PGDATABASE",
    "PGUSER",          "PGPASSWORD",        "PGPASSFILE",   "PGSERVICE",
    "PGSERVICEFILE",   "PGOPTIONS",         "PGSSLMODE",    "PGREQUIRESSL",
    "PGAPPNAME",       "PGCONNECT_TIMEOUT", "PGGSSENCMODE", "PGTARGETSESSIONATTRS",
    "PGCLIENTENCODING"};

// Sets the client library's environment for one test: every PG* variable is
// cleared, then `settings` applied; the old values come back at the end.
class PgEnvironment {
 public:
  explicit PgEnvironment(const std::map<std::string, std::string>& settings) {
    for (const std::string& name : kPgVariables) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
      unsetenv(name.c_str());
    }
    for (const auto& [name, value] : settings) setenv(name.c_str(), value.c_str(), 1);
  }
  ~PgEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }
  PgEnvironment(const PgEnvironment&) = delete;
  PgEnvironment& operator=(const PgEnvironment&) = delete;

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// The settings of `conninfo` as the environment variables that give the
// client library the same defaults.
std::map<std::string, std::string> environment_of(const std::string& conninfo) {
  const std::map<std::string, std::string> variables = {
      {"host", "PGHOST"},       {"hostaddr", "PGHOSTADDR"}, {"port", "PGPORT"},
      {"dbname", "PGDATABASE"}, {"user", "PGUSER"},         {"password", "PGPASSWORD"},
      {"sslmode", "PGSSLMODE"}, {"options", "PGOPTIONS"}};
  std::map<std::string, std::string> settings;
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
  if (options == nullptr) {
    ADD_FAILURE() << "ZQ_TEST_PGSQL: " << (error != nullptr ? error : "out of memory");
    PQfreemem(error);
    return settings;
  }
  for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o) {
    if (o->val == nullptr) continue;
    const auto variable = variables.find(o->keyword);
    if (variable == variables.end()) {
      ADD_FAILURE() << "ZQ_TEST_PGSQL: no environment variable for " << o->keyword;
    } else {
      settings[variable->second] = o->val;
    }
  }
  PQconninfoFree(options);
  return settings;
}

// A socket directory without a server: the failure libpq reports for it.
const char kNoServer[] = "/nonexistent-zarquel-socket-dir";
const std::string kNoServerFailure =
    "Connection to PostgreSQL failed: connection to server on socket \"" + std::string(kNoServer) +
    "/.s.PGSQL.5432\" failed: No such file or directory\n"
    "\tIs the server running locally and accepting connections on that socket?\n\n";

// Runs g_db_connect(spec) and returns what it printed on standard error.
std::string connect(const std::string& spec, bool* ok) {
  testing::internal::CaptureStderr();
  *ok = g_db_connect(spec);
  return testing::internal::GetCapturedStderr();
}

std::string error_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "(no error)";
}

bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

TEST(PgConnect, FailuresReturnFalseWithTheLibraryMessage) {
  const PgEnvironment env(std::map<std::string, std::string>{});
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"host=" + std::string(kNoServer) + " password=secret",
       "Connecting to PostgreSQL database \"host=" + std::string(kNoServer) + " password=***\".\n" +
           kNoServerFailure},
      {"bogus=1",
       "Connecting to PostgreSQL database \"bogus=1\".\n"
       "Connection to PostgreSQL failed: invalid connection option \"bogus\"\n\n"},
  };
  for (const auto& [conninfo, notice] : cases) {
    PgSqlDatabase db;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(db.initialize(conninfo)) << conninfo;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), notice);
  }

  bool ok = false;
  connect("lite", &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(connect("pg:host=" + std::string(kNoServer), &ok),
            "Connecting to PostgreSQL database \"host=" + std::string(kNoServer) + "\".\n" +
                kNoServerFailure);
  EXPECT_FALSE(ok);
  EXPECT_EQ(g_db, nullptr) << "a failed connection leaves none, the old one gone too";
}

TEST(PgConnect, EmptySpecificationFallsBackToSQLiteWithoutServer) {
  const PgEnvironment env(std::map<std::string, std::string>{{"PGHOST", kNoServer}});
  bool ok = false;
  EXPECT_EQ(connect("", &ok), "Connecting to PostgreSQL database \"\".\n" + kNoServerFailure +
                                  "Connecting to SQLite3 database \":memory:\".\n");
  EXPECT_TRUE(ok);
  ASSERT_NE(g_db, nullptr);
  EXPECT_EQ(g_db->type(), 2);
  g_db_free();
}

TEST(PgConnect, EmptySpecificationUsesServerOfTheDefaults) {
  SKIP_WITHOUT_SERVER();
  const PgEnvironment env(environment_of(test_server()));
  bool ok = false;
  EXPECT_EQ(connect("", &ok), "Connecting to PostgreSQL database \"\".\n");
  EXPECT_TRUE(ok);
  ASSERT_NE(g_db, nullptr);
  EXPECT_EQ(g_db->type(), 0);
  SqlQueryRef q = g_db->query("SELECT 6 * 7");
  ASSERT_TRUE(q->step());
  EXPECT_EQ(q->text(0), "42");
  q.reset();
  g_db_free();
}

TEST(PgConnect, TypeWords) {
  SKIP_WITHOUT_SERVER();
  const std::string conninfo = test_server();
  for (const std::string word : {"postgresql", "postgres", "pgsql", "pg", "PG", "PostgreSQL"}) {
    bool ok = false;
    // The type word is lower-cased, the connection text passed on unchanged.
    EXPECT_EQ(
        connect(word + ":" + conninfo + " password=secret", &ok),
        "Connecting to PostgreSQL database \"" + mask_conninfo(conninfo) + " password=***\".\n")
        << word;
    EXPECT_TRUE(ok) << word;
    ASSERT_NE(g_db, nullptr);
    EXPECT_EQ(g_db->type(), 0);
  }
  g_db_free();
}

TEST(PgConnect, ADocumentReachesTheRunsServerAlone) {
  PgEnvironment env({{"PGHOST", "/run/zq-sock"}, {"PGPORT", "5499"}});
  DocumentTrust trust;
  trust.run_server = ServerAddress{"/run/zq-sock", "5499", ""};
  const DocumentAccess document(trust, "doc.tex");
  const char* const other = "not the run's server";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"dbname=other user=someone", ""},
      {"host=/run/zq-sock port=5499 dbname=other", ""},
      {"postgresql:///other", ""},
      {"postgresql://%2Frun%2Fzq-sock:5499/other", ""},
      // The client library fails on this one before it connects.
      {"Password=x", ""},
      // An empty host is the library's socket directory, not PGHOST's.
      {"host=", other},
      {"port=5432", other},
      {"host=attacker.example", other},
      {"host=/run/zq-sock,attacker.example", other},
      {"hostaddr=127.0.0.1", other},
      {"postgresql://attacker.example/db", other},
      {"service=elsewhere", "a service, whose server is not checked"},
  };
  const PgSqlDatabase db;
  for (const auto& [conninfo, refusal] : cases)
    EXPECT_EQ(db.connect_refusal(conninfo, document), refusal) << conninfo;

  trust.trusted = true;
  const DocumentAccess trusted(trust, "doc.tex");
  for (const auto& [conninfo, refusal] : cases)
    EXPECT_EQ(db.connect_refusal(conninfo, trusted), "") << conninfo;

  // No host, no port: the library's socket directory and port.
  {
    PgEnvironment bare({});
    DocumentTrust local;
    local.run_server = ServerAddress{DEFAULT_PGSOCKET_DIR, DEF_PGPORT_STR, ""};
    const DocumentAccess access(local, "doc.tex");
    EXPECT_EQ(db.connect_refusal("dbname=other", access), "");
    EXPECT_EQ(db.connect_refusal("host='' port=''", access), "");
    EXPECT_EQ(db.connect_refusal("host=localhost", access), other);
  }

  // A run whose connection is no server's: every server is another one.
  const DocumentAccess no_server(DocumentTrust{}, "doc.tex");
  EXPECT_EQ(db.connect_refusal("", no_server), other);
}

TEST(PgConnect, TheServerAddressIsWhereTheConnectionWent) {
  SKIP_WITHOUT_SERVER();
  PgSqlDatabase db;
  testing::internal::CaptureStderr();
  const bool connected = db.initialize(test_server());
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(connected);
  const std::optional<ServerAddress> address = db.server_address();
  ASSERT_TRUE(address.has_value());
  EXPECT_EQ(address->host, PQhost(db.handle()));
  EXPECT_EQ(address->port, PQport(db.handle()));
  // A document of that run may connect with the same connection text.
  DocumentTrust trust;
  trust.run_server = address;
  EXPECT_EQ(db.connect_refusal(test_server(), DocumentAccess(trust, "doc.tex")), "");
  EXPECT_FALSE(PgSqlDatabase().server_address().has_value());
}

// A connection to the test server whose permanent tables go to a schema of
// this test process, dropped at the end.
class PgTest : public testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_SERVER();
    ASSERT_TRUE(open_in_schema(db, test_schema()));
    schema = test_schema();
  }
  void TearDown() override {
    if (!schema.empty()) db.execute("DROP SCHEMA " + schema + " CASCADE");
  }

  // Runs `sql` with `params`, expecting exactly one row, and returns it.
  std::vector<std::string> one_row(const std::string& sql,
                                   const std::vector<std::string>& params = {}) {
    const SqlQueryRef q = db.query(sql, params);
    std::vector<std::string> row;
    if (!q->step()) {
      ADD_FAILURE() << sql << ": no row";
      return row;
    }
    for (unsigned int c = 0; c < q->num_cols(); ++c) row.push_back(q->text(c));
    EXPECT_FALSE(q->step()) << sql << ": more than one row";
    return row;
  }

  PgSqlDatabase db;
  std::string schema;
};

TEST_F(PgTest, ExecuteDropsRowsWithANotice) {
  testing::internal::CaptureStderr();
  EXPECT_TRUE(db.execute("SELECT 1"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "SQL query SELECT 1\nReturn TUPLES!!!\n");

  testing::internal::CaptureStderr();
  EXPECT_TRUE(db.execute("CREATE TABLE a (x int); CREATE TABLE b (x int)"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(db.exist_table("a"));
  EXPECT_TRUE(db.exist_table("b"));
}

TEST_F(PgTest, Errors) {
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[&] { db.execute("SELEC 1"); },
       "SQL query SELEC 1\nFailed with PGRES_FATAL_ERROR : ERROR:  syntax error at or near "
       "\"SELEC\"\nLINE 1: SELEC 1\n        ^\n"},
      {[&] { db.query("SELECT * FROM nope"); },
       "SQL query SELECT * FROM nope\nFailed with PGRES_FATAL_ERROR : ERROR:  relation \"nope\" "
       "does not exist\nLINE 1: SELECT * FROM nope\n                      ^\n"},
      {[&] { db.query("SELECT 1 / $1::int", {"0"}); },
       "SQL query SELECT 1 / $1::int\nFailed with PGRES_FATAL_ERROR : ERROR:  division by zero\n"},
      {[&] { db.query("SELECT $1::int", {"x"}); },
       "SQL query SELECT $1::int\nFailed with PGRES_FATAL_ERROR : ERROR:  invalid input syntax "
       "for type integer: \"x\"\nCONTEXT:  unnamed portal parameter $1 = '...'\n"},
  };
  for (const auto& [action, message] : cases) EXPECT_EQ(error_of(action), message);
  EXPECT_TRUE(starts_with(db.errmsg(), "ERROR:  invalid input syntax")) << db.errmsg();
}

TEST_F(PgTest, StatementWithoutRowsDidNotReturnTuples) {
  const SqlQueryRef q = db.query("CREATE TABLE x (a int)");
  EXPECT_TRUE(db.exist_table("x")) << "the statement has run when query returns";
  const std::string message = "SQL query CREATE TABLE x (a int)\nDid not return tuples : ";
  EXPECT_EQ(error_of([&] { q->num_rows(); }), message);
  EXPECT_EQ(error_of([&] { q->num_cols(); }), message);
  EXPECT_EQ(error_of([&] { q->step(); }), message);
  const SqlQueryRef empty = db.query("");
  EXPECT_EQ(error_of([&] { empty->num_rows(); }), "SQL query \nDid not return tuples : ");
}

TEST_F(PgTest, RowCountIsKnownBeforeTheFirstStep) {
  const SqlQueryRef q = db.query("SELECT n FROM generate_series(1, 3) AS n");
  EXPECT_EQ(q->num_rows(), 3u);
}

TEST_F(PgTest, ValuesInTheServerTextForm) {
  EXPECT_EQ(one_row("SELECT 2.50::numeric, 2.5::float8, 1e-7::float8, true, 'x'::bytea"),
            (std::vector<std::string>{"2.50", "2.5", "1e-07", "t", "\\x78"}));
}

TEST_F(PgTest, QuotedNamesKeepTheirCase) {
  db.execute("CREATE TABLE q (" + db.quote_field("N") + " int, " + db.quote_field("n") + " int, " +
             db.quote_field("a\"b") + " int)");
  db.query("INSERT INTO q VALUES ($1, $2, $3)", {"1", "2", "3"});
  const SqlQueryRef q = db.query("SELECT * FROM q");
  ASSERT_TRUE(q->step());
  EXPECT_EQ(q->col_name(0), "N");
  EXPECT_EQ(q->col_name(1), "n");
  EXPECT_EQ(q->col_name(2), "a\"b");
  EXPECT_EQ(q->text(0), "1");
  EXPECT_EQ(q->text(1), "2");
}

TEST_F(PgTest, ExistTableSeesEverySchemaAndTemporaryTables) {
  const std::string other = schema + "_other";
  const std::string mixed = "Mixed_" + std::to_string(getpid());
  db.execute("CREATE TEMPORARY TABLE tmp_only (a int)");
  db.execute("CREATE SCHEMA " + other + "; CREATE TABLE " + other + ".elsewhere (a int)");
  db.execute("CREATE TABLE " + db.quote_field(mixed) + " (a int)");
  const std::vector<std::pair<std::string, bool>> cases = {
      {"tmp_only", true},
      {"elsewhere", true},
      {mixed, true},
      {"mixed_" + std::to_string(getpid()), false},
      {"no_such_table_" + std::to_string(getpid()), false},
      {"x' OR '1'='1", false},
  };
  for (const auto& [name, exists] : cases) EXPECT_EQ(db.exist_table(name), exists) << name;
  db.execute("DROP SCHEMA " + other + " CASCADE");
}

TEST_F(PgTest, CatalogueOperationsFollowTheCurrentSchema) {
  const std::string other = schema + "_other";
  db.execute("CREATE SCHEMA " + other + "; CREATE TABLE " + other + ".elsewhere (v text)");
  db.execute("CREATE TABLE parts (v text) PARTITION BY LIST (v)");
  EXPECT_FALSE(db.exist_table("elsewhere", false));
  EXPECT_TRUE(db.exist_table("parts", false));
  EXPECT_EQ(db.qualified_table("t", false), "\"" + schema + "\".\"t\"");
  EXPECT_EQ(db.qualified_table("t", true), "\"pg_temp\".\"t\"");

  db.execute("SET search_path TO " + other);
  EXPECT_TRUE(db.exist_table("elsewhere", false));
  EXPECT_FALSE(db.exist_table("parts", false));
  EXPECT_EQ(db.qualified_table("t", false), "\"" + other + "\".\"t\"");
  // Without a current schema the name stays unqualified.
  db.execute("SET search_path TO ''");
  EXPECT_EQ(db.qualified_table("t", false), "\"t\"");
  EXPECT_FALSE(db.exist_table("parts", false));
  db.execute("DROP SCHEMA " + other + " CASCADE");
}

// Deferred statements: the bulk path of the importer.
class PgBulkTest : public PgTest {
 protected:
  static constexpr int kRows = 2500;  // Two full batches and part of a third.
  const std::string insert = "INSERT INTO t (seq, i, s) VALUES ($1,$2,$3)";

  // Starts a transaction that creates the table t.
  void begin() {
    db.execute("BEGIN");
    db.execute("CREATE TABLE t (seq int, i int, s text)");
  }
  // Defers the rows 0 .. kRows-1; row `bad` gets the value `bad_value` for i.
  // Returns the error and the row whose call raised it (kRows for flush(),
  // -1 for none).
  std::pair<std::string, int> defer_rows(int bad = -1, const std::string& bad_value = "") {
    int row = 0;
    try {
      for (; row < kRows; ++row) {
        const std::string seq = std::to_string(row);
        db.execute_deferred(insert, {seq, row == bad ? bad_value : seq, "r" + seq});
      }
      db.flush();
    } catch (const std::runtime_error& e) {
      return {e.what(), row};
    }
    return {"(no error)", -1};
  }
  // The error the same row raises when it is run on its own.
  std::string plain_error(const std::string& sql, const std::vector<std::string>& params) {
    db.execute("BEGIN");
    db.execute("CREATE TABLE IF NOT EXISTS t (seq int, i int, s text)");
    const std::string error = error_of([&] { db.query(sql, params); });
    db.execute("ROLLBACK");
    return error;
  }
};

TEST_F(PgBulkTest, RowsLandInOrderAcrossBatches) {
  begin();
  const std::string other = "INSERT INTO t (s, seq) VALUES ($2, $1)";
  for (int row = 0; row < kRows; ++row) {
    const std::string seq = std::to_string(row);
    // A second statement text now and then, and texts that need no escaping.
    if (row % 7 == 3) {
      db.execute_deferred(other, {seq, "it's \"" + seq + "\""});
    } else {
      db.execute_deferred(insert, {seq, seq, row % 10 == 0 ? "" : "r" + seq});
    }
  }
  db.flush();
  db.execute("COMMIT");

  EXPECT_EQ(one_row("SELECT COUNT(*), COUNT(DISTINCT seq), MIN(seq), MAX(seq) FROM t"),
            (std::vector<std::string>{"2500", "2500", "0", "2499"}));
  // The physical order is the order of sending.
  EXPECT_EQ(one_row("SELECT bool_and(seq = n - 1) FROM (SELECT seq, row_number() OVER () AS n "
                    "FROM t) AS numbered"),
            std::vector<std::string>{"t"});
  EXPECT_EQ(one_row("SELECT COUNT(*) FROM t WHERE CASE WHEN seq % 7 = 3 THEN i IS NULL AND s = "
                    "'it''s \"' || seq || '\"' WHEN seq % 10 = 0 THEN i = seq AND s = '' "
                    "ELSE i = seq AND s = 'r' || seq END"),
            std::vector<std::string>{"2500"});
  EXPECT_EQ(one_row("SELECT COUNT(*) FROM pg_prepared_statements"), std::vector<std::string>{"0"})
      << "the prepared statements are released with the flush";
}

TEST_F(PgBulkTest, FirstFailureRaisesThePlainErrorAndTheRollbackLeavesNothing) {
  const std::string message =
      "SQL query " + insert +
      "\nFailed with PGRES_FATAL_ERROR : ERROR:  invalid input syntax for type integer: \"x\"\n"
      "CONTEXT:  unnamed portal parameter $2 = '...'\n";
  ASSERT_EQ(plain_error(insert, {"1", "x", "r1"}), message);
  const std::vector<int> bad_rows = {0, 500, 999, 1000, 1700, kRows - 1};
  for (const int bad : bad_rows) {
    begin();
    const auto [error, raised_at] = defer_rows(bad, "x");
    EXPECT_EQ(error, message) << "row " << bad;
    // Found at the latest once the batch after the failing row's is sent.
    EXPECT_GE(raised_at, bad) << "row " << bad;
    EXPECT_LE(raised_at,
              static_cast<int>((static_cast<size_t>(bad) / PgSqlDatabase::kBatchRows + 2) *
                               PgSqlDatabase::kBatchRows))
        << "row " << bad;
    EXPECT_TRUE(db.execute("ROLLBACK")) << "row " << bad;
    EXPECT_FALSE(db.exist_table("t")) << "row " << bad;
  }

  // A statement the server cannot even prepare, introduced in a later batch,
  // fails with the same text as on its own.
  const std::string bogus = "INSERT INTO t (seq, bogus) VALUES ($1,$2)";
  begin();
  std::string error = "(no error)";
  try {
    for (int row = 0; row < kRows; ++row) {
      const std::string seq = std::to_string(row);
      if (row == 1500) {
        db.execute_deferred(bogus, {seq, seq});
      } else {
        db.execute_deferred(insert, {seq, seq, seq});
      }
    }
    db.flush();
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  db.execute("ROLLBACK");
  EXPECT_EQ(error, plain_error(bogus, {"1", "1"}));
  EXPECT_TRUE(starts_with(
      error, "SQL query " + bogus + "\nFailed with PGRES_FATAL_ERROR : ERROR:  column \"bogus\""))
      << error;
  EXPECT_FALSE(db.exist_table("t"));

  // The connection is fully usable afterwards, deferred statements included.
  begin();
  EXPECT_EQ(defer_rows().first, "(no error)");
  db.execute("COMMIT");
  EXPECT_EQ(one_row("SELECT COUNT(*) FROM t"), std::vector<std::string>{"2500"});
}

TEST_F(PgBulkTest, OrdinaryCallsSeeTheDeferredRowsAndRaiseTheirFailure) {
  begin();
  db.execute_deferred(insert, {"1", "1", "a"});
  EXPECT_EQ(one_row("SELECT COUNT(*) FROM t"), std::vector<std::string>{"1"});
  db.execute_deferred(insert, {"2", "2", "b"});
  db.execute("UPDATE t SET i = i * 10");
  db.execute_deferred(insert, {"3", "3", "c"});
  EXPECT_TRUE(db.exist_table("t"));
  db.execute_deferred(insert, {"4", "4", "d"});
  const SqlQueryRef q = db.query("SELECT seq, i, s FROM t ORDER BY seq");
  std::vector<std::string> rows;
  while (q->step()) rows.push_back(q->text(0) + " " + q->text(1) + " " + q->text(2));
  EXPECT_EQ(rows, (std::vector<std::string>{"1 10 a", "2 20 b", "3 3 c", "4 4 d"}));

  // A failure held back is raised by the next ordinary call instead of its own
  // result, once.
  db.execute_deferred(insert, {"5", "x", "e"});
  db.execute_deferred(insert, {"6", "6", "f"});
  const std::string error = error_of([&] { db.query("SELECT 1"); });
  EXPECT_TRUE(starts_with(error, "SQL query " + insert +
                                     "\nFailed with PGRES_FATAL_ERROR : ERROR: "
                                     " invalid input syntax for type integer"))
      << error;
  EXPECT_NO_THROW(db.flush());
  EXPECT_TRUE(db.execute("ROLLBACK"));
  EXPECT_FALSE(db.exist_table("t"));
}

TEST_F(PgBulkTest, OutsideATransactionEachStatementRunsAtOnce) {
  db.execute("CREATE TABLE t (seq int, i int, s text)");
  db.execute_deferred(insert, {"1", "1", "a"});
  db.execute_deferred(insert, {"2", "2", "b"});
  // Raised by the failing call itself; the rows before it stay committed.
  EXPECT_EQ(error_of([&] {
              db.execute_deferred(insert, {"3", "x", "c"});
            }),
            plain_error(insert, {"3", "x", "c"}));
  EXPECT_EQ(one_row("SELECT COUNT(*), SUM(i) FROM t"), (std::vector<std::string>{"2", "3"}));
}

TEST_F(PgBulkTest, ClosingWithRowsPendingCommitsNothing) {
  db.execute("CREATE TABLE t (seq int, i int, s text)");
  {
    PgSqlDatabase other;
    testing::internal::CaptureStderr();
    const bool ok = other.initialize(test_server());
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(ok);
    other.execute("SET search_path TO " + schema);
    other.execute("BEGIN");
    for (int row = 0; row < 1500; ++row) {
      const std::string seq = std::to_string(row);
      other.execute_deferred(insert, {seq, seq, seq});
    }
  }
  EXPECT_EQ(one_row("SELECT COUNT(*) FROM t"), std::vector<std::string>{"0"});
}

TEST_F(PgBulkTest, BrokenConnectionRaisesInsteadOfWaiting) {
  begin();
  db.execute_deferred(insert, {"1", "1", "a"});
  const std::string pid = one_row("SELECT pg_backend_pid()").at(0);
  db.execute_deferred(insert, {"2", "2", "b"});

  PgSqlDatabase other;
  testing::internal::CaptureStderr();
  const bool ok = other.initialize(test_server());
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ok);
  const auto ask = [&](const std::string& sql) {
    const SqlQueryRef q = other.query(sql);
    return q->step() ? q->text(0) : "(no row)";
  };
  ASSERT_EQ(ask("SELECT pg_terminate_backend(" + pid + ")"), "t");
  for (int wait = 0;
       wait < 100 && ask("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = " + pid) != "0";
       ++wait) {
    usleep(50000);
  }

  std::string error = "(no error)";
  try {
    for (int row = 3; row < kRows; ++row) {
      const std::string seq = std::to_string(row);
      db.execute_deferred(insert, {seq, seq, seq});
    }
    db.flush();
  } catch (const std::runtime_error& e) {
    error = e.what();
  }
  EXPECT_TRUE(starts_with(error, "SQL query " + insert + "\nFailed with PGRES_FATAL_ERROR : "))
      << error;
  EXPECT_THROW(db.execute("ROLLBACK"), std::runtime_error);
  other.execute("DROP SCHEMA " + schema + " CASCADE");
  schema.clear();  // Dropped already, and not over the broken connection.
}

// Row inserters: COPY in chunks, the rows' own statements where COPY would
// not do what they do.
class PgRowInserterTest : public PgBulkTest {
 protected:
  // Rows enough for two COPY chunks of 8 MiB.
  static constexpr int kManyRows = 200000;

  // Inserts rows 0 .. kManyRows-1 of t (with i = `bad_value` in row `bad`)
  // through a row inserter; returns the error, if any.
  std::string insert_many(int bad = -1, const std::string& bad_value = "") {
    std::string error = "(no error)";
    try {
      const auto inserter = db.row_inserter("t", {"seq", "i", "s"});
      inserter->add_shape(insert, {0, 1, 2});
      for (int row = 0; row < kManyRows; ++row) {
        const std::string seq = std::to_string(row);
        // Texts that need escaping, and short ones.
        const std::string s = row % 5 == 0   ? "back\\slash\ttab " + seq
                              : row % 5 == 1 ? std::string("nul")
                                             : "row " + seq + " of the chunked copy, long enough to need a second chunk";
        const std::vector<SqlValue> values = {SqlValue::of_text(seq),
                                              SqlValue::of_text(row == bad ? bad_value : seq),
                                              SqlValue::of_text(s)};
        inserter->insert(0, values.data());
      }
      inserter->flush();
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    return error;
  }
};

TEST_F(PgRowInserterTest, ChunksLandInOrderAndFailLikeTheirStatements) {
  begin();
  ASSERT_EQ(insert_many(), "(no error)");
  db.execute("COMMIT");
  EXPECT_EQ(one_row("SELECT COUNT(*), MIN(seq), MAX(seq), bool_and(i = seq) FROM t"),
            (std::vector<std::string>{std::to_string(kManyRows), "0",
                                      std::to_string(kManyRows - 1), "t"}));
  EXPECT_EQ(one_row("SELECT bool_and(seq = n - 1) FROM (SELECT seq, row_number() OVER () AS n "
                    "FROM t) AS numbered"),
            std::vector<std::string>{"t"});
  EXPECT_EQ(one_row("SELECT COUNT(*) FROM t WHERE s = CASE seq % 5 WHEN 0 THEN E'back\\\\slash\\ttab ' "
                    "|| seq WHEN 1 THEN 'nul' ELSE 'row ' || seq || ' of the chunked copy, long enough to need a second chunk' END"),
            std::vector<std::string>{std::to_string(kManyRows)});
  db.execute("DROP TABLE t");

  const std::string message =
      "SQL query " + insert +
      "\nFailed with PGRES_FATAL_ERROR : ERROR:  invalid input syntax for type integer: \"x\"\n"
      "CONTEXT:  unnamed portal parameter $2 = '...'\n";
  // In the first chunk, in a later one, and in the last row.
  for (const int bad : {3, kManyRows * 3 / 4, kManyRows - 1}) {
    begin();
    EXPECT_EQ(insert_many(bad, "x"), message) << "row " << bad;
    EXPECT_TRUE(db.execute("ROLLBACK")) << "row " << bad;
    EXPECT_FALSE(db.exist_table("t")) << "row " << bad;
  }
  EXPECT_EQ(one_row("SELECT 6 * 7"), std::vector<std::string>{"42"});
}

TEST_F(PgRowInserterTest, TablesWithTriggersOrRulesGetTheStatements) {
  struct Case {
    std::string what;
    std::string setup;
  };
  // Each counts in `log` what a row's own INSERT statement does once.
  const std::vector<Case> cases = {
      {"statement trigger",
       "CREATE FUNCTION count_it() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN INSERT INTO log "
       "VALUES (1); RETURN NULL; END $$; CREATE TRIGGER counted AFTER INSERT ON t FOR EACH "
       "STATEMENT EXECUTE FUNCTION count_it()"},
      {"insert rule", "CREATE RULE counted AS ON INSERT TO t DO ALSO INSERT INTO log VALUES (1)"},
  };
  for (const Case& c : cases) {
    begin();
    db.execute("CREATE TABLE log (n int)");
    db.execute(c.setup);
    {
      const auto inserter = db.row_inserter("t", {"seq", "i", "s"});
      inserter->add_shape(insert, {0, 1, 2});
      for (int row = 0; row < 5; ++row) {
        const std::string seq = std::to_string(row);
        const std::vector<SqlValue> values = {SqlValue::of_text(seq), SqlValue::of_text(seq),
                                              SqlValue::of_text(seq)};
        inserter->insert(0, values.data());
      }
      inserter->flush();
    }
    EXPECT_EQ(one_row("SELECT (SELECT COUNT(*) FROM t), (SELECT COUNT(*) FROM log)"),
              (std::vector<std::string>{"5", "5"}))
        << c.what;
    db.execute("ROLLBACK");
  }
}

TEST_F(PgRowInserterTest, AnInserterGivenUpLeavesNothingAndTheConnectionUsable) {
  begin();
  {
    const auto inserter = db.row_inserter("t", {"seq", "i", "s"});
    inserter->add_shape(insert, {0, 1, 2});
    for (int row = 0; row < 1000; ++row) {
      const std::string seq = std::to_string(row);
      const std::vector<SqlValue> values = {SqlValue::of_text(seq), SqlValue::of_text(seq),
                                            SqlValue::of_text(seq)};
      inserter->insert(0, values.data());
    }
  }
  // The transaction went with the COPY: COMMIT ends it, committing nothing.
  db.execute("COMMIT");
  EXPECT_FALSE(db.exist_table("t"));
  EXPECT_EQ(one_row("SELECT 6 * 7"), std::vector<std::string>{"42"});
}

}  // namespace
