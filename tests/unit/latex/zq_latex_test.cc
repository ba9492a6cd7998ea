#include "latex/zq_latex.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "sql/sql_database.h"
#include "unit/processor_test_support.h"
#include "unit/test_support.h"
#include "util/strings.h"

namespace {

TEST(LatexEscape, SpecialCharacters) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain text 1.5", "plain text 1.5"},
      {"a_1", "a\\_1"},
      {"50%", "50\\%"},
      {"#$&{}", "\\#\\$\\&\\{\\}"},
      {"path=a\\b", "path=a\\textbackslash{}b"},
      {"x^2", "x\\textasciicircum{}2"},
      {"~home", "\\textasciitilde{}home"},
      {"café", "café"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(latex_escape(text), expected) << text;
}

struct LineTextCase {
  std::string value;
  LatexSlot slot;
  std::string expected;
};

TEST(LatexLineText, EscapesOrReplacesWhatALineCannotCarry) {
  const std::vector<LineTextCase> cases = {
      // Line breaks become blanks in every slot.
      {"a\nb\r\nc", LatexSlot::kText, "a b  c"},
      {"a\nb", LatexSlot::kCoordinate, "a b"},
      {"a\rb", LatexSlot::kTabularCell, "a b"},
      // A '%' gets a backslash unless one escapes it already; "\\%" is a line
      // break and a comment, so that '%' gets one too.
      {"50%", LatexSlot::kText, "50\\%"},
      {"%lead", LatexSlot::kTabularCell, "\\%lead"},
      {"50\\%", LatexSlot::kText, "50\\%"},
      {"\\\\%", LatexSlot::kText, "\\\\\\%"},
      // Braces only in a coordinate, and only unescaped ones.
      {"{a}", LatexSlot::kText, "{a}"},
      {"\\textbf{a}", LatexSlot::kTabularCell, "\\textbf{a}"},
      {"a};b", LatexSlot::kCoordinate, "a\\};b"},
      {"c}d{e", LatexSlot::kCoordinate, "c\\}d\\{e"},
      {"\\{ok\\}", LatexSlot::kCoordinate, "\\{ok\\}"},
      // "\\" ends a TABULAR row: a blank there, as TeX reads the tokens.
      {"x\\\\y", LatexSlot::kTabularCell, "x y"},
      {"x\\\\y", LatexSlot::kText, "x\\\\y"},
      {"\\\\\\\\", LatexSlot::kTabularCell, "  "},
      {"\\\\\\x", LatexSlot::kTabularCell, " \\x"},
      {"a\\&b", LatexSlot::kTabularCell, "a\\&b"},
      // A backslash at the end, or before a line break, stays alone.
      {"a\\", LatexSlot::kTabularCell, "a\\"},
      {"a\\\nb", LatexSlot::kTabularCell, "a\\ b"},
      {"", LatexSlot::kCoordinate, ""},
  };
  for (const LineTextCase& c : cases)
    EXPECT_EQ(latex_line_text(c.value, c.slot), c.expected) << c.value;
}

// A plain text is written as it is in every slot, without a warning; a text
// with any of the characters that either looks at is not plain.
TEST(LatexLineText, PlainTextsPassUnchanged) {
  std::vector<std::string> texts = {
      "",     "0.333333333333333", "-1.0e+300", "9223372036854775807", "plain text",
      "café", "[a](b)!*@"};
  for (int b = 0; b < 256; ++b) {
    const std::string c(1, static_cast<char>(b));
    for (const std::string& text : {c, "x" + c + "y", "x" + c}) texts.push_back(text);
  }
  for (const std::string& text : texts) {
    if (!is_plain_latex_text(text)) continue;
    for (const LatexSlot slot : {LatexSlot::kText, LatexSlot::kCoordinate, LatexSlot::kTabularCell})
      EXPECT_EQ(latex_line_text(text, slot), text) << text;
    testing::internal::CaptureStderr();
    LatexTextCheck("TABULAR").check("row 0 column 0", text);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << text;
  }
  for (const char c : std::string("\n\r\\%{}_&#$^~"))
    EXPECT_FALSE(is_plain_latex_text("1" + std::string(1, c) + "2")) << c;
  EXPECT_TRUE(is_plain_latex_text("1.5e-3"));
}

// The LaTeX processor run in-process on "paper.tex".
class ZqLatexTest : public ProcessorTest {
 protected:
  ZqLatexTest() : ProcessorTest(zq_latex, "paper.tex", CommentSyntax::line('%')) {}
};

TEST_F(ZqLatexTest, PlotWritesOneCoordinateLine) {
  expect_documents({
      {"every column of every row, long numbers shortened, NULL as nan",
       R"(% SQL CREATE TABLE t(x, y, z)
% SQL INSERT INTO t VALUES (1, 0.333333333333, 100), (2, NULL, 1234567890), (3, 'a b', '12345678')
% PLOT SELECT x, y, z FROM t ORDER BY x
\begin{tikzpicture}
)",
       R"(% SQL CREATE TABLE t(x, y, z)
% SQL INSERT INTO t VALUES (1, 0.333333333333, 100), (2, NULL, 1234567890), (3, 'a b', '12345678')
% PLOT SELECT x, y, z FROM t ORDER BY x
\addplot coordinates { (1,0.333333,100) (2,nan,1.23457e+09) (3,a b,12345678) };
\begin{tikzpicture}
)"},
      {"an earlier line keeps its options and the text after its list",
       R"(% PLOT SELECT 1, 2.5 UNION ALL SELECT 2, 3.333333333333
\addplot[red,mark=*] coordinates { (0,0) (9,9) }; % measured
)",
       R"(% PLOT SELECT 1, 2.5 UNION ALL SELECT 2, 3.333333333333
\addplot[red,mark=*] coordinates { (1,2.5) (2,3.33333) }; % measured
)"},
      {"braces and a percent sign in values escaped, so the list ends where it ended",
       R"(% PLOT SELECT 1, 'a};b' UNION ALL SELECT 2, 'c}d{e' UNION ALL SELECT 3, '50%'
\addplot[red] coordinates { (0,0) }; % kept
)",
       R"(% PLOT SELECT 1, 'a};b' UNION ALL SELECT 2, 'c}d{e' UNION ALL SELECT 3, '50%'
\addplot[red] coordinates { (1,a\};b) (2,c\}d\{e) (3,50\%) }; % kept
)"},
      {"an empty result leaves a blank between the braces",
       R"(% PLOT SELECT 1, 2 WHERE 0
\addplot[blue] coordinates { (9,9) }; % kept
% PLOT SELECT 1, 2 WHERE 0
)",
       R"(% PLOT SELECT 1, 2 WHERE 0
