/*
 * Reads and compares whole files block by block and hands the replacement of a file to FileBatch.
 * Reading and comparing both open through open_for_reading(), so a directory fails in either.
 * Failures come back as error numbers or false; only the replacement raises.
 */
#include "util/document_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "util/file_batch.h"

// With a single file commit() needs neither a journal nor a backup link.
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
  // The stream reports no error number itself; clearing errno first keeps an older error from
  // being returned.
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
  // Cleared only after a successful open, so a failed open leaves the caller's text alone.
  content.clear();
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    content.reserve(static_cast<size_t>(st.st_size));
  char block[8192];
  // The last, short block fails the read yet has bytes: 10000 bytes arrive as 8192 and then 1808.
  while (in.read(block, sizeof block) || in.gcount() > 0)
    content.append(block, static_cast<size_t>(in.gcount()));
  return in.bad() ? EIO : 0;
}

namespace {

// Whether the file at `path` holds exactly the `count` pieces from `pieces`
// one after the other.
bool file_holds_pieces(const std::string& path, const std::string_view* pieces, size_t count) {
  std::ifstream in;
  if (open_for_reading(path, in) != 0) return false;
  char block[65536];
  size_t piece = 0;  // the piece that the next byte read must match
  size_t at = 0;     // how much of it matched already
  while (in.read(block, sizeof block) || in.gcount() > 0) {
    const char* p = block;
    auto n = static_cast<size_t>(in.gcount());
    while (n > 0) {
      if (piece == count) return false;  // the file is longer
      // Compares up to the nearer end of block or piece. For "ab", "", "cd" against "abcd", k is
      // 2, 0 and 2; the empty piece just advances `piece`.
      const size_t k = std::min(n, pieces[piece].size() - at);
      if (std::memcmp(p, pieces[piece].data() + at, k) != 0) return false;
      p += k;
      n -= k;
      at += k;
      if (at == pieces[piece].size()) {
        ++piece;
        at = 0;
      }
    }
  }
  // Empty pieces at the end match nothing read.
  while (piece < count && pieces[piece].size() == at) {
    ++piece;
    at = 0;
  }
  // A piece matched only in part stops the loop above, leaving `piece` below `count`: the file is
  // shorter.
  return !in.bad() && piece == count;
}

}  // namespace

bool file_holds(const std::string& path, const std::string& content) {
  const std::string_view whole = content;
  return file_holds_pieces(path, &whole, 1);
}

bool file_holds(const std::string& path, const TextPieces& content) {
  return file_holds_pieces(path, content.pieces().data(), content.pieces().size());
}
