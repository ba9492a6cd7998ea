/*
 * Checks how the text of a REFORMAT clause becomes settings, from cutting the clause off a query
 * down to the scanners that read single keys and values. Most tests are tables: a new object
 * parses a text, and describe() turns the outcome into one line that is compared as a whole.
 * Rejected input is compared by its exact error message. Number lists, which choose the rows and
 * columns, have their own tables for closed, open and refused forms. The last test covers laying
 * one line of settings over another.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "reformat/reformat.h"

namespace {

// The settings of a line, only those that are set, in a fixed order.
std::string describe(const Reformat::Line& l) {
  // A field counts as unset at 0 for round and the modes, at -1 for precision, width and digits,
  // and when empty for group. A setting that stores just that value, such as group=(), therefore
  // leaves no trace in the text.
  std::string s;
  const auto add = [&s](const std::string& item) { s += (s.empty() ? "" : " ") + item; };
  // Both parts are written because a negative digit count is a valid setting and cannot mean
  // "unset": round=-2 gives 3:-2, while floor gives 1:-1 and ceil 2:-1.
  if (l.round != 0) add("round=" + std::to_string(l.round) + ":" + std::to_string(l.round_digits));
  if (l.precision != -1) add("precision=" + std::to_string(l.precision));
  if (l.width != -1) add("width=" + std::to_string(l.width));
  if (l.digits != -1) add("digits=" + std::to_string(l.digits));
  if (!l.group.empty()) add("group='" + l.group + "'");
  // 0 is unset, 1 switched off and 2 switched on.
  if (l.escape != 0) add("escape=" + std::to_string(l.escape));
  // Both marking modes use 0 for unset, 1 for switched off, 2 for bold or bf and 3 for emph or em.
  if (l.min_mode != 0) add("min=" + std::to_string(l.min_mode));
  if (l.max_mode != 0) add("max=" + std::to_string(l.max_mode));
  return s;
}

// An entry without settings still shows, as "row0()", so a row or column created by mistake would
// fail a comparison. The extreme texts of a line are left out and need checks of their own.
std::string describe(const Reformat& f) {
  std::string s = std::string(f.header ? "header " : "") + "top(" + describe(f.top) + ")";
  for (const auto& [n, line] : f.rows) s += " row" + std::to_string(n) + "(" + describe(line) + ")";
  for (const auto& [n, line] : f.cols) s += " col" + std::to_string(n) + "(" + describe(line) + ")";
  return s;
}

std::string error_of(const std::string& query) {
  Reformat f;
  // parse_query cuts the clause out of the string it is given, so it works on a copy and the
  // caller's text stays whole for the failure output.
  std::string q = query;
  try {
    f.parse_query(q);
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  // Accepted input yields a text that matches none of the expected messages, and it shows what was
  // left of the query.
  return "(no error; query " + q + ")";
}

TEST(ReformatParse, ClauseIsCutFromTheQuery) {
  struct Case {
    std::string query, rest, settings;
  };
  // With a clause, the blanks on both sides of the remaining query go too. Without one the query
  // comes back unchanged, even with a leading blank. The clause ends where its parentheses
  // balance, not at the first ")".
  const std::vector<Case> cases = {
      {"SELECT 1", "SELECT 1", "top()"},
      {"REFORMAT(round=2 rows 0=(max=bold)) SELECT a, b FROM t", "SELECT a, b FROM t",
       "top(round=3:2) row0(max=2)"},
      {"REFORMAT (round=1) SELECT 1", "SELECT 1", "top(round=3:1)"},
      {"REFORMAT\t(  precision=1  )   SELECT 1  ", "SELECT 1", "top(precision=1)"},
      {"REFORMAT()SELECT 1", "SELECT 1", "top()"},
      // Parentheses inside the clause nest; the query keeps its own.
      {"REFORMAT(cols 1=(min=emph)) SELECT (1)", "SELECT (1)", "top() col1(min=3)"},
      // Only "REFORMAT" at the very start counts.
      {" REFORMAT(round=1) SELECT 1", " REFORMAT(round=1) SELECT 1", "top()"},
      {"reformat(round=1) SELECT 1", "reformat(round=1) SELECT 1", "top()"},
  };
  for (const Case& c : cases) {
    Reformat f;
    std::string q = c.query;
    f.parse_query(q);
    EXPECT_EQ(q, c.rest) << c.query;
    EXPECT_EQ(describe(f), c.settings) << c.query;
  }
}

TEST(ReformatParse, ContentSettings) {
  struct Case {
    std::string content, settings;
  };
  // A list gives every row it names a line of its own: "0-2,5" makes rows 0, 1, 2 and 5. The "="
  // before a value may be missing, as in "round 2". Bare group and bare floor are complete in
  // themselves, whereas a bare max takes the next word as its value and is switched off only when
  // nothing follows.
  const std::vector<Case> cases = {
      {"rows 0-2,5=(max=bold) precision=1",
       "top(precision=1) row0(max=2) row1(max=2) row2(max=2) row5(max=2)"},
      {"cols 1 (min=emph)", "top() col1(min=3)"},
      {"col 0=(min=em) column 1=(max=bf) columns 2=(maximum=emph) row 3=(minimum=bold)",
       "top() row3(min=2) col0(min=3) col1(max=2) col2(max=3)"},
      {"round 2", "top(round=3:2)"},
      {"round=-2", "top(round=3:-2)"},
      {"round=floor", "top(round=1:-1)"},
      {"round=ceil", "top(round=2:-1)"},
      {"floor", "top(round=1:-1)"},
      {"ceil", "top(round=2:-1)"},
      {"round=(3)", "top(round=3:3)"},
      {"group", "top(group=',')"},
      {"group=.", "top(group='.')"},
      {"group={,}", "top(group='{,}')"},
      {"group = x", "top(group='x')"},
      // An empty parenthesised group is the same as none.
      {"group=()", "top()"},
      {"group round=1", "top(round=3:1 group=',')"},
      {"digits=4", "top(digits=4)"},
      {"width=6 precision=+2", "top(precision=2 width=6)"},
      {"precision=1 precision=3", "top(precision=3)"},
      {"precision=1000 width=1000 round=-1000", "top(round=3:-1000 precision=1000 width=1000)"},
      {"digits=2147483647", "top(digits=2147483647)"},
      // Later items for the same row add to or override earlier ones field by field.
      {"rows 0=(precision=1) rows 0=(width=6)", "top() row0(precision=1 width=6)"},
      {"rows 0=(precision=1 max=bold) rows 0-1=(precision=2)",
       "top() row0(precision=2 max=2) row1(precision=2)"},
      // An empty value switches marking off (mode 1); an empty list names no row.
      {"rows 2=(min=() max)", "top() row2(min=1 max=1)"},
      {"rows=(max=bold)", "top()"},
      {"rows 1=max=bold", "top() row1(max=2)"},
      {"min=bold max", "top(min=2 max=1)"},
      {"   ", "top()"},
      {"header precision=1", "header top(precision=1)"},
      {"round=1 header", "header top(round=3:1)"},
  };
  for (const Case& c : cases) {
    Reformat f;
    f.parse_format(c.content);
    // describe() has a fixed order, so "group round=1" is expected with round first.
    EXPECT_EQ(describe(f), c.settings) << c.content;
  }
}

TEST(ReformatParse, RejectedClauses) {
  struct Case {
    std::string query, message;
  };
  // Only blanks separate items, so a comma becomes part of the value, as in "round=2,". As floor
  // takes no value, "floor=1" leaves "=1" to be read as an item with an empty key. Round is
  // accepted up to 1000 either way and refused at 1001. Rows and columns share one limit of 100000
  // numbers: rows 0-99999 use it up, so column 0 is already too many, and the message names the
  // list that went over.
  const std::vector<Case> cases = {
      {"REFORMAT round=1 SELECT 1", "Invalid REFORMAT clause: no parentheses"},
      {"REFORMAT", "Invalid REFORMAT clause: no parentheses"},
      {"REFORMATS(round=1) SELECT 1", "Invalid REFORMAT clause: no parentheses"},
      {"REFORMAT(round=1 SELECT 1", "Unbalanced parentheses in REFORMAT() clause."},
      {"REFORMAT(rows 1=(max=bold) SELECT 1", "Unbalanced parentheses in REFORMAT() clause."},
      {"REFORMAT(round=1.5) SELECT 1", "Invalid cell-level round format: round=1.5"},
      {"REFORMAT(round=2, width=5) SELECT 1", "Invalid cell-level round format: round=2,"},
      {"REFORMAT(round=half) x", "Invalid cell-level round format: round=half"},
      {"REFORMAT(round=) x", "Invalid cell-level round format: round="},
      {"REFORMAT(round) x", "Invalid cell-level round format: round="},
      {"REFORMAT(precision=()) x", "Invalid cell-level precision format: precision="},
      {"REFORMAT(precision=2x) x", "Invalid cell-level precision format: precision=2x"},
      {"REFORMAT(precision=-) x", "Invalid cell-level precision format: precision=-"},
      {"REFORMAT(precision=( 2)) x", "Invalid cell-level precision format: precision= 2"},
      {"REFORMAT(width=1e3) x", "Invalid cell-level width format: width=1e3"},
      {"REFORMAT(digits=three) x", "Invalid cell-level digits format: digits=three"},
      {"REFORMAT(digits=2147483648) x", "Invalid cell-level digits format: digits=2147483648"},
      // Sizes that would cost unbounded memory are refused with the key's message.
      {"REFORMAT(width=100000000) x", "Invalid cell-level width format: width=100000000"},
      {"REFORMAT(precision=2147483647) x",
       "Invalid cell-level precision format: precision=2147483647"},
      {"REFORMAT(precision=99999999999999999999999) x",
       "Invalid cell-level precision format: precision=99999999999999999999999"},
      {"REFORMAT(round=1001) x", "Invalid cell-level round format: round=1001"},
      {"REFORMAT(round=-1001) x", "Invalid cell-level round format: round=-1001"},
      {"REFORMAT(max=underline) x", "Invalid formatting for row/column key max: underline"},
      {"REFORMAT(rows 0=(min max=bold)) x", "Invalid formatting for row/column key min: max=bold"},
      // After "=" the blanks are skipped, so the next word is the value.
      {"REFORMAT(rows 2=(max= min=)) x", "Invalid formatting for row/column key max: min="},
      {"REFORMAT(cols 0=(maximum=BOLD)) x", "Invalid formatting for row/column key maximum: BOLD"},
      {"REFORMAT(bold) x", "Invalid cell-level key: bold"},
      {"REFORMAT(Round=1) x", "Invalid cell-level key: Round"},
      {"REFORMAT(=1) x", "Invalid cell-level key: "},
      {"REFORMAT(round=1,precision=2) x", "Invalid cell-level round format: round=1,precision=2"},
      {"REFORMAT(floor=1) x", "Invalid cell-level key: "},
      // Row and column items do not nest.
      {"REFORMAT(rows 0=(cols 1=(max=bold))) x", "Invalid cell-level key: cols"},
      {"REFORMAT(rows 0=(row 1)) x", "Invalid cell-level key: row"},
      {"REFORMAT(rows 3-1=(max=bold)) x", "Invalid negative range in numbers 3-1"},
      {"REFORMAT(rows 1;2=(max=bold)) x", "Invalid character in number of range 1;2"},
      // The value of a row item is parsed even when its list is empty.
      {"REFORMAT(rows=(max=huge)) x", "Invalid formatting for row/column key max: huge"},
      {"REFORMAT(rows 0-99999=(max=bold) cols 0=(min=bold)) x", "Too many numbers in range 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.query), c.message) << c.query;
}

TEST(ReformatParse, EscapeFlag) {
  struct Case {
    std::string content, settings;
  };
  // Off needs a value apart from unset: "escape=" in a row has to beat an escape at the top, while
  // a row that says nothing must leave it alone. Repeated items for one column merge the same way,
  // so a later precision=2 keeps the earlier "escape=".
  const std::vector<Case> cases = {
      {"escape", "top(escape=2)"},
      {"escape precision=1", "top(precision=1 escape=2)"},
      {"group escape", "top(group=',' escape=2)"},
      // An empty value switches escaping off (1), as "min=" does for marking.
      {"escape=", "top(escape=1)"},
      {"escape=()", "top(escape=1)"},
      {"escape = () width=3", "top(width=3 escape=1)"},
      {"escape escape=", "top(escape=1)"},
      {"escape rows 1=(escape=) cols 0,2=(escape)",
       "top(escape=2) row1(escape=1) col0(escape=2) col2(escape=2)"},
      {"cols 1=(escape=) cols 1=(precision=2)", "top() col1(precision=2 escape=1)"},
      {"rows 0=(escape max=bold) rows 0=(escape=)", "top() row0(escape=1 max=2)"},
  };
  for (const Case& c : cases) {
    Reformat f;
    f.parse_format(c.content);
    EXPECT_EQ(describe(f), c.settings) << c.content;
  }

  // The parentheses are stripped before the value is checked, so "(on)" is reported as "on".
  const std::vector<std::pair<std::string, std::string>> rejected = {
      {"REFORMAT(escape=yes) x", "Invalid cell-level escape format: escape=yes"},
      {"REFORMAT(escape=1) x", "Invalid cell-level escape format: escape=1"},
      {"REFORMAT(cols 0=(escape=(on))) x", "Invalid cell-level escape format: escape=on"},
      // After "=" the blanks are skipped, so the next item is read as the value.
      {"REFORMAT(cols 0=(escape= width=3)) x", "Invalid cell-level escape format: escape=width=3"},
      {"REFORMAT(Escape) x", "Invalid cell-level key: Escape"},
      {"REFORMAT(escaped) x", "Invalid cell-level key: escaped"},
      // header is the table's, not a row's or a column's.
      {"REFORMAT(rows 0=(header)) x", "Invalid cell-level key: header"},
  };
  for (const auto& [query, message] : rejected) EXPECT_EQ(error_of(query), message) << query;

  // A line without an escape setting leaves the one it is applied to alone.
  Reformat::Line base;
  base.parse_format("escape");
  Reformat::Line unset;
  unset.parse_format("precision=1");
  // Adds the precision and keeps escape at 2, since the applied line has it at 0.
  base.apply(unset);
  EXPECT_EQ(describe(base), "precision=1 escape=2");
  Reformat::Line off;
  off.parse_format("escape=");
  // Here the applied line holds 1, which counts as set and replaces the 2.
  base.apply(off);
  EXPECT_EQ(describe(base), "precision=1 escape=1");
}

TEST(ReformatParse, NumberLists) {
  struct Case {
    std::string list;
    std::set<uint32_t> numbers;
  };
  // Repeated numbers merge, and a range may start and end at the same number. The range ending at
  // 4294967295 matters because a 32-bit counter tested with <= would wrap to 0 there and never
  // stop.
  const std::vector<Case> cases = {
      {"", {}},
      {"  ", {}},
      {"0", {0}},
      {"0-2,5", {0, 1, 2, 5}},
      {" 1 - 3 , 7 ", {1, 2, 3, 7}},
      {"5,1,5,3-3", {1, 3, 5}},
      {"4294967295", {4294967295u}},
      {"4294967294-4294967295", {4294967294u, 4294967295u}},
      {"007", {7}},
  };
  for (const Case& c : cases) {
    const Reformat::NumberList list = Reformat::parse_numbers(c.list);
    EXPECT_EQ(list.numbers, c.numbers) << c.list;
    EXPECT_FALSE(list.open()) << c.list;
  }
}

TEST(ReformatParse, OpenNumberLists) {
  struct Case {
    std::string list;
    std::set<uint32_t> numbers;
    int64_t from;
  };
  // Several open items collapse into the lowest start: "5-,2-" gives 2, and "*" is the same as
  // "0-". Listed numbers stay in the set even where the open part covers them, as in "0-2,1-".
  const std::vector<Case> cases = {
      {"*", {}, 0},
      {" * ", {}, 0},
      {"1-", {}, 1},
      {"3 - ", {}, 3},
      {"0,4-", {0}, 4},
      {"5-,2-", {}, 2},
      {"1-2,*", {1, 2}, 0},
      {"4294967295-", {}, 4294967295},
      {"0-2,1-", {0, 1, 2}, 1},
  };
  for (const Case& c : cases) {
    const Reformat::NumberList list = Reformat::parse_numbers(c.list);
    EXPECT_EQ(list.numbers, c.numbers) << c.list;
    EXPECT_EQ(list.from, c.from) << c.list;
  }
  // An open item names no numbers, so it counts nothing towards the limit.
  EXPECT_EQ(Reformat::parse_numbers("0-99999,1-").numbers.size(), 100000u);
}

TEST(ReformatParse, RejectedNumberLists) {
  struct Case {
    std::string list, message;
  };
  // A stray character or a second number in one item is an invalid character; a missing or too
  // large number is a parsing error. A blank list is fine, but the blank item after the comma in
  // "1, " is not. The limit counts numbers before duplicates merge: 0-60000 twice counts 120002,
  // although only 60001 differ.
  const std::vector<Case> cases = {
      {"1;2", "Invalid character in number of range 1;2"},
      {"1 2", "Invalid character in number of range 1 2"},
      {"x", "Invalid character in number of range x"},
      {"1,x", "Invalid character in number of range 1,x"},
      {"1-2-3", "Invalid character in number of range 1-2-3"},
      {"1-x", "Invalid character in number of range 1-x"},
      {"3-1", "Invalid negative range in numbers 3-1"},
      {"4294967296", "Error parsing number in range 4294967296"},
      {"1-99999999999", "Error parsing number in range 1-99999999999"},
      // Items without digits.
      {"1,,2", "Error parsing number in range 1,,2"},
      {"1-,,", "Error parsing number in range 1-,,"},
      {"*-3", "Invalid character in number of range *-3"},
      {"**", "Invalid character in number of range **"},
      {"2*", "Invalid character in number of range 2*"},
      {"-3", "Error parsing number in range -3"},
      {"1, ", "Error parsing number in range 1, "},
      {",", "Error parsing number in range ,"},
      // A huge range is refused before any number is stored.
      {"0-4294967295", "Too many numbers in range 0-4294967295"},
      {"0-60000,0-60000", "Too many numbers in range 0-60000,0-60000"},
  };
  for (const Case& c : cases) {
    try {
      Reformat::parse_numbers(c.list);
      // Records the failure without throwing, so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.list;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // Exactly 100000 numbers, the largest count that passes.
  EXPECT_EQ(Reformat::parse_numbers("0-99999").numbers.size(), 100000u);
}

TEST(ReformatParse, Scanners) {
  using Pos = Reformat::Pos;
  struct KeyCase {
    std::string text;
    bool found;
    std::string key;
    size_t after;
  };
  // A true result promises only that some text is left, not that a key was read. On " =x" the key
  // is empty and the position stays at the "=", so a caller has to refuse the empty key or it
  // would make no progress. In "  round=2" two blanks and five letters end at 7.
  const std::vector<KeyCase> keys = {
      {"  round=2", true, "round", 7},
      {" \t ", false, "", 3},
      {"", false, "", 0},
      {" =x", true, "", 1},  // No key character: empty key, position after the blanks.
      {"r2d2(", true, "r2d2", 4},
  };
  for (const KeyCase& c : keys) {
    Pos pos = c.text.begin();
    // Starts non-empty so that a scanner that appended to the old key, or left it alone, would be
    // noticed.
    std::string key = "-";
    EXPECT_EQ(Reformat::parse_keyword(pos, c.text.end(), key), c.found) << c.text;
    if (c.found) {
      EXPECT_EQ(key, c.key) << c.text;
    }
    EXPECT_EQ(static_cast<size_t>(pos - c.text.begin()), c.after) << c.text;
  }

  struct ValueCase {
    std::string text;
    std::string value;
    size_t after;
  };
  // Form A: the "=" is optional, and the value is either a word up to the next blank or a balanced
  // group without its outer parentheses. In "=(a (b) c) x" the group closes at index 9, so the
  // position ends at 10. A group also ends the value without a blank, which leaves the "y" of "
  // (x)y" unread.
  const std::vector<ValueCase> values_a = {
      {" = 2 x", "2", 4}, {" 2 x", "2", 2},  {"=(a (b) c) x", "a (b) c", 10},
      {"=", "", 1},       {" (x)y", "x", 4}, {"", "", 0},
  };
  for (const ValueCase& c : values_a) {
    Pos pos = c.text.begin();
    EXPECT_EQ(Reformat::parse_keyvalue(pos, c.text.end()), c.value) << c.text;
    EXPECT_EQ(static_cast<size_t>(pos - c.text.begin()), c.after) << c.text;
  }

  // Form B needs the "="; without it the position stays after the blanks.
  const std::string no_eq = "  round=1";
  Pos pos = no_eq.begin();
  std::string value = "-";
  // The position stops at the next key, which is how "group round=1" can give group its default
  // and still read round as an item of its own.
  EXPECT_FALSE(Reformat::parse_keyvalue(pos, no_eq.end(), value));
  EXPECT_EQ(pos - no_eq.begin(), 2);
  const std::string with_eq = " = {,} x";
  pos = with_eq.begin();
  EXPECT_TRUE(Reformat::parse_keyvalue(pos, with_eq.end(), value));
  // Braces have no meaning to the scanner; the value simply runs to the next blank.
  EXPECT_EQ(value, "{,}");

  const std::string list = "  0-2, 5 =(max)";
  pos = list.begin();
  // Leading blanks are dropped but the one before "=" is kept, which parse_numbers accepts at the
  // end of a list. The "=" itself stays unread for the value scanner.
  EXPECT_EQ(Reformat::parse_keyargument(pos, list.end()), "0-2, 5 ");
  EXPECT_EQ(*pos, '=');

  // Two parentheses open and one closes, so the text ends inside the value.
  const std::string unbalanced = "=(a (b)";
  pos = unbalanced.begin();
  EXPECT_THROW(Reformat::parse_keyvalue(pos, unbalanced.end()), std::runtime_error);
}

TEST(ReformatParse, MergeCopiesOnlyWhatIsSet) {
  Reformat::Line base;
  base.parse_format("round=2 precision=3 width=8 group=. min=bold max=emph");
  // Every setting of the base is filled in, so anything the merge wrongly clears or overwrites
  // shows up below.
  base.min_text = "1";
  base.max_text = "9";
  Reformat::Line over;
  // The bare max at the end has no value, so its mode is 1: set, but switched off.
  over.parse_format("width=4 max");
  over.max_text = "7";
  base.apply(over);
  // Width goes from 8 to 4 and max from 3 to 1; the fields unset in the applied line keep their
  // values.
  EXPECT_EQ(describe(base), "round=3:2 precision=3 width=4 group='.' min=2 max=1");
  EXPECT_EQ(base.min_text, "1");
  EXPECT_EQ(base.max_text, "7");  // The extreme travels with its marking mode.
  // Max is off by now, but min is still bold, and one active marking is enough to need the data.
  EXPECT_TRUE(base.readdata());
  Reformat::Line plain;
  plain.parse_format("min=() max");
  // Both modes are set to off, so there is no extreme to look for.
  EXPECT_FALSE(plain.readdata());
}

}  // namespace