\addplot[blue] coordinates { }; % kept
% PLOT SELECT 1, 2 WHERE 0
\addplot coordinates { };
)"},
      {"inserted above a blank line and another directive",
       R"(% PLOT SELECT 1, 2

% PLOT SELECT 3, 4
% PLOT SELECT 5, 6
)",
       R"(% PLOT SELECT 1, 2
\addplot coordinates { (1,2) };

% PLOT SELECT 3, 4
\addplot coordinates { (3,4) };
% PLOT SELECT 5, 6
\addplot coordinates { (5,6) };
)"},
      {"indented by the directive's column, an old line's indent replaced",
       R"(    % PLOT SELECT 1, 1
  % PLOT SELECT 2, 2
        \addplot[x] coordinates { (0,0) };
)",
       R"(    % PLOT SELECT 1, 1
    \addplot coordinates { (1,1) };
  % PLOT SELECT 2, 2
  \addplot[x] coordinates { (2,2) };
)"},
  });
}

TEST_F(ZqLatexTest, MultiplotWritesAPlotAndLegendPerGroup) {
  expect_documents({
      {"groups in the order they come, legends escaped, NULL x or y skipped",
       R"(% SQL CREATE TABLE r(algo, n, t)
% SQL INSERT INTO r VALUES ('a_1', 1, 5), ('a_1', 2, 7), ('b', NULL, 4), ('b', 3, NULL), ('b', 1, 4)
% SQL INSERT INTO r VALUES ('x\y^2~#$&{}', 1, 2), (NULL, 5, 6), ('a_1', 9, 9)
% MULTIPLOT(algo) SELECT algo, n AS x, t AS y FROM r ORDER BY rowid
)",
       R"(% SQL CREATE TABLE r(algo, n, t)
% SQL INSERT INTO r VALUES ('a_1', 1, 5), ('a_1', 2, 7), ('b', NULL, 4), ('b', 3, NULL), ('b', 1, 4)
% SQL INSERT INTO r VALUES ('x\y^2~#$&{}', 1, 2), (NULL, 5, 6), ('a_1', 9, 9)
% MULTIPLOT(algo) SELECT algo, n AS x, t AS y FROM r ORDER BY rowid
\addplot coordinates { (1,5) (2,7) };
\addlegendentry{algo=a\_1};
\addplot coordinates { (1,4) };
\addlegendentry{algo=b};
\addplot coordinates { (1,2) };
\addlegendentry{algo=x\textbackslash{}y\textasciicircum{}2\textasciitilde{}\#\$\&\{\}};
\addplot coordinates { (5,6) };
\addlegendentry{algo=};
\addplot coordinates { (9,9) };
\addlegendentry{algo=a\_1};
)"},
      {"earlier lines keep options and tails, a missing legend is added, surplus lines go",
       R"(% MULTIPLOT(g) SELECT 1 AS g, 1 AS x, 1.5 AS y UNION ALL SELECT 2, 1, 2.5
\addplot[red] coordinates { (0,0) }; % first
\addlegendentry{old}; % legend tail
\addplot[blue] coordinates { (0,0) };
\addplot coordinates { (0,0) };
\addlegendentry{surplus};
\addplot coordinates { (0,0) };
after
)",
       R"(% MULTIPLOT(g) SELECT 1 AS g, 1 AS x, 1.5 AS y UNION ALL SELECT 2, 1, 2.5
\addplot[red] coordinates { (1,1.5) }; % first
\addlegendentry{g=1}; % legend tail
\addplot[blue] coordinates { (1,2.5) };
\addlegendentry{g=2};
after
)"},
      {"MULTIPLOT in the query stands for the group list; several groups in the legend",
       R"(% SQL CREATE TABLE r(algo, n, t)
% SQL INSERT INTO r VALUES ('b', 2, 7), ('b', 1, 4), ('a', 1, 5)
  % MULTIPLOT(algo , n) SELECT MULTIPLOT, n AS x, t AS y FROM r ORDER BY MULTIPLOT
)",
       R"(% SQL CREATE TABLE r(algo, n, t)
% SQL INSERT INTO r VALUES ('b', 2, 7), ('b', 1, 4), ('a', 1, 5)
  % MULTIPLOT(algo , n) SELECT MULTIPLOT, n AS x, t AS y FROM r ORDER BY MULTIPLOT
  \addplot coordinates { (1,5) };
  \addlegendentry{algo=a,n=1};
  \addplot coordinates { (1,4) };
  \addlegendentry{algo=b,n=1};
  \addplot coordinates { (2,7) };
  \addlegendentry{algo=b,n=2};
)"},
      {"braces in coordinates escaped, so the next run finds the list",
       R"(% MULTIPLOT(g) SELECT '{g}' AS g, 'x}' AS x, 2 AS y
)",
       R"(% MULTIPLOT(g) SELECT '{g}' AS g, 'x}' AS x, 2 AS y
\addplot coordinates { (x\},2) };
\addlegendentry{g=\{g\}};
)"},
      {"an empty result removes the whole block",
       R"(% MULTIPLOT(g) SELECT 1 AS g, 2 AS x, 3 AS y WHERE 0
\addplot coordinates { (1,2) };
\addlegendentry{g=1};
\addplot coordinates { (1,2) };
end
)",
       R"(% MULTIPLOT(g) SELECT 1 AS g, 2 AS x, 3 AS y WHERE 0
