// The way of an import's rows into its table: one INSERT statement for every
// list of field names (a shape), run through the connection's row inserter
// where the table allows it, else one statement per row (at once when rows
// are traced, else deferred by the connection).
//
// Works on the connection and the FieldSet it is given, which it does not
// own; the table must exist before the first row. Rows go in in the order
// given. Empty values of columns typed BIGINT or DOUBLE PRECISION go in as
// NULL. Database errors raise std::runtime_error, from insert() or from a
// later end_batch() or flush() for rows the connection or the inserter held
// back.
#ifndef ZARQUEL_IMPORTER_ROW_WRITER_H_
#define ZARQUEL_IMPORTER_ROW_WRITER_H_

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "importer/column_checks.h"
#include "importer/field_set.h"
#include "importer/import_command_line.h"
#include "importer/row_source.h"
#include "sql/sql_database.h"
#include "sql/sql_value.h"

class RowWriter {
 public:
  // `options` says which table, of which kind, how to trace and whether -1
  // leaves the values of typed columns to be checked here; `checks` knows
  // those types. All must outlive the writer.
  RowWriter(SqlDatabase& db, const ImportCommandLine& options, const FieldSet& fields,
            const ColumnChecks& checks)
      : db_(db), options_(options), fields_(fields), checks_(checks) {}

  // The table was created by this import (rather than appended to): a row
  // may lack fields, whose columns are then NULL, and still go in bulk.
  void table_created() { created_table_ = true; }

  // Inserts one row: returns true when a row was inserted, false for a
  // duplicate dropped by -d or a line without fields. The texts of `batch`
  // must last until the next end_batch() or flush().
  bool insert(const RowBatch& batch, const RowBatch::Row& row);

  // The batch of the rows inserted so far is about to go: rows held back
  // with its texts go in now. Raises as flush() does.
  void end_batch();

  // Waits until every row inserted has landed.
  void flush();

  // Ends the row inserter, giving up a transfer still running.
  void close() { inserter_.reset(); }

 private:
  // A list of field names as it leads to an INSERT: the statement for a line
  // with those fields, the field set's position of each name (npos when it
  // has none), and whether the row inserter takes such rows (`id` is then
  // the inserter's number for them).
  struct Shape {
    std::string sql;
    std::vector<size_t> columns;
    bool bulk = false;
    size_t id = 0;
    // The fields whose columns -t types BIGINT or DOUBLE PRECISION.
    std::vector<size_t> typed;
  };

  // The shape of the fields of `line`, made on first use.
  const Shape& shape_of(std::string_view line);
  // Adds the row inserter's shape for `shape`, made at the first that
  // can use one.
  void add_bulk_shape(Shape& shape);
  // The values of `row` with NULL for the empty ones of typed numeric
  // columns (and, with -1, checked against those types).
  const SqlValue* typed_values(const RowBatch& batch, const RowBatch::Row& row, const Shape& shape,
                               const SqlValue* row_values);
  // The texts of `n` values, in `values_`, and whether each is NULL, in
  // `nulls_`; returns whether any is.
  bool texts(const SqlValue* row_values, size_t n);

  SqlDatabase& db_;
  const ImportCommandLine& options_;
  const FieldSet& fields_;
  const ColumnChecks& checks_;
  bool created_table_ = false;
  // The INSERT target, fixed at the first insert: the plain quoted name, or
  // the qualified one when a TEMPORARY table of the same name would
  // otherwise receive the rows of a permanent import.
  std::string insert_target_;
  // The rows' way into the table, made at the first row that can take it.
  std::unique_ptr<SqlRowInserter> inserter_;
  // Set once a row went in through its own statement: the rows after it do
  // too, so that they stay in order without switching back and forth.
  bool by_statement_ = false;
  std::map<std::vector<std::string>, Shape> shapes_;
  // The shape of the last row inserted; null when the next row's must be
  // looked up.
  const Shape* last_shape_ = nullptr;
  // Working storage for the values of the row at hand.
  std::vector<std::string> values_;
  std::vector<bool> nulls_;
  std::vector<SqlValue> typed_row_;
};

#endif  // ZARQUEL_IMPORTER_ROW_WRITER_H_
