/*
 * Finds the narrowest SQL type for a value and keeps a list of named columns whose types widen as
 * values are added. index_ leads from a name to its position in entries_; both grow together, so
 * positions follow the order of first appearance. The CREATE TABLE statement lists the columns in
 * that same order.
 */
#include "importer/field_set.h"

#include <cstring>

#include "sql/sql_database.h"
#include "util/numbers.h"
#include "util/strings.h"

namespace {

// Whether the digit string digits[0, n), with a minus sign before it when
// `negative`, lies within the signed 64-bit range.
bool fits_int64(const char* digits, size_t n, bool negative) {
  // Without leading zeros the length alone settles most cases; "000" shrinks to no digits and
  // fits.
  while (n > 0 && *digits == '0') {
    ++digits;
    --n;
  }
  static const char kMax[] = "9223372036854775807";
  static const char kMinMagnitude[] = "9223372036854775808";
  const size_t limit_digits = sizeof kMax - 1;
  if (n != limit_digits) return n < limit_digits;
  // Both strings now have 19 digits, so byte order is numeric order. 9223372036854775808 fits only
  // with a minus sign.
  return std::memcmp(digits, negative ? kMinMagnitude : kMax, n) <= 0;
}

}  // namespace

FieldSet::fieldtype FieldSet::detect(std::string_view value) {
  if (value.empty()) return T_VARCHAR;
  const char* const end = value.data() + value.size();
  // Every run of digits may be empty: "+", "." and "e" are numbers here.
  const DecimalScan scan = scan_decimal(value.data(), end);
  // A scan that stops early, as at the 'a' of "12abc", means the value is more than a number.
  if (scan.end != end) return T_VARCHAR;
  // Tested before the range, so "1.0" and "1e3" are DOUBLE although their values are whole.
  if (scan.point || scan.has_exponent) return T_DOUBLE;
  // A whole number out of range becomes VARCHAR, not DOUBLE, though is_number() still accepts it.
  return fits_int64(scan.whole, scan.whole_digits(), scan.negative) ? T_INTEGER : T_VARCHAR;
}

bool FieldSet::is_number(std::string_view value) {
  const char* const end = value.data() + value.size();
  return !value.empty() && scan_decimal(value.data(), end).end == end;
}

const char* FieldSet::sqlname(fieldtype t) {
  switch (t) {
    case T_VARCHAR:
      return "VARCHAR";
    case T_DOUBLE:
      return "DOUBLE PRECISION";
    case T_INTEGER:
      return "BIGINT";
    default:
      return "NONE";
  }
}

FieldSet::fieldtype FieldSet::named_type(std::string_view word) {
  const std::string name = to_lower_ascii(std::string(word));
  if (name == "bigint" || name == "integer") return T_INTEGER;
  if (name == "double" || name == "double precision" || name == "real") return T_DOUBLE;
  if (name == "varchar" || name == "text") return T_VARCHAR;
  return T_NONE;
}

size_t FieldSet::add_field(const std::string& name, std::string_view value) {
  // The size is read before entries_ grows, so it is the new entry's position; a known name keeps
  // its old one.
  const auto found = index_.emplace(name, entries_.size());
  if (found.second) {
    entries_.emplace_back(name, detect(value));
  } else {
    add_value(found.first->second, value);
  }
  return found.first->second;
}

size_t FieldSet::add_field_of_type(const std::string& name, fieldtype type) {
  const auto found = index_.emplace(name, entries_.size());
  if (found.second) {
    entries_.emplace_back(name, type);
  } else {
    add_type(found.first->second, type);
  }
  return found.first->second;
}

void FieldSet::add_value(size_t position, std::string_view value) {
  fieldtype& type = entries_[position].second;
  if (type == T_VARCHAR) return;  // Nothing is wider.
  const fieldtype t = detect(value);
  // Types only move down: BIGINT becomes DOUBLE at "1.5", and a following "7" does not bring it
  // back.
  if (t < type) type = t;
}

std::string FieldSet::make_create_table(const SqlDatabase& db, const std::string& tablename,
                                        bool temporary) const {
  std::string sql = "CREATE ";
  if (temporary) sql += "TEMPORARY ";
  sql += "TABLE " + db.quote_field(tablename) + " (";
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += db.quote_field(entries_[i].first) + " " + sqlname(entries_[i].second);
  }
  return sql + ")";
}
