#include "sql/libpq_library.h"

#include <dlfcn.h>

#include <cstdlib>

const char* const kLibPqFile = "libpq.so.5";

namespace {

// The outcome of the first libpq_functions() call.
struct Loaded {
  LibPq table{};
  bool ok = false;
  std::string why;
};

Loaded& loaded() {
  static Loaded once = [] {
    Loaded l;
    l.ok = load_libpq(kLibPqFile, l.table, l.why);
    return l;
  }();
  return once;
}

}  // namespace

bool load_libpq(const char* file, LibPq& table, std::string& why) {
  void* const handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    why = std::string(file) + " could not be loaded: " + (reason != nullptr ? reason : "");
    return false;
  }
  // Each pointer gets the symbol of its own name; a missing one ends the load.
#define ZQ_LIBPQ_RESOLVE(name)                                               \
  table.name = reinterpret_cast<decltype(table.name)>(dlsym(handle, #name)); \
  if (table.name == nullptr) {                                               \
    why = std::string(file) + " has no function " #name;                     \
    dlclose(handle);                                                         \
    return false;                                                            \
  }
  ZQ_LIBPQ_FUNCTIONS(ZQ_LIBPQ_RESOLVE)
#undef ZQ_LIBPQ_RESOLVE
  return true;  // The handle stays open for the rest of the process.
}

const LibPq* libpq_functions(std::string& why) {
  const Loaded& l = loaded();
  if (!l.ok) {
    why = l.why;
    return nullptr;
  }
  return &l.table;
}

const LibPq& libpq() {
  const Loaded& l = loaded();
  if (!l.ok) std::abort();  // A connection exists only after a successful load.
  return l.table;
}
