/*
 * Checks a processor that runs the directives held in Markdown comments and writes their query
 * results into the same document. The first tests call the text helpers directly: one escapes
 * Markdown's specials, one fits text into a pipe-table cell, and one tells whether a character is
 * already escaped. The others go through a fixture that feeds in a whole document and compares the
 * resulting text, the messages, or the error with its line. Directives in a document share
 * database state and run from top to bottom, so the SQL lines that fill a table have to stand
 * above the TABLE or VALUE that reads it.
 */
#include "markdown/zq_markdown.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "markdown/markdown_text.h"
#include "unit/processor_test_support.h"
#include "util/strings.h"

namespace {

// A backslash goes before backslash, backtick, star, underscore, square brackets, less-than, pipe,
// tilde and ampersand, wherever they stand. Characters such as #, !, +, - and > stay bare, so
// numbers like -3e+2 remain readable and a comment opener is defused by its first character alone,
// its closing --> being left as it is.
TEST(MarkdownEscape, InlineSpecialsOnly) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain text 1.5 -3e+2 (a) #1 !x", "plain text 1.5 -3e+2 (a) #1 !x"},
      {"a_b *c* `d`", "a\\_b \\*c\\* \\`d\\`"},
      {"[l](u) <b> a|b ~~s~~ &amp;", "\\[l\\](u) \\<b> a\\|b \\~\\~s\\~\\~ \\&amp;"},
      {"back\\slash", "back\\\\slash"},
      {"<!-- x -->", "\\<!-- x -->"},
      {"café", "café"},
  };
  // The input is streamed into the failure message because the loop would otherwise not show which
  // pair broke.
  for (const auto& [text, expected] : cases) EXPECT_EQ(markdown_escape(text), expected) << text;
}

// A pipe gets a backslash only if it is not escaped yet, which lets the function run after
// markdown_escape without doubling its work. The fourth case shows this: a\|b becomes a\\\|b by
// escaping, and as three backslashes already escape the pipe, the cell text is left unchanged.
// Each line-break character turns into one blank, so \r\n yields two.
TEST(TableCell, PipesEscapedOnceAndLinesJoined) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a|b", "a\\|b"},
      {"|", "\\|"},
      {"a\\|b", "a\\|b"},  // escaped already (by markdown_escape, say)
      {markdown_escape("a\\|b"), "a\\\\\\|b"},
      {"a\nb\r\nc", "a b  c"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(table_cell(text), expected) << text;
}

// Only an odd run of backslashes directly before the position escapes the character there, since
// each pair stands for one literal backslash. One and three backslashes give true, none and two
// give false. The second argument is the index of the character itself, not of the backslash.
TEST(IsEscaped, CountsTheBackslashesBefore) {
  EXPECT_FALSE(is_escaped("<", 0));
  EXPECT_TRUE(is_escaped("\\<", 1));
  EXPECT_FALSE(is_escaped("\\\\<", 2));
  EXPECT_TRUE(is_escaped("a\\\\\\<", 4));
}

// The Markdown processor run in-process on "README.md".
class ZqMarkdownTest : public ProcessorTest {
 protected:
  // The file name given here is the one that shows up in expected messages such as "README.md:7:",
  // so changing it means changing those texts too.
  ZqMarkdownTest() : ProcessorTest(zq_markdown, "README.md", CommentSyntax::block("<!--", "-->")) {}
};

