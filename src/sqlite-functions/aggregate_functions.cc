/*
 * Reduces the values of an SQL group to one statistic. varianceStep folds each value into a
 * running mean, from which varianceFinal and stdevFinal take their result; modeStep and
 * modeStepArg send values through order_step into a counting tree. The order finals walk that tree
 * in ascending order with a visitor that keeps its progress in the same OrderState, then free the
 * tree and set the result. The walk relies on `passed` and `hits` still being zero, so a state
 * serves one final call.
 */
#include "sqlite-functions/aggregate_functions.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>

#include "sqlite-functions/argument_check.h"
#include "sqlite-functions/ordered_tree.h"

namespace {

// The cell carries no type of its own: this reading is valid only while the tree holds integers,
// that is, while `is_real` is 0.
int64_t cell_int(const void* cell) {
  int64_t value;
  std::memcpy(&value, cell, sizeof value);
  return value;
}

double cell_double(const void* cell) {
  double value;
  std::memcpy(&value, cell, sizeof value);
  return value;
}

// The sample variance of a group, 0.0 for fewer than two values.
double sample_variance(sqlite3_context* context) {
  const auto* state = static_cast<VarianceState*>(sqlite3_aggregate_context(context, 0));
  // The count test also covers a context created by rows that were all NULL, and keeps the divisor
  // below from reaching zero.
  if (state == nullptr || state->count <= 1) return 0.0;
  return state->m2 / static_cast<double>(state->count - 1);
}

// Carries the integer tree of a state into a new tree of doubles.
struct Conversion {
  map* target;
  bool failed;
};

void convert_visit(const void* cell, int64_t count, void* arg) {
  auto* conversion = static_cast<Conversion*>(arg);
  if (conversion->failed) return;
  const double value = static_cast<double>(cell_int(cell));
  // Integers that round to the same double, such as 2^53 and 2^53 + 1, meet in one node and their
  // counts add up.
  if (map_add(conversion->target, &value, count) != 0) conversion->failed = true;
}

// Switches a state that holds integers to doubles; false when out of memory (state unchanged).
bool order_to_real(OrderState* state) {
  map real_tree = map_make(double_cmp);
  Conversion conversion{&real_tree, false};
  map_iterate(state->tree, convert_visit, &conversion);
  if (conversion.failed) {
    map_destroy(&real_tree);
    return false;
  }
  // Released only once the copy is complete, so a failure above still leaves the integer tree to
  // the final callback.
  map_destroy(state->tree);
  *state->tree = real_tree;
  state->is_real = 1;
  return true;
}

// Counts `x` (numeric type `type`, not NULL) into the group; `fraction` is the quantile
// argument, null for the other aggregates.
void order_step(sqlite3_context* context, sqlite3_value* x, int type, sqlite3_value* fraction) {
  auto* state = static_cast<OrderState*>(sqlite3_aggregate_context(context, sizeof(OrderState)));
  if (state == nullptr) {
    sqlite3_result_error_nomem(context);
    return;
  }
  const bool real_value = type != SQLITE_INTEGER;
  // The first value fixes the representation; a later real converts the whole tree, while a later
  // integer joins a real tree as a double.
  if (state->tree == nullptr) {
    state->tree = static_cast<map*>(xcalloc(1, sizeof(map), "order_step"));
    if (state->tree == nullptr) {
      sqlite3_result_error_nomem(context);
      return;
    }
    *state->tree = map_make(real_value ? double_cmp : int_cmp);
    state->is_real = real_value ? 1 : 0;
    if (fraction != nullptr) state->fraction = sqlite3_value_double(fraction);
  } else if (real_value && state->is_real == 0 && !order_to_real(state)) {
    sqlite3_result_error_nomem(context);
    return;
  }
  int status;
  if (state->is_real != 0) {
    const double value = sqlite3_value_double(x);
    status = map_insert(state->tree, &value);
  } else {
    const int64_t value = sqlite3_value_int64(x);
    status = map_insert(state->tree, &value);
  }
  if (status != 0) {
    sqlite3_result_error_nomem(context);
    return;
  }
  // Reached only after a successful insertion, so `count` equals the sum of the tree's counts, on
  // which the target positions rest.
  ++state->count;
}

// Frees the tree of a state.
void free_tree(OrderState* state) {
  map_destroy(state->tree);
  xfree(state->tree);
  state->tree = nullptr;
}

// `passed` starts at 0, below every stored count, so the first cell always takes the lead. Counts
// 2, 3, 3 end with `hits` 2, a tie; counts 3, 3, 4 end with `hits` back at 1.
void mode_visit(const void* cell, int64_t count, void* arg) {
  auto* state = static_cast<OrderState*>(arg);
  if (count == state->passed) {
    ++state->hits;
  } else if (count > state->passed) {
    if (state->is_real != 0) {
      state->real_acc = cell_double(cell);
    } else {
      state->int_acc = cell_int(cell);
    }
    state->passed = count;
    state->hits = 1;
  }
}

// Takes each value whose span from `passed` to `passed + count` touches the position, ends
// included. For 1, 2, 3, 4 the median position 2 touches value 2 (span 1 to 2) and value 3 (span 2
// to 3), giving 2.5. For 1, 2, 3 the position 1.5 touches only value 2, which stays an integer.
void position_visit(const void* cell, int64_t count, void* arg) {
  auto* state = static_cast<OrderState*>(arg);
  if (state->done != 0) return;
  if (static_cast<double>(state->passed + count) >= state->position) {
    if (static_cast<double>(state->passed) <= state->position) {
      ++state->hits;
      if (state->is_real != 0) {
        state->real_acc += cell_double(cell);
      } else {
        // The first value taken is kept exact; a second one (a position on the border between
        // two values) makes the result their real mean, summed without integer overflow.
        if (state->hits == 1) state->int_acc = cell_int(cell);
        state->real_acc += static_cast<double>(cell_int(cell));
      }
    } else {
      state->done = 1;
      return;
    }
  }
  state->passed += count;
}

// Result of median, quartiles and quantile once `position` is set.
void positionFinal(sqlite3_context* context, OrderState* state) {
  if (state->tree == nullptr) return;
  state->done = 0;
  map_iterate(state->tree, position_visit, state);
  free_tree(state);
  if (state->hits == 0) return;  // the position lies outside the group: NULL
  if (state->is_real == 0 && state->hits == 1) {
    sqlite3_result_int64(context, state->int_acc);
  } else {
    sqlite3_result_double(context, state->real_acc / static_cast<double>(state->hits));
  }
}

// Size 0 asks for the existing context without creating one, so null means that no row was
// counted.
OrderState* existing_order_state(sqlite3_context* context) {
  return static_cast<OrderState*>(sqlite3_aggregate_context(context, 0));
}

}  // namespace

