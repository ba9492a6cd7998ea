// Aggregate SQL functions for the uncertainty of a mean: sem(x), the standard error of the mean
// (the sample standard deviation over √n); ci95(x), the half-width of the two-sided 95 % Student
// t confidence interval of the mean; and ci(x, level), the same for any level in (0, 1).
//
// They share the running update of variance and stdev (varianceStep); ci(x, level) keeps the
// level of its first counted row. NULL values (and for ci rows whose level is NULL) are ignored;
// fewer than two values give NULL. A level outside (0, 1) is the SQL error kCiLevelError.
#ifndef ZARQUEL_SQLITE_FUNCTIONS_CONFIDENCE_FUNCTIONS_H_
#define ZARQUEL_SQLITE_FUNCTIONS_CONFIDENCE_FUNCTIONS_H_

#include "sqlite-functions/aggregate_functions.h"

struct sqlite3_context;
struct sqlite3_value;

// The message of a level outside (0, 1), the same on every engine.
extern const char kCiLevelError[];

// Aggregate context of ci(x, level); sem and ci95 use a plain VarianceState.
struct ConfidenceState {
  VarianceState moments;  // first, so that varianceStep updates it in place
  double level;           // the level of the first counted row
};

void semFinal(sqlite3_context* context);
void ci95Final(sqlite3_context* context);
void ciStep(sqlite3_context* context, int argc, sqlite3_value** argv);  // (x, level)
void ciFinal(sqlite3_context* context);

#endif  // ZARQUEL_SQLITE_FUNCTIONS_CONFIDENCE_FUNCTIONS_H_
