#include "fuzz_harness.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <streambuf>
#include <vector>

#include "sql/sql_database.h"

namespace fuzz {
namespace {

// ------------------------------------------------------------------ quiet diagnostics

// A stream buffer that drops everything; std::cerr writes into it stay cheap and the stream
// stays good.
class NullBuffer final : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char* /*text*/, std::streamsize count) override { return count; }
};

// ------------------------------------------------------------------ the working directory

std::string g_dir;     // ends in '/'
int g_start_dir = -1;  // the directory the process was started in

void remove_sandbox() {
  std::error_code ignored;
  std::filesystem::remove_all(g_dir, ignored);
}

void clear_sandbox() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(g_dir, error))
    std::filesystem::remove_all(entry.path(), error);
}

// ------------------------------------------------------------------ SQLite file system layer

// The engine's own layer, which does the work for the files allowed.
sqlite3_vfs* g_base = nullptr;
sqlite3_vfs g_vfs;

// Noon of 2024-01-01 as a Julian day number.
constexpr double kJulianDay = 2460311.0;

// A file below the working directory, or a temporary one (no name). SQLite hands over full
// path names; any ".." could climb out, so none is allowed.
bool allowed(const char* path) {
  if (path == nullptr) return true;
  const size_t n = g_dir.size();
  return std::strncmp(path, g_dir.c_str(), n) == 0 && std::strstr(path + n - 1, "/..") == nullptr;
}

int vfs_open(sqlite3_vfs* /*vfs*/, const char* name, sqlite3_file* file, int flags,
             int* out_flags) {
  if (!allowed(name)) {
    file->pMethods = nullptr;
    return SQLITE_CANTOPEN;
  }
  return g_base->xOpen(g_base, name, file, flags, out_flags);
}

int vfs_delete(sqlite3_vfs* /*vfs*/, const char* name, int sync_dir) {
  if (!allowed(name)) return SQLITE_IOERR_DELETE;
  return g_base->xDelete(g_base, name, sync_dir);
}

int vfs_access(sqlite3_vfs* /*vfs*/, const char* name, int flags, int* result) {
  if (!allowed(name)) {
    *result = 0;
    return SQLITE_OK;
  }
  return g_base->xAccess(g_base, name, flags, result);
}

int vfs_full_pathname(sqlite3_vfs* /*vfs*/, const char* name, int size, char* out) {
  return g_base->xFullPathname(g_base, name, size, out);
}

void* vfs_dl_open(sqlite3_vfs* /*vfs*/, const char* /*name*/) { return nullptr; }

void vfs_dl_error(sqlite3_vfs* /*vfs*/, int size, char* message) {
  std::snprintf(message, static_cast<size_t>(size), "no extensions in the fuzz targets");
}

void (*vfs_dl_sym(sqlite3_vfs* /*vfs*/, void* /*handle*/, const char* /*symbol*/))(void) {
  return nullptr;
}

void vfs_dl_close(sqlite3_vfs* /*vfs*/, void* /*handle*/) {}

// The same bytes every time: random() and randomblob() repeat once the generator is reseeded.
int vfs_randomness(sqlite3_vfs* /*vfs*/, int size, char* out) {
  for (int i = 0; i < size; ++i) out[i] = static_cast<char>(i * 37 + 11);
  return size;
}

int vfs_sleep(sqlite3_vfs* /*vfs*/, int microseconds) { return microseconds; }

int vfs_current_time(sqlite3_vfs* /*vfs*/, double* now) {
  *now = kJulianDay;
  return SQLITE_OK;
}

int vfs_current_time_int64(sqlite3_vfs* /*vfs*/, sqlite3_int64* now) {
  *now = static_cast<sqlite3_int64>(kJulianDay * 86400000.0);
  return SQLITE_OK;
}

int vfs_get_last_error(sqlite3_vfs* /*vfs*/, int size, char* out) {
  return g_base->xGetLastError(g_base, size, out);
}

// Makes the layer above the default one and the only one: a URI naming another VFS fails.
void install_vfs() {
  g_base = sqlite3_vfs_find(nullptr);
  if (g_base == nullptr) std::abort();
  std::memset(&g_vfs, 0, sizeof g_vfs);
  g_vfs.iVersion = 2;
  g_vfs.szOsFile = g_base->szOsFile;
  g_vfs.mxPathname = g_base->mxPathname;
  g_vfs.zName = "zq-fuzz";
  g_vfs.xOpen = vfs_open;
  g_vfs.xDelete = vfs_delete;
  g_vfs.xAccess = vfs_access;
  g_vfs.xFullPathname = vfs_full_pathname;
  g_vfs.xDlOpen = vfs_dl_open;
  g_vfs.xDlError = vfs_dl_error;
  g_vfs.xDlSym = vfs_dl_sym;
  g_vfs.xDlClose = vfs_dl_close;
  g_vfs.xRandomness = vfs_randomness;
  g_vfs.xSleep = vfs_sleep;
  g_vfs.xCurrentTime = vfs_current_time;
  g_vfs.xGetLastError = vfs_get_last_error;
  g_vfs.xCurrentTimeInt64 = vfs_current_time_int64;
  std::vector<sqlite3_vfs*> others;
  for (sqlite3_vfs* v = g_base; v != nullptr; v = v->pNext) others.push_back(v);
  for (sqlite3_vfs* v : others) sqlite3_vfs_unregister(v);
  if (sqlite3_vfs_register(&g_vfs, 1) != SQLITE_OK) std::abort();
}

// ------------------------------------------------------------------ per-connection limits

// A statement reports every kProgressSteps virtual machine steps; a run may take
// kProgressBudget reports in all, so a runaway recursive query ends as a query error.
constexpr int kProgressSteps = 1000;
constexpr long kProgressBudget = 5000;
// The longest string or blob a statement may make.
constexpr int kMaxLength = 1 << 20;

