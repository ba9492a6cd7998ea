/*
 * Implements scalar SQL callbacks that borrow their arguments as UTF-8 byte ranges, run the
 * algorithms of text_ranges.h on them and set the result on the context. A NULL text argument ends
 * a callback before a result is set, which SQLite reports as NULL. Callbacks that build new text
 * work out its byte size, take a buffer from result_buffer, fill it and give it away with
 * result_owned; leftFunc and rightFunc cut a piece from the argument and let result_copy duplicate
 * it. A helper that returns false or null has already set the error, so its caller just returns.
 */
#include "sqlite-functions/string_functions.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>

#include "sqlite-functions/argument_check.h"
#include "sqlite-functions/text_ranges.h"

namespace {

// The bytes of a text argument.
struct Text {
  // Both pointers borrow the value's storage, so they hold only until it is converted again or the
  // callback returns.
  const unsigned char* begin;
  const unsigned char* end;
  uint64_t size() const { return static_cast<uint64_t>(end - begin); }
};

bool is_null(sqlite3_value* value) { return sqlite3_value_type(value) == SQLITE_NULL; }

// Reads `value` as text (other storage classes convert by SQLite's rules). False, with SQLite's
// out-of-memory error set, when the conversion fails.
bool text_arg(sqlite3_context* context, sqlite3_value* value, Text* text) {
  // The text call must come first: it may convert the value to UTF-8, and the byte count then
  // describes the converted text.
  const unsigned char* bytes = sqlite3_value_text(value);
  const int size = sqlite3_value_bytes(value);
  if (bytes == nullptr) {
    // An empty blob has no bytes; anything else without bytes failed to convert.
    if (size != 0 || sqlite3_value_type(value) != SQLITE_BLOB) {
      sqlite3_result_error_nomem(context);
      return false;
    }
    // A non-null pointer keeps this a valid zero-length range; a null one would make result_copy
    // give NULL instead of empty text.
    bytes = reinterpret_cast<const unsigned char*>("");
  }
  *text = Text{bytes, bytes + size};
  return true;
}

// A result buffer of `size` bytes plus a terminating zero, or null with the error set: SQLite's
// out-of-memory error beyond what its allocator can give (a signed 32-bit size) or when the
// allocation fails, its too-big error beyond the connection's length limit.
unsigned char* result_buffer(sqlite3_context* context, uint64_t size) {
  if (size >= INT32_MAX) {
    sqlite3_result_error_nomem(context);
    return nullptr;
  }
  const int limit = sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LENGTH, -1);
  if (size > static_cast<uint64_t>(limit)) {
    sqlite3_result_error_toobig(context);
    return nullptr;
  }
  auto* buffer = static_cast<unsigned char*>(sqlite3_malloc64(size + 1));
  if (buffer == nullptr) {
    sqlite3_result_error_nomem(context);
    return nullptr;
  }
  buffer[size] = '\0';
  return buffer;
}

// Hands a buffer from result_buffer to SQLite as the text result.
void result_owned(sqlite3_context* context, unsigned char* buffer, uint64_t size) {
  // Ownership passes here: SQLite calls sqlite3_free on the buffer, even when it rejects the text,
  // so callers must not touch it afterwards.
  sqlite3_result_text64(context, reinterpret_cast<const char*>(buffer), size, sqlite3_free,
                        SQLITE_UTF8);
}

// Sets a copy of [begin, end) as the text result.
void result_copy(sqlite3_context* context, const unsigned char* begin, const unsigned char* end) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes before this returns, needed because the range
  // points into an argument.
  sqlite3_result_text64(context, reinterpret_cast<const char*>(begin),
                        static_cast<sqlite3_uint64>(end - begin), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Where padding goes.
enum class Pad { kLeft, kRight, kCenter };

// Common body of padl, padr and padc.
void pad_text(sqlite3_context* context, sqlite3_value** argv, Pad where) {
  if (is_null(argv[0])) return;
  // A NULL width reads as 0, so the text comes back unpadded instead of giving NULL.
  const sqlite3_int64 width = sqlite3_value_int64(argv[1]);
  if (width < 0) {
    sqlite3_result_error(context, "domain error", -1);
    return;
  }
  Text s;
  if (!text_arg(context, argv[0], &s)) return;
  const int64_t chars = utf8_count(s.begin, s.end);
  if (chars >= width) {
    result_copy(context, s.begin, s.end);
    return;
  }
  const uint64_t spaces = static_cast<uint64_t>(width - chars);
  if (spaces >= INT32_MAX) {
    sqlite3_result_error_nomem(context);
    return;
  }
  // Width counts characters but the buffer counts bytes: 'é' (2 bytes) padded to 4 gets 3 spaces
  // and needs 5 bytes.
  const uint64_t size = s.size() + spaces;
  unsigned char* buffer = result_buffer(context, size);
  if (buffer == nullptr) return;
  // Centring rounds the left share down: 'ab' to width 5 has 3 spaces, 1 left and 2 right.
  const uint64_t left = where == Pad::kLeft ? spaces : where == Pad::kRight ? 0 : spaces / 2;
  std::memset(buffer, ' ', left);
  std::memcpy(buffer + left, s.begin, s.size());
  std::memset(buffer + left + s.size(), ' ', spaces - left);
  result_owned(context, buffer, size);
}

// Sets the result of `transform`, which writes a text of the same size as
// the argument's, or NULL for a NULL argument.
void same_size_text(sqlite3_context* context, sqlite3_value* arg,
                    void (*transform)(const unsigned char*, const unsigned char*, unsigned char*)) {
  if (is_null(arg)) return;
  Text s;
  if (!text_arg(context, arg, &s)) return;
  unsigned char* buffer = result_buffer(context, s.size());
  if (buffer == nullptr) return;
  // The transform must fill all s.size() bytes, since result_buffer sets only the terminator.
  transform(s.begin, s.end, buffer);
  result_owned(context, buffer, s.size());
}

}  // namespace

void replicateFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (argc != 2) return;
  if (is_null(argv[0])) return;
  const sqlite3_int64 times = sqlite3_value_int64(argv[1]);
  if (times < 0) {
    sqlite3_result_error(context, "domain error", -1);
    return;
  }
  Text s;
  if (!text_arg(context, argv[0], &s)) return;
  const uint64_t length = s.size();
  // Dividing avoids overflow in the product below: for 3 bytes the largest count let through is
  // 2147483646 / 3 = 715827882. The length test prevents a division by zero.
  if (length != 0 && static_cast<uint64_t>(times) > (INT32_MAX - 1) / length) {
    sqlite3_result_error_nomem(context);
    return;
  }
  const uint64_t size = length * static_cast<uint64_t>(times);
  unsigned char* buffer = result_buffer(context, size);
  if (buffer == nullptr) return;
  // For an empty text size is 0, so the loop, whose step would be 0, does not start.
  for (uint64_t i = 0; i < size; i += length) std::memcpy(buffer + i, s.begin, length);
  result_owned(context, buffer, size);
}

void charindexFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 3 || argc == 2, "argc==3 ||argc==2");
  if (is_null(argv[0]) || is_null(argv[1])) return;
  Text needle;
  Text hay;
  if (!text_arg(context, argv[0], &needle) || !text_arg(context, argv[1], &hay)) return;
  // A NULL start reads as 0, which text_charindex treats as 1.
  const sqlite3_int64 start = argc == 3 ? sqlite3_value_int64(argv[2]) : 1;
  sqlite3_result_int64(context,
                       text_charindex(needle.begin, needle.end, hay.begin, hay.end, start));
}

void leftFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 2, "argc==2");
  if (is_null(argv[0]) || is_null(argv[1])) return;
  const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
  Text s;
  if (!text_arg(context, argv[0], &s)) return;
  // 'héllo' with n = 2 ends after 3 bytes; n <= 0 gives an empty text.
  result_copy(context, s.begin, utf8_skip(s.begin, s.end, n));
}

void rightFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 2, "argc==2");
  if (is_null(argv[0]) || is_null(argv[1])) return;
  const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
  Text s;
  if (!text_arg(context, argv[0], &s)) return;
  // Returning here also keeps chars - n below from overflowing for a hugely negative n.
  if (n <= 0) {
    result_copy(context, s.end, s.end);
    return;
  }
  const int64_t chars = utf8_count(s.begin, s.end);
  // 'hello' with n = 2 has 5 characters, skips 3 and leaves 'lo'.
  const int64_t skip = chars > n ? chars - n : 0;
  result_copy(context, utf8_skip(s.begin, s.end, skip), s.end);
}

void reverseFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(1 == argc, "1==argc");
  same_size_text(context, argv[0], text_reverse);
}

void properFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 1, "argc==1");
  same_size_text(context, argv[0], text_proper);
}

void padlFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 2, "argc==2");
  pad_text(context, argv, Pad::kLeft);
}

void padrFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 2, "argc==2");
  pad_text(context, argv, Pad::kRight);
}

void padcFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 2, "argc==2");
  pad_text(context, argv, Pad::kCenter);
}

void strfilterFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 2, "argc==2");
  if (is_null(argv[0]) || is_null(argv[1])) return;
  Text s;
  Text set;
  if (!text_arg(context, argv[0], &s) || !text_arg(context, argv[1], &set)) return;
  // The sizing and writing passes must get the same arguments, or the buffer would not fit.
  // 'hello' filtered by 'lo' keeps 'llo', 3 bytes.
  const uint64_t size = text_filter_size(s.begin, s.end, set.begin, set.end);
  unsigned char* buffer = result_buffer(context, size);
  if (buffer == nullptr) return;
  text_filter(s.begin, s.end, set.begin, set.end, buffer);
  result_owned(context, buffer, size);
}

void differenceFunc(sqlite3_context* context, int argc, sqlite3_value** argv) {
  ZQ_CHECK_ARGC(argc == 2, "argc==2");
  if (is_null(argv[0]) || is_null(argv[1])) return;
  Text a;
  Text b;
  if (!text_arg(context, argv[0], &a) || !text_arg(context, argv[1], &b)) return;
  char code_a[5];
  char code_b[5];
  sound_code(a.begin, a.end, code_a);
  sound_code(b.begin, b.end, code_b);
  int same = 0;
  // Counts equal positions, 0 to 4: 'Robert' gives R616 and 'Rubin' R615, so the result is 3. Two
  // texts without letters both give ?000 and score 4.
  for (int i = 0; i < 4; ++i) same += code_a[i] == code_b[i];
  sqlite3_result_int(context, same);
}
