/*
 * Drives ImportData as a command line would and checks what it prints, raises and stores. A test
 * writes small input files into its scratch directory, passes the argument words through run(),
 * then compares the status, err_ and error_ with exact texts and reads the tables back with
 * rows(), columns() and has_table(). Status 0 means success, 1 a usage error, and -1 that the
 * importer raised an error. The tests share the global connection g_db and the global gopt_verbose
 * with the importer, so a test that frees or changes one of them must do so before the run that
 * depends on it. Messages are compared literally, so a change of wording in the importer has to be
 * made here too.
 */
#include "importer/import_data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sql/sql_database.h"
#include "unit/test_support.h"
#include "util/global_options.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Compared whole with standard error in the usage test. Four argument lists lead to it there: no
// words at all, options without a table name, -h, and -? after the table name.
const char kUsage[] =
    "Usage: import [options] <table-name> [files...]\n"
    "\n"
    "Options: \n"
    "  -1       Take field types from first line and process stream.\n"
    "  -a       Process all line, regardless of RESULT marker.\n"
    "  -C       Enumerate unnamed fields with col# instead of using key names.\n"
    "  -E       Allow empty tables or globs without matching files.\n"
    "  -d       Eliminate duplicate RESULT lines.\n"
    "  -T       Import into TEMPORARY table (for in-file processing).\n"
    "  -P       Import into non-TEMPORARY table (reverts the default -T).\n"
    "  -A       Append rows if the table already exists (schema must match).\n"
    "  -t N=T   Give column N the type T (BIGINT, DOUBLE or VARCHAR).\n"
    "  -v       Increase verbosity.\n"
    "  -q       Quiet: no progress notices; warnings and errors still print.\n"
    "  --help   Print this text on standard output.\n"
    "  --version  Print the version.\n"
    "\n";

// Every test runs in a scratch working directory with an in-memory database
// as the current connection (the directive case), unless it frees it.
class Import : public InMemoryDatabaseTest {
 protected:
  // The directory check comes first because the tests name their files by relative paths. When it
  // fails, googletest skips the test body, so nothing is written into the directory the test
  // program was started from.
  void SetUp() override {
    ASSERT_TRUE(cwd_.entered());
    InMemoryDatabaseTest::SetUp();
  }

  // Must be declared before cwd_, whose initializer reads its path. Members are destroyed in
  // reverse order, so cwd_ also goes away while dir_ still exists.
  const ScratchDir dir_;
  const WorkingDir cwd_{dir_.path()};

  // Binary mode keeps CR and other control bytes as given, and the string's own length is used, so
  // NUL bytes are written too. The unnamed stream is closed at the end of the statement, so the
  // file is complete before the importer opens it. An existing file is overwritten, which the
  // loops over cases rely on.
  static void write(const std::string& name, const std::string& content) {
    std::ofstream(name, std::ios::binary) << content;
  }

  // Runs one import with argv[0] "import"; returns its status and stores its
  // standard error in err_ and the message of an error it raised in error_.
  int run(bool temporary, const std::vector<std::string>& args) {
    std::vector<std::string> words = {"import"};
    words.insert(words.end(), args.begin(), args.end());
    // Holds pointers into the strings of words, so words must be complete before the loop starts;
    // adding a word later could move the strings and leave these pointers dangling. The closing
    // null pointer follows the convention for argv and is not counted in argc.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(&w[0]);
    argv.push_back(nullptr);
    error_.clear();
    // Keeps its value only when main() raises an error, so -1 separates a raised error from the
    // returned statuses 0 and 1.
    int status = -1;
    testing::internal::CaptureStderr();
    try {
      // A new importer for each run, so no option of an earlier run carries over. It is destroyed
      // at the end of the try block, before the capture ends, so anything printed during its
      // destruction lands in err_ as well.
      ImportData importer(temporary);
      status = importer.main(static_cast<int>(words.size()), argv.data());
    } catch (const std::runtime_error& e) {
      error_ = e.what();
    }
    err_ = testing::internal::GetCapturedStderr();
    return status;
  }

  // All rows of `sql`, NULL shown as "NULL".
  static Rows rows(const std::string& sql, const std::vector<std::string>& params = {}) {
    // The parameters fill $1, $2 and so on in order. A stored text 'NULL' and a real NULL look the
    // same in the result, so tests that must tell them apart also select typeof().
    const SqlQueryRef q = g_db->query(sql, params);
    Rows out;
    while (q->step()) {
      std::vector<std::string> row;
      for (unsigned int c = 0; c < q->num_cols(); ++c)
        row.push_back(q->isNULL(c) ? "NULL" : q->text(c));
      out.push_back(row);
    }
    return out;
  }

  // Column names and declared types of `schema`.`table`.
  static Rows columns(const std::string& table, const std::string& schema = "main") {
    // The schema is passed explicitly because a temporary table hides a permanent one of the same
    // name. Sorting by cid gives the order of the columns in the table, which the tests compare as
    // well.
    return rows("SELECT name, type FROM pragma_table_info($1, $2) ORDER BY cid", {table, schema});
  }

  // SQLite binds values but not schema names, so the schema is spliced into the text; callers pass
  // the literals "temp" or "main". The table name is bound and may hold any characters.
  static bool has_table(const std::string& table, const std::string& schema) {
    return !rows("SELECT 1 FROM " + schema + ".sqlite_master WHERE type='table' AND name=$1",
                 {table})
                .empty();
  }

  std::string err_;
  // Empty after a run that raised nothing, since run() clears it first. The status checks print it
  // so that an unexpected error shows its message.
  std::string error_;
};