end
)"},
  });
}

TEST_F(ZqLatexTest, TabularAndTabtableWriteRowsAndAnEndMarker) {
  expect_documents({
      {"cells right-aligned per column, formatted by REFORMAT, indented like the directive",
       R"(% SQL CREATE TABLE t(name, value)
% SQL INSERT INTO t VALUES ('a', 1.25), ('bb', 10), ('50\%', NULL)
\begin{tabular}{lr}
    % TABULAR REFORMAT(precision=1) SELECT name, value FROM t ORDER BY rowid
\end{tabular}
)",
       R"(% SQL CREATE TABLE t(name, value)
% SQL INSERT INTO t VALUES ('a', 1.25), ('bb', 10), ('50\%', NULL)
\begin{tabular}{lr}
    % TABULAR REFORMAT(precision=1) SELECT name, value FROM t ORDER BY rowid
       a &  1.2 \\
      bb & 10.0 \\
    50\% &      \\
    % END TABULAR SELECT name, value FROM t ORDER BY rowid
\end{tabular}
)"},
      {"old rows up to the marker replaced, tails kept by position until a row has no \\\\",
       R"(% SQL CREATE TABLE t(k, v)
% SQL INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three'), (4, 'four')
% TABULAR SELECT k, v FROM t ORDER BY k
x \\ \hline
x \\[2pt]
no row end here
x \\ \midrule
% END TABULAR whatever was here
% TABULAR SELECT k FROM t WHERE k < 2
x \\ \toprule
x \\ \bottomrule
% END TABULAR SELECT k FROM t WHERE k < 2
)",
       R"(% SQL CREATE TABLE t(k, v)
% SQL INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three'), (4, 'four')
% TABULAR SELECT k, v FROM t ORDER BY k
1 &   one \\ \hline
2 &   two \\[2pt]
3 & three \\
4 &  four \\
% END TABULAR SELECT k, v FROM t ORDER BY k
% TABULAR SELECT k FROM t WHERE k < 2
1 \\ \toprule
% END TABULAR SELECT k FROM t WHERE k < 2
)"},
      {"markers hidden by a comment or without its blank: the new block goes above",
       R"(% TABULAR SELECT 1
% note
0 \\
% END TABULAR SELECT 1
% TABULAR SELECT 2
0 \\
%END TABULAR SELECT 2
% TABULAR SELECT 3
0 \\
% END TABTABLE SELECT 3
)",
       R"(% TABULAR SELECT 1
1 \\
% END TABULAR SELECT 1
% note
0 \\
% END TABULAR SELECT 1
% TABULAR SELECT 2
2 \\
% END TABULAR SELECT 2
0 \\
%END TABULAR SELECT 2
% TABULAR SELECT 3
3 \\
% END TABULAR SELECT 3
0 \\
% END TABTABLE SELECT 3
)"},
      {"a marker over 80 bytes cut to 77 and ..., never inside a character",
       "% TABULAR SELECT 1 AS v WHERE 'x' <> "
       "'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\xc3\xa9\xc3\xa9\xc3\xa9'\n",
       "% TABULAR SELECT 1 AS v WHERE 'x' <> "
       "'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\xc3\xa9\xc3\xa9\xc3\xa9'\n"
       "1 \\\\\n"
       "% END TABULAR SELECT 1 AS v WHERE 'x' <> 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\n"},
      {"an empty result writes only the marker and removes the old rows",
       R"(% TABULAR SELECT 1 WHERE 0
old row \\ \hline
% END TABULAR SELECT 1 WHERE 0
)",
       R"(% TABULAR SELECT 1 WHERE 0
