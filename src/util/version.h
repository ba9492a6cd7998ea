// The version of the programs, as the build gives it.
#ifndef ZARQUEL_UTIL_VERSION_H_
#define ZARQUEL_UTIL_VERSION_H_

// "1.0.0", say; "unknown" in a build that does not set it.
const char* zq_version();

#endif  // ZARQUEL_UTIL_VERSION_H_