// Covers where the table goes and what it replaces. It is put below the last line of the
// directive's comment, with the comment's indentation. Old rows are removed only up to the end
// marker; pipe rows after the marker belong to the author and stay. Without a marker, ordinary
// text below is kept and a new marker is written.
TEST_F(ZqMarkdownTest, TableWritesAPipeTableAndItsEndMarker) {
  // Each entry holds a label, the document before and the document after. A column is
  // right-aligned if its values are numbers, NULL not counting against it: n stays right-aligned,
  // while one 'n/a' makes time left-aligned. Columns are at least three wide, and padding counts
  // characters, not bytes, so héap gets one blank to match quick. Queries that need --> in a value
  // build it as '-' || '->', because the literal sequence would close the directive's comment.
  expect_documents({
      {"header, numeric columns right-aligned, NULL empty, cells padded",
       R"(<!-- SQL CREATE TABLE t(name, n, time) -->
<!-- SQL INSERT INTO t VALUES ('quick', 1000, 0.5), ('merge', NULL, 1.25), ('héap', 20, 'n/a') -->
<!-- TABLE SELECT name, n, time FROM t ORDER BY rowid -->
After.
)",
       R"(<!-- SQL CREATE TABLE t(name, n, time) -->
<!-- SQL INSERT INTO t VALUES ('quick', 1000, 0.5), ('merge', NULL, 1.25), ('héap', 20, 'n/a') -->
<!-- TABLE SELECT name, n, time FROM t ORDER BY rowid -->
| name  |    n | time |
| ----- | ---: | ---- |
| quick | 1000 | 0.5  |
| merge |      | 1.25 |
| héap  |   20 | n/a  |
<!-- END TABLE -->
After.
)"},
      {"an old table is replaced up to its end marker, and the text after it stays",
       R"(<!-- TABLE SELECT 1 AS a -->
| a |
| - |
| 9 |
| 8 |
<!-- END TABLE -->
| not | ours |
)",
       R"(<!-- TABLE SELECT 1 AS a -->
|   a |
| --: |
|   1 |
<!-- END TABLE -->
| not | ours |
)"},
      {"an end marker right below (an empty old table) is replaced",
       "<!-- TABLE SELECT 'x' AS a -->\n<!-- END TABLE -->\n",
       "<!-- TABLE SELECT 'x' AS a -->\n| a   |\n| --- |\n| x   |\n<!-- END TABLE -->\n"},
      {"no rows: header and delimiter only; a text below stays",
       "<!-- TABLE SELECT 1 AS a, 'b' AS b WHERE 0 -->\nText.\n",
       "<!-- TABLE SELECT 1 AS a, 'b' AS b WHERE 0 -->\n| a   | b   |\n| --- | --- |\n"
       "<!-- END TABLE -->\nText.\n"},
      {"a comment over several lines, indented: the table goes below its last line",
       R"(  <!-- TABLE
  SELECT 2 AS x -->
)",
       R"(  <!-- TABLE
  SELECT 2 AS x -->
  |   x |
  | --: |
  |   2 |
  <!-- END TABLE -->
)"},
      {"pipes, line breaks and markers in cells and names; unescaped text stays raw",
       R"(<!-- TABLE SELECT 'a|b' AS "p|q", 'x' || char(10) || 'y' AS l, '<!-- END TABLE -' || '->' AS m, '*' AS s -->
)",
       R"(<!-- TABLE SELECT 'a|b' AS "p|q", 'x' || char(10) || 'y' AS l, '<!-- END TABLE -' || '->' AS m, '*' AS s -->
| p\|q | l   | m                  | s   |
| ---- | --- | ------------------ | --- |
| a\|b | x y | <!-- END TABLE --> | *   |
<!-- END TABLE -->
)"},
  });
}

// Here cells are changed by REFORMAT before they are laid out, so column widths have to include
// the added marks and backslashes.
TEST_F(ZqMarkdownTest, TableReformatMarksAndEscapes) {
  // Column numbers start at 0, so "cols 1" means v. Its values 1.25, 3 and 2 become 1.2, 3.0 and
  // 2.0 at precision 1, and the maximum then reads **3.0**, seven characters, which sets the
  // width. In the escape case the value \|*| becomes \\\|\*\|: the pipes are escaped once, not
  // again when the cell is written. Column names are escaped as well.
  expect_documents({
      {"bold maximum, emphasised minimum, precision",
       R"(<!-- TABLE REFORMAT(precision=1 cols 1=(max=bold min=emph)) SELECT 'a' AS k, 1.25 AS v UNION ALL SELECT 'b', 3 UNION ALL SELECT 'c', 2 -->
)",
       R"(<!-- TABLE REFORMAT(precision=1 cols 1=(max=bold min=emph)) SELECT 'a' AS k, 1.25 AS v UNION ALL SELECT 'b', 3 UNION ALL SELECT 'c', 2 -->
| k   |       v |
| --- | ------: |
| a   |   *1.2* |
| b   | **3.0** |
| c   |     2.0 |
<!-- END TABLE -->
)"},
      {"escape: Markdown's specials and backslashes, a pipe escaped once",
       R"(<!-- TABLE REFORMAT(escape) SELECT 'a_b' AS "x*y", '\|*|' AS v, '<!-- x -' || '->' AS c -->
)",
       R"(<!-- TABLE REFORMAT(escape) SELECT 'a_b' AS "x*y", '\|*|' AS v, '<!-- x -' || '->' AS c -->
| x\*y | v        | c           |
| ---- | -------- | ----------- |
| a\_b | \\\|\*\| | \<!-- x --> |
<!-- END TABLE -->
)"},
  });
}