% END TABULAR SELECT 1 WHERE 0
)"},
      {"a cell cannot end its row early: \\\\ and line breaks as blanks, % escaped",
       "% TABULAR SELECT 'x\\\\y', 'p' || char(10) || '% END TABULAR q', '%lead', '\\%kept'\n"
       "\\hline\n",
       "% TABULAR SELECT 'x\\\\y', 'p' || char(10) || '% END TABULAR q', '%lead', '\\%kept'\n"
       "x y & p \\% END TABULAR q & \\%lead & \\%kept \\\\\n"
       "% END TABULAR SELECT 'x\\\\y', 'p' || char(10) || '% END TABULAR q', '%lead', '...\n"
       "\\hline\n"},
      {"a percent sign in a TABTABLE cell escaped, so the row is no comment line",
       "% TABTABLE SELECT '', '%t'\n",
       "% TABTABLE SELECT '', '%t'\n"
       "\t\\%t\n"
       "% END TABTABLE SELECT '', '%t'\n"},
      {"without rows below a %%% directive, the marker stands one column further right",
       R"(%%% TABULAR SELECT 1
% WHERE 0
  %%% TABTABLE SELECT 1
  % WHERE 0
\hline
)",
       R"(%%% TABULAR SELECT 1
% WHERE 0
 % END TABULAR SELECT 1 WHERE 0
  %%% TABTABLE SELECT 1
  % WHERE 0
   % END TABTABLE SELECT 1 WHERE 0
