#include "importer/column_checks.h"

#include <iostream>

#include "importer/result_line.h"
#include "util/notice.h"
#include "util/strings.h"

namespace {

// `value` for a message: control characters written as \r, \t, \0 or \xHH,
// so that the message stays on its line and shows what the input holds.
std::string shown_value(std::string_view value) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      shown += c;
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\0') {
      shown += "\\0";
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xf];
    }
  }
  return shown;
}

}  // namespace

bool ColumnChecks::add_column_type(const std::string& progname, const std::string& spec) {
  const size_t eq = spec.find('=');
  if (eq == std::string::npos || eq == 0) {
    std::cerr << progname << ": invalid -t '" << spec << "': NAME=TYPE expected" << std::endl;
    return false;
  }
  const std::string name = spec.substr(0, eq);
  const FieldSet::fieldtype type = FieldSet::named_type(std::string_view(spec).substr(eq + 1));
  if (type == FieldSet::T_NONE) {
    std::cerr << progname << ": invalid -t '" << spec
              << "': TYPE must be BIGINT, DOUBLE or VARCHAR (or INTEGER, REAL, TEXT)" << std::endl;
    return false;
  }
  for (const auto& [known, known_type] : column_types_) {
    if (known != name) continue;
    if (known_type == type) return true;
    std::cerr << progname << ": invalid -t '" << spec << "': column " << name
              << " has another type from an earlier -t" << std::endl;
    return false;
  }
  column_types_.emplace_back(name, type);
  return true;
}

void ColumnChecks::type_row(const RowBatch& batch, const RowBatch::Row& row) {
  const FieldSet::fieldtype* types = &batch.types[row.first];
  // Lines naming the same fields as the one before reach them by position.
  if (!row.same_keys || !names_known_) {
    count_rows();
    row_names_ = unique_names(row.line);
    row_slots_.clear();
    for (size_t i = 0; i < row.count; ++i) {
      const size_t position = fields_.add_field_of_type(row_names_[i], types[i]);
      if (position == checks_.size()) add_check(position, row_names_[i]);
      row_slots_.push_back(position);
    }
    names_known_ = true;
  }
  for (size_t i = 0; i < row.count; ++i) {
    fields_.add_type(row_slots_[i], types[i]);
    check_value(batch, row, i, row_slots_[i], types[i]);
  }
  ++rows_uncounted_;
}

void ColumnChecks::take_first_line(std::string_view line) {
  for (const auto& field : name_fields(line)) {
    const size_t position = fields_.add_field(field.first, field.second);
    if (position == checks_.size()) add_check(position, field.first);
  }
}

void ColumnChecks::add_check(size_t position, const std::string& name) {
  checks_.resize(position + 1);
  floors_.resize(position + 1, FieldSet::T_DOUBLE);
  for (const auto& [typed_name, type] : column_types_) {
    if (typed_name != name) continue;
    checks_[position].typed = type;
    floors_[position] = type;
  }
}

void ColumnChecks::count_rows() {
  for (const size_t position : row_slots_) checks_[position].values += rows_uncounted_;
  rows_uncounted_ = 0;
}

void ColumnChecks::odd_value(const RowBatch& batch, const RowBatch::Row& row, size_t field,
                             size_t position) {
  ColumnCheck& check = checks_[position];
  const std::string_view value = field_value(row.line, field);
  if (check.typed == FieldSet::T_NONE) {
    check.first_place = place(batch, row);
    check.first_value = shown_value(value);
    return;
  }
  if (!takes(position, value)) throw not_of_type(place(batch, row), value, position);
}

bool ColumnChecks::takes(size_t position, std::string_view value) const {
  // An empty value goes in as NULL.
  if (value.empty()) return true;
  // A whole number beyond BIGINT is still a DOUBLE PRECISION number.
  return checks_[position].typed == FieldSet::T_DOUBLE && FieldSet::is_number(value);
}

void ColumnChecks::check_typed_value(const RowBatch& batch, const RowBatch::Row& row,
                                     size_t position, std::string_view value) const {
  if (FieldSet::detect(value) < checks_[position].typed && !takes(position, value))
    throw not_of_type(place(batch, row), value, position);
}

void ColumnChecks::apply_column_types(bool first_line) {
  for (const auto& [name, type] : column_types_) {
    const size_t position = fields_.find(name);
    if (position == FieldSet::npos) {
      throw std::runtime_error("Error: -t names column " + visible_nul(name) +
                               (first_line && fields_.size() > 0
                                    ? ", which the first result line lacks"
                                    : ", which no result line has"));
    }
    fields_.set_type(position, type);
  }
}

void ColumnChecks::warn_mixed_columns(ImportProgress& progress) const {
  for (size_t position = 0; position < checks_.size(); ++position) {
    const ColumnCheck& check = checks_[position];
    const FieldSet::Entry& column = fields_.entries()[position];
    if (check.typed != FieldSet::T_NONE || column.second != FieldSet::T_VARCHAR ||
        check.others == 0 || (check.values - check.others) * 2 <= check.values)
      continue;
    progress.clear();
    print_warning(
        "warning: column " + visible_nul(column.first) +
        " is VARCHAR: " + std::to_string(check.others) + " of " + std::to_string(check.values) +
        " values are not numbers (first: " + check.first_place + ": '" + check.first_value + "')");
  }
}

std::string ColumnChecks::place(const RowBatch& batch, const RowBatch::Row& row) const {
  const ImportInput& input = (*reading_)[batch.input];
  return (input.from_stdin ? std::string("stdin") : input.name) + ":" +
         std::to_string(batch.line_number(row));
}

std::runtime_error ColumnChecks::not_of_type(const std::string& where, std::string_view value,
                                             size_t position) const {
  return std::runtime_error("Error in " + where + ": value '" + shown_value(value) +
                            "' of column " + visible_nul(fields_.entries()[position].first) +
                            " is not a " + FieldSet::sqlname(checks_[position].typed));
}
