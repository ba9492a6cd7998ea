// The text SQLite gives a number, made without asking the engine to write it.
//
// SQLite writes an INTEGER in plain decimal and a REAL with 15 significant
// digits as printf's "%.15g" would, except that a number without a decimal
// point gets ".0" ("1.0", "1.0e+20") and a negative zero is "0.0". The
// engine rounds to 15 digits with extended-precision arithmetic, not always
// exactly: where a value lies too close to halfway between two 15-digit
// numbers to be sure of its choice, it is left to the engine.
#ifndef ZARQUEL_SQL_SQLITE_NUMBER_TEXT_H_
#define ZARQUEL_SQL_SQLITE_NUMBER_TEXT_H_

#include <cstdint>
#include <string>

// The engine's text of the INTEGER `value`.
std::string sqlite_integer_text(int64_t value);

// Sets `text` to the engine's text of the REAL `value` and returns true, or
// returns false, leaving `text` alone, where the engine must write it: for
// infinities, for values too close to halfway, and when the linked engine
// does not write REAL values this way at all (checked once per process).
bool sqlite_real_text(double value, std::string& text);

#endif  // ZARQUEL_SQL_SQLITE_NUMBER_TEXT_H_
