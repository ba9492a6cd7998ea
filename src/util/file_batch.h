// Replacement of the contents of several existing files as one step.
//
// commit() first writes every new content completely into a temporary file
// beside its target: an unnamed one where the file system offers them, so
// that a run killed meanwhile leaves nothing behind, a hidden
// ".zarquel-XXXXXX" one otherwise. Only then are the files put in place, one
// after the other, each by a rename over its target. When putting one in
// place fails, the files replaced before it get their previous contents back
// (from a hard link to each old file, made before anything changed), so the
// files change all together or not at all. A regular file is never truncated
// and written in place: where no temporary file can be made, nothing changes.
// Only a target that is no regular file (a device, a pipe), which cannot be
// renamed over, is written to directly, after all the others.
//
// A target that holds its new contents already is left as it is, not
// rewritten, so its modification time stays.
//
// Each target must exist and be writable by its user: a read-only file is
// refused unchanged, as a rename would replace it. A target
// keeps its permission bits, and its owner where the user may set it (root);
// a symbolic link is followed and stays a link.
//
// Failures raise "Error writing <path>: <system error text>", naming the path
// as it was added, and leave every file as it was.
#ifndef ZARQUEL_UTIL_FILE_BATCH_H_
#define ZARQUEL_UTIL_FILE_BATCH_H_

#include <string>
#include <vector>

class FileBatch {
 public:
  FileBatch() = default;
  // Removes every file registered with `created` unless commit() succeeded.
  ~FileBatch();

  FileBatch(const FileBatch&) = delete;
  FileBatch& operator=(const FileBatch&) = delete;

  // Adds the new `content` of `path`; files are put in place in the order
  // they were added. `created` names a file that its caller made (empty) for
  // this batch: it is removed again when the batch is not committed.
  void add(const std::string& path, std::string content, const std::string& created = "");

  bool empty() const { return files_.empty(); }

  // Writes and puts in place every file added; raises as described above.
  // The batch is empty afterwards, also when it raised.
  void commit();

  // One file added and its new contents.
  struct Entry {
    std::string path;
    std::string content;
  };

  // Gives up the batch without writing anything: returns the files added,
  // in order. Files registered as `created` are still removed on
  // destruction.
  std::vector<Entry> release();

 private:
  std::vector<Entry> files_;
  std::vector<std::string> created_;
};

#endif  // ZARQUEL_UTIL_FILE_BATCH_H_
