// The install-functions sub-command: `zarquel install-functions [-D SPEC]` creates (or replaces)
// the schema "zarquel" on a PostgreSQL server with the statistics and scalar SQL functions that
// SQLite connections get from the extension. Later connections to that server put the schema on
// their search path (see sql/pg_functions.h).
#ifndef ZARQUEL_DRIVER_INSTALL_FUNCTIONS_H_
#define ZARQUEL_DRIVER_INSTALL_FUNCTIONS_H_

// `argv[0]` is the sub-command's name. Returns the exit status: 0 when the functions were
// installed; 1 when the arguments are invalid, the connection fails or it is not PostgreSQL (the
// message says so); SQL errors raise runtime errors for `main` to print.
int install_functions_main(int argc, char** argv);

#endif  // ZARQUEL_DRIVER_INSTALL_FUNCTIONS_H_
