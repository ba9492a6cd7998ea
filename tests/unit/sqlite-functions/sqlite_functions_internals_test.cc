// The byte-range text algorithms behind the SQL functions, tested directly. Texts are copied into
// buffers of exactly their size, so a sanitizer build catches any read past the end.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "sqlite-functions/text_ranges.h"

namespace {

// A heap copy of `text` without a terminating zero.
class ExactBuffer {
 public:
  // An empty text makes a zero-length array, so begin() equals end() and the range holds no
  // readable byte. The end pointer refers to the heap block, not to the caller's string, which may
  // go away.
  explicit ExactBuffer(const std::string& text) : bytes_(new unsigned char[text.size()]) {
    std::memcpy(bytes_.get(), text.data(), text.size());
    end_ = bytes_.get() + text.size();
  }
  const unsigned char* begin() const { return bytes_.get(); }
  const unsigned char* end() const { return end_; }

 private:
  std::unique_ptr<unsigned char[]> bytes_;
  const unsigned char* end_;
};

TEST(TextRanges, DecodesCodePoints) {
  // Each text is a single character to utf8_next, including the malformed ones. As an example, C3
  // A9 gives (0x03 << 6) | 0x29 = 0xE9.
  const std::vector<std::pair<std::string, uint32_t>> cases = {
      {"A", 0x41},
      {"\xC3\xA9", 0xE9},
      {"\xE2\x82\xAC", 0x20AC},
      {"\xF0\x9F\x98\x80", 0x1F600},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF},
      {"\xC0\x80", kReplacementCharacter},          // overlong
      {"\xE0\x80\xAF", kReplacementCharacter},      // overlong
      {"\xF0\x80\x80\x80", kReplacementCharacter},  // overlong
      {"\xED\xA0\x80", kReplacementCharacter},      // surrogate
      {"\xEF\xBF\xBE", kReplacementCharacter},
      {"\xEF\xBF\xBF", kReplacementCharacter},
      {"\x80", kReplacementCharacter},  // continuation byte in lead position
      {"\xF8\x88\x80\x80\x80", kReplacementCharacter},
      {"\xFF", kReplacementCharacter},
      {"\xE2\x82", kReplacementCharacter},  // truncated
      {"\xC3", kReplacementCharacter},
  };
  for (const auto& [text, code] : cases) {
    const ExactBuffer buffer(text);
    // The step must consume the whole text: a stray lead byte takes its continuation bytes along,
    // and a truncated character ends at the end of the buffer.
    const unsigned char* end = utf8_next(buffer.begin(), buffer.end());
    EXPECT_EQ(end, buffer.end()) << text;
    EXPECT_EQ(utf8_decode(buffer.begin(), end), code) << text;
  }
}

TEST(TextRanges, CountsAndSkipsCharacters) {
  // A truncated sequence counts as one character, so "abc" plus F0 9F gives 4.
  const std::vector<std::pair<std::string, int64_t>> cases = {
      {"", 0},
      {"abc", 3},
      {"h\xC3\xA9llo", 5},
      {"\xF0\x9F\x98\x80!", 2},
      {"\x80\x80"
       "a",
       2},  // stray continuation bytes form one character
      {"a\xC3", 2},
      {"abc\xF0\x9F", 4},
      {"\xE2\x82", 1},
  };
  for (const auto& [text, count] : cases) {
    const ExactBuffer buffer(text);
    EXPECT_EQ(utf8_count(buffer.begin(), buffer.end()), count) << text;
    // Skipping more characters than there are stops at the end, and a negative count does not
    // move.
    EXPECT_EQ(utf8_skip(buffer.begin(), buffer.end(), count + 5), buffer.end()) << text;
    EXPECT_EQ(utf8_skip(buffer.begin(), buffer.end(), -1), buffer.begin()) << text;
  }
}

TEST(TextRanges, MalformedTextStaysInBounds) {
  const std::vector<std::string> texts = {"\xF0", "ab\xE2\x82", "\x80\xBF", "\xC3\xC3", "x\xFF"};
  for (const std::string& text : texts) {
    const ExactBuffer buffer(text);
    // The extra zero byte is a sentinel. None of the texts contains a zero, so a text byte written
    // one place too far would show.
    std::vector<unsigned char> out(text.size() + 1, 0);
    text_reverse(buffer.begin(), buffer.end(), out.data());
    EXPECT_EQ(out.back(), 0) << text;  // wrote exactly the text's size
    text_proper(buffer.begin(), buffer.end(), out.data());
    // A text searched for in itself must be found at position 1, even when it is malformed.
    EXPECT_EQ(text_charindex(buffer.begin(), buffer.end(), buffer.begin(), buffer.end(), 1), 1)
        << text;
    EXPECT_EQ(text_filter_size(buffer.begin(), buffer.end(), buffer.begin(), buffer.end()),
              text.size())
        << text;
    // Four characters and the terminating zero that strlen relies on.
    char code[5];
    sound_code(buffer.begin(), buffer.end(), code);
    EXPECT_EQ(std::strlen(code), 4u) << text;
  }
}

TEST(TextRanges, FilterCopiesTheBytesOfTheSet) {
  // A truncated character decodes like U+FFFD and is replaced by the set's bytes for it.
  const ExactBuffer s("a\xE2\x82");
  // The literal is split because the letter a is a hex digit and would otherwise be read as part
  // of the escape before it.
  const ExactBuffer set(
      "\xEF\xBF\xBD"
      "a");
  // The result is longer than the three input bytes: 1 for the letter and 3 for the replacement.
  // Output buffers therefore have to be sized by text_filter_size.
  ASSERT_EQ(text_filter_size(s.begin(), s.end(), set.begin(), set.end()), 4u);
  unsigned char out[4];
  EXPECT_EQ(text_filter(s.begin(), s.end(), set.begin(), set.end(), out), out + 4);
  EXPECT_EQ(std::string(out, out + 4), "a\xEF\xBF\xBD");
}

TEST(TextRanges, SoundCodes) {
  // Digits follow the first letter and are filled up with zeros: in "42 lbs" the digits and blank
  // are skipped, then l, b, s give 4, 1, 2, hence L412. Without any letter the code is ?000.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Robert", "R616"},  // the first letter's digit counts, repeats are kept
      {"Rupert", "R616"}, {"Ann", "A550"},    {"Lee", "L400"}, {"Tymczak", "T352"},
      {"  x", "X200"},    {"42 lbs", "L412"}, {"", "?000"},    {"123", "?000"},
  };
  for (const auto& [text, expected] : cases) {
    const ExactBuffer buffer(text);
    char code[5];
    sound_code(buffer.begin(), buffer.end(), code);
    EXPECT_EQ(std::string(code), expected) << text;
  }
}

}  // namespace
