// One import run: loads the result lines of files, file-name patterns or
// standard input into one SQL table and reports the counts on standard error.
//
// Reached from the `import` sub-command (permanent tables by default, its own
// connection from -D) and from IMPORT-DATA directives (TEMPORARY tables by
// default, the processor's open connection `g_db`). Construct a fresh object
// for every call of main().
//
// Without -1 the inputs are read twice (see RowSource): the first reading
// types the columns, the second inserts the rows, so memory does not grow
// with the input (but for the lines that -d remembers). The rows go in
// through a row inserter of the connection where the table allows it, else
// one INSERT statement each; the reading runs ahead on a thread of its own
// while the rows go in.
//
// On a terminal, an import that has run for a second shows how far it has
// got on one line of standard error (see ImportProgress), blanked out before
// every message; elsewhere nothing is written for it.
//
// Column types: -t NAME=TYPE gives a column its type whatever its values;
// under BIGINT or DOUBLE PRECISION an empty value goes in as NULL, and a
// value that is no number of that type (by FieldSet::detect()) fails the
// import, in the first reading where there are two. Every other column takes
// the type its values infer; where more than half of them are numbers and
// the others make it VARCHAR, a warning on standard error says so (not with
// -1, whose types come from the first line).
//
// Failure: usage errors print their text and make main() return 1 before
// anything is connected. Every other failure (connection, globbing, an
// unreadable file, a statement the database rejects) raises
// std::runtime_error with the complete message; the open transaction is then
// rolled back, so nothing of that import is committed, and a connection that
// this run opened is closed. SIGINT and SIGTERM end it the same way, with
// Interrupted (see util/interrupt.h).
#ifndef ZARQUEL_IMPORTER_IMPORT_DATA_H_
#define ZARQUEL_IMPORTER_IMPORT_DATA_H_

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "importer/field_set.h"
#include "importer/import_progress.h"
#include "importer/row_source.h"
#include "sql/sql_database.h"

class ImportData {
 public:
  // `temporary` is the default for creating TEMPORARY tables.
  explicit ImportData(bool temporary);

  // Runs one import; argv[0] is the name shown in messages, argv[1..argc-1]
  // are options, the table name and input names. Returns 0 after a completed
  // import and 1 after a usage error; other failures raise (see above), which
  // clang-tidy, taking it for the program's entry point, would flag.
  int main(int argc, char** argv);  // NOLINT(bugprone-exception-escape)

  // The table of the import; empty until main() has read its arguments.
  const std::string& table_name() const { return tablename; }

  // Writes the usage text to `out`.
  static void print_usage(const std::string& progname, std::ostream& out);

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

  // What the first reading learns of a column's values beyond its type, and
  // what -t asks of them.
  struct ColumnCheck {
    // The type -t gives the column; T_NONE for none.
    FieldSet::fieldtype typed = FieldSet::T_NONE;
    uint64_t values = 0;
    // The values below the column's floor (see `floors`), and where the
    // first of them is and what it holds, for the warning.
    uint64_t others = 0;
    std::string first_place;
    std::string first_value;
  };

  // Takes the NAME=TYPE of a -t; prints the usage error and returns false
  // for one that is malformed or gives a column a second type.
  bool add_column_type(const std::string& progname, const std::string& spec);
  // Reads the expanded inputs (or standard input) and fills the table.
  void import_inputs(const std::vector<std::string>& names);
  // With -1: creates the table from the first line with fields and inserts
  // every row on the way.
  void stream_inputs(std::vector<ImportInput>& inputs);
  // The first of two readings: types the columns from every line.
  void type_inputs(std::vector<ImportInput>& inputs);
  // The second reading: inserts the rows.
  void insert_inputs(std::vector<ImportInput>& inputs);
  // Reports an input that cannot be opened (raises without -E).
  void unreadable(const ImportInput& input, int error);

