// Tables of query results that do not come from the database as they are
// written: the PIVOT(<column>) clause of table directives, and the table of
// text cells that pivoting a result makes.
//
// A table directive that accepts the clause cuts it from the front of its
// query (after any REFORMAT clause) and runs the rest through it; with a
// REFORMAT clause too, run_table_query does both:
//
//   std::string sql = query;            // REFORMAT(...) already cut
//   const PivotClause pivot(sql);       // sql loses "PIVOT(algo)"
//   SqlQueryRef result = pivot.run(sql, db);
//   reformat.prepare(result);           // rows and columns of the pivot
//   ... pivot.given() || reformat.header: write result->col_name(c) first ...
//
// PIVOT(algo) over the columns n, algo, time: the distinct values of algo
// become columns, in the order in which they first appear; the last column
// (time) fills the cells; the other columns (n) are the row keys, one row per
// distinct key in order of first appearance. The pivoted table's columns are
// named after the key columns and then after the pivot values. A key with no
// value for a pivot value gets a NULL cell; two values for one cell raise.
// NULL is a value of its own in keys and in the pivot column (a NULL pivot
// value names its column ""). The result is complete: read_complete() does
// nothing, and it may be read sequentially or by row and column like any
// result. Nothing here knows a document format.
#ifndef ZARQUEL_DOCUMENT_RESULT_TABLE_H_
#define ZARQUEL_DOCUMENT_RESULT_TABLE_H_

#include <memory>
#include <string>
#include <vector>

#include "reformat/reformat.h"
#include "sql/sql_database.h"

// A complete result of text cells with NULL flags and column names, held in
// memory; it needs no connection.
class ResultTable final : public SqlQueryImpl {
 public:
  // A table with the columns `names` and no rows; `query` names it in
  // messages.
  ResultTable(const std::string& query, std::vector<std::string> names);

  // `result` pivoted on its column `column`, as above. Reads `result`
  // completely. Raises "PIVOT(<column>): ..." when the result has no such
  // column, when it is the last column (which fills the cells), or when two
  // rows give one cell ("two values for n=1000 and algo=quick").
  static std::shared_ptr<ResultTable> pivot(SqlQueryImpl& result, const std::string& column);

  // Appends a row of NULL cells and returns its index.
  unsigned int add_row();
  // Sets cell (row, col) to `text`, not NULL.
  void set(unsigned int row, unsigned int col, std::string text);

  unsigned int num_rows() const override { return static_cast<unsigned int>(cells_.size()); }
  unsigned int num_cols() const override { return static_cast<unsigned int>(names_.size()); }
  std::string col_name(unsigned int col) const override { return names_.at(col); }

  unsigned int current_row() const override { return row_; }
  bool step() override;
  bool isNULL(unsigned int col) const override { return isNULL(row_, col); }
  std::string text(unsigned int col) const override { return text(row_, col); }

  void read_complete() override {}
  bool isNULL(unsigned int row, unsigned int col) const override;
  std::string text(unsigned int row, unsigned int col) const override;

 private:
  struct Cell {
    bool null = true;
    std::string text;
  };

  std::vector<std::string> names_;
  std::vector<std::vector<Cell>> cells_;
  unsigned int row_ = 0;
  bool stepped_ = false;  // whether step() has moved to the first row
};

// The PIVOT(<column>) clause at the front of a table query.
class PivotClause {
 public:
  // When `query` begins with "PIVOT", cuts the clause from it (the rest with
  // blanks trimmed) and keeps its column. Raises "Invalid PIVOT clause: no
  // parentheses", "Unbalanced parentheses in PIVOT() clause.", "Invalid
  // PIVOT clause: no column" for a clause it cannot read, and "Invalid PIVOT
  // clause: REFORMAT(...) goes before PIVOT(...)" when a REFORMAT clause
  // follows it; any other query is left as it is.
  explicit PivotClause(std::string& query);

  // Whether the query had the clause.
  bool given() const { return !column_.empty(); }
  const std::string& column() const { return column_; }

  // Runs `query` (without the clause) on `db` and reads it completely; the
  // result pivoted when the clause was given.
  SqlQueryRef run(const std::string& query, SqlDatabase& db) const;

 private:
  std::string column_;
};

// Runs the query of a table directive that takes both clauses,
// "[REFORMAT(...)] [PIVOT(<column>)] SELECT ...", as above: `reformat` cuts
// its clause from `query`, which keeps the PIVOT clause (an end marker shows
// it); the rest runs on `db`, pivoted when the clause asks for it; and
// `reformat` is prepared for the result. Sets `*pivoted`, when given, to
// whether it was pivoted. Clause errors are raised before the query runs.
// With `sequential` given, a result that neither clause needs to see whole
// (no PIVOT clause, and a REFORMAT clause that passes every cell through) is
// left unread, to be read once with step(), and `*sequential` tells whether
// it was; ResultCells reads either kind.
SqlQueryRef run_table_query(std::string& query, Reformat& reformat, SqlDatabase& db,
                            bool* pivoted = nullptr, bool* sequential = nullptr);

// The rows of a result in order, as run_table_query left it: by row and
// column when it was read completely, else with step(). A cell's text is the
// one complete access gives in either case (ended at its first zero byte,
// which SQLite keeps only in sequential texts). Does not own the result.
class ResultCells {
 public:
  ResultCells(SqlQueryImpl& result, bool sequential);

  // Moves to the next row (the first call to the first); false when there
  // is none, after which it is not called again.
  bool next_row();
  // The current row's number, from 0.
  unsigned int row() const { return rows_ - 1; }
  // The text of column `col` in the current row; empty for NULL.
  std::string text(unsigned int col) const;

 private:
  SqlQueryImpl& result_;
  const bool sequential_;
  unsigned int rows_ = 0;  // rows moved to
};

#endif  // ZARQUEL_DOCUMENT_RESULT_TABLE_H_
