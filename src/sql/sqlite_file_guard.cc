/*
 * Confines the files a SQLite connection opens by standing between the engine and its default file
 * system layer. The constructor registers a copy of that layer whose calls lead back to the guard;
 * once a connection exists, an authorizer callback joins it while a limit applies. Both hooks can
 * hand the engine nothing but an error code, so they leave the reason in `refusal_`, and
 * raise_refusal() turns it into an exception after the failed call. The order is construct, open
 * through the layer, connected(), then clear() before and raise_refusal() after a call that may be
 * refused.
 */
#include "sql/sqlite_file_guard.h"

#include <strings.h>

#include <cstdint>
#include <stdexcept>
#include <utility>

namespace {

// Whether a statement of `db` is running: an ATTACH that arrives then is not
// the statement's own but VACUUM INTO's, which attaches its output.
bool statement_running(sqlite3* db) {
  for (sqlite3_stmt* stmt = sqlite3_next_stmt(db, nullptr); stmt != nullptr;
       stmt = sqlite3_next_stmt(db, stmt)) {
    // Busy means stepped at least once and neither finished nor reset; a statement still being
    // compiled does not count.
    if (sqlite3_stmt_busy(stmt) != 0) return true;
  }
  return false;
}

}  // namespace

SQLiteFileGuard::SQLiteFileGuard() : base_(sqlite3_vfs_find(nullptr)) {
  if (base_ == nullptr) throw std::runtime_error("SQLite has no file system layer");
  // The base's sizes and version; every call goes through the guard to it.
  vfs_ = *base_;
  // The engine looks layers up by name across the process, and two live guards cannot share an
  // address: one at 0x1000 becomes "zarquel-guard-4096".
  name_ = "zarquel-guard-" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
  vfs_.zName = name_.c_str();
  // This replaces the base's own pAppData in the copy, so the forwarding calls must pass `b`, not
  // `v`: the base would otherwise take the guard for its own data.
  vfs_.pAppData = this;
  vfs_.xOpen = &SQLiteFileGuard::open;
  vfs_.xDelete = [](sqlite3_vfs* v, const char* name, int sync) {
    sqlite3_vfs* b = static_cast<SQLiteFileGuard*>(v->pAppData)->base_;
    return b->xDelete(b, name, sync);
  };
  vfs_.xAccess = [](sqlite3_vfs* v, const char* name, int flags, int* out) {
    sqlite3_vfs* b = static_cast<SQLiteFileGuard*>(v->pAppData)->base_;
    return b->xAccess(b, name, flags, out);
  };
  vfs_.xFullPathname = [](sqlite3_vfs* v, const char* name, int n, char* out) {
    sqlite3_vfs* b = static_cast<SQLiteFileGuard*>(v->pAppData)->base_;
    return b->xFullPathname(b, name, n, out);
  };
  vfs_.xDlOpen = [](sqlite3_vfs* v, const char* name) {
    sqlite3_vfs* b = static_cast<SQLiteFileGuard*>(v->pAppData)->base_;
    return b->xDlOpen(b, name);
  };
  vfs_.xDlError = [](sqlite3_vfs* v, int n, char* out) {
    sqlite3_vfs* b = static_cast<SQLiteFileGuard*>(v->pAppData)->base_;
    b->xDlError(b, n, out);
  };
  vfs_.xDlSym = [](sqlite3_vfs* v, void* handle, const char* symbol) {
    sqlite3_vfs* b = static_cast<SQLiteFileGuard*>(v->pAppData)->base_;
    return b->xDlSym(b, handle, symbol);
  };
  vfs_.xDlClose = [](sqlite3_vfs* v, void* handle) {
    sqlite3_vfs* b = static_cast<SQLiteFileGuard*>(v->pAppData)->base_;
    b->xDlClose(b, handle);
  };
  vfs_.xRandomness = [](sqlite3_vfs* v, int n, char* out) {
    sqlite3_vfs* b = static_cast<SQLiteFileGuard*>(v->pAppData)->base_;
    return b->xRandomness(b, n, out);
  };
  vfs_.xSleep = [](sqlite3_vfs* v, int microseconds) {
    sqlite3_vfs* b = static_cast<SQLiteFileGuard*>(v->pAppData)->base_;
    return b->xSleep(b, microseconds);
  };
  vfs_.xCurrentTime = [](sqlite3_vfs* v, double* now) {
    sqlite3_vfs* b = static_cast<SQLiteFileGuard*>(v->pAppData)->base_;
    return b->xCurrentTime(b, now);
  };
  vfs_.xGetLastError = [](sqlite3_vfs* v, int n, char* out) {
    sqlite3_vfs* b = static_cast<SQLiteFileGuard*>(v->pAppData)->base_;
    return b->xGetLastError(b, n, out);
  };
  if (base_->iVersion >= 2 && base_->xCurrentTimeInt64 != nullptr) {
    vfs_.xCurrentTimeInt64 = [](sqlite3_vfs* v, sqlite3_int64* now) {
      sqlite3_vfs* b = static_cast<SQLiteFileGuard*>(v->pAppData)->base_;
      return b->xCurrentTimeInt64(b, now);
    };
  }
  if (base_->iVersion >= 3) {
    vfs_.xSetSystemCall = [](sqlite3_vfs* v, const char* name, sqlite3_syscall_ptr call) {
      sqlite3_vfs* b = static_cast<SQLiteFileGuard*>(v->pAppData)->base_;
      return b->xSetSystemCall(b, name, call);
    };
    vfs_.xGetSystemCall = [](sqlite3_vfs* v, const char* name) {
      sqlite3_vfs* b = static_cast<SQLiteFileGuard*>(v->pAppData)->base_;
      return b->xGetSystemCall(b, name);
    };
    vfs_.xNextSystemCall = [](sqlite3_vfs* v, const char* name) {
      sqlite3_vfs* b = static_cast<SQLiteFileGuard*>(v->pAppData)->base_;
      return b->xNextSystemCall(b, name);
    };
  }
  // The copy still holds the base's link in the engine's list of layers.
  vfs_.pNext = nullptr;
  // The 0 leaves the default layer as it is, so other connections are not guarded. The engine
  // keeps the address of `vfs_`, which must stay put until it is unregistered.
  if (sqlite3_vfs_register(&vfs_, 0) != SQLITE_OK)
    throw std::runtime_error("SQLite could not register the file system layer " + name_);
}