  // Adds the check of the column at `position`, named `name`, made just now.
  void add_check(size_t position, const std::string& name);
  // Takes a value of the column at `position` whose type detect() has given
  // as `type`; the value is field `field` of `row`. Raises for a value that
  // the column's -t type does not take. (Its row is counted by count_rows().)
  void check_value(const RowBatch& batch, const RowBatch::Row& row, size_t field,
                   size_t position, FieldSet::fieldtype type) {
    if (type >= floors[position]) return;
    ColumnCheck& check = checks[position];
    ++check.others;
    if (check.others == 1 || check.typed != FieldSet::T_NONE) odd_value(batch, row, field, position);
  }
  // Adds the rows taken since the last call, all with the columns
  // `stream_slots`, to the counts of those columns.
  void count_rows();
  // A value below its column's floor: the first of an inferred column is
  // kept for the warning, one of a typed column raises unless it is empty.
  void odd_value(const RowBatch& batch, const RowBatch::Row& row, size_t field, size_t position);
  // Gives the columns the types of -t; raises for a -t that names none of
  // them (`first_line`: the columns are those of the first line).
  void apply_column_types(bool first_line);
  // Warns about every inferred VARCHAR column whose values are mostly
  // numbers.
  void warn_mixed_columns();
  // "FILE:LINE" of `row`, "stdin" for standard input.
  std::string place(const RowBatch& batch, const RowBatch::Row& row) const;
  // The error of `value`, at `place`, which the column at `position` does
  // not take.
  std::runtime_error not_of_type(const std::string& where, std::string_view value,
                                 size_t position) const;
  // The values of `row` with NULL for the empty ones of typed numeric
  // columns (and, with -1, checked against those types).
  const SqlValue* typed_values(const RowBatch& batch, const RowBatch::Row& row, const Shape& shape,
                               const SqlValue* row_values);

  // Inserts one row: returns true when a row was inserted, false for a
  // duplicate dropped by -d or a line without fields.
  bool insert_row(const RowBatch& batch, const RowBatch::Row& row);
  // The shape of the fields of `line`, made on first use.
  const Shape& shape_of(std::string_view line);
  // The texts of `n` values, in `values`, and whether each is NULL, in
  // `nulls`; returns whether any is.
  bool texts(const SqlValue* row_values, size_t n);
  // Waits until every row inserted has landed.
  void flush_rows();
  // Whether every row leaves a trace before it is inserted (and then goes in
  // at once, so that a failing row's error follows its own trace).
  bool tracing() const { return verbose >= 2 || (verbose >= 1 && noduplicates); }

  // Replaces an existing table of the kind this import creates (TEMPORARY or
  // permanent), or keeps it with -A; otherwise creates the table from the
  // fields seen.
  void create_table();
  // Whether a table named `tablename` exists among the TEMPORARY tables
  // (`temporary`) or among the permanent ones of the current schema.
  bool table_exists(bool temporary) const;
  // `tablename` quoted and qualified with the schema of that kind.
  std::string qualified_tablename(bool temporary) const;

  int verbose;
  bool firstline = false;
  bool all_lines = false;
  bool noduplicates = false;
  bool colnums = false;
  bool temporary_table;
  bool empty_okay = false;
  bool append_data = false;
  std::string tablename;
  FieldSet fieldset;
  uint64_t count = 0;
  uint64_t total_count = 0;
  // Whether this import created the table (rather than appending to one).
  bool created_table = false;
  // The INSERT target, fixed at the first insert: the plain quoted name, or
  // the qualified one when a TEMPORARY table of the same name would
  // otherwise receive the rows of a permanent import.
  std::string insert_target;
  // The rows' way into the table, made at the first row that can take it.
  std::unique_ptr<SqlRowInserter> inserter;
  // Set once a row went in through its own statement: the rows after it do
  // too, so that they stay in order without switching back and forth.
  bool by_statement = false;
  std::map<std::vector<std::string>, Shape> shapes;
  // The shape of the last row inserted; null when the next row's must be
  // looked up.
  const Shape* last_shape = nullptr;
  // The field names of the last line typed and their positions in
  // `fieldset`.
  std::vector<std::string> stream_names;
  std::vector<size_t> stream_slots;
  // Working storage for the values of the row at hand.
  std::vector<std::string> values;
  std::vector<bool> nulls;
  std::vector<SqlValue> typed_row;
  // The types of -t, in the order given.
  std::vector<std::pair<std::string, FieldSet::fieldtype>> column_types;
  // The check of every column, by its position in `fieldset`, and the type
  // below which a value of it needs a closer look: for an inferred column
  // (T_DOUBLE) the values that are no numbers, for a typed one those that
  // its type does not take (none for VARCHAR).
  std::vector<ColumnCheck> checks;
  std::vector<FieldSet::fieldtype> floors;
  // The rows with the columns `stream_slots` not counted yet.
  uint64_t rows_uncounted = 0;
  // The inputs being read.
  const std::vector<ImportInput>* reading = nullptr;
  // The line on a terminal that shows how far the import has got, and the
  // lines of the first reading, which the second one reads again.
  ImportProgress progress{std::cerr};
  uint64_t lines_first_reading = 0;
};

// Runs an IMPORT-DATA directive: splits its whole `text` (keyword included)
// at blanks, tabs and line ends into an argument vector and runs a fresh
// importer for TEMPORARY tables on it. Returns the importer's status.
int import_directive(const std::string& text);

#endif  // ZARQUEL_IMPORTER_IMPORT_DATA_H_
