#include "util/document_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "unit/test_support.h"

namespace {

// file_holds compares block by block; texts around a block's size show a
// block boundary handled wrongly.
TEST(FileHolds, TrueOnlyForTheSameBytes) {
  const ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string file = dir.path() + "/doc.tex";
  const std::string big(65536 * 2 + 7, 'x');
  std::string changed_late = big;
  changed_late[65536 + 3] = 'y';
  struct Case {
    std::string on_disk;
    std::string content;
    bool holds;
  };
  const std::vector<Case> cases = {
      {"", "", true},
      {"abc\n", "abc\n", true},
      {"abc\n", "abd\n", false},
      {"abc\n", "abc", false},
      {"abc", "abc\n", false},
      {"", "a", false},
      {big, big, true},
      {big, changed_late, false},
      {big, big.substr(0, 65536), false},
      {big.substr(0, 65536), big, false},
  };
  for (const Case& c : cases) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.on_disk;
    EXPECT_EQ(file_holds(file, c.content), c.holds)
        << c.on_disk.size() << " bytes on disk, " << c.content.size() << " expected";
    std::string read;
    ASSERT_EQ(read_file(file, read), 0);
    EXPECT_EQ(read, c.on_disk);
  }
  EXPECT_FALSE(file_holds(dir.path() + "/missing.tex", ""));
  EXPECT_FALSE(file_holds(dir.path(), ""));  // a directory
}

// The same for a text in pieces, whose ends fall anywhere in a block.
TEST(FileHolds, ComparesATextInPiecesAcrossTheirEnds) {
  const ScratchDir dir;
  ASSERT_FALSE(dir.path().empty());
  const std::string file = dir.path() + "/doc.tex";
  std::string text;
  for (int i = 0; text.size() < 65536 * 2 + 100; ++i) text += "line " + std::to_string(i) + "\n";
  std::ofstream(file, std::ios::binary) << text;
  // `whole` cut at `cuts`, each piece out of a buffer of its own.
  const auto in_pieces = [](const std::string& whole, const std::vector<size_t>& cuts) {
    std::vector<TextPieces::Owner> owners;
    std::vector<std::string_view> views;
    size_t at = 0;
    for (const size_t cut : cuts) {
      const auto piece = std::make_shared<const std::string>(whole.substr(at, cut - at));
      owners.push_back(piece);
      views.emplace_back(*piece);
      at = cut;
    }
    TextPieces pieces(owners);
    for (const std::string_view view : views) pieces.append(view);
    return pieces;
  };
  const std::vector<std::vector<size_t>> cuts = {
      {text.size()},
      {1, 65535, 65536, 65537, text.size()},
      {100, 131072, text.size() - 1, text.size()},
  };
  // Each way of cutting: the text itself, then with a byte changed, left
  // out at the end, added at the end.
  for (const std::vector<size_t>& c : cuts) {
    SCOPED_TRACE(testing::PrintToString(c));
    EXPECT_TRUE(file_holds(file, in_pieces(text, c)));
    std::string changed = text;
    changed[65536] = '#';
    EXPECT_FALSE(file_holds(file, in_pieces(changed, c)));
    std::vector<size_t> shorter = c;
    shorter.back() -= 1;
    EXPECT_FALSE(file_holds(file, in_pieces(text, shorter)));
    std::vector<size_t> longer = c;
    longer.push_back(c.back() + 1);
    EXPECT_FALSE(file_holds(file, in_pieces(text + "x", longer)));
  }
}

}  // namespace
