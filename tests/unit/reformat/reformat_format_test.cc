#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "latex/latex_text.h"
#include "reformat/reformat.h"
#include "sql/sql_database.h"
#include "unit/test_support.h"

namespace {

// Marking and escaping as LaTeX documents get them.
const LatexCellMarkup kMarkup;

std::string format_one(const std::string& content, const std::string& text) {
  Reformat f;
  f.parse_format(content);
  return f.format(0, 0, text, kMarkup);
}

TEST(ReformatFormat, CellTexts) {
  struct Case {
    std::string settings, text, result;
  };
  const std::vector<Case> cases = {
      {"", "3.50", "3.50"},
      {"precision=2", "3.14159", "3.14"},
      {"round=2", "1234567.891", "1234567.89"},
      {"round=2 group", "1234567.891", "1,234,567.89"},
      {"round=2 group={,}", "1234567.891", "1{,}234{,}567.89"},
      {"group", "1234.5", "1,234.500000"},
      {"floor", "3.7", "3"},
      {"ceil", "3.2", "4"},
      {"round=floor precision=2", "3.789", "3.00"},
      {"round=ceil", "-3.7", "-3"},
      {"round=-2", "1234", "1200"},
      {"round=1", "2.25", "2.3"},  // Halves away from zero...
      {"round=1", "-2.25", "-2.3"},
      {"precision=0", "2.5", "2"},  // ...but fixed output rounds exact halves to even.
      {"round=1 precision=3", "2.25", "2.300"},
      {"width=10", "3.5", "  3.500000"},
      {"precision=1 width=6", "3.14159", "   3.1"},
      {"width=2 precision=2", "3.14159", "3.14"},
      // The width counts the group commas before they are replaced.
      {"width=10 precision=1", "1234.5", "   1234.5"},
      {"width=10 precision=1 group=.", "1234.5", "   1.234.5"},
      {"precision=0 group", "-1234567", "-1,234,567"},
      {"group=()", "1234.5", "1234.5"},
      {"digits=3", "0.012345", "0.012"},
      {"digits=3", "42.4242", "42.4"},
      {"digits=3", "1234.56", "1235"},
      {"digits=3", "5", "5.00"},
      {"digits=3", "-5", "-5.000"},
      {"digits=3 precision=5 width=20", "42.4242", "42.4"},
      {"digits=3 group", "123456", "123,456"},
      // Numeric texts: leading blanks, sign, exponent.
      {"precision=1", " 7", "7.0"},
      {"precision=1", "\t+5", "5.0"},
      {"precision=0", "1e3", "1000"},
      {"precision=1", "-.5", "-0.5"},
      {"precision=1", "5.", "5.0"},
      {"", " 7", " 7"},
      // Not numeric: passed through, whatever the settings.
      {"precision=1", "n/a", "n/a"},
      {"precision=1", "7 ", "7 "},
      {"precision=1", "1,000", "1,000"},
      {"precision=1", "", ""},
      {"precision=1", "nan", "nan"},
      {"precision=1", "inf", "inf"},
      {"precision=1", "-", "-"},
      {"precision=1", ".", "."},
      {"precision=1", "1e", "1e"},
      {"precision=1", "0x10", "0x10"},
      {"precision=1", "1e999", "1e999"},
      {"digits=4", "-1e999", "-1e999"},
      {"precision=1", "1e-999", "0.0"},
      // Extreme but accepted settings give bounded, finite results.
      {"round=-1000", "5", "0"},
      {"round=-400", "-5", "-0"},
      {"round=400 precision=1", "1.25", "1.2"},
      {"round=20 precision=2", "1e20", "100000000000000000000.00"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(format_one(c.settings, c.text), c.result) << c.settings << " on '" << c.text << "'";
}

TEST(ReformatFormat, LargestSettingsStayBounded) {
  EXPECT_EQ(format_one("width=1000", "1").size(), 1000u);
  EXPECT_EQ(format_one("round=1000", "2.5").size(), 1002u);
  EXPECT_EQ(format_one("precision=1000", "1e308").size(), 309u + 1 + 1000);
}

TEST(ReformatFormat, OnlyThreeDigitsAreImplemented) {
  for (const std::string settings : {"digits=4", "digits=0", "cols 0=(digits=2)"}) {
    try {
      format_one(settings, "1.5");
      ADD_FAILURE() << settings << " accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Error, currently only digits=3 is implemented.") << settings;
    }
    EXPECT_EQ(format_one(settings, "abc"), "abc");
  }
}

// A clause that passes cells through leaves every text as it is, so that a
// writer may skip format(); any setting that can change a cell stops it.
TEST(ReformatFormat, ClausesThatPassCellsThrough) {
  struct Case {
    std::string clause;
    bool passes;
  };
  const std::vector<Case> cases = {
      {"", true},
      {"header", true},
      {"max=bold min=emph", true},
      {"escape=", true},
      {"group=()", true},
      {"precision=-1 width=-1 digits=-1", true},
      {"escape", false},
      {"precision=1", false},
      {"precision=-2", false},
      {"width=0", false},
      {"round=0", false},
      {"floor", false},
      {"ceil", false},
      {"digits=3", false},
      {"digits=4", false},
      {"group", false},
      {"rows 0=(precision=1)", false},
      {"cols 1=(max=bold)", false},
      {"rows *=(escape)", false},
      {"cols 3-=(min=emph)", false},
  };
  const std::vector<std::string> texts = {"3.50", " 7",  "-1e3", "1e999",  "nan", "1,000",
                                          "x&y",  "50%", "a_b",  "\\bf 1", "",    "7 "};
  for (const Case& c : cases) {
    Reformat f;
    f.parse_format(c.clause);
    EXPECT_EQ(f.passes_cells_through(), c.passes) << c.clause;
    if (!c.passes) continue;
    for (const std::string& text : texts) {
      for (const int rc : {0, 1, 5})
        EXPECT_EQ(f.format(rc, rc, text, kMarkup), text) << c.clause << " on '" << text << "'";
    }
  }
}

TEST(ReformatFormat, ColumnOverridesRowOverridesTop) {
  Reformat f;
  f.parse_format("precision=3 width=8 rows 1=(precision=1) cols 2=(precision=0 width=3)");
  EXPECT_EQ(f.format(0, 0, "1.5", kMarkup), "   1.500");
  EXPECT_EQ(f.format(1, 0, "1.5", kMarkup), "     1.5");
  EXPECT_EQ(f.format(1, 2, "1.5", kMarkup), "  2");
  EXPECT_EQ(f.format(0, 2, "1.5", kMarkup), "  2");
}

TEST(ReformatFormat, EscapedTextCells) {
  struct Case {
    std::string settings, text, result;
  };
  const std::vector<Case> cases = {
      {"escape", "random_bytes", "random\\_bytes"},
      {"escape", "50%", "50\\%"},
      {"escape", "x&y", "x\\&y"},
      {"escape", "#$%&_{}", "\\#\\$\\%\\&\\_\\{\\}"},
      {"escape", "a\\b^2~c", "a\\textbackslash{}b\\textasciicircum{}2\\textasciitilde{}c"},
      {"escape", "\\bf x", "\\textbackslash{}bf x"},
      {"escape", "café_1", "café\\_1"},
      {"escape", "plain text", "plain text"},
      // Texts the formatter does not take for numbers are text cells.
      {"escape", "7 %", "7 \\%"},
      {"escape precision=1", "1,000", "1,000"},
      {"escape precision=1", "1e999", "1e999"},
      {"escape", "", ""},
      // The width and the number keys do not touch text cells.
      {"escape width=10 precision=2 group={,}", "a_b", "a\\_b"},
      // Numbers are written as the number keys say, never escaped.
      {"escape", "3.50", "3.50"},
      {"escape precision=0 group={,}", "1234567", "1{,}234{,}567"},
      {"escape width=6 precision=1", "-2.25", "  -2.2"},
      // Without escape, or with it switched off, text cells stay as they are.
      {"", "x&y", "x&y"},
      {"escape=", "50%", "50%"},
      {"escape escape=()", "a_b", "a_b"},
      {"precision=1 group", "a\\b", "a\\b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(format_one(c.settings, c.text), c.result) << c.settings << " on '" << c.text << "'";
}

TEST(ReformatFormat, EscapeColumnOverridesRowOverridesTop) {
  struct Case {
    int row, col;
    std::string result;
  };
  Reformat f;
  f.parse_format("escape rows 1=(escape=) cols 2=(escape=) cols 3=(escape) cols 4=(precision=1)");
  const std::vector<Case> cases = {
      {0, 0, "a\\_b"},  // top
      {1, 0, "a_b"},    // the row switches it off
      {0, 2, "a_b"},    // the column switches it off
      {1, 3, "a\\_b"},  // the column switches it on again over the row
      {1, 4, "a_b"},    // a column without an escape setting keeps the row's
      {0, 4, "a\\_b"},  // ... and the top level's
  };
  for (const Case& c : cases)
    EXPECT_EQ(f.format(c.row, c.col, "a_b", kMarkup), c.result) << c.row << "," << c.col;

  Reformat g;
  g.parse_format("rows 0=(escape) cols 1=(escape)");
  EXPECT_EQ(g.format(0, 0, "50%", kMarkup), "50\\%");
  EXPECT_EQ(g.format(1, 1, "50%", kMarkup), "50\\%");
  EXPECT_EQ(g.format(1, 0, "50%", kMarkup), "50%");
  EXPECT_EQ(g.format(2, 2, "50%", kMarkup), "50%");
}

class ReformatMarking : public InMemoryDatabaseTest {
 protected:
  // Parses `clause`, runs `sql`, and writes every formatted cell, "|" between
  // columns and ";" between rows.
  static std::string grid(const std::string& clause, const std::string& sql) {
    Reformat f;
    f.parse_format(clause);
    const SqlQueryRef q = g_db->query(sql);
    q->read_complete();
    f.prepare(q);
    std::string out;
    for (unsigned int r = 0; r < q->num_rows(); ++r) {
      if (r > 0) out += ";";
      for (unsigned int c = 0; c < q->num_cols(); ++c) {
        if (c > 0) out += "|";
        out += f.format(static_cast<int>(r), static_cast<int>(c), q->text(r, c), kMarkup);
      }
    }
    return out;
  }
};

TEST_F(ReformatMarking, ExtremesOfRowsAndColumns) {
  struct Case {
    std::string clause, sql, result;
  };
  const std::vector<Case> cases = {
      {"rows 0=(max=bold min=emph)", "SELECT '1.5', '2.26', '0.5'", "1.5|\\bf 2.26|\\em 0.5"},
      {"rows 0=(max=bold)", "SELECT '-3', '-1'", "-3|\\bf -1"},
      // All equal: every cell is the minimum, so only the minimum marking shows;
      // without one, every cell is the (tied) maximum.
      {"rows 0=(max=bold min=emph)", "SELECT '2', '2'", "\\em 2|\\em 2"},
      {"rows 0=(max=bold)", "SELECT '2', '2'", "\\bf 2|\\bf 2"},
      {"rows 0=(max=bold min=())", "SELECT '2', '2'", "2|2"},
      // Marking compares texts: 1.0 is as large as 1 but only "1" came first.
      {"rows 0=(max=bold)", "SELECT '1', '1.0', '0'", "\\bf 1|1.0|0"},
      {"cols 0=(min=bold max=emph)", "SELECT '3'", "\\bf 3"},
      {"cols 0=(max=bf) cols 1=(min=em)",
       "SELECT * FROM (VALUES ('1', '4'), ('3', '2'), ('2', '2'))", "1|4;\\bf 3|\\em 2;2|\\em 2"},
      // The column's minimum text replaces the row's for that column.
      {"rows 0=(min=bold) cols 1=(min=emph)", "SELECT * FROM (VALUES ('5', '3'), ('1', '2'))",
       "5|3;1|\\em 2"},
      // An empty column value switches a row's marking off in that column.
      {"rows 0=(max=bold) cols 1=(max=())", "SELECT '1', '9', '5'", "1|9|5"},
      {"rows 0=(max=bold) cols 2=(max=())", "SELECT '1', '9', '5'", "1|\\bf 9|5"},
      // Texts that are not numbers take no part and are never marked.
      {"cols 0=(max=bold min=emph)",
       "SELECT * FROM (VALUES ('n/a'), ('7'), ('7 '), (NULL), ('1e999'), ('-2'))",
       "n/a;\\bf 7;7 ;;1e999;\\em -2"},
      // The marker stands in front of the filling spaces.
      {"precision=1 width=5 cols 0=(max=bold)", "SELECT * FROM (VALUES ('1.25'), ('10'))",
       "  1.2;\\bf  10.0"},
      // The largest double can still be a minimum.
      {"cols 0=(min=bold)", "SELECT '1.7976931348623157e308'", "\\bf 1.7976931348623157e308"},
      // Top-level min and max mark nothing.
      {"max=bold min=emph", "SELECT * FROM (VALUES ('1', '2'), ('3', '4'))", "1|2;3|4"},
  };
  for (const Case& c : cases) EXPECT_EQ(grid(c.clause, c.sql), c.result) << c.clause;
}

TEST_F(ReformatMarking, EscapedTextBesideMarkedNumbers) {
  struct Case {
    std::string clause, sql, result;
  };
  const std::vector<Case> cases = {
      // The markers are not escaped; text cells are never marked.
      {"escape cols 1=(max=bold)", "SELECT * FROM (VALUES ('x_1', '2'), ('y%', '3'))",
       "x\\_1|2;y\\%|\\bf 3"},
      {"escape cols 0=(max=bold min=emph)",
       "SELECT * FROM (VALUES ('a_b'), ('5'), ('1'), ('~'), (NULL))",
       "a\\_b;\\bf 5;\\em 1;\\textasciitilde{};"},
      {"rows 0=(escape max=bold) cols 1=(escape=)", "SELECT '#', '&', '9', '1'", "\\#|&|\\bf 9|1"},
  };
  for (const Case& c : cases) EXPECT_EQ(grid(c.clause, c.sql), c.result) << c.clause;
}

TEST_F(ReformatMarking, EveryRowAndOpenRanges) {
  struct Case {
    std::string clause, sql, result;
  };
  const std::string three_rows =
      "SELECT * FROM (VALUES ('1', '4', '2'), ('3', '2', '5'), ('6', '0', '7'))";
  const std::vector<Case> cases = {
      {"rows *=(min=bold)", three_rows, "\\bf 1|4|2;3|\\bf 2|5;6|\\bf 0|7"},
      {"rows 1-=(max=bold)", three_rows, "1|4|2;3|2|\\bf 5;6|0|\\bf 7"},
      {"cols 1-=(min=emph)", three_rows, "1|4|\\em 2;3|2|5;6|\\em 0|7"},
      {"cols 0,2-=(max=bold)", three_rows, "1|4|2;3|2|5;\\bf 6|0|\\bf 7"},
      // Beyond the table an open range names nothing.
      {"rows 5-=(max=bold)", three_rows, "1|4|2;3|2|5;6|0|7"},
      // Open and listed items merge in the clause's order.
      {"rows *=(precision=1) rows 0=(precision=2)", "SELECT 1 UNION ALL SELECT 2", "1.00;2.0"},
      {"rows 0=(precision=2) rows *=(precision=1)", "SELECT 1 UNION ALL SELECT 2", "1.0;2.0"},
      {"rows *=(max=bold) rows 1=(max=)", "SELECT 1, 2 UNION ALL SELECT 3, 4", "1|\\bf 2;3|4"},
  };
  for (const Case& c : cases) EXPECT_EQ(grid(c.clause, c.sql), c.result) << c.clause;
}

TEST_F(ReformatMarking, EmptyResultAndUnmarkedRowsRaiseNothing) {
  EXPECT_EQ(grid("digits=4 rows 0=(max=bold)", "SELECT 1 WHERE 0"), "");
  EXPECT_EQ(grid("digits=4 cols 0=(max=bold)", "SELECT 'a' UNION ALL SELECT NULL"), "a;");
}

}  // namespace
