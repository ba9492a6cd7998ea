// Expansion of input names into a list of file names.
//
// A name without "*" or "?" is kept as written, whether or not such a file
// exists, except that "." and ".." are dropped. A name with a wildcard is
// matched with the system glob(); its matches, minus directory entries whose
// last component is "." or "..", are sorted case-insensitively (bytewise
// between names that compare equal) and appended. Directories are listed by
// their names without a trailing slash. Names are relative to the working
// directory.
#ifndef ZARQUEL_IMPORTER_FILE_GLOB_H_
#define ZARQUEL_IMPORTER_FILE_GLOB_H_

#include <string>
#include <vector>

class FileGlob {
 public:
  // Appends the expansion of `name` to the list. Returns false, leaving the
  // list as it was, when a wildcard name matches nothing or glob() fails;
  // error() then tells which and names the pattern.
  bool add(const std::string& name);

  // The message of the last add() that failed: "Error while globbing files:
  // no file matches PATTERN" (or what else went wrong with PATTERN).
  const std::string& error() const { return error_; }

  // The names expanded so far, in order.
  const std::vector<std::string>& files() const { return files_; }

 private:
  std::vector<std::string> files_;
  std::string error_;
};

#endif  // ZARQUEL_IMPORTER_FILE_GLOB_H_
