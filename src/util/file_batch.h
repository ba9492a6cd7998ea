// Replacement of the contents of several existing files as one step.
//
// commit() first writes every new content completely into a temporary file
// beside its target: an unnamed one where the file system offers them, a
// hidden ".zarquel-XXXXXX" one otherwise. Only then are the files put in
// place, one after the other, each by a rename over its target. When putting
// one in place fails, the files replaced before it get their previous
// contents back (from a hard link to each old file, made before anything
// changed), so the files change all together or not at all. A regular file
// is never truncated and written in place where a rename keeps everything it
// carries: where no temporary file can be made, nothing changes.
//
// What a file carries stays: its permission bits, its group and owner, and
// its extended attributes, access control lists among them, are copied onto
// the temporary file. Where the owner or group cannot be set (a co-author's
// file in a shared directory), an attribute cannot be copied, or the file has
// other hard links, a rename would lose them; the new text is then written
// into the file itself, as editors do, after a copy of the old text has been
// made beside it as ".NAME.zarquel-old". That copy is removed once the write
// succeeded; a run killed meanwhile leaves it, and read_for_write_back()
// then refuses the document, naming the copy, until it is looked at and
// removed. Where not even that copy can be made, nothing changes.
//
// The renames come first, then the files written into themselves. When more
// than one file changes and one of them by a rename, a journal
// ".NAME.zarquel-journal" beside the last file added lists the new and the
// old files of every rename (under the hidden names they are about to get)
// before anything changes; it goes after the last change.
// A run killed meanwhile leaves it; recover() then completes the replacement
// (every new file was complete before the first rename), or, where a file
// changed since or the new files were not all named yet, puts the old files
// back, and removes every hidden file the journal lists.
//
// A target that holds its new contents already is left as it is, not
// rewritten, so its modification time stays.
//
// A file added with the snapshot of what was read from it is replaced only
// if it still holds just that (same identity, size, time and contents),
// checked right before it is put in place; otherwise commit() raises "Error
// writing <path>: changed since it was read; run again" and every file of the
// batch keeps what it holds.
//
// Each target must exist and be writable by its user: a read-only file is
// refused unchanged, as a rename would replace it. A symbolic link is
// followed and stays a link. Only a target that is no regular file (a
// device, a pipe), which cannot be renamed over, is written to directly,
// after all the others.
//
// Failures raise "Error writing <path>: <system error text>", naming the path
// as it was added, and leave every file as it was.
#ifndef ZARQUEL_UTIL_FILE_BATCH_H_
#define ZARQUEL_UTIL_FILE_BATCH_H_

#include <memory>
#include <string>
#include <vector>

#include "util/file_snapshot.h"
#include "util/text_pieces.h"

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

  // Adds the new `content` of `path`, which must still hold what `as_read`
  // recorded when it is replaced.
  void add(const std::string& path, std::string content, FileSnapshot as_read);
  // The same with the new content in pieces, which may view what was read
  // (`as_read` shares it with them): neither is copied.
  void add(const std::string& path, TextPieces content,
           std::shared_ptr<const FileSnapshot> as_read);

  bool empty() const { return files_.empty(); }

  // Writes and puts in place every file added; raises as described above.
  // The batch is empty afterwards, also when it raised.
  void commit();

  // One file added and its new contents.
  struct Entry {
    std::string path;
    TextPieces content;
    std::shared_ptr<const FileSnapshot> as_read;  // null when added without one
  };

  // Gives up the batch without writing anything: returns the files added,
  // in order. Files registered as `created` are still removed on
  // destruction.
  std::vector<Entry> release();

  // Finishes what a commit() whose last file was `path` left when it was
  // killed between its renames, and says on standard error what it did.
  // Raises "Error writing <path>: <system error text>" when that fails.
  static void recover(const std::string& path);

 private:
  std::vector<Entry> files_;
  std::vector<std::string> created_;
};

// Reads the document `path` that is to be written back: first recover()s an
// interrupted commit, then refuses (raising "Error reading <path>: ...") a
// document whose last write-back in place was interrupted, naming the copy
// of its previous text, and reads it into `snapshot` (raising "Error reading
// <path>: <system error text>").
void read_for_write_back(const std::string& path, FileSnapshot& snapshot);

#endif  // ZARQUEL_UTIL_FILE_BATCH_H_