\hline
)"},
      {"column marking stands in front of the padding",
       R"(% SQL CREATE TABLE r(method, runs, small)
% SQL INSERT INTO r VALUES ('quick', 10, 0.5), ('heap', 5000, 0.75), ('merge', 7, 0.5)
%% TABULAR REFORMAT(precision=2 group={,} cols 1=(precision=0 max=emph)
%%   cols 2=(min=bold)) SELECT * FROM r ORDER BY rowid
)",
       R"(% SQL CREATE TABLE r(method, runs, small)
% SQL INSERT INTO r VALUES ('quick', 10, 0.5), ('heap', 5000, 0.75), ('merge', 7, 0.5)
%% TABULAR REFORMAT(precision=2 group={,} cols 1=(precision=0 max=emph)
%%   cols 2=(min=bold)) SELECT * FROM r ORDER BY rowid
quick &          10 & \bf 0.50 \\
 heap & \em 5{,}000 &     0.75 \\
merge &           7 & \bf 0.50 \\
% END TABULAR SELECT * FROM r ORDER BY rowid
)"},
      {"TABTABLE: tabs between cells, no row end, old lines replaced without tails",
       "% SQL CREATE TABLE t(v, note)\n"
       "% SQL INSERT INTO t VALUES (1.5, NULL), (22.25, 'ok')\n"
       "% TABTABLE REFORMAT(precision=2) SELECT note, v FROM t ORDER BY v\n"
       "old\trow \\\\ \\hline\n"
       "% END TABTABLE SELECT note, v FROM t ORDER BY v\n",
       "% SQL CREATE TABLE t(v, note)\n"
       "% SQL INSERT INTO t VALUES (1.5, NULL), (22.25, 'ok')\n"
       "% TABTABLE REFORMAT(precision=2) SELECT note, v FROM t ORDER BY v\n"
       "  \t 1.50\n"
       "ok\t22.25\n"
       "% END TABTABLE SELECT note, v FROM t ORDER BY v\n"},
  });
}

TEST_F(ZqLatexTest, TexttableWritesARuledTable) {
  expect_documents({
      {"numbers right-aligned, NULL blank, marker below, indented like the directive",
       R"(% SQL CREATE TABLE r(method, n, time)
% SQL INSERT INTO r VALUES ('quick', 1000, 0.125), ('merge', 100000, 12.5), ('heap', NULL, 3)
  \begin{verbatim}
  % TEXTTABLE SELECT method, n, time FROM r ORDER BY rowid
  \end{verbatim}
)",
       R"(% SQL CREATE TABLE r(method, n, time)
% SQL INSERT INTO r VALUES ('quick', 1000, 0.125), ('merge', 100000, 12.5), ('heap', NULL, 3)
  \begin{verbatim}
  % TEXTTABLE SELECT method, n, time FROM r ORDER BY rowid
  +--------+--------+-------+
  | method |      n |  time |
  +--------+--------+-------+
  | quick  |   1000 | 0.125 |
  | merge  | 100000 |  12.5 |
  | heap   |        |     3 |
  +--------+--------+-------+
  % END TEXTTABLE SELECT method, n, time FROM r ORDER BY rowid
  \end{verbatim}
)"},
      {"line breaks in names and cells as blanks, so that every row stays one line",
       "% TEXTTABLE SELECT 'r' || char(10) || '% END TEXTTABLE' AS a\n",
       "% TEXTTABLE SELECT 'r' || char(10) || '% END TEXTTABLE' AS a\n"
       "+-------------------+\n"
       "|                 a |\n"
       "+-------------------+\n"
       "| r % END TEXTTABLE |\n"
       "+-------------------+\n"
       "% END TEXTTABLE SELECT 'r' || char(10) || '% END TEXTTABLE' AS a\n"},
      {"every line up to a marker of any query replaced, the marker written anew",
       R"(% TEXTTABLE SELECT 1 AS a
edited by hand
%END TEXTTABLE whatever
% TEXTTABLE SELECT 'x' AS b
+---+
%    END TEXTTABLE
after
)",
       R"(% TEXTTABLE SELECT 1 AS a
+---+
| a |
+---+
| 1 |
+---+
% END TEXTTABLE SELECT 1 AS a
% TEXTTABLE SELECT 'x' AS b
+---+
| b |
+---+
| x |
+---+
% END TEXTTABLE SELECT 'x' AS b
after
)"},
      {"no marker below: inserted, the lines there stay",
       R"(% TEXTTABLE SELECT 1 AS a
| a |
% other comment
% END TEXTTABLE SELECT 1 AS a
)",
       R"(% TEXTTABLE SELECT 1 AS a
+---+
| a |
+---+
| 1 |
+---+
% END TEXTTABLE SELECT 1 AS a
| a |
% other comment
% END TEXTTABLE SELECT 1 AS a
)"},
      {"an empty result gives the header between rules; a long marker is cut",
       R"(% TEXTTABLE SELECT 1 AS first_column_with_a_long_name, 2 AS second_column WHERE 0 = 1
)",
       R"(% TEXTTABLE SELECT 1 AS first_column_with_a_long_name, 2 AS second_column WHERE 0 = 1
