/*
 * Reads a file whole, its metadata taken from the open descriptor before the first byte, so that a
 * later check of the path can also notice a write made during the reading.
 */
#include "util/file_snapshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "util/document_file.h"
#include "util/interrupt.h"

bool FileSnapshot::same_file(const struct stat& st) const {
  // A file replaced by a rename has another inode, so it differs here even with equal text.
  return st.st_dev == device && st.st_ino == inode && st.st_size == size &&
         st.st_mtim.tv_sec == modified.tv_sec && st.st_mtim.tv_nsec == modified.tv_nsec;
}

bool FileSnapshot::still_holds(const std::string& path) const {
  if (!regular) return true;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !same_file(st)) return false;
  // Equal metadata is no proof: a write within one timestamp tick can keep size and time.
  return file_holds(path, content);
}

int read_snapshot(const std::string& path, FileSnapshot& snapshot) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  // An O_RDONLY open succeeds on a directory, so it is turned away here.
  int error = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  FileSnapshot read;
  if (error == 0) {
    read.device = st.st_dev;
    read.inode = st.st_ino;
    read.size = st.st_size;
    read.modified = st.st_mtim;
    read.regular = S_ISREG(st.st_mode);
    // Room for what the file holds now, so that the text is not copied as it grows.
    if (read.regular && st.st_size > 0) read.content.reserve(static_cast<size_t>(st.st_size));
    char block[65536];
    for (;;) {
      ssize_t n = 0;
      try {
        // A pipe or terminal waits for its text until a signal ends the run.
        n = read.regular ? ::read(fd, block, sizeof block)
                         : read_interruptible(fd, block, sizeof block);
      } catch (...) {
        ::close(fd);
        throw;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error = errno;
      if (n <= 0) break;
      read.content.append(block, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  // On failure the caller's snapshot keeps its former value.
  if (error == 0) snapshot = std::move(read);
  return error;
}
