// The REFORMAT(...) clause of table and macro queries, and the formatting of
// result cells by it.
//
// A directive creates one Reformat, lets parse_query() cut the clause from the
// front of its own copy of the query, runs the rest, calls prepare() once on
// the complete result and format() once per cell:
//
//   Reformat fmt;
//   std::string sql = query;
//   SqlQueryRef r = fmt.run(sql, db);  // parse_query, db.query, prepare
//   ... fmt.format(row, col, r->text(row, col), markup) ...
//
// The clause: REFORMAT(<items>), items separated by blanks. An item is a key
// with an optional value ("round=2", "round 2", "group", "group={,}") or a row
// or column item "rows 0-2,5=(<keys>)" / "cols 1 (<keys>)". Settings of a
// column override those of a row, which override the top level.
//
// Every parse error raises std::runtime_error with the complete message
// before the query runs. Limits that keep a hostile clause from costing
// unbounded time or memory (each refused with the key's own message, or with
// "Too many numbers in range <list>" for number lists):
//   - round, precision and width take integers from -1000 to 1000;
//   - a number list names at most 100000 numbers, repeats counted, and so do
//     all row and column items of one clause together.
// Choices where the clause is ambiguous:
//   - precision, width and digits are "not set" at -1 only; a row or column
//     item passes on only values that are not negative;
//   - an empty integer value ("round=" at the end, "precision=()") is refused
//     with the key's message;
//   - an empty number-list item ("1,,2", "1, ") is refused with
//     "Error parsing number in range <list>"; an empty list names nothing;
//   - "*" in a number list names every row or column of the table, "N-"
//     every one from N on; prepare() gives their settings to the rows and
//     columns that the result has, in the clause's order among the other
//     items (so "rows *=(precision=1) rows 0=(precision=2)" gives row 0 two
//     decimals, the other order one);
//   - "header" (top level only, no value) asks the table directives for a
//     first row of column names; format() does not read it;
//   - "min" and "max" at the top level are accepted but mark nothing: marking
//     is asked for in row and column items;
//   - "escape" is a flag: alone it switches escaping on, with an empty value
//     ("escape=", "escape=()") off; any other value is refused with the key's
//     message. As after every "=", blanks are skipped, so in "escape= width=3"
//     the value is "width=3".
// A cell text is numeric only when, after leading blanks, it is one decimal
// number that a double can hold: "1e999", "nan", "inf" and "7 " are written
// unchanged and never marked. Every other cell is a text cell: written as it
// is, or through the markup's escape() where escape is on for it. Marking
// and escaping are the document format's, handed to format() as a
// CellMarkup.
#ifndef ZARQUEL_REFORMAT_REFORMAT_H_
#define ZARQUEL_REFORMAT_REFORMAT_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "reformat/cell_markup.h"
#include "sql/sql_database.h"

class Reformat {
 public:
  using Pos = std::string::const_iterator;

  // Largest magnitude accepted for round digits, precision and width.
  static constexpr int32_t kMaxFieldValue = 1000;
  // Most numbers that one list, or all lists of a clause, may name.
  static constexpr size_t kMaxListedNumbers = 100000;

  // Cell-level settings; -1 for a number or an empty group means "not set".
  struct Cell {
    uint32_t round = 0;  // 0 not set, 1 floor, 2 ceiling, 3 to round_digits decimals
    int32_t round_digits = -1;
    int32_t precision = -1;
    int32_t width = -1;
    int32_t digits = -1;
    std::string group;
    uint32_t escape = 0;  // Text cells: 0 not set, 1 as they are, 2 escaped

    // Copies what `other` sets.
    void apply(const Cell& other);
    // Applies the cell-level key `key`, reading its value from `pos`. Returns
    // true; an unknown key or a refused value raises.
    bool parse_keyformat(const std::string& key, Pos& pos, Pos end);
  };

