#include "util/file_batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <utility>

#include "util/document_file.h"
#include "util/io_error.h"

namespace {

[[noreturn]] void fail(const std::string& path, int error) {
  throw std::runtime_error(write_error_message(path, error));
}

// Owns a descriptor; closes it when it goes out of scope.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  // Closes now; false (errno set) when the close reports an error.
  bool close() { return ::close(std::exchange(fd_, -1)) == 0; }

 private:
  int fd_ = -1;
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

// A fresh hidden name in `directory`, for link() and linkat() to try.
std::string hidden_name(const std::string& directory) {
  static std::mt19937_64 random{std::random_device{}()};
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = directory + "/.zarquel-";
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

// Gives the file behind `fd`, or the file `from`, the new hidden name that it
// returns in `name`, in `directory`. False with errno set on failure.
bool link_hidden(const std::string& from, const std::string& directory, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = hidden_name(directory);
    if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
      return true;
    if (errno != EEXIST) return false;
  }
  return false;
}

// One file of a batch on its way into place.
class StagedFile {
 public:
  StagedFile(const std::string& path, const std::string& content) : path_(path) {
    target_ = resolve(path);
    struct stat st;
    const bool found = ::stat(target_.c_str(), &st) == 0;
    // A file that already holds the new text is not touched at all, so its
    // modification time tells build tools that nothing changed.
    std::string current;
    if (found && S_ISREG(st.st_mode) && static_cast<off_t>(content.size()) == st.st_size &&
        read_file(target_, current) == 0 && current == content) {
      unchanged_ = true;
      return;
    }
    {
      // May the user write it? A rename would replace even a read-only file.
      const FileDescriptor probe(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
      if (probe.get() < 0) fail(path, errno);
    }
    if (!found && ::stat(target_.c_str(), &st) != 0) fail(path, errno);
    if (!S_ISREG(st.st_mode)) {
      // A device or a pipe cannot be renamed over; it is written to as it is.
      in_place_ = true;
      content_ = content;
      return;
    }
    directory_ = directory_of(target_);
    mode_ = st.st_mode & 07777;

    // An unnamed file is named later through /proc, so both must be there.
    temp_ = FileDescriptor(::open(directory_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (temp_.get() >= 0 && ::access(self_link().c_str(), F_OK) != 0) temp_ = FileDescriptor();
    if (temp_.get() < 0) {
      std::string name = directory_ + "/.zarquel-XXXXXX";
      temp_ = FileDescriptor(::mkstemp(&name[0]));
      if (temp_.get() < 0) fail(path, errno);
      temp_name_ = name;
    }
    // Keep the owner where the user may set it (root); otherwise the file now
    // belongs to its writer, as any new file would.
    const int owner_kept = ::fchown(temp_.get(), st.st_uid, st.st_gid);
    static_cast<void>(owner_kept);
    if (::fchmod(temp_.get(), mode_) != 0 || !write_all(temp_.get(), content) ||
        ::fsync(temp_.get()) != 0) {
      fail_and_clean(errno);
    }
  }

  // Removes what is left of the temporary file and of the backup.
  ~StagedFile() {
    if (!temp_name_.empty()) ::unlink(temp_name_.c_str());
    if (!backup_.empty()) ::unlink(backup_.c_str());
  }

  StagedFile(StagedFile&& other) noexcept
      : path_(std::move(other.path_)),
        target_(std::move(other.target_)),
        directory_(std::move(other.directory_)),
        mode_(other.mode_),
        in_place_(other.in_place_),
        unchanged_(other.unchanged_),
        content_(std::move(other.content_)),
        temp_(std::move(other.temp_)),
        temp_name_(std::exchange(other.temp_name_, std::string())),
        backup_(std::exchange(other.backup_, std::string())) {}
  StagedFile& operator=(StagedFile&&) = delete;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  bool in_place() const { return in_place_; }
  // Whether the file is put in place by a rename.
  bool renamed() const { return !in_place_ && !unchanged_; }

  // Keeps a hard link to the old file, for restore(), or a copy of it where
  // the file system has no hard links. Raises on failure.
  void keep_backup() {
    if (link_hidden(target_, directory_, backup_)) return;
    backup_.clear();
    if (errno != EPERM && errno != EOPNOTSUPP) fail(path_, errno);
    std::string old;
    const int error = read_file(target_, old);
    if (error != 0) fail(path_, error);
    std::string name = directory_ + "/.zarquel-XXXXXX";
    FileDescriptor copy(::mkstemp(&name[0]));
    if (copy.get() < 0) fail(path_, errno);
    backup_ = name;
    if (::fchmod(copy.get(), mode_) != 0 || !write_all(copy.get(), old) ||
        ::fsync(copy.get()) != 0 || !copy.close()) {
      fail(path_, errno);
    }
  }

  // Renames the new contents over the target. Raises on failure.
  void install() {
    if (temp_name_.empty()) {
      if (!link_hidden(self_link(), directory_, temp_name_)) {
        temp_name_.clear();
        fail(path_, errno);
      }
    }
    if (!temp_.close()) fail(path_, errno);
    if (::rename(temp_name_.c_str(), target_.c_str()) != 0) fail(path_, errno);
    temp_name_.clear();
  }

  // Puts the old file back in place after install(). Should even that fail,
  // the backup stays on disk: it is the only copy of the old contents.
  void restore() {
    static_cast<void>(::rename(backup_.c_str(), target_.c_str()));
    backup_.clear();
  }

  // Writes a target that is no regular file. Raises on failure.
  void write_in_place() {
    const FileDescriptor fd(::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (fd.get() < 0 || !write_all(fd.get(), content_)) fail(path_, errno);
  }

 private:
  // The name under which /proc shows the temporary file.
  std::string self_link() const { return "/proc/self/fd/" + std::to_string(temp_.get()); }

  [[noreturn]] void fail_and_clean(int error) {
    if (!temp_name_.empty()) ::unlink(temp_name_.c_str());
    temp_name_.clear();
    fail(path_, error);
  }

  std::string path_;
  std::string target_;     // `path_` with symbolic links resolved
  std::string directory_;  // where the target and the temporary file are
  mode_t mode_ = 0;        // the target's permission bits
  bool in_place_ = false;
  bool unchanged_ = false;  // the target holds the new contents already
  std::string content_;  // only for a target written in place
  FileDescriptor temp_;
  std::string temp_name_;  // empty while the temporary file is unnamed
  std::string backup_;     // a hard link to the old target, once made
};

}  // namespace

FileBatch::~FileBatch() {
  for (const std::string& file : created_) ::unlink(file.c_str());
}

void FileBatch::add(const std::string& path, std::string content, const std::string& created) {
  files_.push_back({path, std::move(content)});
  if (!created.empty()) created_.push_back(created);
}

std::vector<FileBatch::Entry> FileBatch::release() {
  std::vector<Entry> files = std::move(files_);
  files_.clear();
  return files;
}

void FileBatch::commit() {
  std::vector<Entry> files = std::move(files_);
  files_.clear();

  std::vector<StagedFile> staged;
  staged.reserve(files.size());
  for (Entry& entry : files) {
    staged.emplace_back(entry.path, entry.content);
    std::string().swap(entry.content);  // The temporary file holds it now.
  }
  size_t renamed = 0;
  for (const StagedFile& file : staged) renamed += file.renamed() ? 1 : 0;
  if (renamed > 1) {
    for (StagedFile& file : staged) {
      if (file.renamed()) file.keep_backup();
    }
  }

  size_t done = 0;
  try {
    for (; done < staged.size(); ++done) {
      if (staged[done].renamed()) staged[done].install();
    }
  } catch (const std::runtime_error&) {
    for (size_t i = 0; i < done; ++i) {
      if (staged[i].renamed()) staged[i].restore();
    }
    throw;
  }
  for (StagedFile& file : staged) {
    if (file.in_place()) file.write_in_place();
  }
  created_.clear();
}
