/*
 * Splits byte ranges into characters with utf8_next and turns each span into a code point with
 * utf8_decode. Searching and filtering compare code points, so characters that decode to
 * kReplacementCharacter match one another. Reversal needs only the boundaries, while
 * capitalisation and the sound code work on single bytes. Nothing is allocated or kept between
 * calls: callers supply the output buffers, sized for filtering by text_filter_size.
 */
#include "sqlite-functions/text_ranges.h"

#include <cctype>
#include <cstring>

namespace {

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Extra bytes announced by a lead byte; -1 for a byte that cannot lead.
int extra_bytes(unsigned char lead) {
  if (lead < 0x80) return 0;
  if (lead < 0xC0) return -1;
  if (lead < 0xE0) return 1;
  if (lead < 0xF0) return 2;
  if (lead < 0xF8) return 3;
  return -1;
}

// What the combined bytes of a k-byte character exceed its code point by.
constexpr uint32_t kDecodeOffset[4] = {0, 12416, 925824, 63447168};
// The smallest code point that needs k extra bytes.
constexpr uint32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};

// The character that starts in [set, set_end) with code point `code`, or null.
const unsigned char* find_code(const unsigned char* set, const unsigned char* set_end,
                               uint32_t code, const unsigned char** found_end) {
  // The set is scanned from its start for each character looked up, so the first of duplicate
  // entries wins.
  for (const unsigned char* p = set; p < set_end;) {
    const unsigned char* next = utf8_next(p, set_end);
    if (utf8_decode(p, next) == code) {
      *found_end = next;
      return p;
    }
    p = next;
  }
  return nullptr;
}

// The sound-code digit of a byte, by its low seven bits; 0 for letters without one.
char sound_digit(unsigned char byte) {
  // The mask folds bytes from 0x80 up onto ASCII: 0xC3 counts as 'C' and gives '2'.
  switch (std::toupper(byte & 0x7F)) {
    case 'B':
    case 'F':
    case 'P':
    case 'V':
      return '1';
    case 'C':
    case 'G':
    case 'J':
    case 'K':
    case 'Q':
    case 'S':
    case 'X':
    case 'Z':
      return '2';
    case 'D':
    case 'T':
      return '3';
    case 'L':
      return '4';
    case 'M':
    case 'N':
      return '5';
    case 'R':
      return '6';
    default:
      return 0;
  }
}

}  // namespace

const unsigned char* utf8_next(const unsigned char* p, const unsigned char* end) {
  // Stepping once unconditionally guarantees progress even on a stray continuation byte, and is
  // why p < end is required.
  ++p;
  while (p < end && is_continuation(*p)) ++p;
  return p;
}

int64_t utf8_count(const unsigned char* p, const unsigned char* end) {
  int64_t count = 0;
  for (; p < end; p = utf8_next(p, end)) ++count;
  return count;
}

const unsigned char* utf8_skip(const unsigned char* p, const unsigned char* end, int64_t n) {
  for (; n > 0 && p < end; --n) p = utf8_next(p, end);
  return p;
}

uint32_t utf8_decode(const unsigned char* p, const unsigned char* char_end) {
  const int k = extra_bytes(*p);
  // E2 82 has one following byte where two are announced, so it is rejected before p[i] could read
  // past the character.
  if (k < 0 || char_end - p - 1 < k) return kReplacementCharacter;
  uint32_t code = *p;
  for (int i = 1; i <= k; ++i) code = (code << 6) + p[i];
  // The sum still holds the marker bits of each byte, removed here in one step: C3 A9 gives 195 *
  // 64 + 169 = 12649, less 12416 is 233, U+00E9.
  code -= kDecodeOffset[k];
  // Overlong forms fall below kSmallest: C1 81 gives 65, under 0x80.
  if (code < kSmallest[k] || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
      code == 0xFFFF) {
    return kReplacementCharacter;
  }
  return code;
}

