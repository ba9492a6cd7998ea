#include "sqlite-functions/aggregate_functions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sqlite-functions/argument_check.h"

namespace {

// The sample variance of a group, 0.0 for fewer than two values.
double sample_variance(sqlite3_context* context) {
  const auto* state = static_cast<VarianceState*>(sqlite3_aggregate_context(context, 0));
  if (state == nullptr || state->count <= 1) return 0.0;
  return state->m2 / static_cast<double>(state->count - 1);
}

int64_t* int_values(const OrderState* state) { return static_cast<int64_t*>(state->values); }
double* real_values(const OrderState* state) { return static_cast<double*>(state->values); }

// Converts the integers stored so far to doubles, in place and in their order.
void order_to_real(OrderState* state) {
  auto* cells = static_cast<unsigned char*>(state->values);
  for (int64_t i = 0; i < state->count; ++i) {
    int64_t value;
    std::memcpy(&value, cells + i * 8, sizeof value);
    const double real = static_cast<double>(value);
    std::memcpy(cells + i * 8, &real, sizeof real);
  }
  state->is_real = 1;
}

// Makes room for one more cell; false when out of memory (state unchanged). The array doubles,
// so stepping costs amortised constant time; realloc moves large blocks without copying them.
bool reserve_cell(OrderState* state) {
  if (state->count < state->capacity) return true;
  const int64_t capacity = state->capacity == 0 ? 64 : state->capacity * 2;
  void* grown = std::realloc(state->values, static_cast<size_t>(capacity) * 8);
  if (grown == nullptr) return false;
  state->values = grown;
  state->capacity = capacity;
  return true;
}

// Counts `x` (numeric type `type`, not NULL) into the group; `fraction` is the quantile
// argument, null for the other aggregates.
void order_step(sqlite3_context* context, sqlite3_value* x, int type, sqlite3_value* fraction) {
  auto* state = static_cast<OrderState*>(sqlite3_aggregate_context(context, sizeof(OrderState)));
  if (state == nullptr || !reserve_cell(state)) {
    sqlite3_result_error_nomem(context);
    return;
  }
  const bool real_value = type != SQLITE_INTEGER;
  if (state->count == 0) {
    state->is_real = real_value ? 1 : 0;
    if (fraction != nullptr) state->fraction = sqlite3_value_double(fraction);
  } else if (real_value && state->is_real == 0) {
    order_to_real(state);
  }
  if (state->is_real != 0) {
    real_values(state)[state->count] = sqlite3_value_double(x);
  } else {
    int_values(state)[state->count] = sqlite3_value_int64(x);
  }
  ++state->count;
}

// Frees the values of a state.
void free_values(OrderState* state) {
  std::free(state->values);
  state->values = nullptr;
  state->count = 0;
  state->capacity = 0;
}

// The value that covers position `position` of the ascending order of `values`, as the ordered
// counting of equal values defines it: element i covers the positions from i to i + 1, a value
// the positions of all its elements. A position on the border between two distinct values takes
// both, which `Taken` then averages; a position outside 0 .. size takes none. Reorders `values`.
template <typename T>
struct Taken {
  T first;   // the smaller value taken
  T second;  // the larger one; meaningful when hits is 2
  int hits;  // distinct values taken: 0, 1 or 2
};

template <typename T>
Taken<T> select_position(T* values, int64_t size, double position) {
  Taken<T> taken{T(), T(), 0};
  if (!(position >= 0.0 && position <= static_cast<double>(size))) return taken;
  const double floor = std::floor(position);
  const auto index = static_cast<int64_t>(floor);
  if (floor != position || index == 0 || index == size) {
    // Inside one element, or at either end: one element covers the position.
    const int64_t at = index == size ? size - 1 : index;
    std::nth_element(values, values + at, values + size);
    taken.first = values[at];
    taken.hits = 1;
    return taken;
  }
  // On the border between elements index - 1 and index.
  std::nth_element(values, values + index, values + size);
  const T above = values[index];
  const T below = *std::max_element(values, values + index);
  taken.first = below;
  taken.hits = 1;
  if (below < above) {
    taken.second = above;
    taken.hits = 2;
  }
  return taken;
}

// Result of median, quartiles and quantile at `position`; frees the values.
void position_result(sqlite3_context* context, OrderState* state, double position) {
  if (state->values == nullptr) return;
  if (state->is_real != 0) {
    const Taken<double> taken = select_position(real_values(state), state->count, position);
    free_values(state);
    if (taken.hits == 0) return;  // the position lies outside the group: NULL
    // Summed from 0.0 in ascending order, so a zero result is never negative.
    double sum = 0.0;
    sum += taken.first;
    if (taken.hits == 2) sum += taken.second;
    sqlite3_result_double(context, sum / taken.hits);
  } else {
    const Taken<int64_t> taken = select_position(int_values(state), state->count, position);
    free_values(state);
    if (taken.hits == 0) return;
    if (taken.hits == 1) {
      sqlite3_result_int64(context, taken.first);
    } else {
      // The real mean of two integers, summed without integer overflow.
      double sum = 0.0;
      sum += static_cast<double>(taken.first);
      sum += static_cast<double>(taken.second);
      sqlite3_result_double(context, sum / 2);
    }
  }
}

// The most frequent value of a group: `found` is false when several values share the highest
// count. Equal values are those that compare equal (0.0 and -0.0 are one value); the value
// reported is the one that came first in the group.
template <typename T>
struct ModeResult {
  T value;
  bool found;
};

// Bits of a value for hashing, the same for values that compare equal.
uint64_t hash_bits(int64_t value) { return static_cast<uint64_t>(value); }
uint64_t hash_bits(double value) {
  if (value == 0.0) return 0;
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Counts the values in an open-addressing hash table. Gives up (false) once more than one value
// in 32 is distinct: sorting in place then needs no memory beyond the values, and the table
// stays below 16 bytes for every 32 values, 2 bytes a value, while it lives.
template <typename T>
bool mode_by_hashing(const T* values, int64_t size, ModeResult<T>* result) {
  struct Slot {
    T value;
    int64_t count;  // 0: empty
  };
  const int64_t limit = size / 32 + 16;
  size_t capacity = 64;
  std::vector<Slot> slots(capacity, Slot{T(), 0});
  int64_t distinct = 0;
  // Multiplicative hashing: the top bits of the product index a table of a power of two slots.
  auto place = [](std::vector<Slot>& table, T value, int64_t count) -> Slot& {
    const size_t mask = table.size() - 1;
    const int shift = __builtin_clzll(static_cast<unsigned long long>(table.size())) + 1;
    size_t at = static_cast<size_t>((hash_bits(value) * 0x9E3779B97F4A7C15ULL) >> shift);
    while (table[at].count != 0 && !(table[at].value == value)) at = (at + 1) & mask;
    if (table[at].count == 0) table[at].value = value;
    table[at].count += count;
    return table[at];
  };
  for (int64_t i = 0; i < size; ++i) {
    if (place(slots, values[i], 1).count == 1) {
      if (++distinct > limit) return false;
      if (static_cast<size_t>(distinct) * 2 > capacity) {
        capacity *= 2;
        std::vector<Slot> grown(capacity, Slot{T(), 0});
        for (const Slot& slot : slots) {
          if (slot.count != 0) place(grown, slot.value, slot.count);
        }
        slots.swap(grown);
      }
    }
  }
  int64_t best = 0;
  int64_t sharing = 0;
  for (const Slot& slot : slots) {
    if (slot.count > best) {
      best = slot.count;
      sharing = 1;
      result->value = slot.value;
    } else if (slot.count == best && best != 0) {
      ++sharing;
    }
  }
  result->found = sharing == 1;
  return true;
}

// Sorts the values and counts their runs. Reorders `values`.
template <typename T>
ModeResult<T> mode_by_sorting(T* values, int64_t size) {
  ModeResult<T> result{T(), false};
  // Sorting loses which of the equal values 0.0 and -0.0 came first; remember it.
  const T* first_zero = std::find(values, values + size, T(0));
  const T zero = first_zero == values + size ? T(0) : *first_zero;
  std::sort(values, values + size);
  int64_t best = 0;
  for (int64_t begin = 0; begin < size;) {
    int64_t end = begin + 1;
    while (end < size && values[end] == values[begin]) ++end;
    if (end - begin > best) {
      best = end - begin;
      result.value = values[begin] == T(0) ? zero : values[begin];
      result.found = true;
    } else if (end - begin == best) {
      result.found = false;
    }
    begin = end;
  }
  return result;
}

template <typename T>
ModeResult<T> mode_of(T* values, int64_t size) {
  ModeResult<T> result{T(), false};
  if (mode_by_hashing(values, size, &result)) return result;
  return mode_by_sorting(values, size);
}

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

void modeStepArg(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 2, "argc==2");
  const int type = sqlite3_value_numeric_type(argv[0]);
  if (type == SQLITE_NULL || sqlite3_value_numeric_type(argv[1]) == SQLITE_NULL) return;
  order_step(context, argv[0], type, argv[1]);
}

void modeFinal(sqlite3_context* context) {
  OrderState* state = existing_order_state(context);
  if (state == nullptr || state->values == nullptr) return;
  if (state->is_real != 0) {
    const ModeResult<double> mode = mode_of(real_values(state), state->count);
    free_values(state);
    if (mode.found) sqlite3_result_double(context, mode.value);
  } else {
    const ModeResult<int64_t> mode = mode_of(int_values(state), state->count);
    free_values(state);
    if (mode.found) sqlite3_result_int64(context, mode.value);
  }
}

void medianFinal(sqlite3_context* context) {
  OrderState* state = existing_order_state(context);
  if (state == nullptr) return;
  position_result(context, state, static_cast<double>(state->count) * 0.5);
}

void lowerQuartileFinal(sqlite3_context* context) {
  OrderState* state = existing_order_state(context);
  if (state == nullptr) return;
  position_result(context, state, static_cast<double>(state->count) * 0.25);
}

void upperQuartileFinal(sqlite3_context* context) {
  OrderState* state = existing_order_state(context);
  if (state == nullptr) return;
  position_result(context, state, static_cast<double>(state->count * 3) * 0.25);
}

void quantileFinal(sqlite3_context* context) {
  OrderState* state = existing_order_state(context);
  if (state == nullptr) return;
  position_result(context, state, static_cast<double>(state->count) * state->fraction);
}
