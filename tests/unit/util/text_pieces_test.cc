/*
 * Checks that TextPieces joins views that touch in memory, compares by its bytes whatever the
 * piece boundaries, and can still be read once the caller's handles to the buffers are gone.
 */
#include "util/text_pieces.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

TEST(TextPieces, PiecesThatMeetInMemoryAreJoined) {
  const auto buffer = std::make_shared<const std::string>("abcdef");
  const std::string_view all = *buffer;
  TextPieces text({buffer});
  text.append(all.substr(0, 2));
  text.append(all.substr(2, 1));  // goes on where "ab" ends
  // An empty view adds no piece, or the count below would be four.
  text.append("");
  text.append(all.substr(4, 2));  // "d" is left out
  // This lies before "ef" in the buffer, so it starts a piece of its own.
  text.append(all.substr(0, 1));
  ASSERT_EQ(text.pieces().size(), 3u);
  EXPECT_EQ(text.pieces()[0], "abc");
  EXPECT_EQ(text.pieces()[1], "ef");
  EXPECT_EQ(text.pieces()[2], "a");
  EXPECT_EQ(text.size(), 6u);
  EXPECT_EQ(text.str(), "abcefa");
}

TEST(TextPieces, EqualOnlyToTheSameBytes) {
  const auto buffer = std::make_shared<const std::string>("abcdef");
  const std::string_view all = *buffer;
  TextPieces text({buffer});
  text.append(all.substr(3));
  text.append(all.substr(0, 3));
  EXPECT_TRUE(text == "defabc");
  // Too short, too long, wrong at either end, empty, and the order the bytes have in the buffer.
  for (const char* other : {"defab", "defabcd", "defabd", "xefabc", "", "abcdef"}) {
    EXPECT_TRUE(text != other) << other;
  }
  EXPECT_TRUE(TextPieces() == "");
  EXPECT_TRUE(TextPieces(std::string()).empty());
  EXPECT_TRUE(TextPieces(std::string("xyz")) == "xyz");
}

// The pieces view buffers that the text keeps: they outlive their maker's
// handles, in copies too.
TEST(TextPieces, KeepsItsBuffers) {
  TextPieces copy;
  {
    auto buffer = std::make_shared<const std::string>(std::string(1000, 'x') + "end");
    TextPieces text({buffer});
    text.append(std::string_view(*buffer).substr(990));
    buffer.reset();
    // The block's end destroys text, which leaves copy to keep the buffer alive.
    copy = text;
  }
  EXPECT_EQ(copy.str(), "xxxxxxxxxxend");
}

}  // namespace
