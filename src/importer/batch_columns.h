// What the first reading of an import found out about the columns of one
// batch of rows: the columns in the order of their first value in the
// batch, with the type widened to hold all their values, their counts, and the
// first value that needs a closer look. ColumnChecks::type_batch() fills it
// (on any thread), ColumnChecks::take_batch() adds it to what the batches
// before it found, in input order; see there.
#ifndef ZARQUEL_IMPORTER_BATCH_COLUMNS_H_
#define ZARQUEL_IMPORTER_BATCH_COLUMNS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "importer/field_set.h"

struct BatchColumns {
  static constexpr size_t npos = static_cast<size_t>(-1);

  struct Column {
    std::string name;
    FieldSet::fieldtype type = FieldSet::T_NONE;
    // The type that -t gives it (T_NONE for none), and the type below which
    // a value of it needs a closer look (see ColumnChecks).
    FieldSet::fieldtype typed = FieldSet::T_NONE;
    FieldSet::fieldtype floor = FieldSet::T_DOUBLE;
    uint64_t values = 0;
    // The values below the floor, and the row and field of the first.
    uint64_t others = 0;
    size_t first_other_row = 0;
    size_t first_other_field = 0;
  };

  // Forgets everything, for the next batch.
  void clear() {
    columns.clear();
    rows = 0;
    error_row = npos;
    index.clear();
    row_names.clear();
    row_slots.clear();
  }
  bool failed() const { return error_row != npos; }

  std::vector<Column> columns;
  // The rows with fields.
  uint64_t rows = 0;
  // The first value that a typed column does not take: its row, its field
  // and its column; the rows after it are not looked at. npos for none.
  size_t error_row = npos;
  size_t error_field = 0;
  size_t error_column = 0;

  // Working storage: the position of each name in `columns`; the names of
  // the fields of the last row and their positions.
  std::unordered_map<std::string, size_t> index;
  std::vector<std::string> row_names;
  std::vector<size_t> row_slots;
};

#endif  // ZARQUEL_IMPORTER_BATCH_COLUMNS_H_