+-------------------------------+---------------+
| first_column_with_a_long_name | second_column |
+-------------------------------+---------------+
+-------------------------------+---------------+
% END TEXTTABLE SELECT 1 AS first_column_with_a_long_name, 2 AS second_column...
)"},
  });
}

TEST_F(ZqLatexTest, DefmacroWritesADefPerColumn) {
  expect_documents({
      {"any column name found again, a percent sign in a value escaped",
       R"(% DEFMACRO SELECT 5 AS "", 6 AS "{x", '9%' AS pct
\def\{4}
)",
       R"(% DEFMACRO SELECT 5 AS "", 6 AS "{x", '9%' AS pct
\def\{5}
\def\{x{6}
\def\pct{9\%}
)"},
      {"no rows below a %%% directive: the comment it uncovers moves out of its block",
       R"(%%% DEFMACRO SELECT 1 AS x
% WHERE 0
\def\x{1}
% a note, no part of the query
)",
       R"(%%% DEFMACRO SELECT 1 AS x
% WHERE 0
 % a note, no part of the query
)"},
      {"values formatted by REFORMAT, a column item for its own macro only",
       R"(% SQL CREATE TABLE r(t)
% SQL INSERT INTO r VALUES (3.14159), (3.14159)
% DEFMACRO REFORMAT(round=1) SELECT COUNT(*) AS runs, AVG(t) AS avgt FROM r
  % DEFMACRO REFORMAT(cols 1=(precision=2)) SELECT AVG(t) AS plain, AVG(t) AS two, 'x_y' AS under FROM r
)",
       R"(% SQL CREATE TABLE r(t)
% SQL INSERT INTO r VALUES (3.14159), (3.14159)
% DEFMACRO REFORMAT(round=1) SELECT COUNT(*) AS runs, AVG(t) AS avgt FROM r
\def\runs{2.0}
\def\avgt{3.1}
  % DEFMACRO REFORMAT(cols 1=(precision=2)) SELECT AVG(t) AS plain, AVG(t) AS two, 'x_y' AS under FROM r
  \def\plain{3.14159}
  \def\two{3.14}
  \def\under{x_y}
)"},
      {"the \\def lines below replaced up to the first other line, the author's too",
       R"(  % DEFMACRO SELECT 1 AS one
  \def\one{old}
\def\other{x}
not a macro
\def\kept{x}
)",
       R"(  % DEFMACRO SELECT 1 AS one
  \def\one{1}
not a macro
\def\kept{x}
)"},
      {"the first row of several; none removes the old lines; empty and NULL give {}",
       R"(% SQL CREATE TABLE t(k, v)
% SQL INSERT INTO t VALUES (2, 'second'), (1, 'first')
% DEFMACRO SELECT k, v FROM t ORDER BY k
% DEFMACRO SELECT k FROM t WHERE k > 5
\def\k{7}
\def\v{old}
% DEFMACRO SELECT '' AS empty, NULL AS nul, 'z' AS last
\def\empty{}
\def\nul{}
\def\last{}
)",
       R"(% SQL CREATE TABLE t(k, v)
% SQL INSERT INTO t VALUES (2, 'second'), (1, 'first')
% DEFMACRO SELECT k, v FROM t ORDER BY k
\def\k{1}
\def\v{first}
% DEFMACRO SELECT k FROM t WHERE k > 5
% DEFMACRO SELECT '' AS empty, NULL AS nul, 'z' AS last
\def\empty{}
\def\nul{}
\def\last{z}
)"},
  });
}

