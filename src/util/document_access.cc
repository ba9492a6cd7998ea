/*
 * Decides by path whether a document may write or read a file, giving an empty string for yes and
 * the reason for no. The constructor resolves two base directories, the working directory and the
 * document's own. Both checks return at once for a trusted document; otherwise they resolve the
 * requested path in the same way and compare it with the bases component by component, so "/a/bc"
 * does not count as below "/a/b". Writing needs a place below a base, while reading only needs a
 * path without hidden parts of its own.
 */
#include "util/document_access.h"

#include <limits.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Symbolic links followed by hand at most, as the kernel allows.
constexpr int kMaxLinks = 40;

// Empty parts and "." are dropped, so "/a//./b/" gives a and b. ".." is kept, because what it
// leads to depends on whether the part before it is a symbolic link.
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    const std::string part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.push_back(part);
    start = slash + 1;
  }
  return parts;
}

std::string joined(const std::vector<std::string>& parts, size_t count) {
  if (count == 0) return "/";
  std::string path;
  for (size_t i = 0; i < count; ++i) path += "/" + parts[i];
  return path;
}

std::string working_directory() {
  // getcwd() with a null buffer allocates the result with malloc, so free() has to release it.
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  return cwd != nullptr ? cwd.get() : "/";
}

// `parts` (an absolute path without "." or empty components) resolved: the
// longest prefix that realpath() resolves, then the rest, where a symbolic
// link (one whose target does not exist) is followed by hand and ".." takes
// the last component away.
std::string resolve(const std::vector<std::string>& parts, int links) {
  std::string resolved;
  size_t known = parts.size();
  // The prefix shrinks from the full path: for /w/new/a.db with only /w present, `known` falls
  // from 3 to 1 and "new" and "a.db" are left for the loop below.
  for (;; --known) {
    const std::string prefix = joined(parts, known);
    char buffer[PATH_MAX];
    if (realpath(prefix.c_str(), buffer) != nullptr) {
      resolved = buffer;
      break;
    }
    if (known == 0) {
      resolved = "/";
      break;
    }
  }
  std::vector<std::string> result = components(resolved);
  for (size_t i = known; i < parts.size(); ++i) {
    // `result` holds no followed link at this point, so dropping its last component is the true
    // parent; at the root ".." changes nothing.
    if (parts[i] == "..") {
      if (!result.empty()) result.pop_back();
      continue;
    }
    result.push_back(parts[i]);
    const std::string here = joined(result, result.size());
    struct stat st;
    if (lstat(here.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
    char target[PATH_MAX];
    const ssize_t length = readlink(here.c_str(), target, sizeof target - 1);
    // Past the limit the link's own name stays as an ordinary component, which ends a loop of
    // links.
    if (length < 0 || links >= kMaxLinks) continue;
    const std::string link(target, static_cast<size_t>(length));
    // A relative target counts from the link's directory, so the link's name goes first. With /w/l
    // pointing to "new/x", the path /w/l/y becomes /w/new/x/y, resolved from the start because the
    // target may contain links too.
    result.pop_back();
    std::vector<std::string> next =
        components(link[0] == '/' ? link : joined(result, result.size()) + "/" + link);
    next.insert(next.end(), parts.begin() + static_cast<std::ptrdiff_t>(i) + 1, parts.end());
    return resolve(next, links + 1);
  }
  return joined(result, result.size());
}

bool hidden(const std::string& part) { return part.size() > 1 && part[0] == '.' && part != ".."; }

// Whether some component of `path` after its first `skip` ones is hidden.
bool hidden_after(const std::vector<std::string>& path, size_t skip) {
  for (size_t i = skip; i < path.size(); ++i) {
    if (hidden(path[i])) return true;
  }
  return false;
}

// The number of leading components that `a` and `b` share.
size_t shared_components(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
  return n;
}

const char* const kHidden = "a hidden file or directory";

}  // namespace

std::string resolved_path(const std::string& path) {
  const std::string absolute = !path.empty() && path[0] == '/' ? path : working_directory() + "/" + path;
  return resolve(components(absolute), 0);
}

DocumentAccess::DocumentAccess(const DocumentTrust& trust, const std::string& document)
    : trust_(trust), working_dir_(resolved_path(".")) {
  // A document directly under the root needs "/" spelled out: the empty text before its slash
  // would resolve to the working directory.
  const size_t slash = document.rfind('/');
  document_dir_ = document == "stdin" || slash == std::string::npos
                      ? working_dir_
                      : resolved_path(slash == 0 ? "/" : document.substr(0, slash));
}

std::string DocumentAccess::write_refusal(const std::string& path) const {
  if (trusted()) return "";
  const std::vector<std::string> file = components(resolved_path(path));
  bool below = false;
  for (const std::string* base : {&working_dir_, &document_dir_}) {
    const std::vector<std::string> dir = components(*base);
    // The base itself is not below the base, hence <= and not <.
    if (file.size() <= dir.size() || shared_components(file, dir) != dir.size()) continue;
    // Only components below the base count, so a project that itself lies in a hidden directory
    // can still write its files.
    if (!hidden_after(file, dir.size())) return "";
    below = true;
  }
  if (below) return kHidden;
  return working_dir_ == document_dir_ ? "outside the document's directory"
                                       : "outside the working directory and the document's "
                                         "directory";
}

std::string DocumentAccess::read_refusal(const std::string& path) const {
  if (trusted()) return "";
  // The path as written is checked too, since resolving a link with a hidden name would make that
  // name disappear.
  if (hidden_after(components(path), 0)) return kHidden;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return "";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  // Files of procfs and sysfs can pass S_ISREG, so the file system's type decides.
  struct statfs fs;
  if (statfs(path.c_str(), &fs) == 0 &&
      (fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC))
    return "not a regular file";
  const std::vector<std::string> file = components(resolved_path(path));
  for (const std::string* base : {&working_dir_, &document_dir_}) {
    // Components shared with a base are exempt: from /u/.p/doc, /u/.p/r.txt shares two and passes,
    // while /u/.q/r.txt shares one and is refused for ".q".
    if (!hidden_after(file, shared_components(file, components(*base)))) return "";
  }
  return kHidden;
}

std::string refusal_message(const std::string& document, size_t line, const AccessRefused& e) {
  return "Refused in " + document + ":" + std::to_string(line) + ": " + e.what();
}
