#include "util/document_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "util/file_batch.h"

void replace_file_contents(const std::string& path, const std::string& content) {
  FileBatch batch;
  batch.add(path, content);
  batch.commit();
}

bool is_regular_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    content.reserve(static_cast<size_t>(st.st_size));
  char block[8192];
  while (in.read(block, sizeof block) || in.gcount() > 0)
    content.append(block, static_cast<size_t>(in.gcount()));
  return in.bad() ? EIO : 0;
}

bool file_holds(const std::string& path, const std::string& content) {
  std::ifstream in;
  if (open_for_reading(path, in) != 0) return false;
  char block[65536];
  size_t at = 0;
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    const auto n = static_cast<size_t>(in.gcount());
    if (n > content.size() - at || std::memcmp(block, content.data() + at, n) != 0) return false;
    at += n;
  }
  return !in.bad() && at == content.size();
}
