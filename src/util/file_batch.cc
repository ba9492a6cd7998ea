#include "util/file_batch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <random>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "util/document_file.h"
#include "util/io_error.h"
#include "util/notice.h"

namespace {

[[noreturn]] void fail(const std::string& path, int error) {
  throw std::runtime_error(write_error_message(path, error));
}

[[noreturn]] void fail_changed(const std::string& path) {
  throw std::runtime_error(write_error_message(path, "changed since it was read; run again"));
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

// Writes all of `content` at offset `at`, which it advances, or where the
// file stands for a negative `at`; false with errno set on failure.
bool write_bytes(int fd, std::string_view content, off_t& at) {
  const char* p = content.data();
  size_t left = content.size();
  while (left > 0) {
    const ssize_t n = at < 0 ? ::write(fd, p, left) : ::pwrite(fd, p, left, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
    if (at >= 0) at += n;
  }
  return true;
}

// Writes all of `content` from offset `at`; false with errno set on failure.
bool write_all(int fd, const std::string& content, off_t at = -1) {
  return write_bytes(fd, content, at);
}

// The same for a text in pieces: short pieces are gathered into blocks, so
// that a text of many pieces takes few writes.
bool write_all(int fd, const TextPieces& content, off_t at = -1) {
  constexpr size_t kBlock = 65536;
  std::string block;
  for (const std::string_view piece : content.pieces()) {
    if (block.size() + piece.size() > kBlock) {
      if (!write_bytes(fd, block, at)) return false;
      block.clear();
    }
    if (piece.size() >= kBlock) {
      if (!write_bytes(fd, piece, at)) return false;
    } else {
      if (block.empty()) block.reserve(kBlock);
      block += piece;
    }
  }
  return write_bytes(fd, block, at);
}

std::string directory_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// `path` with ".NAME" + `ending` in place of its last part NAME.
std::string beside(const std::string& path, const std::string& ending) {
  const size_t slash = path.rfind('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, base) + "." + path.substr(base) + ending;
}

const char kOldCopy[] = ".zarquel-old";
const char kJournal[] = ".zarquel-journal";
const char kJournalHeader[] = "zarquel write-back journal\n";

// The file that `path` names after following symbolic links.
std::string resolve(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) != nullptr ? std::string(buf) : path;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// A fresh hidden name in `directory`.
std::string hidden_name(const std::string& directory) {
  static std::mt19937_64 random{std::random_device{}()};
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = directory + "/.zarquel-";
  for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
  return name;
}

// A new file in `directory` that is not there yet: an unnamed one where the
// file system offers them (`name` stays empty), a hidden one otherwise
// (`name` is set). False with errno set on failure.
bool make_temporary(const std::string& directory, FileDescriptor& fd, std::string& name) {
  name.clear();
  // An unnamed file is named later through /proc, so both must be there.
  fd = FileDescriptor(::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd.get() >= 0 && ::access(("/proc/self/fd/" + std::to_string(fd.get())).c_str(), F_OK) == 0) {
    return true;
  }
  std::string hidden = directory + "/.zarquel-XXXXXX";
  fd = FileDescriptor(::mkstemp(&hidden[0]));
  if (fd.get() < 0) return false;
  name = hidden;
  return true;
}

// Gives the temporary file `fd` (called `name`, or unnamed when that is
// empty) the new name `to`, which must not exist. False with errno set.
bool name_temporary(const FileDescriptor& fd, const std::string& name, const std::string& to) {
  if (name.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }
  if (::link(name.c_str(), to.c_str()) != 0) return false;
  ::unlink(name.c_str());
  return true;
}

// Makes the file `to` in `directory`, which must not exist yet, holding
// `text`: written completely and synced under a temporary name first, after
// `prepare(fd)` (which may set its owner and mode; false fails) ran on it.
// Returns 0 or the error number; on failure nothing is left behind.
template <typename Prepare>
int write_new_file(const std::string& directory, const std::string& to, const std::string& text,
                   Prepare prepare) {
  FileDescriptor fd;
  std::string name;
  if (!make_temporary(directory, fd, name)) return errno;
  if (prepare(fd.get()) && write_all(fd.get(), text) && ::fsync(fd.get()) == 0 &&
      name_temporary(fd, name, to)) {
    return 0;
  }
  const int error = errno;
  if (!name.empty()) ::unlink(name.c_str());
  return error;
}

// Copies every extended attribute of `from` (access control lists among
// them) onto `to`. False when one cannot be read or set.
bool copy_attributes(const std::string& from, int to) {
  ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
  if (size < 0) return errno == ENOTSUP;  // none where the file system has none
  std::string names(static_cast<size_t>(size), '\0');
  size = ::listxattr(from.c_str(), &names[0], names.size());
  if (size < 0) return false;
  names.resize(static_cast<size_t>(size));
  for (size_t at = 0; at < names.size();) {
    const std::string name = names.c_str() + at;
    at += name.size() + 1;
    const ssize_t length = ::getxattr(from.c_str(), name.c_str(), nullptr, 0);
    if (length < 0) return false;
    std::string value(static_cast<size_t>(length), '\0');
    const ssize_t got = ::getxattr(from.c_str(), name.c_str(), &value[0], value.size());
    if (got < 0) return false;
    value.resize(static_cast<size_t>(got));
    // One the new file has already (a security label that its directory
    // gives) needs no setting, which the user might not be allowed.
    std::string present(value.size(), '\0');
    if (::fgetxattr(to, name.c_str(), &present[0], present.size()) == got && present == value)
      continue;
    if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

// How a file of a batch reaches its new contents.
enum class Method {
  kUnchanged,  // it holds them already
  kRename,     // a temporary file is renamed over it
  kRewrite,    // written into the file itself, after a copy of the old text
  kStream,     // no regular file: written to as it is
};

// One file of a batch on its way into place.
class StagedFile {
 public:
  StagedFile(const std::string& path, const TextPieces& content, const FileSnapshot* as_read)
      : path_(path), as_read_(as_read) {
    target_ = resolve(path);
    const bool found = ::stat(target_.c_str(), &st_) == 0;
    // A file that already holds the new text is not touched at all, so its
    // modification time tells build tools that nothing changed.
    if (found && S_ISREG(st_.st_mode) && static_cast<off_t>(content.size()) == st_.st_size &&
        file_holds(target_, content)) {
      return;
    }
    {
      // May the user write it? A rename would replace even a read-only file.
      const FileDescriptor probe(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
      if (probe.get() < 0) fail(path, errno);
    }
    if (!found && ::stat(target_.c_str(), &st_) != 0) fail(path, errno);
    if (!S_ISREG(st_.st_mode)) {
      // A device or a pipe cannot be renamed over; it is written to as it is.
      method_ = Method::kStream;
      content_ = content;
      return;
    }
    if (as_read_ != nullptr && !as_read_->same_file(st_)) fail_changed(path_);
    directory_ = directory_of(target_);
    const mode_t mode = st_.st_mode & 07777;

    // Other names of the file would keep the old text after a rename.
    if (st_.st_nlink > 1) {
      prepare_rewrite(content);
      return;
    }
    if (!make_temporary(directory_, temp_, temp_name_)) fail(path, errno);
    // The owner can be kept where the user may set it (root), the group
    // where the user belongs to it; the attributes after the mode, which an
    // access control list refines.
    if (::fchown(temp_.get(), st_.st_uid, st_.st_gid) != 0)
      static_cast<void>(::fchown(temp_.get(), static_cast<uid_t>(-1), st_.st_gid));
    struct stat made;
    if (::fstat(temp_.get(), &made) != 0 || made.st_uid != st_.st_uid ||
        made.st_gid != st_.st_gid || ::fchmod(temp_.get(), mode) != 0 ||
        !copy_attributes(target_, temp_.get())) {
      drop_temporary();
      prepare_rewrite(content);
      return;
    }
    new_inode_ = made.st_ino;
    method_ = Method::kRename;
    if (!write_all(temp_.get(), content) || ::fsync(temp_.get()) != 0) {
      const int error = errno;
      drop_temporary();
      fail(path_, error);
    }
  }

  // Removes what is left of the temporary file, the backup and the copy of
  // the old text.
  ~StagedFile() {
    if (!temp_name_.empty()) ::unlink(temp_name_.c_str());
    if (!backup_.empty()) ::unlink(backup_.c_str());
    if (!old_copy_.empty()) ::unlink(old_copy_.c_str());
  }

  StagedFile(StagedFile&& other) noexcept
      : path_(std::move(other.path_)),
        as_read_(other.as_read_),
        target_(std::move(other.target_)),
        directory_(std::move(other.directory_)),
        st_(other.st_),
        method_(other.method_),
        content_(std::move(other.content_)),
        old_(std::move(other.old_)),
        temp_(std::move(other.temp_)),
        temp_name_(std::exchange(other.temp_name_, std::string())),
        new_inode_(other.new_inode_),
        backup_(std::exchange(other.backup_, std::string())),
        old_copy_(std::exchange(other.old_copy_, std::string())),
        planned_temp_(std::move(other.planned_temp_)),
        planned_backup_(std::move(other.planned_backup_)) {}
  StagedFile& operator=(StagedFile&&) = delete;
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  Method method() const { return method_; }

  // Chooses the hidden names of the backup and of the temporary file, so
  // that a journal can list them before they are made.
  void plan_names() {
    planned_backup_ = hidden_name(directory_);
    if (temp_name_.empty()) planned_temp_ = hidden_name(directory_);
  }

  // Keeps a hard link to the old file under the planned hidden name (or a
  // fresh one), for restore(), or a copy of it where the file system has no
  // hard links. Raises on failure.
  void keep_backup() {
    if (planned_backup_.empty()) planned_backup_ = hidden_name(directory_);
    if (::link(target_.c_str(), planned_backup_.c_str()) == 0) {
      backup_ = planned_backup_;
      return;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) fail(path_, errno);
    std::string old;
    const int read = read_file(target_, old);
    if (read != 0) fail(path_, read);
    const mode_t mode = st_.st_mode & 07777;
    const int error = write_new_file(directory_, planned_backup_, old,
                                     [mode](int fd) { return ::fchmod(fd, mode) == 0; });
    if (error != 0) fail(path_, error);
    backup_ = planned_backup_;
  }

  // Gives the temporary file its planned hidden name, or a fresh one.
  // Raises on failure.
  void name_temporary_file() {
    if (!temp_name_.empty()) return;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string name = planned_temp_.empty() ? hidden_name(directory_) : planned_temp_;
      if (name_temporary(temp_, std::string(), name)) {
        temp_name_ = name;
        return;
      }
      if (errno != EEXIST || !planned_temp_.empty()) break;
    }
    fail(path_, errno);
  }

  // The journal record of a renamed file: the names as added and on disk,
  // then the old file's identity, size and time and the new file's identity.
  std::string journal_record() const {
    std::string record;
    const std::string& temp = temp_name_.empty() ? planned_temp_ : temp_name_;
    for (const std::string* field : {&path_, &target_, &temp, &planned_backup_}) {
      record += *field;
      record += '\0';
    }
    for (const long long number :
         {static_cast<long long>(st_.st_dev), static_cast<long long>(st_.st_ino),
          static_cast<long long>(st_.st_size), static_cast<long long>(st_.st_mtim.tv_sec),
          static_cast<long long>(st_.st_mtim.tv_nsec), static_cast<long long>(st_.st_dev),
          static_cast<long long>(new_inode_)}) {
      record += std::to_string(number);
      record += '\0';
    }
    return record;
  }

  // Puts the new contents in place. Raises on failure.
  void install() {
    if (method_ == Method::kRewrite) return rewrite();
    // As late as can be: someone may have saved the file meanwhile. Its text
    // is compared before the temporary file gets a name, so that a run
    // killed during the comparison leaves nothing behind, and its size and
    // time once more right before the rename.
    if (as_read_ != nullptr && !as_read_->still_holds(target_)) fail_changed(path_);
    if (temp_name_.empty()) name_temporary_file();
    if (!temp_.close()) fail(path_, errno);
    struct stat now;
    if (as_read_ != nullptr && (::stat(target_.c_str(), &now) != 0 || !as_read_->same_file(now)))
      fail_changed(path_);
    if (::rename(temp_name_.c_str(), target_.c_str()) != 0) fail(path_, errno);
    temp_name_.clear();
  }

  // Puts the old contents back after install(). Should even that fail, the
  // backup or the copy of the old text stays on disk: it is the only one.
  void restore() {
    if (method_ == Method::kRename) {
      static_cast<void>(::rename(backup_.c_str(), target_.c_str()));
      backup_.clear();
    } else if (method_ == Method::kRewrite) {
      const FileDescriptor fd(::open(target_.c_str(), O_WRONLY | O_CLOEXEC));
      if (!put_back(fd.get())) old_copy_.clear();
    }
  }

  // Writes a target that is no regular file. Raises on failure.
  void write_in_place() {
    const FileDescriptor fd(::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (fd.get() < 0 || !write_all(fd.get(), content_)) fail(path_, errno);
  }

 private:
  void drop_temporary() {
    if (!temp_name_.empty()) ::unlink(temp_name_.c_str());
    temp_name_.clear();
    temp_ = FileDescriptor();
  }

  // Prepares the writing into the file itself: the copy of its old text
  // beside it, under the name that read_for_write_back() looks for.
  void prepare_rewrite(const TextPieces& content) {
    method_ = Method::kRewrite;
    content_ = content;
    const int read = read_file(target_, old_);
    if (read != 0) fail(path_, read);
    const std::string old_copy = beside(target_, kOldCopy);
    const int error = write_new_file(directory_, old_copy, old_, [this](int fd) {
      static_cast<void>(::fchown(fd, st_.st_uid, st_.st_gid));
      return ::fchmod(fd, st_.st_mode & 0777) == 0;
    });
    if (error == EEXIST)
      throw std::runtime_error(write_error_message(
          path_,
          old_copy + " holds its text from an interrupted write-back; compare and remove it"));
    if (error != 0) fail(path_, error);
    old_copy_ = old_copy;
  }

  // Writes the new text into the file itself.
  void rewrite() {
    if (as_read_ != nullptr && !as_read_->still_holds(target_)) fail_changed(path_);
    const FileDescriptor fd(::open(target_.c_str(), O_WRONLY | O_CLOEXEC));
    struct stat now;
    if (fd.get() < 0) fail(path_, errno);
    if (::fstat(fd.get(), &now) != 0 || now.st_ino != st_.st_ino || now.st_dev != st_.st_dev)
      fail_changed(path_);
    // Room first, so that a full disk stops it before anything changed.
    if (content_.size() > static_cast<size_t>(now.st_size) &&
        ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(content_.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
      fail(path_, errno);
    }
    if (write_all(fd.get(), content_, 0) &&
        ::ftruncate(fd.get(), static_cast<off_t>(content_.size())) == 0 && ::fsync(fd.get()) == 0) {
      return;
    }
    const int error = errno;
    if (!put_back(fd.get())) old_copy_.clear();
    fail(path_, error);
  }

  // Writes the old text back into the file; false when that fails too.
  bool put_back(int fd) const {
    return fd >= 0 && write_all(fd, old_, 0) &&
           ::ftruncate(fd, static_cast<off_t>(old_.size())) == 0 && ::fsync(fd) == 0;
  }

  std::string path_;
  const FileSnapshot* as_read_;  // what the file held when read, if known
  std::string target_;           // `path_` with symbolic links resolved
  std::string directory_;        // where the target and the temporary file are
  struct stat st_ = {};          // the target when staged
  Method method_ = Method::kUnchanged;
  TextPieces content_;  // only for a target written in place
  std::string old_;     // only for a target rewritten: its old text
  FileDescriptor temp_;
  std::string temp_name_;       // empty while the temporary file is unnamed
  ino_t new_inode_ = 0;         // the temporary file's
  std::string backup_;          // a hard link to the old target, once made
  std::string old_copy_;        // the copy of the old text of a rewritten target
  std::string planned_temp_;    // the name the temporary file is to get
  std::string planned_backup_;  // the name the backup is to get
};

// The journal of a batch whose last file is `target`: written completely,
// then given its name, which must be free. Removed when it goes out of scope.
class Journal {
 public:
  Journal(const std::string& path, const std::string& target, const std::string& text)
      : name_(beside(target, kJournal)) {
    const int error = write_new_file(directory_of(target), name_, kJournalHeader + text,
                                     [](int) { return true; });
    if (error != 0) fail(path, error);
  }
  ~Journal() { ::unlink(name_.c_str()); }
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

 private:
  std::string name_;
};

}  // namespace

FileBatch::~FileBatch() {
  for (const std::string& file : created_) ::unlink(file.c_str());
}

void FileBatch::add(const std::string& path, std::string content, const std::string& created) {
  files_.push_back({path, TextPieces(std::move(content)), nullptr});
  if (!created.empty()) created_.push_back(created);
}

void FileBatch::add(const std::string& path, std::string content, FileSnapshot as_read) {
  add(path, TextPieces(std::move(content)),
      std::make_shared<const FileSnapshot>(std::move(as_read)));
}

void FileBatch::add(const std::string& path, TextPieces content,
                    std::shared_ptr<const FileSnapshot> as_read) {
  files_.push_back({path, std::move(content), std::move(as_read)});
}

std::vector<FileBatch::Entry> FileBatch::release() {
  std::vector<Entry> files = std::move(files_);
  files_.clear();
  return files;
}

void FileBatch::commit() {
  std::vector<Entry> files = std::move(files_);
  files_.clear();
  if (files.empty()) return;

  std::vector<StagedFile> staged;
  staged.reserve(files.size());
  for (Entry& entry : files) {
    staged.emplace_back(entry.path, entry.content, entry.as_read.get());
    entry.content = TextPieces();  // The temporary file holds it now.
  }
  size_t renamed = 0;
  size_t changing = 0;
  for (const StagedFile& file : staged) {
    renamed += file.method() == Method::kRename ? 1 : 0;
    changing += file.method() == Method::kRename || file.method() == Method::kRewrite ? 1 : 0;
  }
  std::optional<Journal> journal;
  if (changing > 1) {
    // The journal names the backups and the temporary files before they
    // exist, so that a run killed at any point leaves nothing it does not
    // list.
    std::string records;
    for (StagedFile& file : staged) {
      if (file.method() != Method::kRename) continue;
      file.plan_names();
      records += file.journal_record();
    }
    if (renamed > 0) journal.emplace(files.back().path, resolve(files.back().path), records);
    for (StagedFile& file : staged) {
      if (file.method() != Method::kRename) continue;
      file.keep_backup();
      file.name_temporary_file();
    }
  }

  // The renames first, then the files written into themselves.
  std::vector<StagedFile*> order;
  for (const Method method : {Method::kRename, Method::kRewrite}) {
    for (StagedFile& file : staged) {
      if (file.method() == method) order.push_back(&file);
    }
  }
  size_t done = 0;
  try {
    for (; done < order.size(); ++done) order[done]->install();
  } catch (const std::runtime_error&) {
    for (size_t i = done; i-- > 0;) order[i]->restore();
    throw;
  }
  for (StagedFile& file : staged) {
    if (file.method() == Method::kStream) file.write_in_place();
  }
  staged.clear();  // Backups and copies of old text go before the journal.
  created_.clear();
}

namespace {

// One file of an interrupted batch, as its journal lists it.
struct JournalRecord {
  std::string path, target, temp, backup;
  long long old_device = 0, old_inode = 0, old_size = 0, old_seconds = 0, old_nanoseconds = 0;
  long long new_device = 0, new_inode = 0;
};

// The records of a journal's text; false when it is not one.
bool parse_journal(const std::string& text, std::vector<JournalRecord>& records) {
  const std::string header = kJournalHeader;
  if (text.compare(0, header.size(), header) != 0) return false;
  std::vector<std::string> fields;
  for (size_t at = header.size(); at < text.size();) {
    const size_t end = text.find('\0', at);
    if (end == std::string::npos) return false;
    fields.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  if (fields.size() % 11 != 0) return false;
  try {
    for (size_t i = 0; i < fields.size(); i += 11) {
      JournalRecord r;
      r.path = fields[i];
      r.target = fields[i + 1];
      r.temp = fields[i + 2];
      r.backup = fields[i + 3];
      long long* numbers[] = {&r.old_device,      &r.old_inode,  &r.old_size, &r.old_seconds,
                              &r.old_nanoseconds, &r.new_device, &r.new_inode};
      for (size_t k = 0; k < 7; ++k) *numbers[k] = std::stoll(fields[i + 4 + k]);
      records.push_back(std::move(r));
    }
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

bool is_file(const std::string& path, long long device, long long inode, struct stat& st) {
  return ::stat(path.c_str(), &st) == 0 && static_cast<long long>(st.st_dev) == device &&
         static_cast<long long>(st.st_ino) == inode;
}

}  // namespace

void FileBatch::recover(const std::string& path) {
  const std::string journal = beside(resolve(path), kJournal);
  std::string text;
  const int error = read_file(journal, text);
  if (error == ENOENT || error == ENOTDIR) return;
  if (error != 0) fail(journal, error);
  std::vector<JournalRecord> records;
  if (!parse_journal(text, records))
    throw std::runtime_error(write_error_message(
        path, journal + " is no journal of an interrupted write-back; remove it"));

  // Each file is replaced already; or still old, with its new file waiting
  // or not made yet (the run was killed before the first rename); or
  // neither: changed by someone since.
  std::string names;
  std::string changed;
  bool unstarted = false;
  std::vector<const JournalRecord*> pending;
  std::vector<const JournalRecord*> replaced;
  for (const JournalRecord& r : records) {
    names += (names.empty() ? "" : ", ") + r.path;
    struct stat st;
    struct stat temp;
    if (is_file(r.target, r.new_device, r.new_inode, st)) {
      replaced.push_back(&r);
    } else if (is_file(r.target, r.old_device, r.old_inode, st) && st.st_size == r.old_size &&
               st.st_mtim.tv_sec == r.old_seconds && st.st_mtim.tv_nsec == r.old_nanoseconds) {
      if (is_file(r.temp, r.new_device, r.new_inode, temp)) {
        pending.push_back(&r);
      } else {
        unstarted = true;
      }
    } else if (changed.empty()) {
      changed = r.path;
    }
  }
  if (changed.empty() && !unstarted) {
    for (const JournalRecord* r : pending) {
      if (::rename(r->temp.c_str(), r->target.c_str()) != 0) fail(r->path, errno);
    }
    print_remark("Completed the interrupted write-back of " + names + ".");
  } else if (replaced.empty()) {
    print_remark("Removed what an interrupted write-back of " + names + " left.");
  } else {
    for (const JournalRecord* r : replaced) {
      if (exists(r->backup) && ::rename(r->backup.c_str(), r->target.c_str()) != 0)
        fail(r->path, errno);
    }
    print_remark("Undid the interrupted write-back of " + names +
                  (changed.empty() ? std::string(".") : ": " + changed + " changed since."));
  }
  for (const JournalRecord& r : records) {
    ::unlink(r.temp.c_str());
    ::unlink(r.backup.c_str());
  }
  ::unlink(journal.c_str());
}

void read_for_write_back(const std::string& path, FileSnapshot& snapshot) {
  FileBatch::recover(path);
  struct stat st;
  const bool link = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  const std::string old_copy = beside(link ? resolve(path) : path, kOldCopy);
  if (exists(old_copy)) {
    throw std::runtime_error("Error reading " + path +
                             ": a write-back into it was interrupted; its previous text is in " +
                             old_copy + " (compare, then remove that file)");
  }
  const int error = read_snapshot(path, snapshot);
  if (error != 0) throw std::runtime_error(read_error_message(path, error));
}
