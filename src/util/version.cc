/*
 * ZQ_VERSION must expand to a quoted string, as zq_version() returns it directly.
 */
#include "util/version.h"

#ifndef ZQ_VERSION
#define ZQ_VERSION "unknown"
#endif

const char* zq_version() { return ZQ_VERSION; }
