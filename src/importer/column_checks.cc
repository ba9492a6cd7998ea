/*
 * Merges what each batch found out about its columns into one field set, and turns values that do
 * not fit into an error or a warning. Typing a batch writes only to that batch; taking it changes
 * fields_ and checks_, which run parallel, position by position. The -t types must be registered
 * before either step, because a new column copies its type from column_types_ when it is first
 * seen. The inputs must be set before a message needs a row's place, since place() dereferences
 * reading_.
 */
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
    // Where char is signed, a byte from 0x80 up would be negative and fall among the control
    // characters; the cast lets the bytes of UTF-8 text pass unchanged.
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
      // Byte 0x1b gives \x1b: its high half is 1, its low half 11, which is 'b' in kHex. A newline
      // has no branch of its own and becomes \x0a.
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xf];
    }
  }
  return shown;
}

}  // namespace

bool ColumnChecks::add_column_type(const std::string& progname, const std::string& spec) {
  // Only the first '=' splits, so "a=b=DOUBLE" names column a with the type word "b=DOUBLE", which
  // named_type() rejects.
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
  // Repeating a type adds no second entry, even under another word for it (INTEGER after BIGINT),
  // so a name occurs once and given_type() can stop at its first match.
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

FieldSet::fieldtype ColumnChecks::given_type(const std::string& name) const {
  for (const auto& [typed_name, type] : column_types_) {
    if (typed_name == name) return type;
  }
  return FieldSet::T_NONE;
}

void ColumnChecks::type_batch(RowBatch& batch) const {
  BatchColumns& out = batch.columns;
  out.clear();
  // clear() has emptied the slots, so the first row with fields must fill them even when it is
  // marked same_keys.
  bool names_known = false;
  for (size_t r = 0; r < batch.rows.size(); ++r) {
    const RowBatch::Row& row = batch.rows[r];
    if (row.count == 0) continue;  // Nothing to insert.
    const FieldSet::fieldtype* const types = &batch.types[row.first];
    // Lines naming the same fields as the one before reach them by position.
    if (!row.same_keys || !names_known) {
      out.row_names = unique_names(row.line);
      out.row_slots.clear();
      for (size_t i = 0; i < row.count; ++i) {
        // For a known name emplace() changes nothing and returns the old position; for a new one
        // the size taken here is the index that push_back() then fills.
        const auto found = out.index.emplace(out.row_names[i], out.columns.size());
        if (found.second) {
          BatchColumns::Column column;
          column.name = out.row_names[i];
          column.type = types[i];
          column.typed = given_type(column.name);
          // With -t BIGINT a 1.5 is below the floor and gets the closer look; in an inferred
          // column, whose floor stays DOUBLE, it does not.
          if (column.typed != FieldSet::T_NONE) column.floor = column.typed;
          out.columns.push_back(std::move(column));
        }
        out.row_slots.push_back(found.first->second);
      }
      names_known = true;
    }
    ++out.rows;
    for (size_t i = 0; i < row.count; ++i) {
      BatchColumns::Column& column = out.columns[out.row_slots[i]];
      const FieldSet::fieldtype type = types[i];
      // A lower type is a wider one: 3 and then 1.5 turn BIGINT into DOUBLE, and a later 7 leaves
      // it there.
      if (type < column.type) column.type = type;
      ++column.values;
      if (type >= column.floor) continue;
      if (++column.others == 1) {
        column.first_other_row = r;
        column.first_other_field = i;
      }
      if (column.typed != FieldSet::T_NONE && !takes(column.typed, field_value(row.line, i))) {
        // Returning here keeps the first misfit from being overwritten. The columns found so far
        // stay in the batch, so take_batch() can still add the failing one before it raises.
        out.error_row = r;
        out.error_field = i;
        out.error_column = out.row_slots[i];
        return;
      }
    }
  }
}

void ColumnChecks::take_batch(const RowBatch& batch) {
  const BatchColumns& in = batch.columns;
  // error_column counts within the batch, while the message needs the position in the field set.
  // It means something only when failed() holds, as clear() resets just error_row.
  size_t error_position = 0;
  for (size_t c = 0; c < in.columns.size(); ++c) {
    const BatchColumns::Column& column = in.columns[c];
    const size_t position = fields_.add_field_of_type(column.name, column.type);
    // A new name gets the next free position, which equals the size of checks_ as long as both
    // grow together.
    if (position == checks_.size()) add_check(position, column.name);
    if (c == in.error_column) error_position = position;
    ColumnCheck& check = checks_[position];
    check.values += column.values;
    // The first value of an inferred column that is no number, for the
    // warning.
    if (column.others > 0 && check.others == 0 && check.typed == FieldSet::T_NONE) {
      const RowBatch::Row& row = batch.rows[column.first_other_row];
      check.first_place = place(batch, row);
      check.first_value = shown_value(field_value(row.line, column.first_other_field));
    }
    // This must follow the test above: added earlier, the count would no longer be zero there and
    // the first place and value would not be recorded.
    check.others += column.others;
  }
  // Raised only after the loop, because not_of_type() looks up the column's name in fields_ and
  // its type in checks_.
  if (!in.failed()) return;
  const RowBatch::Row& row = batch.rows[in.error_row];
  throw not_of_type(place(batch, row), field_value(row.line, in.error_field), error_position);
}

// The counts stay at zero here, so warn_mixed_columns() passes over columns that were added only
// this way.
void ColumnChecks::take_first_line(std::string_view line) {
  for (const auto& field : name_fields(line)) {
    const size_t position = fields_.add_field(field.first, field.second);
    if (position == checks_.size()) add_check(position, field.first);
  }
}

void ColumnChecks::add_check(size_t position, const std::string& name) {
  checks_.resize(position + 1);
  checks_[position].typed = given_type(name);
}

// Valid only for a value already detected below `typed`: for BIGINT it refuses every non-empty
// value, even "5".
bool ColumnChecks::takes(FieldSet::fieldtype typed, std::string_view value) {
  // An empty value goes in as NULL.
  if (value.empty()) return true;
  // A whole number beyond BIGINT is still a DOUBLE PRECISION number.
  return typed == FieldSet::T_DOUBLE && FieldSet::is_number(value);
}

void ColumnChecks::check_typed_value(const RowBatch& batch, const RowBatch::Row& row,
                                     size_t position, std::string_view value) const {
  if (FieldSet::detect(value) < checks_[position].typed && !takes(checks_[position].typed, value))
    throw not_of_type(place(batch, row), value, position);
}

// Belongs after the columns are collected: a column not yet seen raises, and values added later
// could widen the type again. It also returns a DOUBLE column to its type when an empty value had
// widened it to VARCHAR.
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
    // The warning needs a strict majority of numbers: with 4 others among 10 values, 12 > 10
    // warns; with 5, 10 <= 10 does not. The subtraction cannot wrap, as others counts a part of
    // values.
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
