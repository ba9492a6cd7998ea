// What an import asks of the values of its columns and learns of them beyond
// their types: the types of -t NAME=TYPE, the number of values of every
// column and of those that are no numbers, and the warning about a VARCHAR
// column whose values are mostly numbers.
//
// Works on the FieldSet of its import, which it does not own: it adds the
// fields of the lines it is shown and gives typed columns their -t type.
// Promises: a value of a BIGINT or DOUBLE PRECISION column that is no number
// of that type (by FieldSet::detect(); under DOUBLE PRECISION every number,
// however large) raises std::runtime_error naming the value, its column and
// its place ("FILE:LINE", "stdin:LINE"); an empty one is taken (it goes in
// as NULL). A -t naming a column that no line has raises as well.
#ifndef ZARQUEL_IMPORTER_COLUMN_CHECKS_H_
#define ZARQUEL_IMPORTER_COLUMN_CHECKS_H_

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "importer/field_set.h"
#include "importer/import_progress.h"
#include "importer/row_source.h"

class ColumnChecks {
 public:
  explicit ColumnChecks(FieldSet& fields) : fields_(fields) {}

  // Takes the NAME=TYPE of a -t; prints the usage error (naming
  // `progname`) and returns false for one that is malformed or gives a
  // column a second type.
  bool add_column_type(const std::string& progname, const std::string& spec);

  // The inputs whose rows follow, for the places in messages; they must
  // outlive the reading.
  void read_from(const std::vector<ImportInput>& inputs) { reading_ = &inputs; }

  // The first of two readings, in two steps, so that batches can be typed
  // on several threads at once and still give what typing every row in
  // turn gives. First the columns of the rows of `batch` (cut in the first
  // reading) with the types it gives, their counts and their first value of
  // note, into batch.columns; it stops at a value that a column's -t type
  // does not take. It reads only what stays unchanged during the reading:
  // any thread may run it, on batches of its own.
  void type_batch(RowBatch& batch) const;
  // Then, batch after batch in input order: adds the columns of batch.columns
  // to the field set (new ones in the order of their first value), and their
  // counts to the checks; raises for the value that stopped type_batch().
  void take_batch(const RowBatch& batch);

  // With -1: adds the fields of the first line with fields to the field set.
  void take_first_line(std::string_view line);

  // Gives the columns the types of -t; raises for a -t that names none of
  // them (`first_line`: the columns are those of the first line).
  void apply_column_types(bool first_line);

  // Warns about every inferred VARCHAR column whose values are mostly
  // numbers (clearing `progress` before).
  void warn_mixed_columns(ImportProgress& progress) const;

  // The type -t gives the column at `position`; T_NONE for none.
  FieldSet::fieldtype typed(size_t position) const { return checks_[position].typed; }
  // With -1, for a value of a column typed BIGINT or DOUBLE PRECISION that
  // is not empty: raises unless the column's type takes it.
  void check_typed_value(const RowBatch& batch, const RowBatch::Row& row, size_t position,
                         std::string_view value) const;

 private:
  // A value needs a closer look when its type is below its column's floor:
  // for an inferred column (T_DOUBLE) the values that are no numbers, for a
  // typed one those that its type does not take (none for VARCHAR).
  struct ColumnCheck {
    // The type -t gives the column; T_NONE for none.
    FieldSet::fieldtype typed = FieldSet::T_NONE;
    uint64_t values = 0;
    // The values below the column's floor, and where the first of them is
    // and what it holds, for the warning.
    uint64_t others = 0;
    std::string first_place;
    std::string first_value;
  };

  // Adds the check of the column at `position`, named `name`, made just now.
  void add_check(size_t position, const std::string& name);
  // The type -t gives the column `name`; T_NONE for none.
  FieldSet::fieldtype given_type(const std::string& name) const;
  // Whether a column typed `typed` takes `value`, which detect() gives as a
  // type below it.
  static bool takes(FieldSet::fieldtype typed, std::string_view value);
  // "FILE:LINE" of `row`, "stdin:LINE" for standard input.
  std::string place(const RowBatch& batch, const RowBatch::Row& row) const;
  // The error of `value`, at `where`, which the column at `position` does
  // not take.
  std::runtime_error not_of_type(const std::string& where, std::string_view value,
                                 size_t position) const;

  FieldSet& fields_;
  // The types of -t, in the order given.
  std::vector<std::pair<std::string, FieldSet::fieldtype>> column_types_;
  // The check of every column, by its position in the field set.
  std::vector<ColumnCheck> checks_;
  const std::vector<ImportInput>* reading_ = nullptr;
};

#endif  // ZARQUEL_IMPORTER_COLUMN_CHECKS_H_
