// What a file held when it was read, so that a later write can tell whether
// someone changed it meanwhile.
#ifndef ZARQUEL_UTIL_FILE_SNAPSHOT_H_
#define ZARQUEL_UTIL_FILE_SNAPSHOT_H_

#include <sys/stat.h>

#include <string>

// The file's identity (device and inode), size and modification time when
// the reading began, and the contents read.
struct FileSnapshot {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  struct timespec modified = {};
  bool regular = false;  // a regular file; only such a one can be compared
  std::string content;

  // Whether `st` describes the same file, unchanged in size and time.
  bool same_file(const struct stat& st) const;

  // Whether the file at `path` is still the one read, with the same
  // contents: its identity, size and time are compared first, the contents
  // then read again and compared. Always true for a file that was not a
  // regular one.
  bool still_holds(const std::string& path) const;
};

// Reads the whole of `path` into `snapshot`; returns 0, or the error number
// of the failure (EISDIR for a directory). A pipe or terminal that waits
// for its text is read until a signal raises Interrupted (see
// util/interrupt.h).
int read_snapshot(const std::string& path, FileSnapshot& snapshot);

#endif  // ZARQUEL_UTIL_FILE_SNAPSHOT_H_