TEST_F(Import, DefaultModeTypesColumnsFromEveryLine) {
  // The marker also counts behind "#" or "//", and fields may be separated by blanks or tabs.
  // Column n sees 1 and 2.5 and becomes DOUBLE PRECISION, t sees 2, 3 and 4 and stays BIGINT, and
  // the bare word ok is stored as 1. Columns appear in the order of their first use, so m from the
  // second file comes last.
  write("a.txt", "RESULT n=1 t=2 algo=quick ok\nnoise line\n# RESULT n=2.5 t=3\n");
  write("b.txt", "// RESULT\tm=x\tt=4\n");
  ASSERT_EQ(run(false, {"speed", "a.txt", "b.txt"}), 0) << error_;
  EXPECT_EQ(err_,
            "Cached 2 rows of data from a.txt\n"
            "Cached 1 rows of data from b.txt\n"
            "Imported in total 3 rows of data containing 5 fields each.\n");
  EXPECT_EQ(columns("speed"), (Rows{{"n", "DOUBLE PRECISION"},
                                    {"t", "BIGINT"},
                                    {"algo", "VARCHAR"},
                                    {"ok", "BIGINT"},
                                    {"m", "VARCHAR"}}));
  // The 1 of the first line comes back as 1.0 because its column became a double through the later
  // 2.5. Fields a line lacks are NULL.
  EXPECT_EQ(rows("SELECT n, t, algo, ok, m FROM speed ORDER BY rowid"),
            (Rows{{"1.0", "2", "quick", "1", "NULL"},
                  {"2.5", "3", "NULL", "NULL", "NULL"},
                  {"NULL", "4", "NULL", "NULL", "x"}}));
  // The transaction is closed: a new one can begin.
  EXPECT_TRUE(g_db->execute("BEGIN; COMMIT"));
}

TEST_F(Import, TableKindFollowsDefaultAndOptions) {
  struct Case {
    bool temporary;
    std::vector<std::string> options;
    bool expect_temporary;
  };
  // The constructor argument is the default and the last of -T and -P wins: {"-T", "-P"} gives a
  // permanent table, {"-P", "-T"} a temporary one.
  const std::vector<Case> cases = {
      {false, {}, false},           {true, {}, true},
      {true, {"-P"}, false},        {false, {"-T"}, true},
      {false, {"-T", "-P"}, false}, {true, {"-P", "-T"}, true},
  };
  write("a.txt", "RESULT n=1\n");
  int k = 0;
  for (const Case& c : cases) {
    // A new name for each case, t0 to t5, so no case meets a table left by an earlier one.
    // Checking both schemas shows that the table exists in exactly one of them.
    const std::string table = "t" + std::to_string(k++);
    std::vector<std::string> args = c.options;
    args.push_back(table);
    args.push_back("a.txt");
    ASSERT_EQ(run(c.temporary, args), 0) << error_;
    EXPECT_EQ(has_table(table, "temp"), c.expect_temporary) << table;
    EXPECT_EQ(has_table(table, "main"), !c.expect_temporary) << table;
  }
}

TEST_F(Import, LinesWithoutFieldsAreSkippedNotCounted) {
  // Of the four lines, two hold the marker with nothing but blanks after it and one is empty. The
  // marker itself is not a field, so even with -a these lines give no row, and all three runs
  // import one row.
  write("a.txt", "RESULT \nRESULT n=1\nRESULT    \n\n");
  ASSERT_EQ(run(false, {"t", "a.txt"}), 0) << error_;
  EXPECT_EQ(err_,
            "Cached 1 rows of data from a.txt\n"
            "Imported in total 1 rows of data containing 1 fields each.\n");
  ASSERT_EQ(run(false, {"-a", "u", "a.txt"}), 0) << error_;
  EXPECT_EQ(rows("SELECT count(*) FROM u"), (Rows{{"1"}}));
  ASSERT_EQ(run(false, {"-1", "-a", "w", "a.txt"}), 0) << error_;
  EXPECT_EQ(err_,
            "Imported 1 rows of data from a.txt\n"
            "Imported in total 1 rows of data containing 1 fields each.\n");
}

TEST_F(Import, AllLinesModeTakesLinesWithoutMarker) {
  // The second line still has its marker under -a, yet no column RESULT appears: the marker is
  // removed before the fields are read. The third line turns its two bare words into columns with
  // the value 1.
  write("a.txt", "a=1 b=2\nRESULT a=3\nsome words\n");
  ASSERT_EQ(run(false, {"-a", "t", "a.txt"}), 0) << error_;
  EXPECT_EQ(columns("t"),
            (Rows{{"a", "BIGINT"}, {"b", "BIGINT"}, {"some", "BIGINT"}, {"words", "BIGINT"}}));
  EXPECT_EQ(
      rows("SELECT a, b, some, words FROM t ORDER BY rowid"),
      (Rows{
          {"1", "2", "NULL", "NULL"}, {"3", "NULL", "NULL", "NULL"}, {"NULL", "NULL", "1", "1"}}));
}

TEST_F(Import, FirstLineModeCreatesFromTheFirstLineAndInsertsAtOnce) {
  write("a.txt", "RESULT n=1\nRESULT n=2.5\n");
  write("b.txt", "nothing here\n");
  write("c.txt", "RESULT n=3\n");
  ASSERT_EQ(run(false, {"-1", "-v", "t", "a.txt", "b.txt", "c.txt"}), 0) << error_;
  // The CREATE statement is printed before the first file's count because the table is made as
  // soon as the first result line is read. The files are then counted as "Imported", not "Cached",
  // since their rows go straight into the table.
  EXPECT_EQ(err_,
            "CREATE TABLE \"t\" (\"n\" BIGINT)\n"
            "Imported 2 rows of data from a.txt\n"
            "Imported 0 rows of data from b.txt\n"
            "Imported 1 rows of data from c.txt\n"
            "Imported in total 3 rows of data containing 1 fields each.\n");
  EXPECT_EQ(columns("t"), (Rows{{"n", "BIGINT"}}));
  // Column n was typed BIGINT from the 1 of the first line. The later 2.5 survives because
  // SQLite's integer affinity keeps a number with a fraction as a real instead of rounding it.
  EXPECT_EQ(rows("SELECT n FROM t ORDER BY rowid"), (Rows{{"1"}, {"2.5"}, {"3"}}));
}

TEST_F(Import, FirstLineModeWithoutResultLinesCreatesNothing) {
  write("a.txt", "no results\n");
  // With -1 the table waits for a first result line, so input without one succeeds and leaves no
  // table. Without -1 such input fails, as the next test shows.
  ASSERT_EQ(run(false, {"-1", "t", "a.txt"}), 0) << error_;
  EXPECT_EQ(err_,
            "Imported 0 rows of data from a.txt\n"
            "Imported in total 0 rows of data containing 0 fields each.\n");
  EXPECT_FALSE(has_table("t", "main"));
}