TEST_F(ZqLatexTest, ScanEchoesDirectivesAndPassesOverProse) {
  const std::vector<MessageCase> cases = {
      {"plain comments, prose and short or dashed words pass silently; long unknown words warn",
       R"(% see Table 3
% NOTE this is old
% NOTES
% ABC x
% END TEXTTABLE
% ---------
% SQLite is used here, SQL2 too
% PLOTTING_DONE
% Sql CREATE TABLE t(a)
%TABULARs below
)",
       R"(% see Table 3
% NOTE this is old
% NOTES
% ABC x
% END TEXTTABLE
% ---------
% SQLite is used here, SQL2 too
% PLOTTING_DONE
% Sql CREATE TABLE t(a)
%TABULARs below
)",
       "? maybe unknown keyword NOTE\n"
       "? maybe unknown keyword NOTES\n"
       "? maybe unknown keyword PLOTTING_DONE\n"},
      {"the character after the keyword dropped; echo with the line after the comment",
       R"(% SQL:CREATE TABLE t(a)
%SQL INSERT INTO t VALUES (1)
% SQL
    % PLOT SELECT a, a FROM t
)",
       R"(% SQL:CREATE TABLE t(a)
%SQL INSERT INTO t VALUES (1)
% SQL
    % PLOT SELECT a, a FROM t
    \addplot coordinates { (1,1) };
)",
       "1 % SQL:CREATE TABLE t(a)\n"
       "SQL command successful.\n"
       "2 % SQL INSERT INTO t VALUES (1)\n"
       "SQL command successful.\n"
       "3 % SQL\n"
       "SQL command successful.\n"
       "4 % PLOT SELECT a, a FROM t\n"
       "Inserting PLOT at line 4\n"},
      {"%% blocks continue over %% lines at their column, %%% blocks over % lines too",
       R"(%% SQL CREATE TABLE t(a,
%%   b)
  %%% PLOT SELECT COUNT(*),
  % 0 FROM t
\begin{tikzpicture}
  %% PLOT SELECT 1
  % , 2
)",
       R"(%% SQL CREATE TABLE t(a,
%%   b)
  %%% PLOT SELECT COUNT(*),
  % 0 FROM t
  \addplot coordinates { (0,0) };
\begin{tikzpicture}
  %% PLOT SELECT 1
  \addplot coordinates { (1) };
  % , 2
)",
       "2 % SQL CREATE TABLE t(a,   b)\n"
       "SQL command successful.\n"
       "4 % PLOT SELECT COUNT(*), 0 FROM t\n"
       "Inserting PLOT at line 4\n"
       "7 % PLOT SELECT 1\n"
       "Inserting PLOT at line 7\n"},
      {"CONNECT opens a new database for the rest of the document",
       R"(% SQL CREATE TABLE t(a)
% CONNECT lite
% PLOT SELECT COUNT(*), 0 FROM sqlite_master
)",
       R"(% SQL CREATE TABLE t(a)
