// The files that one SQLite connection may open while a document's
// statements run on it.
//
// The guard sits where the engine decides, not in the statement text:
// - its own file system layer (a thin layer over the engine's default one,
//   registered under a name of its own for this connection only) checks the
//   name of every database file the connection opens: the main database,
//   attached ones, VACUUM INTO's output, named temporary ones; journals
//   belong to those and are not checked again;
// - the engine's authorizer checks the name that ATTACH (and VACUUM INTO,
//   which attaches its output) gives, and refuses what the file system layer
//   could not see: a name computed while the statement runs, and URI names,
//   whose parameters may choose another file system layer. It also refuses
//   setting the engine's directory for temporary files.
// A refusal makes the engine's call fail; the connection then raises it
// with raise_refusal() in place of the engine's error.
//
// Owned by its SQLiteDatabase: made before the connection is opened and
// destroyed after it is closed (the layer is unregistered then).
#ifndef ZARQUEL_SQL_SQLITE_FILE_GUARD_H_
#define ZARQUEL_SQL_SQLITE_FILE_GUARD_H_

#include <sqlite3.h>

#include <optional>
#include <string>

#include "util/document_access.h"

class SQLiteFileGuard {
 public:
  // Registers the file system layer over the default one.
  SQLiteFileGuard();
  ~SQLiteFileGuard();

  SQLiteFileGuard(const SQLiteFileGuard&) = delete;
  SQLiteFileGuard& operator=(const SQLiteFileGuard&) = delete;

  // The layer's name, for sqlite3_open_v2().
  const char* vfs_name() const { return name_.c_str(); }

  // Limits what the connection opens from now on to what `access` allows
  // (kept as a copy); null lifts the limit. Before the connection is open,
  // too: then its opening is limited.
  void limit(const DocumentAccess* access);

  // The connection, once open through this layer.
  void connected(sqlite3* db);

  // Forgets a refusal of an earlier call; before every call into the engine
  // that may fail with one.
  void clear() { refusal_.reset(); }

  // Raises the refusal that made the engine's last call fail, if any.
  void raise_refusal();

  // Why a document limited by `access` may not open the database file
  // `name` as the engine reads it, or empty: ":memory:" and "" are no file;
  // a URI name ("file:...") is refused, since its parameters may choose any
  // file or another file system layer.
  static std::string file_refusal(const std::string& name, const DocumentAccess& access);

 private:
  struct Refusal {
    std::string what;
    std::string why;
  };

  static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags,
                  int* out_flags);
  static int authorize(void* guard, int action, const char* first, const char* second,
                       const char* schema, const char* trigger);
  int authorize_attach(const char* file);

  // Where the connection may not write `file`: records why and returns true.
  bool refuse_write(const std::string& what, const std::string& file);
  // Installs the authorizer where the limit needs it, removes it elsewhere.
  void update_authorizer();

  sqlite3_vfs* base_;  // the default layer, which does the work
  sqlite3_vfs vfs_{};
  std::string name_;
  sqlite3* db_ = nullptr;
  std::optional<DocumentAccess> access_;
  std::optional<Refusal> refusal_;
};

#endif  // ZARQUEL_SQL_SQLITE_FILE_GUARD_H_