TEST_F(Import, EmptyInputWithoutFirstLineModeIsLeftToTheDatabase) {
  write("a.txt", "");
  EXPECT_EQ(run(false, {"t", "a.txt"}), -1);
  // With no columns collected, the statement sent is CREATE TABLE "t" (), which SQLite rejects as
  // a syntax error. The rfind call with position 0 tests for a prefix, leaving the database's own
  // wording after "Failed at" open.
  EXPECT_EQ(error_.rfind("SQL query \"CREATE TABLE \"t\" ()\"\nFailed at ", 0), 0u) << error_;
  EXPECT_EQ(err_, "Cached 0 rows of data from a.txt\n");
}

TEST_F(Import, FailureRollsEverythingBack) {
  // The row 'old' is the witness for the rollback: after each failed run the table must again have
  // its first column and this row.
  g_db->execute("CREATE TABLE t (v); INSERT INTO t VALUES ('old')");
  write("a.txt", "RESULT n=1\n");
  write("b.txt", "RESULT n=2\nRESULT m=3\n");

  // A row the table rejects, after rows went in and the old table was dropped.
  EXPECT_EQ(run(false, {"-1", "t", "a.txt", "b.txt"}), -1);
  EXPECT_EQ(error_,
            "SQL query parse INSERT INTO \"t\" (\"m\") VALUES ($1)\nFailed at  : table t has no "
            "column named m")
      << error_;
  // These lines prove that the run had got past replacing the table and inserting the row of a.txt
  // before m=3 failed, so finding 'old' afterwards means that both steps were undone.
  EXPECT_EQ(err_,
            "Table \"t\" exists. Replacing data.\n"
            "Imported 1 rows of data from a.txt\n");
  EXPECT_EQ(rows("SELECT * FROM t"), (Rows{{"old"}}));

  // A file that cannot be read, after the first one was cached.
  EXPECT_EQ(run(false, {"t", "a.txt", "nope.txt"}), -1);
  EXPECT_EQ(error_, "Error reading nope.txt: No such file or directory");
  EXPECT_EQ(err_, "Cached 1 rows of data from a.txt\n");
  EXPECT_EQ(rows("SELECT * FROM t"), (Rows{{"old"}}));
  // SQLite refuses BEGIN inside an open transaction, so this succeeds only if the failed runs left
  // none behind.
  EXPECT_TRUE(g_db->execute("BEGIN; COMMIT"));
}

TEST_F(Import, MissingFilesAndPatterns) {
  write("a.txt", "RESULT n=1\n");
  // With -E an unreadable file is reported on standard error and the run goes on to the next name;
  // without it the same message is raised as the error, as for sub.txt below.
  ASSERT_EQ(run(false, {"-E", "t", "nope.txt", "a.txt"}), 0) << error_;
  EXPECT_EQ(err_,
            "Error reading nope.txt: No such file or directory\n"
            "Cached 1 rows of data from a.txt\n"
            "Imported in total 1 rows of data containing 1 fields each.\n");

  // A directory is no input, also when a pattern matches it.
  ASSERT_EQ(mkdir("sub.txt", 0755), 0);
  EXPECT_EQ(run(false, {"d", "sub.txt"}), -1);
  EXPECT_EQ(error_, "Error reading sub.txt: Is a directory");
  // run() hands the pattern over without a shell, so the importer expands it itself. It matches
  // a.txt and the directory sub.txt, and -E lets the import finish with the one readable file.
  ASSERT_EQ(run(false, {"-E", "d", "*.txt"}), 0) << error_;
  EXPECT_EQ(err_,
            "Cached 1 rows of data from a.txt\n"
            "Error reading sub.txt: Is a directory\n"
            "Imported in total 1 rows of data containing 1 fields each.\n");

  // A pattern without matches fails before anything is read, -E or not.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"u", "a.txt", "*.csv"},
        std::vector<std::string>{"-E", "u", "a.txt", "none/*.txt"}}) {
    EXPECT_EQ(run(false, args), -1);
    EXPECT_EQ(error_, "Error while globbing files: no file matches " + args.back());
    // An empty standard error means no "Cached" notice for a.txt, although it stands before the
    // pattern: the patterns are expanded before the first file is opened.
    EXPECT_EQ(err_, "");
    EXPECT_FALSE(has_table("u", "main"));
  }
}

TEST_F(Import, PatternMatchesAreReadInCaselessOrder) {
  write("b.txt", "RESULT f=b\n");
  write("A.txt", "RESULT f=A\n");
  write("c.txt", "RESULT f=c\n");
  ASSERT_EQ(run(false, {"-1", "t", "*.txt"}), 0) << error_;
  EXPECT_EQ(err_,
            "Imported 1 rows of data from A.txt\n"
            "Imported 1 rows of data from b.txt\n"
            "Imported 1 rows of data from c.txt\n"
            "Imported in total 3 rows of data containing 1 fields each.\n");
  // Ordered by rowid, the rows show the order in which the files were read, not only the order of
  // the notices.
  EXPECT_EQ(rows("SELECT f FROM t ORDER BY rowid"), (Rows{{"A"}, {"b"}, {"c"}}));
}

TEST_F(Import, DuplicatesAreDroppedAndNotCounted) {
  // Lines are duplicates when their text is the same, also across files. The third line has two
  // blanks after the marker and so differs from the first. Of five lines, three are kept: "RESULT
  // n=1", "RESULT  n=1" and "RESULT n=2".
  write("a.txt", "RESULT n=1\nRESULT n=1\nRESULT  n=1\n");
  write("b.txt", "RESULT n=1\nRESULT n=2\n");
  ASSERT_EQ(run(false, {"-d", "-v", "t", "a.txt", "b.txt"}), 0) << error_;
  // Without -1 the duplicates are dropped while the cached lines are inserted, so the per-file
  // counts 3 and 2 still include them and only the total of 3 does not.
  EXPECT_EQ(err_,
            "Cached 3 rows of data from a.txt\n"
            "Cached 2 rows of data from b.txt\n"
            "CREATE TABLE \"t\" (\"n\" BIGINT)\n"
            "Dropping duplicate RESULT n=1\n"
            "Dropping duplicate RESULT n=1\n"
            "Imported in total 3 rows of data containing 1 fields each.\n");
  EXPECT_EQ(rows("SELECT count(*) FROM t"), (Rows{{"3"}}));

  ASSERT_EQ(run(false, {"-d", "-1", "u", "a.txt", "b.txt"}), 0) << error_;
  // With -1 the lines are compared as they are read, so the per-file counts 2 and 1 already leave
  // the duplicates out and add up to the total.
  EXPECT_EQ(err_,
            "Imported 2 rows of data from a.txt\n"
            "Imported 1 rows of data from b.txt\n"
            "Imported in total 3 rows of data containing 1 fields each.\n");
  EXPECT_EQ(rows("SELECT count(*) FROM u"), (Rows{{"3"}}));
}

