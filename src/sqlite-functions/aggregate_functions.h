// Aggregate statistics SQL functions: sample variance and standard deviation, mode, median,
// quartiles and quantile.
//
// Step and final callbacks in SQLite's aggregate form; the per-group state lives in SQLite's
// zero-filled aggregate context and owns its memory from the first value until the final
// callback, which always frees it. NULL values are ignored. variance and stdev use the sample
// divisor n - 1 and give 0.0 for fewer than two values. median, the quartiles and quantile keep
// every value of the group in one flat array, 4 bytes each while all are integers of 32 bits and
// 8 bytes otherwise, and select their result in place in linear time. mode counts the distinct
// values in a hash table as they come; when many values turn out distinct it keeps the values
// instead (the table, once grown, never takes more memory than they would as 8-byte cells,
// plus 1 MiB) and
// counts them at the end, sorting when hashing would take more memory. An all-integer group is
// computed on 64-bit integers; a group holding any other value (real, or text and blobs read as
// numbers) is computed on doubles, so results do not depend on the order of the rows. The only SQL
// error is SQLite's out-of-memory error.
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

// The kinds of cells of an OrderState: every value of a group as a 32-bit integer while all of
// them are integers that fit, as a 64-bit integer while all are integers, else as a double.
enum OrderCells : int64_t { kInt32Cells, kInt64Cells, kRealCells };

// Aggregate context of median, the quartiles and quantile; mode's values once it stops counting.
struct OrderState {
  void* values;      // owned: `capacity` cells of kind `cells`; null before the first value
  int64_t count;     // values stepped, in the first `count` cells
  int64_t capacity;  // cells allocated for `values`
  int64_t cells;     // an OrderCells, set by the first value
  double fraction;   // quantile only: the fraction of the first counted row
};

// A slot of mode's counting table: a value's key (an integer's bits, or a double's with -0.0
// read as 0.0) and how often it came.
struct CountSlot {
  uint64_t key;
  int64_t count;  // 0: the slot is empty
};

// An open-addressing hash table of keys, at most half full.
struct CountTable {
  CountSlot* slots;  // owned: `size` slots, a power of two; null before the first key
  int64_t size;
  int64_t distinct;  // slots in use
};

// Aggregate context of mode: counting while `table.slots` is set, else collecting into `values`.
struct ModeState {
  CountTable table;       // the distinct values and their counts
  int64_t counted;        // values counted in the table
  int64_t real_keys;      // 0: the keys are integers', 1: doubles'
  int64_t negative_zero;  // 1: the first zero counted as a double was -0.0
  OrderState values;      // every value, once counting gave up
};

void varianceStep(sqlite3_context* context, int argc, sqlite3_value** argv);
void varianceFinal(sqlite3_context* context);
void stdevFinal(sqlite3_context* context);

void modeStep(sqlite3_context* context, int argc, sqlite3_value** argv);
void modeFinal(sqlite3_context* context);

// The steps of median and the quartiles (x), and of quantile (x, fraction).
void orderStep(sqlite3_context* context, int argc, sqlite3_value** argv);
void orderStepArg(sqlite3_context* context, int argc, sqlite3_value** argv);
void medianFinal(sqlite3_context* context);
void lowerQuartileFinal(sqlite3_context* context);
void upperQuartileFinal(sqlite3_context* context);
void quantileFinal(sqlite3_context* context);

#endif  // ZARQUEL_SQLITE_FUNCTIONS_AGGREGATE_FUNCTIONS_H_
