#include "util/document_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <stdexcept>

#include "util/io_error.h"

namespace {

[[noreturn]] void fail(const std::string& path, int error) {
  throw std::runtime_error(write_error_message(path, error));
}

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  // Closes now; false (errno set) when the close reports an error.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Writes all of `content`; false with errno set on failure.
bool write_all(int fd, const std::string& content) {
  const char* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that `path` names after following symbolic links.
std::string resolve(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) != nullptr ? std::string(buf) : path;
}

void rewrite_in_place(const std::string& path, const std::string& content) {
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (fd.get() < 0 || !write_all(fd.get(), content) || !fd.close()) fail(path, errno);
}

}  // namespace

void replace_file_contents(const std::string& path, const std::string& content) {
  {
    // May the user write it? A rename would replace even a read-only file.
    FileDescriptor probe(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (probe.get() < 0) fail(path, errno);
  }
  const std::string target = resolve(path);
  struct stat st;
  if (::stat(target.c_str(), &st) != 0) fail(path, errno);
  if (!S_ISREG(st.st_mode)) return rewrite_in_place(path, content);

  std::string temp = directory_of(target) + "/.zarquel-XXXXXX";
  FileDescriptor fd(::mkstemp(&temp[0]));
  if (fd.get() < 0) return rewrite_in_place(path, content);

  // Keep the owner where the user may set it (root); otherwise the file now
  // belongs to its writer, as any new file would.
  const int owner_kept = ::fchown(fd.get(), st.st_uid, st.st_gid);
  static_cast<void>(owner_kept);
  const bool written = ::fchmod(fd.get(), st.st_mode & 07777) == 0 &&
                       write_all(fd.get(), content) && ::fsync(fd.get()) == 0 && fd.close() &&
                       ::rename(temp.c_str(), target.c_str()) == 0;
  if (!written) {
    const int error = errno;
    ::unlink(temp.c_str());
    fail(path, error);
  }
}

int open_for_reading(const std::string& path, std::ifstream& in) {
  errno = 0;
  in.open(path, std::ios::binary);
  if (!in) return errno != 0 ? errno : ENOENT;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return EISDIR;
  return 0;
}

int read_file(const std::string& path, std::string& content) {
  std::ifstream in;
  const int error = open_for_reading(path, in);
  if (error != 0) return error;
  content.clear();
  char block[8192];
  while (in.read(block, sizeof block) || in.gcount() > 0)
    content.append(block, static_cast<size_t>(in.gcount()));
  return in.bad() ? EIO : 0;
}