TEST_F(Import, ExistingTableIsReplacedOrAppendedTo) {
  write("a.txt", "RESULT n=1\n");
  write("b.txt", "RESULT n=2\n");
  ASSERT_EQ(run(false, {"t", "a.txt"}), 0) << error_;
  ASSERT_EQ(run(false, {"t", "b.txt"}), 0) << error_;
  EXPECT_EQ(err_,
            "Cached 1 rows of data from b.txt\n"
            "Table \"t\" exists. Replacing data.\n"
            "Imported in total 1 rows of data containing 1 fields each.\n");
  EXPECT_EQ(rows("SELECT n FROM t"), (Rows{{"2"}}));

  ASSERT_EQ(run(false, {"-A", "-v", "t", "a.txt"}), 0) << error_;
  // Appending sends no CREATE statement, which -v would have printed. The existing table keeps its
  // columns and its row, and the new row comes after it.
  EXPECT_EQ(err_,
            "Cached 1 rows of data from a.txt\n"
            "Table \"t\" exists. Appending data.\n"
            "Imported in total 1 rows of data containing 1 fields each.\n");
  EXPECT_EQ(rows("SELECT n FROM t ORDER BY rowid"), (Rows{{"2"}, {"1"}}));

  // With -A, a field the table lacks is rejected by the database.
  write("c.txt", "RESULT m=1\n");
  EXPECT_EQ(run(false, {"-A", "t", "c.txt"}), -1);
  EXPECT_NE(error_.find("has no column named m"), std::string::npos) << error_;
  EXPECT_EQ(rows("SELECT n FROM t ORDER BY rowid"), (Rows{{"2"}, {"1"}}));
}

TEST_F(Import, TemporaryImportsNeverTouchPermanentTables) {
  g_db->execute("CREATE TABLE t (v); INSERT INTO t VALUES ('kept')");
  write("a.txt", "RESULT n=1\n");

  ASSERT_EQ(run(true, {"t", "a.txt"}), 0) << error_;
  // No "exists" notice here, although a permanent table t is present: a temporary import looks for
  // the name among the temporary tables only.
  EXPECT_EQ(err_,
            "Cached 1 rows of data from a.txt\n"
            "Imported in total 1 rows of data containing 1 fields each.\n");
  // A second temporary import of the same name replaces the temporary table.
  ASSERT_EQ(run(true, {"t", "a.txt"}), 0) << error_;
  EXPECT_EQ(err_,
            "Cached 1 rows of data from a.txt\n"
            "Table \"t\" exists. Replacing data.\n"
            "Imported in total 1 rows of data containing 1 fields each.\n");
  ASSERT_EQ(run(true, {"-A", "t", "a.txt"}), 0) << error_;
  EXPECT_EQ(err_,
            "Cached 1 rows of data from a.txt\n"
            "Table \"t\" exists. Appending data.\n"
            "Imported in total 1 rows of data containing 1 fields each.\n");

  // One row from the second run, which replaced the first run's table, and one from the appending
  // run.
  EXPECT_EQ(rows("SELECT n FROM temp.t"), (Rows{{"1"}, {"1"}}));
  EXPECT_EQ(rows("SELECT n FROM t"), (Rows{{"1"}, {"1"}}));  // The temporary one shadows.
  EXPECT_EQ(rows("SELECT v FROM main.t"), (Rows{{"kept"}}));
}

TEST_F(Import, PermanentImportReplacesOnlyThePermanentTable) {
  g_db->execute("CREATE TEMPORARY TABLE t (v); INSERT INTO temp.t VALUES ('scratch')");
  // Without TEMPORARY the new table goes into main even though temp.t exists. From here on the
  // plain name t means the temporary table, so an unqualified DROP or INSERT in the importer would
  // reach the wrong one.
  g_db->execute("CREATE TABLE t (w)");
  write("a.txt", "RESULT n=1\n");
  ASSERT_EQ(run(false, {"-v", "t", "a.txt"}), 0) << error_;
  EXPECT_EQ(err_,
            "Cached 1 rows of data from a.txt\n"
            "Table \"t\" exists. Replacing data.\n"
            "CREATE TABLE \"t\" (\"n\" BIGINT)\n"
            "Imported in total 1 rows of data containing 1 fields each.\n");
  EXPECT_EQ(columns("t", "main"), (Rows{{"n", "BIGINT"}}));
  // The rows go to the permanent table, not to the one that shadows it.
  EXPECT_EQ(rows("SELECT n FROM main.t"), (Rows{{"1"}}));
  EXPECT_EQ(rows("SELECT v FROM temp.t"), (Rows{{"scratch"}}));
}

TEST_F(Import, HostileNamesAndValuesLandAsText) {
  g_db->execute("CREATE TABLE keep (v); INSERT INTO keep VALUES (1)");
  // A double quote inside a quoted SQL name must be doubled. Without that, this name would end
  // after r and the rest would run as statements, dropping the table keep that is checked below.
  const std::string table = "r\"; DROP TABLE keep; --";
  write("a.txt",
        "RESULT\tk\"ey=it's\tx'); DROP TABLE keep; --=\"); DELETE FROM keep; --\t"
        "SELECT=*\tn=1;2\n");
  ASSERT_EQ(run(false, {table, "a.txt"}), 0) << error_;
  ASSERT_EQ(run(false, {table, "a.txt"}), 0) << error_;  // Through the replace path too.
  EXPECT_EQ(err_,
            "Cached 1 rows of data from a.txt\n"
            "Table \"" +
                table +
                "\" exists. Replacing data.\n"
                "Imported in total 1 rows of data containing 4 fields each.\n");
  // Still holding its row, this table shows that neither the names nor the values of the input
  // were executed.
  EXPECT_EQ(rows("SELECT v FROM keep"), (Rows{{"1"}}));
  // The tabs separate the fields here, so the blanks stay inside names and values. The name is
  // bound as a parameter and therefore given as it is, while the SELECT below has to quote it and
  // double its inner quote.
  EXPECT_EQ(columns(table), (Rows{{"k\"ey", "VARCHAR"},
                                  {"x'); DROP TABLE keep; --", "VARCHAR"},
                                  {"SELECT", "VARCHAR"},
                                  {"n", "VARCHAR"}}));
  EXPECT_EQ(rows("SELECT * FROM \"r\"\"; DROP TABLE keep; --\""),
            (Rows{{"it's", "\"); DELETE FROM keep; --", "*", "1;2"}}));
}

