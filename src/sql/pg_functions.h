// The statistics and scalar functions of the SQLite extension, as SQL and PL/pgSQL for a
// PostgreSQL server: the definitions that `zarquel install-functions` runs, and the search path
// rule of every connection to a server that has them.
//
// Everything lives in the schema kPgFunctionSchema. The aggregates median, lower_quartile,
// upper_quartile, quantile, mode, stdev, variance, sem, ci95 and ci are defined for every
// numeric type (so that they, not PostgreSQL's own variance or mode, answer a call on any
// numeric column) and compute on double precision with the SQLite versions' rules; the scalar
// functions are those PostgreSQL lacks (atn2, coth, square, replicate, charindex, leftstr,
// rightstr, proper, padl, padr, padc, strfilter, difference, round(double precision, integer))
// or defines otherwise (the one-argument log is the natural logarithm, as in SQLite).
#ifndef ZARQUEL_SQL_PG_FUNCTIONS_H_
#define ZARQUEL_SQL_PG_FUNCTIONS_H_

#include <string>

class SqlDatabase;

extern const char kPgFunctionSchema[];  // "zarquel"

// The statements that create the schema, if missing, and create or replace every function in it;
// run in one transaction, they leave objects that depend on the functions (views) in place.
std::string pg_function_definitions();

// Runs the definitions on `db`, a PostgreSQL connection, in one transaction.
void install_pg_functions(SqlDatabase& db);

// The statement that a new connection runs: when the schema exists and the search path does not
// name it yet, the path becomes the user's own path followed by the schema and pg_catalog, so
// that the user's objects win over the schema's and the schema's over the built-in ones of the
// same name and argument types.
std::string pg_function_search_path_statement();

#endif  // ZARQUEL_SQL_PG_FUNCTIONS_H_
