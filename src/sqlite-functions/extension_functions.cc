#include "sqlite-functions/extension_functions.h"

#include <sqlite3.h>

int RegisterExtensionFunctions(sqlite3* /*db*/) { return SQLITE_OK; }