// The values of the pivot column turn into headers, and the last selected column fills the cells.
TEST_F(ZqMarkdownTest, TablePivotsOnAColumn) {
  // Three result rows become two, one for each n. The minimum is sought per row: 0.5 wins against
  // 0.75 for 1000, while for 2000 the missing heap_sort cell is passed over and 1.5 is the only
  // candidate. The header heap\_sort shows that escaping reaches names that came from data.
  expect_documents({
      {"one column per algorithm, a row per size, a missing cell empty, marks per row",
       R"(<!-- SQL CREATE TABLE r(n, algo, time) -->
<!-- SQL INSERT INTO r VALUES (1000, 'quick', 0.5), (1000, 'heap_sort', 0.75), (2000, 'quick', 1.5) -->
<!-- TABLE REFORMAT(rows *=(min=bold) escape) PIVOT(algo) SELECT n, algo, time FROM r ORDER BY n -->
)",
       R"(<!-- SQL CREATE TABLE r(n, algo, time) -->
<!-- SQL INSERT INTO r VALUES (1000, 'quick', 0.5), (1000, 'heap_sort', 0.75), (2000, 'quick', 1.5) -->
<!-- TABLE REFORMAT(rows *=(min=bold) escape) PIVOT(algo) SELECT n, algo, time FROM r ORDER BY n -->
|    n |   quick | heap\_sort |
| ---: | ------: | ---------: |
| 1000 | **0.5** |       0.75 |
| 2000 | **1.5** |            |
<!-- END TABLE -->
)"},
  });
}

// VALUE replaces just the text between its comment and the end marker on the same line, using the
// first column of the first row. Unlike TABLE, it escapes its text by default, as the result lands
// in running prose.
TEST_F(ZqMarkdownTest, ValueWritesTheFirstCellInProse) {
  // Text that looks like the end marker must not end the value, so its < is escaped. With escape
  // switched off, *a* stays raw, but two guards remain: an inner comment opener still gets a
  // backslash, and a trailing odd backslash is doubled, as it would otherwise escape the end
  // marker behind it. Thus one trailing backslash becomes two, while two stay two. Marks such as
  // ** are added unescaped.
  expect_documents({
      {"several on one line, the rest of the line untouched",
       R"(<!-- SQL CREATE TABLE t(n, time) -->
<!-- SQL INSERT INTO t VALUES (1, 0.61), (2, 1.2345) -->
Sorting took <!-- VALUE SELECT time FROM t ORDER BY n -->old<!-- /VALUE --> s, then <!-- VALUE REFORMAT(precision=2) SELECT time FROM t WHERE n = 2 --><!-- /VALUE --> s. End.
)",
       R"(<!-- SQL CREATE TABLE t(n, time) -->
<!-- SQL INSERT INTO t VALUES (1, 0.61), (2, 1.2345) -->
Sorting took <!-- VALUE SELECT time FROM t ORDER BY n -->0.61<!-- /VALUE --> s, then <!-- VALUE REFORMAT(precision=2) SELECT time FROM t WHERE n = 2 -->1.23<!-- /VALUE --> s. End.
)"},
      {"no rows and NULL give an empty value; blanks inside the end marker",
       "a <!-- VALUE SELECT 1 WHERE 0 -->x<!--/VALUE--> b <!--VALUE SELECT NULL-->y<!-- /VALUE  "
       "--> c\n",
       "a <!-- VALUE SELECT 1 WHERE 0 --><!--/VALUE--> b <!--VALUE SELECT NULL--><!-- /VALUE  --> "
       "c\n"},
      {"text escaped, line breaks as blanks; every value comes back the same",
       R"(v <!-- VALUE SELECT 'a|b *c* \d' || char(10) || 'e' -->0<!-- /VALUE --> w
v <!-- VALUE SELECT '<!-- /VALUE -' || '->' -->0<!-- /VALUE --> w
v <!-- VALUE SELECT '-' || '->' -->0<!-- /VALUE --> w
)",
       R"(v <!-- VALUE SELECT 'a|b *c* \d' || char(10) || 'e' -->a\|b \*c\* \\d e<!-- /VALUE --> w
v <!-- VALUE SELECT '<!-- /VALUE -' || '->' -->\<!-- /VALUE --><!-- /VALUE --> w
v <!-- VALUE SELECT '-' || '->' -->--><!-- /VALUE --> w
)"},
      {"a comment in a line ends where a line starts with a comment",
       "x <!-- note\n<!-- TABLE SELECT '<!-- VALUE SELECT' AS a -->\n| a |\n<!-- END TABLE "
       "-->\n-->\n",
       "x <!-- note\n<!-- TABLE SELECT '<!-- VALUE SELECT' AS a -->\n| a                 |\n"
       "| ----------------- |\n| <!-- VALUE SELECT |\n<!-- END TABLE -->\n-->\n"},
      {"escape switched off (guarded before the end marker), and a marked number",
       "<!-- TABLE SELECT 1 AS a WHERE 0 -->\n<!-- END TABLE -->\n"
       "x <!-- VALUE REFORMAT(escape=) SELECT '*a*' -->0<!-- /VALUE --> "
       "<!-- VALUE REFORMAT(cols 0=(max=bold)) SELECT 5 -->0<!-- /VALUE -->\n"
       "y <!-- VALUE REFORMAT(escape=) SELECT 'a<!-' || '-b\\' -->0<!-- /VALUE --> "
       "<!-- VALUE REFORMAT(escape=) SELECT '\\\\' -->0<!-- /VALUE -->\n",
       "<!-- TABLE SELECT 1 AS a WHERE 0 -->\n| a   |\n| --- |\n<!-- END TABLE -->\n"
       "x <!-- VALUE REFORMAT(escape=) SELECT '*a*' -->*a*<!-- /VALUE --> "
       "<!-- VALUE REFORMAT(cols 0=(max=bold)) SELECT 5 -->**5**<!-- /VALUE -->\n"
       "y <!-- VALUE REFORMAT(escape=) SELECT 'a<!-' || '-b\\' -->a\\<!--b\\\\<!-- /VALUE --> "
       "<!-- VALUE REFORMAT(escape=) SELECT '\\\\' -->\\\\<!-- /VALUE -->\n"},
      {"a VALUE that starts a line, over two lines; one after a directive on its line",
       R"(<!-- VALUE SELECT
  7 -->0<!-- /VALUE --> and <!-- VALUE SELECT 8 --><!-- /VALUE -->
<!-- SQL SELECT 1 --> then <!-- VALUE SELECT 9 --><!-- /VALUE -->
\<!-- VALUE SELECT 10 --> is no comment
a <!-- VALUE
SELECT 11 -->0<!-- /VALUE --> over two lines, then <!-- VALUE SELECT 12 -->0<!-- /VALUE -->
<!-- VALUE SELECT 13 -->0<!-- /VALUE --> <!-- VALUE
SELECT 14 -->0<!-- /VALUE --> <!-- VALUE SELECT 15 -->0<!-- /VALUE -->
)",
       R"(<!-- VALUE SELECT
  7 -->7<!-- /VALUE --> and <!-- VALUE SELECT 8 -->8<!-- /VALUE -->
<!-- SQL SELECT 1 --> then <!-- VALUE SELECT 9 -->9<!-- /VALUE -->
\<!-- VALUE SELECT 10 --> is no comment
a <!-- VALUE
SELECT 11 -->11<!-- /VALUE --> over two lines, then <!-- VALUE SELECT 12 -->12<!-- /VALUE -->
<!-- VALUE SELECT 13 -->13<!-- /VALUE --> <!-- VALUE
SELECT 14 -->14<!-- /VALUE --> <!-- VALUE SELECT 15 -->15<!-- /VALUE -->
)"},
  });
}