void varianceStep(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  auto* state =
      static_cast<VarianceState*>(sqlite3_aggregate_context(context, sizeof(VarianceState)));
  if (state == nullptr) {
    sqlite3_result_error_nomem(context);
    return;
  }
  if (sqlite3_value_numeric_type(argv[0]) == SQLITE_NULL) return;
  ++state->count;
  const double x = sqlite3_value_double(argv[0]);
  // The deviation from the old mean is multiplied by that from the new one, so the mean must
  // change between the two uses. For 2, 4, 6 the mean runs 2, 3, 4 and `m2` 0, 2, 8, giving the
  // variance 8 / 2 = 4.
  const double delta = x - state->mean;
  state->mean += delta / static_cast<double>(state->count);
  state->m2 += (x - state->mean) * delta;
}

void varianceFinal(sqlite3_context* context) {
  sqlite3_result_double(context, sample_variance(context));
}

void stdevFinal(sqlite3_context* context) {
  sqlite3_result_double(context, std::sqrt(sample_variance(context)));
}

void modeStep(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  const int type = sqlite3_value_numeric_type(argv[0]);
  if (type == SQLITE_NULL) return;
  order_step(context, argv[0], type, nullptr);
}

// A row counts only when both arguments are non-NULL, so a NULL fraction drops its value from the
// group as well.
void modeStepArg(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 2, "argc==2");
  const int type = sqlite3_value_numeric_type(argv[0]);
  if (type == SQLITE_NULL || sqlite3_value_numeric_type(argv[1]) == SQLITE_NULL) return;
  order_step(context, argv[0], type, argv[1]);
}

void modeFinal(sqlite3_context* context) {
  OrderState* state = existing_order_state(context);
  if (state == nullptr || state->tree == nullptr) return;
  map_iterate(state->tree, mode_visit, state);
  free_tree(state);
  if (state->hits != 1) return;  // several values share the highest count: NULL
  if (state->is_real != 0) {
    sqlite3_result_double(context, state->real_acc);
  } else {
    sqlite3_result_int64(context, state->int_acc);
  }
}

void medianFinal(sqlite3_context* context) {
  OrderState* state = existing_order_state(context);
  if (state == nullptr) return;
  state->position = static_cast<double>(state->count) * 0.5;
  positionFinal(context, state);
}

// Four values put the position at 1, on a border, so the result is the mean of the first two; five
// put it at 1.25, inside the second value.
void lowerQuartileFinal(sqlite3_context* context) {
  OrderState* state = existing_order_state(context);
  if (state == nullptr) return;
  state->position = static_cast<double>(state->count) * 0.25;
  positionFinal(context, state);
}

void upperQuartileFinal(sqlite3_context* context) {
  OrderState* state = existing_order_state(context);
  if (state == nullptr) return;
  state->position = static_cast<double>(state->count * 3) * 0.25;
  positionFinal(context, state);
}

// A fraction of 0 gives the smallest value and 1 the largest; below 0 or above 1 the position
// touches no value and the result is NULL.
void quantileFinal(sqlite3_context* context) {
  OrderState* state = existing_order_state(context);
  if (state == nullptr) return;
  state->position = static_cast<double>(state->count) * state->fraction;
  positionFinal(context, state);
}
