// The PostgreSQL client library, opened at run time.
//
// The full program links no libpq: the library (and the TLS, Kerberos and
// LDAP libraries it pulls in) is opened with dlopen when the first
// PostgreSQL connection is tried, so runs that use SQLite alone start
// without it. LibPq holds one pointer per libpq function the backend calls,
// named after the function; a function the backend starts to use is added
// to ZQ_LIBPQ_FUNCTIONS, and both the table and its loading follow.
//
// Ownership: the library stays open for the life of the process once it
// has loaded (its connections may live until exit). A library that cannot
// be opened, or lacks one of the functions, gives no table and a reason.
#ifndef ZARQUEL_SQL_LIBPQ_LIBRARY_H_
#define ZARQUEL_SQL_LIBPQ_LIBRARY_H_

#include <libpq-fe.h>

#include <string>

// Every libpq function the PostgreSQL backend calls.
#define ZQ_LIBPQ_FUNCTIONS(F) \
  F(PQcancel)                 \
  F(PQclear)                  \
  F(PQconndefaults)           \
  F(PQconnectdb)              \
  F(PQconninfoFree)           \
  F(PQconninfoParse)          \
  F(PQenterPipelineMode)      \
  F(PQerrorMessage)           \
  F(PQexec)                   \
  F(PQexecParams)             \
  F(PQexitPipelineMode)       \
  F(PQfinish)                 \
  F(PQfname)                  \
  F(PQfreeCancel)             \
  F(PQfreemem)                \
  F(PQgetCancel)              \
  F(PQgetResult)              \
  F(PQgetisnull)              \
  F(PQgetlength)              \
  F(PQgetvalue)               \
  F(PQhost)                   \
  F(PQhostaddr)               \
  F(PQnfields)                \
  F(PQntuples)                \
  F(PQpipelineSync)           \
  F(PQport)                   \
  F(PQputCopyData)            \
  F(PQputCopyEnd)             \
  F(PQresStatus)              \
  F(PQresultErrorField)       \
  F(PQresultErrorMessage)     \
  F(PQresultStatus)           \
  F(PQsendPrepare)            \
  F(PQsendQueryParams)        \
  F(PQsendQueryPrepared)      \
  F(PQserverVersion)          \
  F(PQsetNoticeReceiver)      \
  F(PQstatus)                 \
  F(PQtransactionStatus)

struct LibPq {
// The argument is the member's name, which takes no parentheses.
#define ZQ_LIBPQ_MEMBER(name) decltype(&::name) name;  // NOLINT(bugprone-macro-parentheses)
  ZQ_LIBPQ_FUNCTIONS(ZQ_LIBPQ_MEMBER)
#undef ZQ_LIBPQ_MEMBER
};

// The file name under which the library is opened: its versioned name.
extern const char* const kLibPqFile;

// Opens the library `file` and resolves the table into `table`; true on
// success. Otherwise `why` says what failed ("<file> could not be loaded:
// <reason>", or the missing function) and `table` is unusable.
bool load_libpq(const char* file, LibPq& table, std::string& why);

// The table of kLibPqFile, loaded on the first call; null when it cannot
// be loaded, with the reason in `why` (on every call).
const LibPq* libpq_functions(std::string& why);

// The loaded table; only once libpq_functions() has given one.
const LibPq& libpq();

#endif  // ZARQUEL_SQL_LIBPQ_LIBRARY_H_
