// Aggregate statistics SQL functions: sample variance and standard deviation, mode, median,
// quartiles and quantile.
//
// Step and final callbacks in SQLite's aggregate form; the per-group state lives in SQLite's
// zero-filled aggregate context. NULL values are ignored. variance and stdev use the sample
// divisor n - 1 and give 0.0 for fewer than two values. The order statistics keep every value of
// the group, 8 bytes each, in one flat array owned by the state from the first value until the
// final callback, which always frees it; the final callback selects its result in place (linear
// time for median, quartiles and quantile; counting in a hash table, or sorting when most values
// are distinct, for mode). An all-integer group is computed on 64-bit integers; a group holding
// any other value (real, or text and blobs read as numbers) is computed on doubles, so results
// do not depend on the order of the rows. The only SQL error is SQLite's out-of-memory error.
#ifndef ZARQUEL_SQLITE_FUNCTIONS_AGGREGATE_FUNCTIONS_H_
#define ZARQUEL_SQLITE_FUNCTIONS_AGGREGATE_FUNCTIONS_H_

#include <cstdint>

struct sqlite3_context;
struct sqlite3_value;

// Aggregate context of stdev and variance (Welford's running update).
struct VarianceState {
  double mean;    // running mean
  double m2;      // running sum of squared deviations from the mean
  int64_t count;  // non-NULL values stepped
};

// Aggregate context of mode, median, the quartiles and quantile.
struct OrderState {
  void* values;      // owned: `count` cells, int64_t or double by `is_real`; null before the first
  int64_t count;     // values stepped
  int64_t capacity;  // cells allocated for `values`
  int64_t is_real;   // 0: values stored as 64-bit integers, 1: as doubles
  double fraction;   // quantile only: the fraction of the first counted row
};

void varianceStep(sqlite3_context* context, int argc, sqlite3_value** argv);
void varianceFinal(sqlite3_context* context);
void stdevFinal(sqlite3_context* context);

void modeStep(sqlite3_context* context, int argc, sqlite3_value** argv);
void modeStepArg(sqlite3_context* context, int argc, sqlite3_value** argv);  // (x, fraction)
void modeFinal(sqlite3_context* context);
void medianFinal(sqlite3_context* context);
void lowerQuartileFinal(sqlite3_context* context);
void upperQuartileFinal(sqlite3_context* context);
void quantileFinal(sqlite3_context* context);

#endif  // ZARQUEL_SQLITE_FUNCTIONS_AGGREGATE_FUNCTIONS_H_
