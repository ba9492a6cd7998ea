/*
 * Recognises the marker of a line, splits fields at "=" and gives repeated keys distinct names.
 * name_fields(), unique_names() and field_value() all walk a line through for_each_field(). The
 * first two pass the keys in line order to a UniqueKeys made for that line alone, so a suffix
 * depends on the fields before it and not on other lines.
 */
#include "importer/result_line.h"

namespace {

// The size is tested first so that line[length] exists: a bare "RESULT" with nothing after it is
// no marker.
bool starts_with_marker(std::string_view line, std::string_view marker) {
  const size_t length = marker.size();
  if (line.size() <= length || line.substr(0, length) != marker) return false;
  return line[length] == ' ' || line[length] == '\t';
}

}  // namespace

size_t result_prefix(std::string_view line) {
  if (starts_with_marker(line, "RESULT")) return 7;
  if (starts_with_marker(line, "// RESULT")) return 10;
  if (starts_with_marker(line, "# RESULT")) return 9;
  return 0;
}

std::pair<std::string, std::string> split_keyvalue(std::string_view field) {
  const auto [key, value] = split_keyvalue_view(field);
  return {std::string(key), std::string(value)};
}

namespace {

// Names searched one by one before a line's names go into a hash set.
constexpr size_t kFewNames = 32;

}  // namespace

bool UniqueKeys::take(const std::string& name) {
  if (few_.size() < kFewNames) {
    if (few_.empty()) few_.reserve(kFewNames);
    for (const std::string& taken : few_) {
      if (taken == name) return false;
    }
    few_.push_back(name);
    return true;
  }
  // Runs at the first call after few_ has filled; few_ keeps its names, so later calls come
  // straight here.
  if (used_.empty()) used_.insert(few_.begin(), few_.end());
  return used_.insert(name).second;
}

std::string UniqueKeys::unique_key(const std::string& key) {
  if (take(key)) return key;
  // emplace() leaves a suffix stored earlier as it is. The keys a, a, a1, a become a, a1, a11, a2.
  unsigned long& n = next_suffix_.emplace(key, 1).first->second;
  for (;; ++n) {
    std::string candidate = key + std::to_string(n);
    if (take(candidate)) {
      ++n;
      return candidate;
    }
  }
}

std::vector<std::pair<std::string, std::string>> name_fields(std::string_view line) {
  std::vector<std::pair<std::string, std::string>> fields;
  UniqueKeys used;
  for_each_field(line, [&](std::string_view field) {
    auto [key, value] = split_keyvalue(field);
    fields.emplace_back(used.unique_key(key), std::move(value));
  });
  return fields;
}

std::vector<std::string> unique_names(std::string_view line) {
  std::vector<std::string> names;
  UniqueKeys used;
  for_each_field(line, [&](std::string_view field) {
    names.push_back(used.unique_key(std::string(split_keyvalue_view(field).first)));
  });
  return names;
}

std::string_view field_value(std::string_view line, size_t index) {
  std::string_view value;
  size_t k = 0;
  for_each_field(line, [&](std::string_view field) {
    if (k++ == index) value = split_keyvalue_view(field).second;
  });
  return value;
}