void text_reverse(const unsigned char* p, const unsigned char* end, unsigned char* out) {
  // Filling from the back lets a forward walk reverse the order: 61 C3 A9 becomes C3 A9 61.
  unsigned char* write = out + (end - p);
  while (p < end) {
    const unsigned char* next = utf8_next(p, end);
    write -= next - p;
    std::memcpy(write, p, static_cast<size_t>(next - p));
    p = next;
  }
}

void text_proper(const unsigned char* p, const unsigned char* end, unsigned char* out) {
  bool word_start = true;
  for (; p < end; ++p, ++out) {
    // Only a space or tab starts a new word: "o'neil mc-DONALD" becomes "O'neil Mc-donald".
    if (*p == ' ' || *p == '\t') {
      *out = *p;
      word_start = true;
    } else {
      *out = static_cast<unsigned char>(word_start ? std::toupper(*p) : std::tolower(*p));
      word_start = false;
    }
  }
}

int64_t text_charindex(const unsigned char* needle, const unsigned char* needle_end,
                       const unsigned char* hay, const unsigned char* hay_end, int64_t start) {
  if (needle >= needle_end) return 0;
  int64_t position = start < 1 ? 1 : start;
  // Positions count from the start of the haystack, so 'lo' in 'hello' is 4 whether the search
  // begins at 1 or 4. A start past the end gives 0.
  const unsigned char* h = utf8_skip(hay, hay_end, position - 1);
  for (; h < hay_end; h = utf8_next(h, hay_end), ++position) {
    const unsigned char* a = needle;
    const unsigned char* b = h;
    while (a < needle_end && b < hay_end) {
      const unsigned char* a_next = utf8_next(a, needle_end);
      const unsigned char* b_next = utf8_next(b, hay_end);
      if (utf8_decode(a, a_next) != utf8_decode(b, b_next)) break;
      a = a_next;
      b = b_next;
    }
    // Must be tested before the haystack's end, as a match on the last characters reaches both
    // ends at once.
    if (a == needle_end) return position;
    if (b == hay_end) return 0;  // the rest of the haystack is shorter than the needle
  }
  return 0;
}

uint64_t text_filter_size(const unsigned char* s, const unsigned char* s_end,
                          const unsigned char* set, const unsigned char* set_end) {
  uint64_t size = 0;
  for (const unsigned char* p = s; p < s_end;) {
    const unsigned char* next = utf8_next(p, s_end);
    const unsigned char* found_end = nullptr;
    const unsigned char* found = find_code(set, set_end, utf8_decode(p, next), &found_end);
    // Counts the set's bytes, not the text's, because text_filter copies those; the lengths can
    // differ for malformed characters.
    if (found != nullptr) size += static_cast<uint64_t>(found_end - found);
    p = next;
  }
  return size;
}

unsigned char* text_filter(const unsigned char* s, const unsigned char* s_end,
                           const unsigned char* set, const unsigned char* set_end,
                           unsigned char* out) {
  for (const unsigned char* p = s; p < s_end;) {
    const unsigned char* next = utf8_next(p, s_end);
    const unsigned char* found_end = nullptr;
    const unsigned char* found = find_code(set, set_end, utf8_decode(p, next), &found_end);
    if (found != nullptr) {
      std::memcpy(out, found, static_cast<size_t>(found_end - found));
      out += found_end - found;
    }
    p = next;
  }
  return out;
}

void sound_code(const unsigned char* p, const unsigned char* end, char code[5]) {
  while (p < end && !std::isalpha(*p)) ++p;
  if (p == end) {
    std::memcpy(code, "?000", 5);
    return;
  }
  int length = 0;
  code[length++] = static_cast<char>(std::toupper(*p));
  // p still stands on the first letter, so its own digit counts: 'Robert' gives R616, and 'Lee'
  // gives L4, filled up to L400.
  for (; length < 4 && p < end; ++p) {
    const char digit = sound_digit(*p);
    if (digit != 0) code[length++] = digit;
  }
  while (length < 4) code[length++] = '0';
  code[4] = '\0';
}
