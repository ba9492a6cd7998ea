/*
 * Turns the count and squared-deviation sum gathered by varianceStep into the standard error of a
 * mean or the half-width of its t interval. The final callbacks ask for the aggregate context with
 * size 0, so a group that never allocated one yields a null pointer and ends as SQL NULL. ciStep
 * checks the level before handing the value on to varianceStep, which works on the same context.
 */
#include "sqlite-functions/confidence_functions.h"

#include <sqlite3.h>

#include <cmath>

#include "sqlite-functions/argument_check.h"
#include "sqlite-functions/student_t.h"

const char kCiLevelError[] = "ci(): the confidence level must lie strictly between 0 and 1";

namespace {

// The standard error of the mean of `moments`; false for fewer than two values.
bool standard_error(const VarianceState* moments, double* sem) {
  if (moments == nullptr || moments->count < 2) return false;
  // For the values 1, 2, 3, m2 is 2 and n is 3, so the result is sqrt(2 / 2 / 3), about 0.577.
  const double n = static_cast<double>(moments->count);
  *sem = std::sqrt(moments->m2 / (n - 1.0) / n);
  return true;
}

// Sets the half-width of the two-sided `level` interval of `moments`, or NULL.
void result_half_width(sqlite3_context* context, const VarianceState* moments, double level) {
  double sem;
  if (!standard_error(moments, &sem)) {
    sqlite3_result_null(context);
    return;
  }
  const double df = static_cast<double>(moments->count - 1);
  sqlite3_result_double(context, student_t_critical_value(level, df) * sem);
}

}  // namespace

void semFinal(sqlite3_context* context) {
  double sem;
  if (standard_error(static_cast<VarianceState*>(sqlite3_aggregate_context(context, 0)), &sem)) {
    sqlite3_result_double(context, sem);
  } else {
    sqlite3_result_null(context);
  }
}

void ci95Final(sqlite3_context* context) {
  result_half_width(context, static_cast<VarianceState*>(sqlite3_aggregate_context(context, 0)),
                    0.95);
}

void ciStep(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 2, "argc==2");
  if (sqlite3_value_numeric_type(argv[1]) == SQLITE_NULL) return;
  const double level = sqlite3_value_double(argv[1]);
  // Runs before x is looked at, so a bad level fails even when x is NULL; 95 is rejected, 0.95
  // passes.
  if (!(level > 0.0 && level < 1.0)) {
    sqlite3_result_error(context, kCiLevelError, -1);
    return;
  }
  auto* state =
      static_cast<ConfidenceState*>(sqlite3_aggregate_context(context, sizeof(ConfidenceState)));
  if (state == nullptr) {
    sqlite3_result_error_nomem(context);
    return;
  }
  if (sqlite3_value_numeric_type(argv[0]) == SQLITE_NULL) return;
  // Must precede varianceStep, which raises the count; the levels of later rows are checked but
  // not kept.
  if (state->moments.count == 0) state->level = level;
  varianceStep(context, 1, argv);
}

void ciFinal(sqlite3_context* context) {
  const auto* state = static_cast<ConfidenceState*>(sqlite3_aggregate_context(context, 0));
  result_half_width(context, state == nullptr ? nullptr : &state->moments,
                    state == nullptr ? 0.0 : state->level);
}
