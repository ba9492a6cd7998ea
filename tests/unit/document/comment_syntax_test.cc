/*
 * Checks how comments are pulled out of document lines, through table-driven cases that call the
 * collector directly and then through a syntax value. Both tests pass a line index that the call
 * moves on, and compare it even when no comment is found, since a caller depends on it to
 * continue.
 */
#include "document/comment_syntax.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TextLines make(const std::vector<const char*>& lines) {
  TextLines t;
  for (const char* l : lines) t.emplace_back(l);
  return t;
}

// A block comment at the first line of `doc`, or none (`text` null), and the
// line after it.
struct BlockCase {
  const char* name;
  std::vector<const char*> doc;
  const char* text;
  size_t indent;
  // Zero-based index expected after the call, so for a comment that is never closed it equals the
  // number of lines in `doc`.
  size_t next_ln;
};

TEST(CollectBlockComment, TextBetweenTheMarks) {
  // The indent counts characters, not columns: a blank, a tab and two blanks give 4.
  const std::vector<BlockCase> cases = {
      {"one line", {"<!-- SQL SELECT 1 -->"}, "SQL SELECT 1", 0, 1},
      {"blanks before the mark give the indent",
       {" \t  <!--PLOT SELECT 1, 2-->", "after"},
       "PLOT SELECT 1, 2",
       4,
       1},
      {"over several lines, up to the first closing mark",
       {"<!-- TABULAR", "  SELECT a, b", "  FROM t -->", "<!-- --> -->"},
       "TABULAR\n  SELECT a, b\n  FROM t",
       0,
       3},
      {"text after the closing mark is no part of it",
       {"<!-- SQL SELECT 1 --> tail -->", "next"},
       "SQL SELECT 1",
       0,
       1},
      {"an empty comment", {"<!---->"}, "", 0, 1},
      {"the opening mark must start the line", {"text <!-- SQL SELECT 1 -->", "x"}, nullptr, 0, 1},
      {"a line without any mark", {"plain text", "<!-- SQL -->"}, nullptr, 0, 1},
      {"a single dash is not the mark", {"<!- SQL -->"}, nullptr, 0, 1},
      {"never closed: nothing after it can be a comment",
       {"<!-- SQL SELECT 1", "<!-- PLOT SELECT 1, 2", "more"},
       nullptr,
       0,
       3},
  };
  for (const BlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TextLines lines = make(c.doc);
    size_t ln = 0;
    std::string text;
    size_t indent = 0;
    EXPECT_EQ(collect_block_comment(lines, "<!--", "-->", ln, text, indent), c.text != nullptr);
    EXPECT_EQ(ln, c.next_ln);
    // Text and indent are compared only on success; this also keeps a null `c.text` out of the
    // string comparison.
    if (c.text != nullptr) {
      EXPECT_EQ(text, c.text);
      EXPECT_EQ(indent, c.indent);
    }
  }
}

// A syntax value picks the collector: the same lines read as line comments
// of one mark, block comments, or no comment at all.
TEST(CommentSyntax, ChoosesTheCollectorOfItsKind) {
  const TextLines lines = make({"%% SQL SELECT 1,", "%% 2", "# <!-- PLOT", "SELECT 3 -->"});
  struct Case {
    CommentSyntax syntax;
    size_t start;
    bool found;
    size_t next_ln;
    std::string text;
  };
  const std::vector<Case> cases = {
      {CommentSyntax::line('%'), 0, true, 2, "SQL SELECT 1, 2"},
      {CommentSyntax::line('#'), 0, false, 1, ""},
      {CommentSyntax::line('#'), 2, true, 3, "<!-- PLOT"},
      {CommentSyntax::block("<!--", "-->"), 2, false, 3, ""},
      {CommentSyntax::block("#", "-->"), 2, true, 4, "<!-- PLOT\nSELECT 3"},
  };
  for (const Case& c : cases) {
    size_t ln = c.start;
    std::string text;
    size_t indent = 0;
    EXPECT_EQ(c.syntax.collect(lines, ln, text, indent), c.found) << c.start;
    EXPECT_EQ(ln, c.next_ln) << c.start;
    if (c.found) {
      EXPECT_EQ(text, c.text) << c.start;
    }
  }
  size_t ln = 0;
  std::string text;
  size_t indent = 0;
  // The statement both builds the syntax and collects with it, so a throw from either step passes,
  // as does an exception derived from std::logic_error.
  EXPECT_THROW(CommentSyntax::line(';').collect(lines, ln, text, indent), std::logic_error);
}

}  // namespace