TEST_F(Import, ValuesAreStoredExactly) {
  // The first big exceeds the 64-bit maximum 9223372036854775807, so the column becomes VARCHAR
  // and keeps all digits instead of being rounded to a double. Both limits of the 64-bit range
  // still fit BIGINT. Only the first equals sign splits a field, so expr gets the value a=b and
  // what follows.
  write("a.txt",
        "RESULT big=99999999999999999999 max=9223372036854775807 crlf=2.5\r\n"
        "RESULT big=12 max=-9223372036854775808 crlf=1\r\n"
        "RESULT flag empty= expr=a=b\rc\n");
  ASSERT_EQ(run(false, {"t", "a.txt"}), 0) << error_;
  // The CR of a CR LF line end is no part of the value; one inside a line is.
  EXPECT_EQ(columns("t"), (Rows{{"big", "VARCHAR"},
                                {"max", "BIGINT"},
                                {"crlf", "DOUBLE PRECISION"},
                                {"flag", "BIGINT"},
                                {"empty", "VARCHAR"},
                                {"expr", "VARCHAR"}}));
  // typeof(empty) separates the two cases the text alone could confuse: a line without the field
  // stores NULL, while "empty=" stores an empty text.
  EXPECT_EQ(rows("SELECT big, max, crlf, flag, empty, typeof(empty), expr FROM t ORDER BY rowid"),
            (Rows{{"99999999999999999999", "9223372036854775807", "2.5", "NULL", "NULL", "null",
                   "NULL"},
                  {"12", "-9223372036854775808", "1.0", "NULL", "NULL", "null", "NULL"},
                  {"NULL", "NULL", "NULL", "1", "", "text", "a=b\rc"}}));
}

TEST_F(Import, JunkBetweenResultLinesIsSkipped) {
  std::string junk = "\x01\x02\xff\xfe";
  // The appended NUL puts five junk bytes in front of this RESULT, so the line is not a result
  // line and x=1 gives no row.
  junk += std::string(1, '\0') + "RESULT x=1\n";
  // One mebibyte, 1048576 characters, must arrive uncut, and a line of three mebibytes without a
  // marker must be skipped. The last line of the file has no line end and still counts.
  const std::string long_value(1 << 20, '7');
  write("a.txt", junk + "RESULT n=1\n" + std::string(3 << 20, 'z') + "\nRESULT s=" + long_value +
                     "\n\x80\x81\nRESULT n=2");
  ASSERT_EQ(run(false, {"t", "a.txt"}), 0) << error_;
  EXPECT_EQ(rows("SELECT n, length(s) FROM t ORDER BY rowid"),
            (Rows{{"1", "NULL"}, {"NULL", "1048576"}, {"2", "NULL"}}));
}

TEST_F(Import, ReadsStandardInputWithoutInputNames) {
  // A value run() does not give in these tests, so a run that never took place cannot pass for a
  // result. It is declared outside the block because the replaced input should last only for the
  // run itself.
  int status = -2;
  {
    const StandardInput input("RESULT n=5\nRESULT n=6\n");
    ASSERT_TRUE(input.replaced());
    status = run(true, {"t"});
  }
  ASSERT_EQ(status, 0) << error_;
  EXPECT_EQ(err_,
            "Reading data from stdin ...\n"
            "Imported in total 2 rows of data containing 1 fields each.\n");
  EXPECT_EQ(rows("SELECT n FROM temp.t"), (Rows{{"5"}, {"6"}}));
}

TEST_F(Import, VerbosityTracesLinesAndStatements) {
  write("a.txt", "RESULT n=10 t=2.5 ok\nother\n");
  ASSERT_EQ(run(false, {"-v", "-C", "-v", "speed", "a.txt"}), 0) << error_;
  // The two -v add up although -C stands between them. Level 1 prints the CREATE statement, level
  // 2 adds each result line and its INSERT; the line "other" is not traced because it is no result
  // line.
  EXPECT_EQ(err_,
            "line: RESULT n=10 t=2.5 ok\n"
            "Cached 1 rows of data from a.txt\n"
            "CREATE TABLE \"speed\" (\"n\" BIGINT, \"t\" DOUBLE PRECISION, \"ok\" BIGINT)\n"
            "INSERT INTO \"speed\" (\"n\",\"t\",\"ok\") VALUES ($1,$2,$3)\n"
            "Imported in total 1 rows of data containing 3 fields each.\n");

  // The tool's own -v is the starting level.
  gopt_verbose = 1;
  const int status = run(false, {"u", "a.txt"});
  // Reset before the assertion, because a failing ASSERT leaves the test at once and would hand
  // the raised level on to later tests in the same process.
  gopt_verbose = 0;
  ASSERT_EQ(status, 0) << error_;
  EXPECT_EQ(err_,
            "Cached 1 rows of data from a.txt\n"
            "CREATE TABLE \"u\" (\"n\" BIGINT, \"t\" DOUBLE PRECISION, \"ok\" BIGINT)\n"
            "Imported in total 1 rows of data containing 3 fields each.\n");
}

TEST_F(Import, UsageErrorsReturnOneAndTouchNothing) {
  // With no connection open, g_db staying null after each case shows that the arguments are
  // rejected before any connection is made.
  g_db_free();
  // Options are not bundled, so -da is one unknown word. -D needs a value: it fails at the end of
  // the line and also when the next word starts with a dash. For -v=2 the message names only the
  // part before the equals sign.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, kUsage},
      {{"-d", "-v"}, kUsage},
      {{"-h", "t"}, kUsage},
      {{"t", "-?"}, kUsage},
      {{"-x", "t"}, "import: invalid command line argument '-x'\n"},
      {{"-da", "t"}, "import: invalid command line argument '-da'\n"},
      {{"t", "-D"}, "import: invalid command line argument '-D'\n"},
      {{"-D", "-v", "t"}, "import: invalid command line argument '-D'\n"},
      {{"-v=2", "t"}, "import: invalid command line argument '-v'\n"},
      {{"--", "t"}, "import: invalid command line argument '--'\n"},
  };
  for (const auto& [args, text] : cases) {
    EXPECT_EQ(run(false, args), 1) << testing::PrintToString(args);
    EXPECT_EQ(err_, text) << testing::PrintToString(args);
    EXPECT_EQ(g_db, nullptr);
  }
}

