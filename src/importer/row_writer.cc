#include "importer/row_writer.h"

#include <iostream>
#include <utility>

#include "importer/result_line.h"

bool RowWriter::insert(const RowBatch& batch, const RowBatch::Row& row) {
  if (row.count == 0) return false;  // Nothing to insert, not a duplicate either.
  if (row.duplicate) {
    // The next row's keys were compared with this row's.
    last_shape_ = nullptr;
    if (options_.verbose >= 1) std::cerr << "Dropping duplicate " << row.line << std::endl;
    return false;
  }

  if (insert_target_.empty()) {
    const std::string& table = options_.tablename;
    insert_target_ = !options_.temporary_table && db_.exist_table(table, true)
                         ? db_.qualified_table(table, false)
                         : db_.quote_field(table);
  }
  // Consecutive lines mostly name the same fields: look the shape up only
  // when the names change.
  if (!row.same_keys || last_shape_ == nullptr) last_shape_ = &shape_of(row.line);
  const Shape& shape = *last_shape_;
  const SqlValue* row_values = &batch.values[row.first];
  if (!shape.typed.empty()) row_values = typed_values(batch, row, shape, row_values);

  if (options_.verbose >= 2) std::cerr << shape.sql << std::endl;
  if (options_.tracing()) {
    if (texts(row_values, row.count)) {
      db_.query(shape.sql, values_, nulls_);
    } else {
      db_.query(shape.sql, values_);
    }
  } else if (shape.bulk && !by_statement_) {
    inserter_->insert(shape.id, row_values);
  } else {
    // The rows the inserter holds back go first.
    if (!by_statement_ && inserter_) inserter_->release();
    by_statement_ = true;
    if (texts(row_values, row.count)) {
      db_.execute_deferred(shape.sql, values_, nulls_);
    } else {
      db_.execute_deferred(shape.sql, values_);
    }
  }
  return true;
}

const SqlValue* RowWriter::typed_values(const RowBatch& batch, const RowBatch::Row& row,
                                        const Shape& shape, const SqlValue* row_values) {
  typed_row_.assign(row_values, row_values + row.count);
  for (const size_t field : shape.typed) {
    SqlValue& value = typed_row_[field];
    if (value.text.empty()) {
      value = SqlValue::null();
      continue;
    }
    // Without -1 the first reading has checked every value.
    if (options_.firstline) checks_.check_typed_value(batch, row, shape.columns[field], value.text);
  }
  return typed_row_.data();
}

namespace {

// Shapes kept at most; lines with ever new field names (-a on plain text)
// would otherwise make them grow with the input.
constexpr size_t kMaxShapes = 256;

}  // namespace

const RowWriter::Shape& RowWriter::shape_of(std::string_view line) {
  std::vector<std::string> names = unique_names(line);
  const auto found = shapes_.find(names);
  if (found != shapes_.end()) return found->second;
  if (shapes_.size() >= kMaxShapes) {
    if (inserter_) {
      inserter_->flush();
      inserter_->clear_shapes();
    }
    shapes_.clear();
  }

  Shape shape;
  std::string placeholders;
  shape.sql = "INSERT INTO " + insert_target_ + " (";
  bool known = true;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      shape.sql += ',';
      placeholders += ',';
    }
    shape.sql += db_.quote_field(names[i]);
    placeholders += db_.placeholder(static_cast<unsigned int>(i));
    const size_t position = fields_.find(names[i]);
    shape.columns.push_back(position);
    if (position == FieldSet::npos) {
      known = false;
    } else if (checks_.typed(position) == FieldSet::T_INTEGER ||
               checks_.typed(position) == FieldSet::T_DOUBLE) {
      shape.typed.push_back(i);
    }
  }
  shape.sql += ") VALUES (" + placeholders + ")";
  // A table of this import's own has no defaults: a field that a line lacks
  // may be NULL. In another table, only lines with every field go in bulk.
  shape.bulk = known && !options_.tracing() && (created_table_ || names.size() == fields_.size());
  if (shape.bulk) add_bulk_shape(shape);
  return shapes_.emplace(std::move(names), std::move(shape)).first->second;
}

void RowWriter::add_bulk_shape(Shape& shape) {
  if (!inserter_) {
    std::vector<std::string> columns;
    for (const auto& entry : fields_.entries()) columns.push_back(entry.first);
    // In a table of its own, the rows can go in many at a time.
    inserter_ = created_table_ ? db_.new_table_inserter(insert_target_, columns)
                               : db_.row_inserter(insert_target_, columns);
  }
  shape.id = inserter_->add_shape(shape.sql, shape.columns);
}

bool RowWriter::texts(const SqlValue* row_values, size_t n) {
  values_.resize(n);
  nulls_.resize(n);
  bool any_null = false;
  for (size_t i = 0; i < n; ++i) {
    values_[i].assign(row_values[i].text);
    nulls_[i] = row_values[i].kind == SqlValue::kNull;
    if (nulls_[i]) any_null = true;
  }
  return any_null;
}

void RowWriter::end_batch() {
  if (inserter_) inserter_->release();
}

void RowWriter::flush() {
  if (inserter_) inserter_->flush();
  db_.flush();
}
