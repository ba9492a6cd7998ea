// Text algorithms of the string SQL functions, on byte ranges.
//
// A text is the half-open byte range [begin, end). Nothing here reads or writes outside the
// ranges it is given, whatever the bytes are: malformed UTF-8 is handled, never trusted.
//
// Characters: a character is one lead byte followed by the continuation bytes (0x80 to 0xBF)
// right after it. Any byte can lead, so a stray continuation byte at the start of a text is a
// character of its own (together with the continuation bytes after it).
//
// Code points: utf8_decode reads the lead byte and as many following bytes as the lead byte
// announces (0 to 3). Lead bytes 0x80 to 0xBF and 0xF8 to 0xFF, overlong forms, surrogates,
// U+FFFE and U+FFFF, and a character with fewer bytes than its lead byte announces all decode to
// U+FFFD. Valid UTF-8 decodes to its code points.
#ifndef ZARQUEL_SQLITE_FUNCTIONS_TEXT_RANGES_H_
#define ZARQUEL_SQLITE_FUNCTIONS_TEXT_RANGES_H_

#include <cstdint>

// The replacement character that stands for undecodable input.
constexpr uint32_t kReplacementCharacter = 0xFFFD;

// The start of the character after the one at `p`; requires p < end; never passes `end`.
const unsigned char* utf8_next(const unsigned char* p, const unsigned char* end);

// The number of characters of [p, end).
int64_t utf8_count(const unsigned char* p, const unsigned char* end);

// The position after the first `n` characters of [p, end), or `end` when it has fewer;
// `n` <= 0 gives `p`.
const unsigned char* utf8_skip(const unsigned char* p, const unsigned char* end, int64_t n);

// The code point of the character [p, char_end), where char_end is utf8_next(p, ...).
uint32_t utf8_decode(const unsigned char* p, const unsigned char* char_end);

// Writes the characters of [p, end) in reverse order to `out` (end - p bytes); the bytes inside
// each character keep their order.
void text_reverse(const unsigned char* p, const unsigned char* end, unsigned char* out);

// Writes [p, end) to `out` (end - p bytes) with the first byte and every byte after a run of
// spaces and tabs upper-cased and every other byte lower-cased (default locale).
void text_proper(const unsigned char* p, const unsigned char* end, unsigned char* out);

// The 1-based character position in [hay, hay_end) of the first occurrence of
// [needle, needle_end) that starts at character `start` or later, comparing code points; values
// of `start` below 1 mean 1. 0 when there is none or the needle is empty.
int64_t text_charindex(const unsigned char* needle, const unsigned char* needle_end,
                       const unsigned char* hay, const unsigned char* hay_end, int64_t start);

// The number of bytes that text_filter writes for the same arguments.
uint64_t text_filter_size(const unsigned char* s, const unsigned char* s_end,
                          const unsigned char* set, const unsigned char* set_end);

// Writes, in order, every character of [s, s_end) whose code point occurs in [set, set_end),
// with the bytes of its first occurrence in the set; returns the end of what it wrote.
unsigned char* text_filter(const unsigned char* s, const unsigned char* s_end,
                           const unsigned char* set, const unsigned char* set_end,
                           unsigned char* out);

// The four-character sound code of [p, end) into code[0..3] and a terminating zero in code[4]:
// the first letter upper-cased, then the digits of the letters from that letter on (digit-0
// letters skipped), filled up with '0'; "?000" for a text without letters.
void sound_code(const unsigned char* p, const unsigned char* end, char code[5]);

#endif  // ZARQUEL_SQLITE_FUNCTIONS_TEXT_RANGES_H_
