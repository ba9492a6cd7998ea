// A value on its way into a table: its text, and the number that the text
// stands for when that number is beyond doubt; or NULL.
//
// Engines that store numbers in their own form (SQLite, in columns of
// numeric affinity) turn the text of a number into that form themselves; a
// backend may hand them the number read here instead and save them the
// work. That is only sound where every reading of the text gives the same
// number, so read() is strict: plain decimal notation only, no blanks, and a
// fraction only when the nearest double lies clearly closer than any other
// (SQLite's own conversion is not correctly rounded, so a value that comes
// close to the middle between two doubles stays text).
#ifndef ZARQUEL_SQL_SQL_VALUE_H_
#define ZARQUEL_SQL_SQL_VALUE_H_

#include <cstdint>
#include <string_view>

struct SqlValue {
  enum Kind : unsigned char {
    kText,     // No number, or none beyond doubt: only `text` counts.
    kInteger,  // `integer` holds the number.
    kReal,     // `real` holds the number.
    kNull,     // NULL; `text` is empty and does not count.
  };

  // The text, which counts but for NULL; it need not end in a NUL byte.
  std::string_view text;
  Kind kind = kText;
  union {
    int64_t integer = 0;
    double real;
  };

  // `text` as a value without a number.
  static SqlValue of_text(std::string_view text) {
    SqlValue v;
    v.text = text;
    return v;
  }

  // NULL.
  static SqlValue null() {
    SqlValue v;
    v.kind = kNull;
    return v;
  }

  // `text` with its number, if any:
  // - kInteger for an optional sign ('+' or '-') and digits only, within the
  //   signed 64-bit range;
  // - kReal for an optional sign, digits with an optional decimal point
  //   (at least one digit in all) and an optional exponent (e or E, an
  //   optional sign, at least one digit), when the value is zero, or a whole
  //   number below 2^53, or m / 10^k with a whole m below 2^53 and k at most
  //   21 that lies at least 1/64 of the spacing of doubles away from the
  //   middle between two doubles;
  // - kText for everything else.
  static SqlValue read(std::string_view text);
};

#endif  // ZARQUEL_SQL_SQL_VALUE_H_