// The same count query gives 1 and later 2, which holds only if prose values and block directives
// are run in one pass rather than by kind.
TEST_F(ZqMarkdownTest, EverythingRunsInDocumentOrder) {
  expect_messages({
      {"a value sees the tables made above it; echoes in document order",
       R"(<!-- SQL CREATE TABLE t(a) -->
<!-- SQL INSERT INTO t VALUES (1) -->
Now <!-- VALUE SELECT count(*) FROM t --><!-- /VALUE -->.
<!-- SQL INSERT INTO t VALUES (2) -->
<!-- TABLE SELECT count(*) AS n FROM t -->
Then <!-- VALUE SELECT count(*) FROM t --><!-- /VALUE -->.
<!-- NOTE --> <!-- VALEU SELECT 1 -->
<!-- VALUE SELECT 3 --><!-- /VALUE --> starts a line.
)",
       R"(<!-- SQL CREATE TABLE t(a) -->
<!-- SQL INSERT INTO t VALUES (1) -->
Now <!-- VALUE SELECT count(*) FROM t -->1<!-- /VALUE -->.
<!-- SQL INSERT INTO t VALUES (2) -->
<!-- TABLE SELECT count(*) AS n FROM t -->
|   n |
| --: |
|   2 |
<!-- END TABLE -->
Then <!-- VALUE SELECT count(*) FROM t -->2<!-- /VALUE -->.
<!-- NOTE --> <!-- VALEU SELECT 1 -->
<!-- VALUE SELECT 3 -->3<!-- /VALUE --> starts a line.
)",
       "1 <!-- SQL CREATE TABLE t(a)\n"
       "SQL command successful.\n"
       "2 <!-- SQL INSERT INTO t VALUES (1)\n"
       "SQL command successful.\n"
       "3 <!-- VALUE SELECT count(*) FROM t\n"
       "Replace lines [2,3) with VALUE\n"
       "4 <!-- SQL INSERT INTO t VALUES (2)\n"
       "SQL command successful.\n"
       "5 <!-- TABLE SELECT count(*) AS n FROM t\n"
       "Inserting TABLE at line 5\n"
       "10 <!-- VALUE SELECT count(*) FROM t\n"
       "Replace lines [9,10) with VALUE\n"
       "? maybe unknown keyword VALEU\n"
       "README.md:7: did you mean VALUE?\n"
       "? maybe unknown keyword NOTE\n"
       "12 <!-- VALUE SELECT 3\n"
       "README.md:8: warning: VALUE starts its line, which Markdown then reads as raw HTML; "
       "put text before it\n"
       "Replace lines [11,12) with VALUE\n"},
  });
}

