// The result line format: recognising the markers and cutting a line into
// named fields.
//
// A line ends at a line feed; a carriage return right before it (or at the
// end of an input's last line) belongs to the line end, so the functions
// here see lines without either. A carriage return elsewhere is data.
//
// A result line begins, at its first character, with "RESULT", "// RESULT"
// or "# RESULT" followed by one blank (space or tab). The rest is cut into
// fields at tabs when the line holds a tab anywhere, else at spaces; runs of
// separators give no empty fields. A field is "key=value" (split at the first
// "="), or a bare key whose value is "1". Keys repeated within one line get
// the first free suffix 1, 2, 3, ...
#ifndef ZARQUEL_IMPORTER_RESULT_LINE_H_
#define ZARQUEL_IMPORTER_RESULT_LINE_H_

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// The number of characters that the line's marker and its blank take (7, 10
// or 9), or 0 when the line carries no marker.
size_t result_prefix(std::string_view line);

// Splits `field` at its first "=" into key and value; without "=" the whole
// field is the key and the value is "1".
std::pair<std::string, std::string> split_keyvalue(std::string_view field);

// The same as views: the key and the value lie in `field`, or the value is
// the static text "1".
inline std::pair<std::string_view, std::string_view> split_keyvalue_view(std::string_view field) {
  const size_t eq = field.find('=');
  if (eq == std::string_view::npos) return {field, "1"};
  return {field.substr(0, eq), field.substr(eq + 1)};
}

// Calls `f(field)` for every field of `line` after its marker, in order.
template <typename F>
void for_each_field(std::string_view line, F f) {
  const char separator = line.find('\t') != std::string_view::npos ? '\t' : ' ';
  size_t pos = result_prefix(line);
  while ((pos = line.find_first_not_of(separator, pos)) != std::string_view::npos) {
    size_t end = line.find(separator, pos);
    if (end == std::string_view::npos) end = line.size();
    f(line.substr(pos, end - pos));
    pos = end;
  }
}

// The names given to the fields of one line so far.
class UniqueKeys {
 public:
  // Returns `key` when no field has that name yet, else the first of key1,
  // key2, ... that is still free; the returned name is taken from then on.
  std::string unique_key(const std::string& key);

 private:
  // Whether `name` is taken; takes it when not.
  bool take(const std::string& name);

  // The names taken, searched in turn while they are few; past that they go
  // into `used_`, so that lines with very many fields cost linear time.
  std::vector<std::string> few_;
  std::unordered_set<std::string> used_;
  // For each repeated key, the suffix below which every candidate is taken,
  // so that many repeats of one key cost linear time.
  std::unordered_map<std::string, unsigned long> next_suffix_;
};

// The fields of `line` as (unique name, value) pairs in line order, after the
// marker when there is one. Empty for a line without fields.
std::vector<std::pair<std::string, std::string>> name_fields(std::string_view line);

// The unique names of the fields of `line`, in line order.
std::vector<std::string> unique_names(std::string_view line);

// The value of field `index` (from 0) of `line`, as name_fields() gives it;
// empty when the line has no such field.
std::string_view field_value(std::string_view line, size_t index);

#endif  // ZARQUEL_IMPORTER_RESULT_LINE_H_
