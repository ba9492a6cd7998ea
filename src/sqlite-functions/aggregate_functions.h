// Aggregate statistics SQL functions: sample variance and standard deviation, mode, median,
// quartiles and quantile.
//
// Step and final callbacks in SQLite's aggregate form; the per-group state lives in SQLite's
// zero-filled aggregate context. NULL values are ignored. variance and stdev use the sample
// divisor n - 1 and give 0.0 for fewer than two values. The order statistics keep every value in
// an ordered counting tree owned by the state from the first value until the final callback,
// which always frees it. An all-integer group is computed on 64-bit integers; a group holding
// any other value (real, or text and blobs read as numbers) is computed on doubles, so results
// do not depend on the order of the rows. The only SQL error is SQLite's out-of-memory error.
#ifndef ZARQUEL_SQLITE_FUNCTIONS_AGGREGATE_FUNCTIONS_H_
#define ZARQUEL_SQLITE_FUNCTIONS_AGGREGATE_FUNCTIONS_H_

#include <cstdint>

struct map;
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
  int64_t int_acc;  // integer accumulator; the integer result of mode
  double real_acc;  // real accumulator; the real result of mode
  int64_t count;    // values stepped
  double position;  // target position, set by the final callback
  int64_t passed;   // final visit: values passed so far; mode: highest count so far
  int64_t hits;     // values accumulated; mode: distinct values sharing the highest count
  int64_t is_real;  // 0: values stored as 64-bit integers, 1: as doubles
  map* tree;        // owned; created on the first value, freed by the final callback
  int32_t done;     // the final visit has passed the target position
  double fraction;  // quantile only: the fraction of the first counted row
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