SQLiteFileGuard::~SQLiteFileGuard() { sqlite3_vfs_unregister(&vfs_); }

void SQLiteFileGuard::limit(const DocumentAccess* access) {
  if (access != nullptr) {
    access_.emplace(*access);
  } else {
    access_.reset();
  }
  update_authorizer();
}

void SQLiteFileGuard::connected(sqlite3* db) {
  db_ = db;
  update_authorizer();
}

void SQLiteFileGuard::update_authorizer() {
  if (db_ == nullptr) return;
  // Installing replaces the earlier callback, so repeated calls do no harm.
  if (access_.has_value() && !access_->trusted()) {
    sqlite3_set_authorizer(db_, &SQLiteFileGuard::authorize, this);
  } else {
    sqlite3_set_authorizer(db_, nullptr, nullptr);
  }
}

std::string SQLiteFileGuard::file_refusal(const std::string& name, const DocumentAccess& access) {
  if (access.trusted() || name.empty() || name == ":memory:") return "";
  // Compares five characters in any case: "FILE:a.db" is refused here, while "files.db" goes on to
  // the access check.
  if (strncasecmp(name.c_str(), "file:", 5) == 0) return "a URI, whose parameters may open any file";
  return access.write_refusal(name);
}

void SQLiteFileGuard::raise_refusal() {
  if (!refusal_.has_value()) return;
  Refusal refusal = std::move(*refusal_);
  // Emptied before the throw, so that the same refusal is not raised again after a later call.
  refusal_.reset();
  throw AccessRefused(refusal.what, refusal.why);
}

// Allowed files leave `refusal_` untouched, so an older refusal survives until clear(); a new one
// overwrites it.
bool SQLiteFileGuard::refuse_write(const std::string& what, const std::string& file) {
  if (!access_.has_value()) return false;
  const std::string why = file_refusal(file, *access_);
  if (why.empty()) return false;
  refusal_ = Refusal{what + " of '" + file + "'", why};
  return true;
}

int SQLiteFileGuard::open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags,
                          int* out_flags) {
  SQLiteFileGuard& guard = *static_cast<SQLiteFileGuard*>(vfs->pAppData);
  // A temporary file without a name is the engine's own, made where it keeps
  // such files and deleted when closed.
  constexpr int kDatabases = SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TRANSIENT_DB;
  if (name != nullptr && (flags & kDatabases) != 0 && guard.refuse_write("opening", name)) {
    // The engine calls xClose on a file whose pMethods is set even when opening failed; null tells
    // it there is nothing to close.
    file->pMethods = nullptr;
    return SQLITE_CANTOPEN;
  }
  // The base fills in `file` with its own methods, so later reads and writes bypass the guard. The
  // copied szOsFile makes the engine allot enough room for the base's file object.
  return guard.base_->xOpen(guard.base_, name, file, flags, out_flags);
}

int SQLiteFileGuard::authorize(void* guard, int action, const char* first, const char* second,
                               const char* /*schema*/, const char* /*trigger*/) {
  SQLiteFileGuard& self = *static_cast<SQLiteFileGuard*>(guard);
  if (action == SQLITE_ATTACH) return self.authorize_attach(first);
  if (action == SQLITE_PRAGMA && second != nullptr && first != nullptr &&
      (strcasecmp(first, "temp_store_directory") == 0 ||
       strcasecmp(first, "data_store_directory") == 0)) {
    self.refusal_ = Refusal{"PRAGMA " + std::string(first) + " = '" + second + "'",
                            "sets where the engine makes files"};
    return SQLITE_DENY;
  }
  return SQLITE_OK;
}

int SQLiteFileGuard::authorize_attach(const char* file) {
  const std::string what = statement_running(db_) ? "VACUUM INTO" : "ATTACH";
  // The engine passes null when the name is not a string literal, as in ATTACH ?1: at compile time
  // there is no name to check yet.
  if (file == nullptr) {
    refusal_ = Refusal{what + " of a name computed as it runs", "its file cannot be checked"};
    return SQLITE_DENY;
  }
  return refuse_write(what, file) ? SQLITE_DENY : SQLITE_OK;
}