TEST_F(Import, ColumnTypesFromTheCommandLine) {
  // Column by column: t has whole numbers and an empty value, d numbers of both kinds and an empty
  // value, v numbers with an empty value in the middle, and w only words. The cases below change
  // the types but use the same three lines.
  write("a.txt",
        "RESULT t=9 d=1 v=10 w=x\n"
        "RESULT t=10 d=2.5e1 v= w=y\n"
        "RESULT t= d= v=7 w=z\n");
  struct Case {
    std::vector<std::string> types;
    Rows columns;
    Rows values;  // Each value with its storage class.
  };
  const std::vector<Case> cases = {
      // Inferred: t and v are VARCHAR because of their empty values.
      {{},
       {{"t", "VARCHAR"}, {"d", "VARCHAR"}, {"v", "VARCHAR"}, {"w", "VARCHAR"}},
       {{"9:text", "1:text", "10:text", "x:text"},
        {"10:text", "2.5e1:text", ":text", "y:text"},
        {":text", ":text", "7:text", "z:text"}}},
      // Typed numbers: empty values are NULL; DOUBLE takes whole numbers too.
      {{"t=BIGINT", "d=DOUBLE"},
       {{"t", "BIGINT"}, {"d", "DOUBLE PRECISION"}, {"v", "VARCHAR"}, {"w", "VARCHAR"}},
       {{"9:integer", "1.0:real", "10:text", "x:text"},
        {"10:integer", "25.0:real", ":text", "y:text"},
        {"NULL:null", "NULL:null", "7:text", "z:text"}}},
      // The other names of the types, in any letter case; VARCHAR keeps
      // numbers and empty values as text.
      {{"t=integer", "d=Real", "v=TEXT", "w=varchar"},
       {{"t", "BIGINT"}, {"d", "DOUBLE PRECISION"}, {"v", "VARCHAR"}, {"w", "VARCHAR"}},
       {{"9:integer", "1.0:real", "10:text", "x:text"},
        {"10:integer", "25.0:real", ":text", "y:text"},
        {"NULL:null", "NULL:null", "7:text", "z:text"}}},
      // DOUBLE PRECISION as one word with a blank, and the same -t twice.
      {{"d=double precision", "d=DOUBLE"},
       {{"t", "VARCHAR"}, {"d", "DOUBLE PRECISION"}, {"v", "VARCHAR"}, {"w", "VARCHAR"}},
       {{"9:text", "1.0:real", "10:text", "x:text"},
        {"10:text", "25.0:real", ":text", "y:text"},
        {":text", "NULL:null", "7:text", "z:text"}}},
  };
  // Joins each value with its storage class, so an empty text reads ":text" and a NULL reads
  // "NULL:null". Without COALESCE, joining with NULL would make the whole entry NULL.
  const std::string stored =
      "SELECT COALESCE(t, 'NULL') || ':' || typeof(t), COALESCE(d, 'NULL') || ':' || typeof(d), "
      "COALESCE(v, 'NULL') || ':' || typeof(v), COALESCE(w, 'NULL') || ':' || typeof(w) FROM t "
      "ORDER BY rowid";
  for (const Case& c : cases) {
    // Both readings, and every row through its own statement (-v -v).
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{}, std::vector<std::string>{"-v", "-v"}}) {
      std::vector<std::string> args = mode;
      for (const std::string& type : c.types) {
        args.push_back("-t");
        args.push_back(type);
      }
      args.push_back("t");
      args.push_back("a.txt");
      ASSERT_EQ(run(false, args), 0) << error_ << testing::PrintToString(args);
      EXPECT_EQ(columns("t"), c.columns) << testing::PrintToString(args);
      EXPECT_EQ(rows(stored), c.values) << testing::PrintToString(args);
    }
  }

  // With -1 the first line types the other columns.
  ASSERT_EQ(run(false, {"-1", "-t", "t=BIGINT", "-t", "d=DOUBLE", "-t", "w=BIGINT", "t", "a.txt"}),
            -1);
  // The x stands in the first line already, so the run fails there. The error names the file, the
  // line and the column.
  EXPECT_EQ(error_, "Error in a.txt:1: value 'x' of column w is not a BIGINT");
  ASSERT_EQ(run(false, {"-1", "-t", "t=BIGINT", "-t", "v=TEXT", "t", "a.txt"}), 0) << error_;
  EXPECT_EQ(columns("t"),
            (Rows{{"t", "BIGINT"}, {"d", "BIGINT"}, {"v", "VARCHAR"}, {"w", "VARCHAR"}}));
  // Column d was typed BIGINT by the first line, not by -t. SQLite's affinity therefore turns
  // 2.5e1 into the integer 25, and the empty value stays an empty text; in t, typed by -t, the
  // empty value becomes NULL.
  EXPECT_EQ(rows(stored), (Rows{{"9:integer", "1:integer", "10:text", "x:text"},
                                {"10:integer", "25:integer", ":text", "y:text"},
                                {"NULL:null", ":text", "7:text", "z:text"}}));

  // Under DOUBLE every number is a double, also a whole number beyond the
  // range of BIGINT, in both modes.
  write("big.txt", "RESULT d=99999999999999999999\nRESULT d=-123456789012345678901\nRESULT d=7\n");
  // SQLite prints a real with up to 15 significant digits, hence -1.23456789012346e+20. Without -t
  // such large whole numbers would make the column VARCHAR when all lines are read first.
  for (const bool first_line : {false, true}) {
    std::vector<std::string> args = {"-t", "d=DOUBLE", "t", "big.txt"};
    if (first_line) args.insert(args.begin(), "-1");
    ASSERT_EQ(run(false, args), 0) << error_;
    EXPECT_EQ(rows("SELECT d || ':' || typeof(d) FROM t ORDER BY rowid"),
              (Rows{{"1.0e+20:real"}, {"-1.23456789012346e+20:real"}, {"7.0:real"}}))
        << first_line;
  }
}

