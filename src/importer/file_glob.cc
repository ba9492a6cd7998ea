/*
 * Expands input names into one growing list. add() keeps a plain name as it stands and sends a
 * wildcard name to glob(), then filters and sorts the matches in a local vector, so files_ changes
 * only after the last check that can fail. Sorting stays within one pattern: names keep the order
 * of the calls, and a file matched by two patterns is listed twice.
 */
#include "importer/file_glob.h"

#include <glob.h>
#include <strings.h>

#include <algorithm>
#include <cstring>

namespace {

// Whether the last path component of `name` is "." or "..".
bool is_dot_entry(const std::string& name) {
  const size_t slash = name.rfind('/');
  const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
  return last == "." || last == "..";
}

// Owns the result of one glob() call.
class GlobResult {
 public:
  // Zeroed so that the destructor's globfree() finds a valid empty result even when glob() failed
  // early.
  GlobResult() { std::memset(&result_, 0, sizeof result_); }
  ~GlobResult() { globfree(&result_); }
  GlobResult(const GlobResult&) = delete;
  GlobResult& operator=(const GlobResult&) = delete;

  glob_t* get() { return &result_; }

 private:
  glob_t result_;
};

}  // namespace

bool FileGlob::add(const std::string& name) {
  // A "[" alone does not make a pattern: "a[1].txt" is kept literally, while in "a[1]*" glob()
  // reads the brackets as a set.
  if (name.find_first_of("*?") == std::string::npos) {
    if (name != "." && name != "..") files_.push_back(name);
    return true;
  }

  const std::string failed = "Error while globbing files: ";
  GlobResult result;
  const int status = glob(name.c_str(), GLOB_MARK | GLOB_NOSORT, nullptr, result.get());
  if (status != 0) {
    error_ = failed + (status == GLOB_NOMATCH  ? "no file matches " + name
                       : status == GLOB_NOSPACE ? "out of memory for " + name
                                                : "cannot read the directories of " + name);
    return false;
  }

  std::vector<std::string> matches;
  for (size_t i = 0; i < result.get()->gl_pathc; ++i) {
    std::string match = result.get()->gl_pathv[i];
    // GLOB_MARK flags directories with a slash; list them without it.
    if (match.size() > 1 && match.back() == '/') match.pop_back();
    if (!is_dot_entry(match)) matches.push_back(std::move(match));
  }
  if (matches.empty()) {
    error_ = failed + "no file matches " + name;
    return false;
  }

  // "b", "A", "a" become "A", "a", "b"; the bytewise tie-break keeps the order fixed, since
  // std::sort is not stable.
  std::sort(matches.begin(), matches.end(), [](const std::string& a, const std::string& b) {
    const int c = strcasecmp(a.c_str(), b.c_str());
    return c != 0 ? c < 0 : a < b;
  });
  files_.insert(files_.end(), matches.begin(), matches.end());
  return true;
}