% CONNECT lite
% PLOT SELECT COUNT(*), 0 FROM sqlite_master
\addplot coordinates { (0,0) };
)",
       "1 % SQL CREATE TABLE t(a)\n"
       "SQL command successful.\n"
       "2 % CONNECT lite\n"
       "Connecting to SQLite3 database \":memory:\".\n"
       "3 % PLOT SELECT COUNT(*), 0 FROM sqlite_master\n"
       "Inserting PLOT at line 3\n"},
      {"MULTIPLOT warns of NULL x or y with the row number; replacing reports the range",
       R"(% MULTIPLOT(g) SELECT 1 AS g, NULL AS x, 1 AS y UNION ALL SELECT 1, 2, NULL UNION ALL SELECT 1, 3, 4
\addplot coordinates { (0,0) };
\addlegendentry{old};
)",
       R"(% MULTIPLOT(g) SELECT 1 AS g, NULL AS x, 1 AS y UNION ALL SELECT 1, 2, NULL UNION ALL SELECT 1, 3, 4
\addplot coordinates { (3,4) };
\addlegendentry{g=1};
)",
       "1 % MULTIPLOT(g) SELECT 1 AS g, NULL AS x, 1 AS y UNION ALL SELECT 1, 2, NULL UNION ALL "
       "SELECT 1, 3, 4\n"
       "MULTIPLOT warning: 'x' is NULL in row 0.\n"
       "MULTIPLOT warning: 'y' is NULL in row 1.\n"
       "Replace lines [1,3) with MULTIPLOT\n"},
  };
  expect_messages(cases);
}

TEST_F(ZqLatexTest, ErrorsLeaveTheDocumentUnchanged) {
  const std::vector<ErrorCase> cases = {
      {"a failing statement", "% SQL INSERT INTO missing VALUES (1)\n",
       "SQL query parse INSERT INTO missing VALUES (1)\nFailed at  : no such table: missing"},
      {"a failing PLOT query", "% PLOT SELECT a FROM missing\n\\addplot coordinates { (0,0) };\n",
       "SQL query parse SELECT a FROM missing\nFailed at  : no such table: missing"},
      {"a failing TEXTTABLE query", "% TEXTTABLE SELECT nope\n",
       "SQL query parse SELECT nope\nFailed at  : no such column: nope"},
      {"MULTIPLOT without a blank before SELECT", "% MULTIPLOT(algo)SELECT 1 AS x\n",
       "MULTIPLOT() requires group column list."},
      {"MULTIPLOT with a blank before its list", "% MULTIPLOT (algo) SELECT 1 AS x\n",
       "MULTIPLOT() requires group column list."},
      {"MULTIPLOT with a lower-case select", "% MULTIPLOT(algo) select 1 AS x\n",
       "MULTIPLOT() requires group column list."},
      {"MULTIPLOT with an empty list", "% MULTIPLOT() SELECT 1 AS x\n",
       "MULTIPLOT() requires group column list."},
      {"MULTIPLOT without x", "% MULTIPLOT(a) SELECT 1 AS a, 1 AS X, 2 AS y\n",
       "MULTIPLOT failed: result contains no 'x' column."},
      {"MULTIPLOT without y",
       "% MULTIPLOT(a) SELECT 1 AS a, 1 AS x, 2 AS z\n\\addplot coordinates { (0,0) };\n",
       "MULTIPLOT failed: result contains no 'y' column."},
      {"MULTIPLOT without a group column", "% MULTIPLOT(algo) SELECT 1 AS x, 2 AS y\n",
       "MULTIPLOT failed: result contains no 'algo' column, which is a MULTIPLOT group field."},
      {"MULTIPLOT with an empty group name",
       "% MULTIPLOT(a,,b) SELECT 1 AS a, 2 AS b, 3 AS x, 4 AS y\n",
       "MULTIPLOT failed: result contains no '' column, which is a MULTIPLOT group field."},
      {"a REFORMAT width beyond its limit",
       "% TABULAR REFORMAT(width=100000000) SELECT 1\n1 \\\\\n% END TABULAR SELECT 1\n",
       "Invalid cell-level width format: width=100000000"},
      {"a bad REFORMAT clause before a query that would fail too",
       "% TABTABLE REFORMAT(rows 0=(min max=bold)) SELECT a FROM missing\n",
       "Invalid formatting for row/column key min: max=bold"},
      {"a REFORMAT digits setting met by a numeric cell",
       "% DEFMACRO REFORMAT(digits=4) SELECT 1.5 AS a\n\\def\\a{old}\n",
       "Error, currently only digits=3 is implemented."},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessorRun r = run(c.document);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.document, c.document);
  }
}

}  // namespace
