#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/sql_database.h"
#include "unit/test_support.h"

namespace {

class TextTable : public InMemoryDatabaseTest {
 protected:
  static std::string table(const std::string& sql) { return g_db->query(sql)->format_texttable(); }
};

TEST_F(TextTable, Layouts) {
  struct Case {
    std::string sql, table;
  };
  const std::vector<Case> cases = {
      {"SELECT 1 AS id, 'abc' AS name UNION ALL SELECT 22, NULL",
       "+----+------+\n"
       "| id | name |\n"
       "+----+------+\n"
       "|  1 | abc  |\n"
       "| 22 |      |\n"
       "+----+------+\n"},
      {"SELECT 1 AS a, 'x' AS b WHERE 0",
       "+---+---+\n"
       "| a | b |\n"
       "+---+---+\n"
       "+---+---+\n"},
      // A value longer than its name widens the column; the name is right-aligned.
      {"SELECT 'long text' AS t, 12345 AS n",
       "+-----------+-------+\n"
       "|         t |     n |\n"
       "+-----------+-------+\n"
       "| long text | 12345 |\n"
       "+-----------+-------+\n"},
      // Only NULLs: numeric, so right-aligned blanks.
      {"SELECT NULL AS blank UNION ALL SELECT NULL",
       "+-------+\n"
       "| blank |\n"
       "+-------+\n"
       "|       |\n"
       "|       |\n"
       "+-------+\n"},
      // Widths count bytes: the two-byte letter widens its column by one more.
      {"SELECT 'é' AS e",
       "+----+\n"
       "|  e |\n"
       "+----+\n"
       "| é |\n"
       "+----+\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(table(c.sql), c.table) << c.sql;
}

TEST_F(TextTable, NumericColumnsAreRightAligned) {
  struct Case {
    std::vector<std::string> values;
    bool right;
  };
  const std::vector<Case> cases = {
      {{"1", "2.5", "1e-3"}, true}, {{"12", "12a"}, false}, {{"7", "7 "}, false},
      {{" 5", "10"}, true},  // A leading blank is skipped by the reading, and kept in the cell.
      {{"-", "10"}, true},   // Read to the end, though no number was formed.
      {{"nan", "10"}, false},       {{"", "10"}, true},     {{"abc", "x"}, false},
  };
  for (const Case& c : cases) {
    std::string sql;
    for (const std::string& v : c.values) {
      sql += (sql.empty() ? "SELECT '" : " UNION ALL SELECT '") + v + "' AS value";
    }
    const std::string t = table(sql);
    // Row 4 is the first data line; a left-aligned cell starts right after "| ".
    const std::string first_cell = t.substr(t.find('\n', t.find('\n', t.find('\n') + 1) + 1) + 1);
    const std::string& v = c.values[0];
    const size_t width = std::max<size_t>(5, std::max(v.size(), c.values[1].size()));
    const std::string expected =
        c.right ? std::string(width - v.size(), ' ') + v : v + std::string(width - v.size(), ' ');
    EXPECT_EQ(first_cell.substr(0, width + 4), "| " + expected + " |") << sql;
  }
}

TEST_F(TextTable, ResultWithoutColumns) {
  // A statement without a result set has no columns and no rows.
  EXPECT_EQ(table("CREATE TABLE t(a)"), "+-+\n| |\n+-+\n+-+\n");
}

}  // namespace
