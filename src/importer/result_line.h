// The result line format: recognising the markers and cutting a line into
// named fields.
//
// A result line begins, at its first character, with "RESULT", "// RESULT"
// or "# RESULT" followed by one blank (space or tab). The rest is cut into
// fields at tabs when the line holds a tab anywhere, else at spaces; runs of
// separators give no empty fields. A field is "key=value" (split at the first
// "="), or a bare key whose value is "1". Keys repeated within one line get
// the first free suffix 1, 2, 3, ...
#ifndef ZARQUEL_IMPORTER_RESULT_LINE_H_
#define ZARQUEL_IMPORTER_RESULT_LINE_H_

#include <set>
#include <string>
#include <utility>
#include <vector>

// The number of characters that the line's marker and its blank take (7, 10
// or 9), or 0 when the line carries no marker.
size_t result_prefix(const std::string& line);

// Splits `field` at its first "=" into key and value; without "=" the whole
// field is the key and the value is "1".
std::pair<std::string, std::string> split_keyvalue(const std::string& field);

// Returns `key` when `used` lacks it, else the first of key1, key2, ... that
// `used` lacks; the returned name is added to `used`.
std::string unique_key(const std::string& key, std::set<std::string>& used);

// The fields of `line` as (unique name, value) pairs in line order, after the
// marker when there is one. Empty for a line without fields.
std::vector<std::pair<std::string, std::string>> name_fields(const std::string& line);

#endif  // ZARQUEL_IMPORTER_RESULT_LINE_H_
