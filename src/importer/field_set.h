// Column bookkeeping of an import table: the field names in the order of their
// first value, each with the narrowest SQL type that all its values fit.
//
// A FieldSet is a plain value owned by its ImportData. It never fails on its
// own; errors of the statement it builds show when that statement runs.
#ifndef ZARQUEL_IMPORTER_FIELD_SET_H_
#define ZARQUEL_IMPORTER_FIELD_SET_H_

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class SqlDatabase;

class FieldSet {
 public:
  // A smaller value is the more general type: every value that fits a larger
  // type fits a smaller one too, so widening means taking the minimum. The
  // fixed underlying type makes every int a valid fieldtype value.
  enum fieldtype : int {
    T_NONE = 0,     // "NONE", never detected
    T_VARCHAR = 1,  // "VARCHAR", any text
    T_DOUBLE = 2,   // "DOUBLE PRECISION", decimal or exponent number
    T_INTEGER = 3,  // "BIGINT", signed 64-bit digit string
  };

  using Entry = std::pair<std::string, fieldtype>;

  // Classifies one value by its characters alone (no trimming, no locale):
  // an optionally signed digit string within the signed 64-bit range is
  // T_INTEGER, one outside it T_VARCHAR; sign, digits, optional point and
  // digits, optional exponent (e/E, sign, digits) is T_DOUBLE, where every run
  // of digits may be empty; anything else, and the empty value, is T_VARCHAR.
  static fieldtype detect(std::string_view value);

  // Whether `value` is a number by the grammar of detect(), whatever its
  // range: T_INTEGER and T_DOUBLE values, and digit strings beyond 64 bits.
  static bool is_number(std::string_view value);

  // The SQL type name; "NONE" for anything but T_VARCHAR, T_DOUBLE, T_INTEGER.
  static const char* sqlname(fieldtype t);

  // The type that `word` names, in any letter case: BIGINT or INTEGER;
  // DOUBLE, DOUBLE PRECISION or REAL; VARCHAR or TEXT. T_NONE for any other.
  static fieldtype named_type(std::string_view word);

  // Records a value of field `name` (compared bytewise): a new name is
  // appended with the value's type, a known one is widened when needed.
  // Returns the field's position in entries().
  size_t add_field(const std::string& name, std::string_view value);

  // Records a value of the field at `position` (as returned by add_field).
  void add_value(size_t position, std::string_view value);

  // The same two for a value whose type detect() has given already.
  size_t add_field_of_type(const std::string& name, fieldtype type);
  void add_type(size_t position, fieldtype type) {
    fieldtype& known = entries_[position].second;
    if (type < known) known = type;
  }

  // Gives the field at `position` the type `type`, whatever its values.
  void set_type(size_t position, fieldtype type) { entries_[position].second = type; }

  // "CREATE [TEMPORARY ]TABLE <table> (<name> <type>, ...)" with names quoted
  // by `db`, the connection the table is made on. Fields appear in the order
  // of their first value; no entries give an empty column list.
  std::string make_create_table(const SqlDatabase& db, const std::string& tablename,
                                bool temporary) const;

  // The position of the field `name` in entries(); npos when there is none.
  static constexpr size_t npos = static_cast<size_t>(-1);
  size_t find(const std::string& name) const {
    const auto it = index_.find(name);
    return it == index_.end() ? npos : it->second;
  }

  const std::vector<Entry>& entries() const { return entries_; }
  size_t size() const { return entries_.size(); }

 private:
  std::vector<Entry> entries_;
  // Position of each name in entries_, so that lines with very many fields
  // cost linear time.
  std::unordered_map<std::string, size_t> index_;
};

#endif  // ZARQUEL_IMPORTER_FIELD_SET_H_