long g_progress_reports = 0;

// The progress handler that the project installs on a connection (its interrupt check),
// called after the budget's own count.
struct ProgressHandler {
  int (*callback)(void*) = nullptr;
  void* arg = nullptr;
};
std::map<sqlite3*, ProgressHandler> g_project_handlers;

int on_progress(void* db) {
  if (++g_progress_reports > kProgressBudget) return 1;
  const ProgressHandler& handler = g_project_handlers[static_cast<sqlite3*>(db)];
  return handler.callback != nullptr ? handler.callback(handler.arg) : 0;
}

int on_open(sqlite3* db, char** /*error*/, const sqlite3_api_routines* /*api*/) {
  sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMaxLength);
  g_project_handlers.erase(db);
  sqlite3_progress_handler(db, 0, nullptr, nullptr);
  return SQLITE_OK;
}

}  // namespace

void set_up(int* argc, char*** argv) {
  static bool done = false;
  if (done) return;
  done = true;

  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) std::abort();
  g_start_dir = ::open(cwd, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (g_start_dir < 0) std::abort();

  // libFuzzer writes crash inputs while an input runs, so in the sandbox: their place must
  // not depend on the working directory.
  static std::deque<std::string> rewritten;  // keeps its strings in place as it grows
  bool artifacts_placed = false;
  for (int i = 1; i < *argc; ++i) {
    const std::string arg = (*argv)[i];
    for (const char* flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
      const size_t n = std::strlen(flag);
      if (arg.compare(0, n, flag) != 0) continue;
      artifacts_placed = true;
      if (arg.size() > n && arg[n] != '/') {
        rewritten.push_back(flag + (cwd + ("/" + arg.substr(n))));
        (*argv)[i] = &rewritten.back()[0];
      }
    }
  }
  if (!artifacts_placed) {
    static std::string prefix = std::string("-artifact_prefix=") + cwd + "/";
    static std::vector<char*> args;
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, &prefix[0]);
    args.push_back(nullptr);
    *argv = args.data();
    ++*argc;
  }

  if (std::getenv("ZQ_FUZZ_VERBOSE") == nullptr) {
    static NullBuffer null_buffer;
    std::cerr.rdbuf(&null_buffer);
  }

  const int null_fd = ::open("/dev/null", O_RDONLY);
  if (null_fd < 0 || ::dup2(null_fd, 0) < 0) std::abort();
  ::close(null_fd);

  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zq-fuzz.XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  char resolved[4096];
  if (::mkdtemp(buffer.data()) == nullptr || ::realpath(buffer.data(), resolved) == nullptr)
    std::abort();
  g_dir = std::string(resolved) + "/";
  std::atexit(remove_sandbox);

  install_vfs();
  sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(on_open));
}

Sandbox::Sandbox() {
  if (g_dir.empty() || ::chdir(g_dir.c_str()) != 0) std::abort();
}

Sandbox::~Sandbox() {
  if (::fchdir(g_start_dir) != 0) std::abort();
}

const std::string& sandbox_dir() { return g_dir; }

void begin_run() {
  g_db_free();
  clear_sandbox();
  sqlite3_randomness(0, nullptr);
  sqlite3_soft_heap_limit64(0);
  sqlite3_hard_heap_limit64(0);
  g_progress_reports = 0;
}

TextLines split_document(const uint8_t* data, size_t size) {
  return split_document(std::string(reinterpret_cast<const char*>(data), size));
}

TextLines split_document(const std::string& text) {
  TextLines lines;
  lines.append_text(text);
  return lines;
}

std::string join_document(const TextLines& lines) { return lines.text(); }

void print_text(const char* title, const std::string& text) {
  std::fprintf(stderr, "%s:\n", title);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void check_rerun_stable(const std::string& first, bool (*process)(TextLines& lines)) {
  TextLines again = split_document(first);
  const bool ok = process(again);
  const std::string second = join_document(again);
  const bool stable = ok && second == first;
  if (!stable) {
    print_text("First output", first);
    if (ok) {
      print_text("Processed again", second);
    } else {
      std::fprintf(stderr, "Processing it again failed.\n");
    }
  }
  FUZZ_CHECK(stable);
}

template <char C>
void drop_comment_blocks(TextLines& lines, const std::function<bool(const std::string&)>& drop) {
  for (bool removed = true; removed;) {
    removed = false;
    size_t ln = 0;
    while (ln < lines.size()) {
      const size_t start = ln;
      std::string text;
      size_t indent = 0;
      if (lines.collect_comment<C>(ln, text, indent) && drop(text)) {
        lines.replace(start, ln, std::vector<std::string>(), "nothing");
        ln = start;
        removed = true;
      }
    }
  }
}

template void drop_comment_blocks<'%'>(TextLines&, const std::function<bool(const std::string&)>&);
template void drop_comment_blocks<'#'>(TextLines&, const std::function<bool(const std::string&)>&);

}  // namespace fuzz

// A connection has one progress handler, and the project installs its own after the
// connection is open, which would replace the step budget. Linked with --wrap, every call
// comes here: the project's handler is kept for on_progress to call, and on_progress with
// the budget's step count is what SQLite gets.
extern "C" {
void __real_sqlite3_progress_handler(sqlite3* db, int steps, int (*callback)(void*), void* arg);

void __wrap_sqlite3_progress_handler(sqlite3* db, int steps, int (*callback)(void*), void* arg) {
  fuzz::g_project_handlers[db] =
      steps > 0 ? fuzz::ProgressHandler{callback, arg} : fuzz::ProgressHandler{};
  __real_sqlite3_progress_handler(db, fuzz::kProgressSteps, fuzz::on_progress, db);
}
}
