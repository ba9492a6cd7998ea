/*
 * Checks the tables made from query results: pivoted by a PIVOT clause, freed of a REFORMAT
 * clause, or read one row at a time. Pivot queries run through pivoted(), which parses the clause,
 * runs the query on g_db and flattens the result with dump(), so that one string comparison covers
 * names, row order and NULLs; error_of() takes the same path for the exception's text. The cell
 * tests run each query twice through run_table_query and ResultCells, with and without leave to
 * read sequentially, and expect the same cells both ways.
 */
#include "document/result_table.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "unit/test_support.h"

namespace {

// The whole table as one text: the column names, then one line per row,
// cells separated by "|" and NULL written as "-".
std::string dump(SqlQueryImpl& table) {
  // All rows are loaded first, because the loops below need the row count and address cells by row
  // and column.
  table.read_complete();
  std::string text;
  for (unsigned int c = 0; c < table.num_cols(); ++c)
    text += (c > 0 ? "|" : "") + table.col_name(c);
  for (unsigned int r = 0; r < table.num_rows(); ++r) {
    // The newline goes before a row, not after it, so a result without rows dumps as its column
    // names alone, such as "n".
    text += "\n";
    for (unsigned int c = 0; c < table.num_cols(); ++c)
      text += (c > 0 ? "|" : "") + (table.isNULL(r, c) ? "-" : table.text(r, c));
  }
  return text;
}

class Pivot : public InMemoryDatabaseTest {
 protected:
  static std::string pivoted(const std::string& query) {
    std::string sql = query;
    // The constructor and run() work on the same string, so both get this copy and the caller's
    // query stays as it was for the failure message.
    const PivotClause pivot(sql);
    return dump(*pivot.run(sql, *g_db));
  }
  // Gives the message so that the cases can compare its wording, whether the constructor or run()
  // threw. A query that passes yields "accepted", which matches no expected message. Exceptions
  // not derived from std::runtime_error escape and fail the test.
  static std::string error_of(const std::string& query) {
    try {
      pivoted(query);
    } catch (const std::runtime_error& e) {
      return e.what();
    }
    return "accepted";
  }
};

TEST_F(Pivot, ValuesBecomeColumnsAndKeysRowsInOrderOfFirstAppearance) {
  // Here 20 comes before 10 and quick before heap, so a pivot that sorted its rows or columns
  // would give another table.
  g_db->execute(
      "CREATE TABLE t AS SELECT * FROM (VALUES (20, 'quick', 1.5), (10, 'heap', 0.7), "
      "(10, 'quick', 0.5), (20, 'heap', 1.2), (30, 'merge', 2), (30, 'quick', NULL))");
  // Pins the order of insertion, on which the order of first appearance rests.
  const std::string from = " FROM t ORDER BY rowid";
  struct Case {
    std::string query, table;
  };
  // In the NULL case the merge row has the pivot value NULL, which becomes a column with an empty
  // name, hence the header "n|quick|heap|"; its key 30 is NULL as well, so the last row starts
  // with "-". With WHERE 0 no pivot value appears, so only the key column n is left.
  const std::vector<Case> cases = {
      // A missing combination and a NULL value are NULL cells alike.
      {"PIVOT(algo) SELECT column1 AS n, column2 AS algo, column3 AS time" + from,
       "n|quick|heap|merge\n20|1.5|1.2|-\n10|0.5|0.7|-\n30|-|-|2"},
      // The pivot column need not stand before the values, nor the keys first.
      {"PIVOT (n) SELECT column2 AS algo, column1 AS n, column3" + from,
       "algo|20|10|30\nquick|1.5|0.5|-\nheap|1.2|0.7|-\nmerge|-|-|2"},
      // Without key columns all values share one row.
      {"PIVOT( algo ) SELECT column2 AS algo, column3 FROM t WHERE column1 = 10",
       "heap|quick\n0.7|0.5"},
      // Two key columns.
      {"PIVOT(k) SELECT column1 / 10 AS a, column1 % 20 AS b, 'x' AS k, column3" + from +
           " LIMIT 2",
       "a|b|x\n2|0|1.5\n1|10|0.7"},
      // NULL is a value of its own, in keys and pivot values.
      {"PIVOT(p) SELECT NULLIF(column1, 30) AS n, NULLIF(column2, 'merge') AS p, 1" + from,
       "n|quick|heap|\n20|1|1|-\n10|1|1|-\n-|1|-|1"},
      {"PIVOT(algo) SELECT 1 AS n, 'a' AS algo, 2 AS v WHERE 0", "n"},
      // Without the clause the result is the query's.
      {"SELECT column1 AS n FROM t LIMIT 1", "n\n20"},
  };
  for (const Case& c : cases) EXPECT_EQ(pivoted(c.query), c.table) << c.query;
}

TEST_F(Pivot, RejectedClausesAndTables) {
  // Both rows agree in the first two columns and differ in the third, so they claim the same cell
  // whether or not column1 is a key.
  g_db->execute("CREATE TABLE t AS SELECT * FROM (VALUES (10, 'quick', 0.5), (10, 'quick', 0.6))");
  struct Case {
    std::string query, message;
  };
  // The first cases fail on the clause itself, the later ones on the columns or rows of the
  // result. Two NULL keys count as equal here, unlike under SQL's = operator, so the UNION ALL
  // rows collide.
  const std::vector<Case> cases = {
      {"PIVOT algo SELECT 1", "Invalid PIVOT clause: no parentheses"},
      {"PIVOT", "Invalid PIVOT clause: no parentheses"},
      {"PIVOT(algo SELECT 1", "Unbalanced parentheses in PIVOT() clause."},
      {"PIVOT( ) SELECT 1", "Invalid PIVOT clause: no column"},
      {"PIVOT(a) REFORMAT(header) SELECT 1",
       "Invalid PIVOT clause: REFORMAT(...) goes before PIVOT(...)"},
      {"PIVOT(x) SELECT 1 AS a, 2 AS b", "PIVOT(x): the result has no column x"},
      {"PIVOT(b) SELECT 1 AS a, 2 AS b",
       "PIVOT(b): the last column fills the cells; pivot on another one"},
      {"PIVOT(algo) SELECT column1 AS n, column2 AS algo, column3 FROM t",
       "PIVOT(algo): two values for n=10 and algo=quick"},
      {"PIVOT(algo) SELECT column2 AS algo, column3 FROM t",
       "PIVOT(algo): two values for algo=quick"},
      {"PIVOT(algo) SELECT NULL AS n, NULL AS algo, 1 UNION ALL SELECT NULL, NULL, 2",
       "PIVOT(algo): two values for n=NULL and algo=NULL"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.query), c.message) << c.query;
}

TEST_F(Pivot, TableQueryTakesReformatThenPivot) {
  struct Case {
    std::string query;
    std::string kept;  // the query after the call: without REFORMAT, with PIVOT
    bool pivoted;
    bool header;
    std::string table;
  };
  const std::vector<Case> cases = {
      {"REFORMAT(header) PIVOT(algo) SELECT 1 AS n, 'quick' AS algo, 2 AS v",
       "PIVOT(algo) SELECT 1 AS n, 'quick' AS algo, 2 AS v", true, true, "n|quick\n1|2"},
      {"PIVOT(algo) SELECT 1 AS n, 'quick' AS algo, 2 AS v",
       "PIVOT(algo) SELECT 1 AS n, 'quick' AS algo, 2 AS v", true, false, "n|quick\n1|2"},
      {"REFORMAT(header) SELECT 1 AS n", "SELECT 1 AS n", false, true, "n\n1"},
      {"SELECT 1 AS n", "SELECT 1 AS n", false, false, "n\n1"},
  };
  for (const Case& c : cases) {
    std::string sql = c.query;
    Reformat reformat;
    // Starts as the opposite of what is expected, so a call that leaves the flag unset fails the
    // case.
    bool pivoted = !c.pivoted;
    const SqlQueryRef result = run_table_query(sql, reformat, *g_db, &pivoted);
    // The call edits the string in place: REFORMAT is cut off, while PIVOT stays in the text
    // although it has been applied to the result.
    EXPECT_EQ(sql, c.kept) << c.query;
    EXPECT_EQ(pivoted, c.pivoted) << c.query;
    EXPECT_EQ(reformat.header, c.header) << c.query;
    EXPECT_EQ(dump(*result), c.table) << c.query;
  }
}

// Every row of a table query as ResultCells reads it, cells separated by
// "|" and rows by ";", after run_table_query with `sequential` (which it
// sets) or, when null, without leave to read sequentially.
std::string read_cells(const std::string& query, bool* sequential) {
  std::string sql = query;
  Reformat reformat;
  const SqlQueryRef result = run_table_query(sql, reformat, *g_db, nullptr, sequential);
  // Sequential reading needs both a flag passed in and its being set by the run; with a null
  // pointer the cells come from the complete result.
  ResultCells cells(*result, sequential != nullptr && *sequential);
  std::string text;
  while (cells.next_row()) {
    // The row number goes into the text, so skipped, repeated or misnumbered rows show up as well
    // as wrong cells.
    text += std::to_string(cells.row()) + ":";
    for (unsigned int c = 0; c < result->num_cols(); ++c)
      text += (c > 0 ? "|" : "") + cells.text(c);
    text += ";";
  }
  return text;
}

TEST_F(Pivot, CellsReadSequentiallyAreThoseOfTheCompleteResult) {
  struct Case {
    std::string query;
    bool sequential;  // whether the result is read with step()
  };
  // Values whose text form is delicate: zero bytes in a text and in a blob, NULL beside an empty
  // string, negative zero, a huge and a repeating fraction, and the largest 64-bit integer.
  const std::string values =
      "SELECT * FROM (VALUES (1, 'a' || char(0) || 'b', NULL), (2.5, x'610062', ''), "
      "(-0.0, 1e300, 'x%_y'), (1.0 / 3, char(0), 9223372036854775807))";
  // Plain queries and the header and max options leave sequential reading on; precision, a
  // column's escape and PIVOT turn it off.
  const std::vector<Case> cases = {
      {values, true},
      {"REFORMAT(header) " + values, true},
      {"REFORMAT(max=bold) " + values, true},
      {"REFORMAT(precision=1) " + values, false},
      {"REFORMAT(cols 2=(escape)) " + values, false},
      {"SELECT 1 WHERE 0", true},
      {"PIVOT(k) SELECT 'a' AS k, 1 AS v UNION ALL SELECT 'b', char(0)", false},
  };
  for (const Case& c : cases) {
    bool sequential = !c.sequential;
    EXPECT_EQ(read_cells(c.query, &sequential), read_cells(c.query, nullptr)) << c.query;
    EXPECT_EQ(sequential, c.sequential) << c.query;
  }
  bool sequential = false;
  // Pins the cell texts themselves, since two equal reads could both be wrong. A text or blob ends
  // at its first zero byte, so 'a' || char(0) || 'b' reads as "a" and char(0) alone as nothing;
  // NULL and the empty string look alike.
  EXPECT_EQ(read_cells(values, &sequential),
            "0:1|a|;1:2.5|a|;2:0.0|1.0e+300|x%_y;3:0.333333333333333||9223372036854775807;");
}

TEST(ResultTable, ReadsSequentiallyAndByCell) {
  ResultTable table("q", {"a", "b"});
  EXPECT_FALSE(ResultTable("q", {"a"}).step());
  // Each row has one cell set and one left alone. The unset cell is NULL and dumps as "-", while
  // the empty string set in row 1 dumps as nothing, giving "|-".
  table.set(table.add_row(), 1, "x");
  table.set(table.add_row(), 0, "");
  EXPECT_EQ(dump(table), "a|b\n-|x\n|-");
  std::string seen;
  while (table.step()) seen += std::to_string(table.current_row()) + table.text(1u) + ";";
  // The walk starts at row 0 although dump() has already read the table. Row 0 gives "0x;"; column
  // 1 of row 1 is NULL and reads as empty, giving "1;".
  EXPECT_EQ(seen, "0x;1;");
  EXPECT_FALSE(table.step());
}

}  // namespace