TEST_F(Import, ValuesThatATypedColumnDoesNotTakeFailTheImport) {
  g_db->execute("CREATE TABLE t (v); INSERT INTO t VALUES ('old')");
  struct Case {
    std::string type;
    std::string value;
    std::string error_type;
  };
  // BIGINT takes plain whole numbers within 64 bits: 1e3 is refused for its spelling,
  // 9223372036854775808 for being one above the maximum. DOUBLE refuses inf, a decimal comma and
  // trailing characters. The error names the column's type, so REAL is reported as DOUBLE
  // PRECISION.
  const std::vector<Case> cases = {
      {"BIGINT", "1.5", "BIGINT"},
      {"BIGINT", "1e3", "BIGINT"},
      {"bigint", "9223372036854775808", "BIGINT"},
      {"BIGINT", "x", "BIGINT"},
      {"BIGINT", "--1", "BIGINT"},
      {"DOUBLE", "abc", "DOUBLE PRECISION"},
      {"REAL", "inf", "DOUBLE PRECISION"},
      {"DOUBLE", "1,5", "DOUBLE PRECISION"},
      {"DOUBLE", "1.5e3x", "DOUBLE PRECISION"},
  };
  for (const Case& c : cases) {
    // The bad value in line 3 of the second file, after good and empty ones.
    write("a.txt", "RESULT n=1\nRESULT n=\n");
    write("b.txt", "noise\nRESULT n=2\nRESULT n=" + c.value + "\nRESULT n=3\n");
    const std::string error =
        "Error in b.txt:3: value '" + c.value + "' of column n is not a " + c.error_type;
    for (const bool first_line : {false, true}) {
      // The table name is third from the end, with or without -1 in front; the second run below
      // relies on this to swap in another name.
      std::vector<std::string> args = {"-t", "n=" + c.type, "t", "a.txt", "b.txt"};
      if (first_line) args.insert(args.begin(), "-1");
      EXPECT_EQ(run(false, args), -1) << c.value;
      EXPECT_EQ(error_, error) << c.value;
      // Nothing committed: the old table is there with its rows.
      EXPECT_EQ(rows("SELECT * FROM t"), (Rows{{"old"}})) << c.value;
      // Without -1 the first reading fails, before the table is touched.
      EXPECT_EQ(err_, first_line ? "Table \"t\" exists. Replacing data.\n"
                                   "Imported 2 rows of data from a.txt\n"
                                 : "Cached 2 rows of data from a.txt\n")
          << c.value;
      // A new table is not there afterwards.
      args[args.size() - 3] = "fresh";
      EXPECT_EQ(run(false, args), -1) << c.value;
      EXPECT_EQ(error_, error) << c.value;
      EXPECT_FALSE(has_table("fresh", "main")) << c.value;
    }
  }
  EXPECT_TRUE(g_db->execute("BEGIN; COMMIT"));

  // Standard input is "stdin"; control characters are shown escaped.
  int status = -2;
  {
    const StandardInput input(std::string("RESULT n=1\nRESULT n=2\rx\nRESULT n=\x01\0z\n", 37));
    ASSERT_TRUE(input.replaced());
    status = run(true, {"-t", "n=BIGINT", "u"});
  }
  EXPECT_EQ(status, -1);
  EXPECT_EQ(error_, "Error in stdin:2: value '2\\rx' of column n is not a BIGINT");
  EXPECT_FALSE(has_table("u", "temp"));
  // Again with an explicit length, nine characters up to the equals sign and five after it. The
  // error shows the three unprintable bytes as \x01, \0 and \x7f and leaves the z as it is.
  write("c.txt", std::string("RESULT n=\x01\0z\x7f\n", 14));
  EXPECT_EQ(run(false, {"-t", "n=DOUBLE", "u", "c.txt"}), -1);
  EXPECT_EQ(error_, "Error in c.txt:1: value '\\x01\\0z\\x7f' of column n is not a DOUBLE PRECISION");
}

TEST_F(Import, ColumnTypeForAColumnNoLineHas) {
  write("a.txt", "RESULT n=1 m=2\nRESULT k=3\n");
  write("empty.txt", "no results\n");
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // Column names are compared with regard to letter case, so N does not match n. Column k is in
  // the second line only, which is too late with -1. In every case the import fails and leaves no
  // table.
  const std::vector<Case> cases = {
      {{"-t", "n=BIGINT", "-t", "x=VARCHAR", "t", "a.txt"},
       "Error: -t names column x, which no result line has"},
      {{"-t", "N=BIGINT", "t", "a.txt"}, "Error: -t names column N, which no result line has"},
      {{"-t", "x=BIGINT", "t", "empty.txt"}, "Error: -t names column x, which no result line has"},
      // With -1 the first line has the columns.
      {{"-1", "-t", "k=BIGINT", "t", "a.txt"},
       "Error: -t names column k, which the first result line lacks"},
      {{"-1", "-t", "x=BIGINT", "t", "empty.txt"},
       "Error: -t names column x, which no result line has"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(false, c.args), -1) << testing::PrintToString(c.args);
    EXPECT_EQ(error_, c.error) << testing::PrintToString(c.args);
    EXPECT_FALSE(has_table("t", "main")) << testing::PrintToString(c.args);
  }
}

TEST_F(Import, MalformedColumnTypesAreUsageErrors) {
  g_db_free();
  // -t takes its value from the next word or after an equals sign, as in -t=n=FLOAT. A second -t
  // for the same column is refused only when the type differs; the same type given twice is
  // accepted, as an earlier test shows. These errors are found before any connection is opened.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-t", "n", "t"}, "import: invalid -t 'n': NAME=TYPE expected\n"},
      {{"-t", "=BIGINT", "t"}, "import: invalid -t '=BIGINT': NAME=TYPE expected\n"},
      {{"-t", "n=", "t"},
       "import: invalid -t 'n=': TYPE must be BIGINT, DOUBLE or VARCHAR (or INTEGER, REAL, "
       "TEXT)\n"},
      {{"-t=n=FLOAT", "t"},
       "import: invalid -t 'n=FLOAT': TYPE must be BIGINT, DOUBLE or VARCHAR (or INTEGER, REAL, "
       "TEXT)\n"},
      {{"-t", "n=BIGINT", "-t", "n=TEXT", "t"},
       "import: invalid -t 'n=TEXT': column n has another type from an earlier -t\n"},
      {{"t", "-t"}, "import: invalid command line argument '-t'\n"},
  };
  for (const auto& [args, text] : cases) {
    EXPECT_EQ(run(false, args), 1) << testing::PrintToString(args);
    EXPECT_EQ(err_, text) << testing::PrintToString(args);
    EXPECT_EQ(g_db, nullptr);
  }
}

