// Mathematical, string and statistical SQL functions for SQLite connections.
#ifndef ZARQUEL_SQLITE_FUNCTIONS_EXTENSION_FUNCTIONS_H_
#define ZARQUEL_SQLITE_FUNCTIONS_EXTENSION_FUNCTIONS_H_

struct sqlite3;

// Registers every scalar and aggregate function on `db`; returns SQLITE_OK.
int RegisterExtensionFunctions(sqlite3* db);

#endif  // ZARQUEL_SQLITE_FUNCTIONS_EXTENSION_FUNCTIONS_H_
