// Mathematical SQL functions: trigonometric, hyperbolic, logarithmic and rounding.
//
// Every function has SQLite's scalar-callback form and sets its result through the context.
// A NULL argument gives NULL. The functions marked "errno" raise an SQL error with the system's
// text for the error number when the math library reports one; the others never raise.
// Rounding, square and sign keep an integer argument integer.
#ifndef ZARQUEL_SQLITE_FUNCTIONS_MATH_FUNCTIONS_H_
#define ZARQUEL_SQLITE_FUNCTIONS_MATH_FUNCTIONS_H_

struct sqlite3_context;
struct sqlite3_value;

void acosFunc(sqlite3_context* context, int argc, sqlite3_value** argv);  // errno
void asinFunc(sqlite3_context* context, int argc, sqlite3_value** argv);  // errno
void atanFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void atn2Func(sqlite3_context* context, int argc, sqlite3_value** argv);   // atan2(y, x)
void acoshFunc(sqlite3_context* context, int argc, sqlite3_value** argv);  // errno
void asinhFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void atanhFunc(sqlite3_context* context, int argc, sqlite3_value** argv);  // errno
void rad2degFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void deg2radFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void cosFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void sinFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void tanFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void cotFunc(sqlite3_context* context, int argc, sqlite3_value** argv);   // 1 / tan(x)
void coshFunc(sqlite3_context* context, int argc, sqlite3_value** argv);  // errno
void sinhFunc(sqlite3_context* context, int argc, sqlite3_value** argv);  // errno
void tanhFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void cothFunc(sqlite3_context* context, int argc, sqlite3_value** argv);   // 1 / tanh(x)
void expFunc(sqlite3_context* context, int argc, sqlite3_value** argv);    // errno
void logFunc(sqlite3_context* context, int argc, sqlite3_value** argv);    // natural; errno
void logFunc2(sqlite3_context* context, int argc, sqlite3_value** argv);   // log(b, x); errno
void log10Func(sqlite3_context* context, int argc, sqlite3_value** argv);  // errno
void powerFunc(sqlite3_context* context, int argc, sqlite3_value** argv);  // errno
void signFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void sqrtFunc(sqlite3_context* context, int argc, sqlite3_value** argv);  // errno
void squareFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void ceilFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void floorFunc(sqlite3_context* context, int argc, sqlite3_value** argv);
void piFunc(sqlite3_context* context, int argc, sqlite3_value** argv);

#endif  // ZARQUEL_SQLITE_FUNCTIONS_MATH_FUNCTIONS_H_