// An error is reported at the input line where the directive's comment opens, even if the comment
// closes further down or a table above has already added lines.
TEST_F(ZqMarkdownTest, FailuresNameTheirLine) {
  const std::vector<std::pair<std::string, std::pair<std::string, size_t>>> cases = {
      {"<!-- TABLE SELECT 1 AS a -->\n| a |\n| - |\n| 9 |\n\nText.\n",
       {"TABLE: the table below the directive has no end marker <!-- END TABLE --> at line 5 "
        "(after its last row); add it, or remove the old rows",
        1}},
      {"<!-- TABLE SELECT 1 -->\n| a |\n<!-- TABLE SELECT 2 -->\n",
       {"TABLE: the table below the directive has no end marker <!-- END TABLE --> at line 3 "
        "(after its last row); add it, or remove the old rows",
        1}},
      {"<!-- TABLE SELECT a FROM missing -->\n",
       {"SQL query parse SELECT a FROM missing\nFailed at  : no such table: missing", 1}},
      {"<!-- TABLE CREATE TABLE t(a) -->\n", {"TABLE: the query returns no columns", 1}},
      {"<!-- TABLE PIVOT(b) SELECT 1 AS a, 2 AS b -->\n",
       {"PIVOT(b): the last column fills the cells; pivot on another one", 1}},
      {"<!-- TABLE SELECT 1 AS a -->\n\nx <!-- VALUE SELECT nope -->1<!-- /VALUE -->\n",
       {"SQL query parse SELECT nope\nFailed at  : no such column: nope", 3}},
      // Line numbers count the lines as read, after a table has grown.
      {"<!-- TABLE SELECT 1 AS a -->\nx <!-- VALUE SELECT 1 -->1<!-- /VALUE --> "
       "<!-- VALUE SELECT 2 -->2\n",
       {"VALUE without its end marker <!-- /VALUE --> on its line", 2}},
      {"<!-- SQL SELECT 1 -->\n\n<!-- VALUE SELECT 1 -->1<!-- VALUE SELECT 2 -->\n",
       {"VALUE without its end marker <!-- /VALUE --> on its line", 3}},
      {"a\nx <!-- VALUE SELECT\n1\n", {"VALUE comment without its closing \"-->\"", 2}},
      {"x <!-- VALUE SELECT\n<!-- SQL SELECT 1 -->\n",
       {"VALUE comment without its closing \"-->\"", 1}},
      {"a\nx <!-- VALUE SELECT\n1 -->1\n",
       {"VALUE without its end marker <!-- /VALUE --> on its line", 2}},
      {"x <!-- VALUE REFORMAT(bold) SELECT 1 --><!-- /VALUE -->\n",
       {"Invalid cell-level key: bold", 1}},
      {"<!-- CONNECT nosuchtype:x -->\n", {"Database connection lost.", 1}},
      {"a\n<!-- TABLE SELECT 1 --> <!-- VALUE SELECT\n1 -->1<!-- /VALUE -->\n",
       {"TABLE: a comment after the directive on its line must end on that line", 2}},
      {"<!-- TABLE SELECT 1 --> <!-- a comment\n",
       {"TABLE: a comment after the directive on its line must end on that line", 1}},
  };
  for (const auto& [document, expected] : cases) {
    // Puts the whole document into a failure report, since the entries have no labels.
    SCOPED_TRACE(document);
    const ProcessorRun r = run(document);
    // Comparing text and line as one pair shows both in a single failure.
    EXPECT_EQ(std::make_pair(r.error, r.error_line), expected);
  }
}

}  // namespace
