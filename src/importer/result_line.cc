#include "importer/result_line.h"

namespace {

bool starts_with_marker(const std::string& line, const char* marker, size_t length) {
  if (line.size() <= length || line.compare(0, length, marker) != 0) return false;
  return line[length] == ' ' || line[length] == '\t';
}

}  // namespace

size_t result_prefix(const std::string& line) {
  if (starts_with_marker(line, "RESULT", 6)) return 7;
  if (starts_with_marker(line, "// RESULT", 9)) return 10;
  if (starts_with_marker(line, "# RESULT", 8)) return 9;
  return 0;
}

std::pair<std::string, std::string> split_keyvalue(const std::string& field) {
  const size_t eq = field.find('=');
  if (eq == std::string::npos) return {field, "1"};
  return {field.substr(0, eq), field.substr(eq + 1)};
}

std::string UniqueKeys::unique_key(const std::string& key) {
  if (used_.insert(key).second) return key;
  unsigned long& n = next_suffix_.emplace(key, 1).first->second;
  for (;; ++n) {
    std::string candidate = key + std::to_string(n);
    if (used_.insert(candidate).second) {
      ++n;
      return candidate;
    }
  }
}

std::vector<std::pair<std::string, std::string>> name_fields(const std::string& line) {
  const char separator = line.find('\t') != std::string::npos ? '\t' : ' ';
  std::vector<std::pair<std::string, std::string>> fields;
  UniqueKeys used;
  size_t pos = result_prefix(line);
  while ((pos = line.find_first_not_of(separator, pos)) != std::string::npos) {
    size_t end = line.find(separator, pos);
    if (end == std::string::npos) end = line.size();
    std::pair<std::string, std::string> kv = split_keyvalue(line.substr(pos, end - pos));
    fields.emplace_back(used.unique_key(kv.first), std::move(kv.second));
    pos = end;
  }
  return fields;
}
