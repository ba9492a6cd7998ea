// The argument-count check of the SQL function implementations.
//
// SQLite calls a function only with an argument count it was registered for, so a failing check
// means the registration and the implementation disagree: it prints
// "src/sqlite-functions:LINE SIGNATURE: Assertion 'TEXT' failed!" on standard error and aborts.
#ifndef ZARQUEL_SQLITE_FUNCTIONS_ARGUMENT_CHECK_H_
#define ZARQUEL_SQLITE_FUNCTIONS_ARGUMENT_CHECK_H_

// Prints the assertion message for `expression` tested in `function` at `line`, then aborts.
[[noreturn]] void argument_check_failed(unsigned line, const char* function,
                                        const char* expression);

// Tests `condition`; `text` is the expression as the message shows it.
#define ZQ_CHECK_ARGC(condition, text) \
  ((condition) ? (void)0 : argument_check_failed(__LINE__, __PRETTY_FUNCTION__, text))

#endif  // ZARQUEL_SQLITE_FUNCTIONS_ARGUMENT_CHECK_H_