TEST_F(Import, VarcharColumnsOfMostlyNumbersAreWarnedAbout) {
  struct Case {
    std::string content;
    std::vector<std::string> options;
    std::string warnings;
  };
  // A warning needs more than half of a column's values to be numbers: 2 of 3 is enough, 1 of 2 is
  // not. An empty value counts as a non-number, and the place given is that of the first
  // non-number, counted in lines of the file.
  const std::vector<Case> cases = {
      {"RESULT t=1\nRESULT t=2\nRESULT t=\n", {},
       "warning: column t is VARCHAR: 1 of 3 values are not numbers (first: a.txt:3: '')\n"},
      // Numbers of both kinds count; the first non-number is named.
      {"RESULT v=1.5\nnoise\nRESULT v=x\nRESULT v=2\nRESULT v=y\nRESULT v=3e2\nRESULT v=4\n", {},
       "warning: column v is VARCHAR: 2 of 6 values are not numbers (first: a.txt:3: 'x')\n"},
      // Lines without the column do not count.
      {"RESULT a=1\nRESULT a=2 b=1\nRESULT a=x\nRESULT a=3\n", {},
       "warning: column a is VARCHAR: 1 of 4 values are not numbers (first: a.txt:3: 'x')\n"},
      // Control characters are shown escaped.
      {std::string("RESULT c=1\nRESULT c=2\nRESULT c=\x01\0\n", 34), {},
       "warning: column c is VARCHAR: 1 of 3 values are not numbers (first: a.txt:3: "
       "'\\x01\\0')\n"},
      // Columns in the order of the table.
      {"RESULT p=1 q=1\nRESULT p=z q=2\nRESULT p=3 q=w\n", {},
       "warning: column p is VARCHAR: 1 of 3 values are not numbers (first: a.txt:2: 'z')\n"
       "warning: column q is VARCHAR: 1 of 3 values are not numbers (first: a.txt:3: 'w')\n"},
      // Half the values or fewer: none.
      {"RESULT t=1\nRESULT t=x\n", {}, ""},
      {"RESULT t=x\nRESULT t=1\nRESULT t=y\n", {}, ""},
      // Numbers only, or a column that -t types: none.
      {"RESULT t=1\nRESULT t=2.5\n", {}, ""},
      {"RESULT t=1\nRESULT t=2\nRESULT t=x\n", {"-t", "t=VARCHAR"}, ""},
      // With -1 the first line types the columns: none.
      {"RESULT t=x\nRESULT t=1\nRESULT t=2\n", {"-1"}, ""},
  };
  for (const Case& c : cases) {
    write("a.txt", c.content);
    std::vector<std::string> args = c.options;
    args.push_back("t");
    args.push_back("a.txt");
    ASSERT_EQ(run(false, args), 0) << error_;
    // The warnings come before the last line, the total.
    std::istringstream lines(err_);
    std::string line;
    std::string warnings;
    std::string last;
    // Standard error also holds the notices about cached files and the replaced table, so only
    // lines starting with "warning: " are collected. The last line is kept to show that the total
    // still ends the output.
    while (std::getline(lines, line)) {
      if (line.rfind("warning: ", 0) == 0) warnings += line + "\n";
      last = line;
    }
    EXPECT_EQ(warnings, c.warnings) << c.content;
    EXPECT_EQ(last.rfind("Imported in total ", 0), 0u) << err_;
  }
}

TEST_F(Import, OwnConnectionFromTheDatabaseOption) {
  g_db_free();
  // SQLite takes a file of zero length as an empty database, so this is enough to start with.
  write("r.db", "");
  write("a.txt", "RESULT n=1\n");
  ASSERT_EQ(run(false, {"t", "-D", "sqlite:r.db", "a.txt"}), 0) << error_;
  // The connection notice comes first, so the run connects before it reads the file. It closes its
  // own connection at the end, which is why g_db is null again.
  EXPECT_EQ(err_,
            "Connecting to SQLite3 database \"r.db\".\n"
            "Cached 1 rows of data from a.txt\n"
            "Imported in total 1 rows of data containing 1 fields each.\n");
  EXPECT_EQ(g_db, nullptr);
  // The other spelling of the option, with the value after an equals sign. Appending shows that
  // the first run's table was committed to the file, since this run opens it anew.
  ASSERT_EQ(run(false, {"-D=sqlite:r.db", "-A", "t", "a.txt"}), 0) << error_;
  EXPECT_EQ(g_db, nullptr);

  // Connecting prints a notice, which is captured here and discarded. googletest allows one
  // capture of standard error at a time, so this one has to end before the next run() starts its
  // own.
  testing::internal::CaptureStderr();
  ASSERT_TRUE(g_db_connect("sqlite:r.db"));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(rows("SELECT n FROM t"), (Rows{{"1"}, {"1"}}));

  // With a connection open, -D is ignored.
  ASSERT_EQ(run(false, {"-D", "mysql:x", "u", "a.txt"}), 0) << error_;
  EXPECT_EQ(rows("SELECT n FROM u"), (Rows{{"1"}}));
  // Without a connection the next run has to use its -D value, the same one that was ignored
  // above. The connection attempt prints its reason on standard error, and the importer then
  // raises its own error.
  g_db_free();

  EXPECT_EQ(run(false, {"-D", "mysql:x", "t", "a.txt"}), -1);
  EXPECT_EQ(error_, "Fatal: could not connect to a SQL database");
  EXPECT_EQ(err_, "ERROR: unknown (or not compiled) SQL database type \"mysql\"!\n");

  // A failed import closes its own connection too.
  EXPECT_EQ(run(false, {"-D", "sqlite:r.db", "t", "nope.txt"}), -1);
  EXPECT_EQ(g_db, nullptr);
}

}  // namespace