  // Row, column or top-level settings: cell settings plus marking of the
  // smallest and largest value and the extremes collected by prepare().
  struct Line : Cell {
    uint32_t min_mode = 0;  // 0 not set, 1 no marking, 2 bold, 3 emphasis
    uint32_t max_mode = 0;
    double min_value;
    double max_value;
    std::string min_text;
    std::string max_text;

    Line();
    // Copies what `other` sets; a marking mode comes with its extreme.
    void apply(const Line& other);
    // Whether the line needs the extremes of its cells.
    bool readdata() const;
    // Applies "min"/"max" here and hands other keys to Cell.
    bool parse_keyformat(const std::string& key, Pos& pos, Pos end);
    // Applies every key of `content` (no row or column items).
    void parse_format(const std::string& content);
    // Marking mode of a "min"/"max" value: "" 1, "bold"/"bf" 2, "emph"/"em" 3.
    static uint32_t parse_minmax(const std::string& key, const std::string& value);
  };

  // The numbers of a row or column item: those listed and, when open(),
  // every one from `from` on ("*" is 0 on, "3-" 3 on).
  struct NumberList {
    std::set<uint32_t> numbers;
    int64_t from = -1;  // -1: none
    bool open() const { return from >= 0; }
  };

  std::map<uint32_t, Line> rows;
  std::map<uint32_t, Line> cols;
  Line top;
  // "header": the table directives write the column names as a first row.
  bool header = false;

  // If `query` begins with "REFORMAT", parses the clause into this object and
  // replaces `query` by the rest, spaces trimmed.
  void parse_query(std::string& query);
  // Parses the text between the clause's parentheses.
  void parse_format(const std::string& content);

  // Cuts the clause from `query` (parse_query), runs the rest on `db`, reads
  // the result completely and prepares it. Clause errors are raised before
  // the query runs; `query` is left without the clause.
  SqlQueryRef run(std::string& query, SqlDatabase& db);

  // Collects the extremes of the rows and columns that ask for marking, in
  // the lines of the rows and columns that the clause names (a line it does
  // not name marks nothing). The result must have been read completely.
  void prepare(const SqlQueryRef& result);
  // Whether format() gives every cell its text unchanged: no number key,
  // no escape and no row or column item is set (a clause of only "header",
  // top-level "min"/"max" or switched-off keys, or none at all). A writer may
  // then take the texts as they are without calling format().
  bool passes_cells_through() const;
  // The text to write for cell (row, col) whose database text is `text`.
  // Marking compares texts: every cell whose text equals the extreme's text
  // is marked (ties included) by `markup`, and the minimum wins when a cell
  // is both. A text cell is escaped by `markup` where escape is on for it,
  // and comes back unchanged otherwise.
  // Raises "Error, currently only digits=3 is implemented." for a numeric
  // cell with any other digits setting.
  std::string format(int row, int col, const std::string& text, const CellMarkup& markup) const;

  // Scanners over [pos, end); each moves `pos` past what it reads.
  // A key: false when only blanks are left; empty when the next character is
  // not an ASCII letter or digit.
  static bool parse_keyword(Pos& pos, Pos end, std::string& key);
  // A value with an optional "=": "(...)" with nesting, or a run of non-blanks.
  static std::string parse_keyvalue(Pos& pos, Pos end);
  // A value that must start with "="; false (pos after the blanks) without one.
  static bool parse_keyvalue(Pos& pos, Pos end, std::string& value);
  // The number list of a row or column item: up to the next "=" or "(".
  static std::string parse_keyargument(Pos& pos, Pos end);
  // The numbers of a list such as "0-2, 5", "*" or "1-".
  static NumberList parse_numbers(const std::string& list);

 private:
  // A row or column item as the clause gives it, in order.
  struct Item {
    bool is_col;
    NumberList numbers;
    Line line;
  };
  // Gives the open items' lines to the rows and columns of a table of that
  // size, merging every item in the clause's order.
  void apply_open_items(unsigned int num_rows, unsigned int num_cols);

  std::vector<Item> items_;
};

#endif  // ZARQUEL_REFORMAT_REFORMAT_H_
