#include "sqlite-functions/aggregate_functions.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "sqlite-functions/argument_check.h"

namespace {

// The sample variance of a group, 0.0 for fewer than two values.
double sample_variance(sqlite3_context* context) {
  const auto* state = static_cast<VarianceState*>(sqlite3_aggregate_context(context, 0));
  // The count test also covers a context created by rows that were all NULL, and keeps the divisor
  // below from reaching zero.
  if (state == nullptr || state->count <= 1) return 0.0;
  return state->m2 / static_cast<double>(state->count - 1);
}

int32_t* int32_cells(const OrderState* state) { return static_cast<int32_t*>(state->values); }
int64_t* int64_cells(const OrderState* state) { return static_cast<int64_t*>(state->values); }
double* real_cells(const OrderState* state) { return static_cast<double*>(state->values); }

size_t cell_bytes(int64_t cells) { return cells == kInt32Cells ? 4 : 8; }

bool fits_int32(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

// The type of a stepped value: SQLITE_NULL, SQLITE_INTEGER, SQLITE_FLOAT, or for text that reads
// as no number and for blobs, SQLITE_TEXT and SQLITE_BLOB. Text that reads as a number is
// converted in place, as sqlite3_value_numeric_type does; other values are not touched.
int step_type(sqlite3_value* x) {
  const int type = sqlite3_value_type(x);
  return type == SQLITE_TEXT ? sqlite3_value_numeric_type(x) : type;
}

// Converts the values stored so far to the wider cells `cells`, in place and in their order;
// false when out of memory (state unchanged).
bool widen_cells(OrderState* state, int64_t cells) {
  auto* bytes = static_cast<unsigned char*>(state->values);
  if (state->cells == kInt32Cells) {
    bytes =
        static_cast<unsigned char*>(std::realloc(bytes, static_cast<size_t>(state->capacity) * 8));
    if (bytes == nullptr) return false;
    state->values = bytes;
    // From the last value down: the 8 bytes of value i take the place of the 4-byte values 2i
    // and 2i + 1, which are read by then.
    for (int64_t i = state->count - 1; i >= 0; --i) {
      int32_t value;
      std::memcpy(&value, bytes + i * 4, sizeof value);
      if (cells == kRealCells) {
        const double real = value;
        std::memcpy(bytes + i * 8, &real, sizeof real);
      } else {
        const int64_t wide = value;
        std::memcpy(bytes + i * 8, &wide, sizeof wide);
      }
    }
  } else {
    for (int64_t i = 0; i < state->count; ++i) {
      int64_t value;
      std::memcpy(&value, bytes + i * 8, sizeof value);
      const auto real = static_cast<double>(value);
      std::memcpy(bytes + i * 8, &real, sizeof real);
    }
  }
  state->cells = cells;
  return true;
}

// Makes room for one more cell; false when out of memory (state unchanged). The array doubles,
// so stepping costs amortised constant time; realloc moves large blocks without copying them.
bool reserve_cell(OrderState* state) {
  if (state->count < state->capacity) return true;
  const int64_t capacity = state->capacity == 0 ? 64 : state->capacity * 2;
  void* grown =
      std::realloc(state->values, static_cast<size_t>(capacity) * cell_bytes(state->cells));
  if (grown == nullptr) return false;
  state->values = grown;
  state->capacity = capacity;
  return true;
}

// Appends an integer; the first value sets the kind of cells, a later one widens them where it
// must. False when out of memory.
bool append_int(OrderState* state, int64_t value) {
  if (state->count == 0) {
    state->cells = fits_int32(value) ? kInt32Cells : kInt64Cells;
  } else if (state->cells == kInt32Cells && !fits_int32(value) &&
             !widen_cells(state, kInt64Cells)) {
    return false;
  }
  if (!reserve_cell(state)) return false;
  switch (state->cells) {
    case kInt32Cells:
      int32_cells(state)[state->count] = static_cast<int32_t>(value);
      break;
    case kInt64Cells:
      int64_cells(state)[state->count] = value;
      break;
    default:
      real_cells(state)[state->count] = static_cast<double>(value);
      break;
  }
  ++state->count;
  return true;
}

// Appends a double; the integers stored so far become doubles. False when out of memory.
bool append_real(OrderState* state, double value) {
  if (state->count == 0) {
    state->cells = kRealCells;
  } else if (state->cells != kRealCells && !widen_cells(state, kRealCells)) {
    return false;
  }
  if (!reserve_cell(state)) return false;
  real_cells(state)[state->count++] = value;
  return true;
}

// Appends `x` (numeric type `type`, not NULL) when that needs neither memory nor other cells;
// false otherwise, leaving the state unchanged. The step's common case.
inline bool append_in_place(OrderState* state, sqlite3_value* x, int type) {
  if (state->count == state->capacity) return false;
  if (state->cells == kRealCells) {
    real_cells(state)[state->count++] = sqlite3_value_double(x);
    return true;
  }
  if (type != SQLITE_INTEGER) return false;
  const int64_t value = sqlite3_value_int64(x);
  if (state->cells == kInt64Cells) {
    int64_cells(state)[state->count++] = value;
    return true;
  }
  if (!fits_int32(value)) return false;
  int32_cells(state)[state->count++] = static_cast<int32_t>(value);
  return true;
}

// Appends `x` in every case: integers as integers until the first value of another type;
// `fraction`, where given, is read at the first value. False when out of memory.
bool append_value(OrderState* state, sqlite3_value* x, int type, sqlite3_value* fraction) {
  if (state->count == 0 && fraction != nullptr) state->fraction = sqlite3_value_double(fraction);
  if (type == SQLITE_INTEGER && state->cells != kRealCells) {
    return append_int(state, sqlite3_value_int64(x));
  }
  return append_real(state, sqlite3_value_double(x));
}

// Counts `x` (numeric type `type`, not NULL) into the group of `context`; `fraction` is the
// quantile argument, null for the other aggregates.
inline void order_step(sqlite3_context* context, sqlite3_value* x, int type,
                       sqlite3_value* fraction) {
  auto* state = static_cast<OrderState*>(sqlite3_aggregate_context(context, sizeof(OrderState)));
  if (state != nullptr && append_in_place(state, x, type)) return;
  if (state == nullptr || !append_value(state, x, type, fraction)) {
    sqlite3_result_error_nomem(context);
  }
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

// Result of median, quartiles and quantile at `position` of integers `values`, the state's
// cells; frees them.
template <typename T>
void integer_position_result(sqlite3_context* context, OrderState* state, T* values,
                             double position) {
  const Taken<T> taken = select_position(values, state->count, position);
  free_values(state);
  if (taken.hits == 0) return;  // the position lies outside the group: NULL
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

// Result of median, quartiles and quantile at `position`; frees the values.
void position_result(sqlite3_context* context, OrderState* state, double position) {
  if (state->values == nullptr) return;
  if (state->cells == kInt32Cells) {
    integer_position_result(context, state, int32_cells(state), position);
  } else if (state->cells == kInt64Cells) {
    integer_position_result(context, state, int64_cells(state), position);
  } else {
    const Taken<double> taken = select_position(real_cells(state), state->count, position);
    free_values(state);
    if (taken.hits == 0) return;
    // Summed from 0.0 in ascending order, so a zero result is never negative.
    double sum = 0.0;
    sum += taken.first;
    if (taken.hits == 2) sum += taken.second;
    sqlite3_result_double(context, sum / taken.hits);
  }
}

// ---- mode

// Keys of the counting table: equal for values that compare equal (0.0 and -0.0 are one value).
uint64_t int_key(int64_t value) { return static_cast<uint64_t>(value); }
uint64_t real_key(double value) {
  if (value == 0.0) return 0;  // the bits of 0.0
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}
int64_t int_of_key(uint64_t key) { return static_cast<int64_t>(key); }
double real_of_key(uint64_t key, bool negative_zero) {
  if (key == 0) return negative_zero ? -0.0 : 0.0;
  double value;
  std::memcpy(&value, &key, sizeof value);
  return value;
}

// The slot holding `key`, or the empty slot where it belongs. Multiplicative hashing: the top
// bits of the product index the table.
inline CountSlot* find_slot(const CountTable& table, uint64_t key) {
  const auto mask = static_cast<uint64_t>(table.size - 1);
  const int shift = __builtin_clzll(static_cast<unsigned long long>(table.size)) + 1;
  uint64_t at = (key * 0x9E3779B97F4A7C15ULL) >> shift;
  while (table.slots[at].count != 0 && table.slots[at].key != key) at = (at + 1) & mask;
  return &table.slots[at];
}

// Adds `count` to the count of `key`, which may be new: the caller keeps the table at most half
// full. True when the key was new.
bool add_count(CountTable* table, uint64_t key, int64_t count) {
  CountSlot* slot = find_slot(*table, key);
  const bool added = slot->count == 0;
  if (added) {
    slot->key = key;
    ++table->distinct;
  }
  slot->count += count;
  return added;
}

// Moves the keys of `table` into `size` fresh slots, each key converted by `convert` (keys that
// become equal are merged); false when out of memory (table unchanged).
template <typename Convert>
bool rehash(CountTable* table, int64_t size, Convert convert) {
  auto* slots = static_cast<CountSlot*>(std::calloc(static_cast<size_t>(size), sizeof(CountSlot)));
  if (slots == nullptr) return false;
  CountTable grown{slots, size, 0};
  for (int64_t i = 0; i < table->size; ++i) {
    const CountSlot& slot = table->slots[i];
    if (slot.count != 0) add_count(&grown, convert(slot.key), slot.count);
  }
  std::free(table->slots);
  *table = grown;
  return true;
}

bool resize_table(CountTable* table, int64_t size) {
  return rehash(table, size, [](uint64_t key) { return key; });
}

void free_table(CountTable* table) {
  std::free(table->slots);
  *table = CountTable{nullptr, 0, 0};
}

// The key counted most often; `found` is false when several keys share the highest count.
struct ModeKey {
  uint64_t key;
  bool found;
};

ModeKey most_counted(const CountTable& table) {
  ModeKey mode{0, false};
  int64_t best = 0;
  int64_t sharing = 0;
  for (int64_t i = 0; i < table.size; ++i) {
    const int64_t count = table.slots[i].count;
    if (count > best) {
      best = count;
      sharing = 1;
      mode.key = table.slots[i].key;
    } else if (count == best && best != 0) {
      ++sharing;
    }
  }
  mode.found = sharing == 1;
  return mode;
}

// The most frequent value of a group: `found` is false when several values share the highest
// count. The value reported is the one that came first in the group (of 0.0 and -0.0, which are
// one value).
template <typename T>
struct ModeResult {
  T value;
  bool found;
};

template <typename T>
uint64_t key_of(T value) {
  return int_key(value);
}
uint64_t key_of(double value) { return real_key(value); }

// Whether the first zero of `values` is negative.
template <typename T>
bool first_zero_negative(const T*, int64_t) {
  return false;
}
bool first_zero_negative(const double* values, int64_t size) {
  const double* zero = std::find(values, values + size, 0.0);
  return zero != values + size && std::signbit(*zero);
}

// Counts collected values in a hash table. Gives up (false) once more than one value in 32 is
// distinct, or when out of memory: sorting in place then needs no memory beyond the values, and
// the table stays below 16 bytes for every 32 values, 2 bytes a value, while it lives.
template <typename T>
bool mode_by_hashing(const T* values, int64_t size, ModeResult<T>* result) {
  const int64_t limit = size / 32 + 16;
  CountTable table{nullptr, 0, 0};
  if (!resize_table(&table, 64)) return false;
  for (int64_t i = 0; i < size; ++i) {
    if (add_count(&table, key_of(values[i]), 1)) {
      if (table.distinct > limit ||
          (table.distinct * 2 > table.size && !resize_table(&table, table.size * 2))) {
        free_table(&table);
        return false;
      }
    }
  }
  const ModeKey mode = most_counted(table);
  free_table(&table);
  result->found = mode.found;
  if (mode.found) {
    if constexpr (std::is_same_v<T, double>) {
      result->value = real_of_key(mode.key, first_zero_negative(values, size));
    } else {
      result->value = static_cast<T>(int_of_key(mode.key));
    }
  }
  return true;
}

// Sorts the values and counts their runs. Reorders `values`.
template <typename T>
ModeResult<T> mode_by_sorting(T* values, int64_t size) {
  ModeResult<T> result{T(), false};
  // Sorting loses which of the equal values 0.0 and -0.0 came first; remember it.
  const T zero = first_zero_negative(values, size) ? -T(0) : T(0);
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

// The counting table may hold this many slots beyond one for every two values counted: its 16
// bytes a slot then never take more than the values would as 8-byte cells, plus 1 MiB, once it
// has grown (while it grows, the old table is there too). It gives up when it would grow beyond
// that, once more than an eighth to a quarter of the values are distinct (its sizes are powers
// of two).
constexpr int64_t kTableSlack = int64_t{1} << 16;

// Gives up counting: writes every counted value into `state->values`, each key as often as it
// was counted, and frees the table. The order of the values is lost, which only matters for the
// sign of the first zero, and one key stands for all zeros. False when out of memory.
bool collect_counted(ModeState* state) {
  OrderState* values = &state->values;
  const CountTable& table = state->table;
  // The slots are visited with an odd stride, which reaches each of them once: in slot order the
  // keys would come in the order of their hashes, and counting them again at the end would pile
  // them all into the first slots of the growing table there.
  const auto mask = static_cast<uint64_t>(table.size - 1);
  for (uint64_t i = 0; i <= mask; ++i) {
    const CountSlot& slot = table.slots[(i * 0x9E3779B97F4A7C15ULL) & mask];
    for (int64_t k = 0; k < slot.count; ++k) {
      if (!(state->real_keys != 0
                ? append_real(values, real_of_key(slot.key, state->negative_zero != 0))
                : append_int(values, int_of_key(slot.key)))) {
        free_values(values);
        return false;
      }
    }
  }
  free_table(&state->table);
  return true;
}

// Counts `key`, the key of `real` when the keys are doubles'; false, changing nothing, when the
// key is new and the table full.
inline bool count_key(ModeState* state, uint64_t key, double real) {
  CountTable& table = state->table;
  CountSlot* slot = find_slot(table, key);
  if (slot->count == 0) {
    if ((table.distinct + 1) * 2 > table.size) return false;
    slot->key = key;
    ++table.distinct;
    if (key == 0 && state->real_keys != 0) state->negative_zero = std::signbit(real) ? 1 : 0;
  }
  ++slot->count;
  ++state->counted;
  return true;
}

// Counts `x` (numeric type `type`, not NULL) in every case the step's fast path leaves: the first
// value, the first value that is not an integer in an integer table, a new key in a full table,
// and collecting. False when out of memory.
bool mode_count(ModeState* state, sqlite3_value* x, int type) {
  OrderState* values = &state->values;
  if (values->values != nullptr) return append_value(values, x, type, nullptr);
  const bool real_value = type != SQLITE_INTEGER;
  if (state->table.slots == nullptr) {
    if (!resize_table(&state->table, 16)) return false;
    state->real_keys = real_value ? 1 : 0;
  } else if (real_value && state->real_keys == 0) {
    // Integers become doubles; integers that convert to the same double are merged.
    const auto as_real = [](uint64_t key) {
      return real_key(static_cast<double>(int_of_key(key)));
    };
    if (!rehash(&state->table, state->table.size, as_real)) return false;
    state->real_keys = 1;
  }
  const double real = state->real_keys != 0 ? sqlite3_value_double(x) : 0.0;
  const uint64_t key = state->real_keys != 0 ? real_key(real) : int_key(sqlite3_value_int64(x));
  if (count_key(state, key, real)) return true;
  CountTable* table = &state->table;
  if (table->size * 2 > state->counted / 2 + kTableSlack) {
    return collect_counted(state) && append_value(values, x, type, nullptr);
  }
  return resize_table(table, table->size * 2) && count_key(state, key, real);
}

// The mode of the values collected in `state`; frees them.
template <typename T>
void collected_mode_result(sqlite3_context* context, OrderState* state, T* values) {
  const ModeResult<T> mode = mode_of(values, state->count);
  free_values(state);
  if (!mode.found) return;
  if constexpr (std::is_same_v<T, double>) {
    sqlite3_result_double(context, mode.value);
  } else {
    sqlite3_result_int64(context, mode.value);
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
  sqlite3_value* x = argv[0];
  const int type = step_type(x);
  if (type == SQLITE_NULL) return;
  auto* state = static_cast<ModeState*>(sqlite3_aggregate_context(context, sizeof(ModeState)));
  if (state == nullptr) {
    sqlite3_result_error_nomem(context);
    return;
  }
  // The common cases: a value appended to the collected ones, or one counted in a table of keys
  // of its type that has room.
  if (state->values.values != nullptr) {
    if (append_in_place(&state->values, x, type)) return;
  } else if (state->table.slots != nullptr) {
    if (state->real_keys != 0) {
      const double real = sqlite3_value_double(x);
      if (count_key(state, real_key(real), real)) return;
    } else if (type == SQLITE_INTEGER) {
      if (count_key(state, int_key(sqlite3_value_int64(x)), 0.0)) return;
    }
  }
  if (!mode_count(state, x, type)) sqlite3_result_error_nomem(context);
}

void modeFinal(sqlite3_context* context) {
  auto* state = static_cast<ModeState*>(sqlite3_aggregate_context(context, 0));
  if (state == nullptr) return;
  OrderState* values = &state->values;
  if (state->table.slots != nullptr) {
    const ModeKey mode = most_counted(state->table);
    free_table(&state->table);
    if (!mode.found) return;
    if (state->real_keys != 0) {
      sqlite3_result_double(context, real_of_key(mode.key, state->negative_zero != 0));
    } else {
      sqlite3_result_int64(context, int_of_key(mode.key));
    }
  } else if (values->values != nullptr) {
    if (values->cells == kInt32Cells) {
      collected_mode_result(context, values, int32_cells(values));
    } else if (values->cells == kInt64Cells) {
      collected_mode_result(context, values, int64_cells(values));
    } else {
      collected_mode_result(context, values, real_cells(values));
    }
  }
}

void orderStep(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  const int type = step_type(argv[0]);
  if (type == SQLITE_NULL) return;
  order_step(context, argv[0], type, nullptr);
}

void orderStepArg(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 2, "argc==2");
  const int type = step_type(argv[0]);
  if (type == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) return;
  order_step(context, argv[0], type, argv[1]);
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
