// String SQL functions: parts, padding, reversal, search, filtering, capitalisation and a
// sound-alike comparison.
//
// Every function has SQLite's scalar-callback form. Lengths and positions count UTF-8
// characters; counts are read as 64-bit integers. Results are text allocated from SQLite's
// allocator; a result larger than SQLite can hold raises SQLite's out-of-memory or too-big error,
// a negative count for replicate and the pad functions raises "domain error". Malformed UTF-8 is
// processed without reading outside the argument (see text_ranges.h).
#ifndef ZARQUEL_SQLITE_FUNCTIONS_STRING_FUNCTIONS_H_
#define ZARQUEL_SQLITE_FUNCTIONS_STRING_FUNCTIONS_H_

struct sqlite3_context;
struct sqlite3_value;

void replicateFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void charindexFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void leftFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void rightFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void reverseFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void properFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void padlFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void padrFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void padcFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void strfilterFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void differenceFunc(sqlite3_context* context, int argc, sqlite3_value** argv);

#endif  // ZARQUEL_SQLITE_FUNCTIONS_STRING_FUNCTIONS_H_
