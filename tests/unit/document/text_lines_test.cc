#include "document/text_lines.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TextLines make(std::initializer_list<const char*> lines) {
  TextLines t;
  for (const char* l : lines) t.emplace_back(l);
  return t;
}

struct CommentCase {
  std::vector<const char*> doc;
  size_t start;
  bool found;
  size_t next_ln;
  std::string text;
  size_t indent;
};

TEST(CollectComment, BlocksTextAndIndent) {
  const std::vector<CommentCase> cases = {
      {{"% SQL SELECT 1"}, 0, true, 1, "SQL SELECT 1", 0},
      {{"%% TEXTTABLE SELECT a,", "%%   b FROM t"},
       0,
       true,
       2,
       "TEXTTABLE SELECT a,   b FROM t",
       0},
      {{"%%% PLOT SELECT x, y", "% FROM t"}, 0, true, 2, "PLOT SELECT x, y FROM t", 0},
      // A "%%%" block takes in lines with two or three marks, keeping the extra ones.
      {{"%%% A", "%%% B", "%% C", "x"}, 0, true, 3, "A%% B% C", 0},
      {{"    % SQL x"}, 0, true, 1, "SQL x", 4},
      {{"\t% SQL x"}, 0, true, 1, "SQL x", 1},
      {{"%"}, 0, true, 1, "", 0},
      {{"%    "}, 0, true, 1, "", 0},
      // Only spaces are trimmed; a tab stays.
      {{"%\tSQL"}, 0, true, 1, "\tSQL", 0},
      {{"% SQL a", "% SQL b"}, 0, true, 1, "SQL a", 0},
      {{"%% SQL a", "%% b"}, 0, true, 2, "SQL a b", 0},
      {{"%% SELECT a", "%%FROM t"}, 0, true, 2, "SELECT aFROM t", 0},
      {{"%% SQL a", "% b"}, 0, true, 1, "SQL a", 0},
      {{"%% SQL a", "   %% b"}, 0, true, 1, "SQL a", 0},
      {{"x", "  %% a", "  %%b", "%% c"}, 1, true, 3, "ab", 2},
      // Not comments: blank, empty, text before the mark.
      {{"   "}, 0, false, 1, "untouched", 99},
      {{""}, 0, false, 1, "untouched", 99},
      {{"x % y"}, 0, false, 1, "untouched", 99},
  };
  for (const CommentCase& c : cases) {
    TextLines lines;
    for (const char* l : c.doc) lines.emplace_back(l);
    size_t ln = c.start;
    std::string text = "untouched";
    size_t indent = 99;
    const bool found = lines.collect_comment<'%'>(ln, text, indent);
    SCOPED_TRACE(c.doc[c.start]);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(ln, c.next_ln);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(indent, c.indent);
  }
}

TEST(CollectComment, HashMarksForGnuplot) {
  const TextLines lines = make({"## PLOT SELECT", "##  x FROM t", "% not"});
  size_t ln = 0, indent = 0;
  std::string text;
  EXPECT_TRUE(lines.collect_comment<'#'>(ln, text, indent));
  EXPECT_EQ(text, "PLOT SELECT  x FROM t");
  EXPECT_EQ(ln, 2u);
  EXPECT_FALSE(lines.collect_comment<'#'>(ln, text, indent));
}

TEST(Replace, InsertReplaceAndRemove) {
  testing::internal::CaptureStderr();
  TextLines t = make({"0", "1", "2", "3", "4", "5"});
  t.replace(3, 3, {"new"}, "PLOT");
  EXPECT_EQ(t, make({"0", "1", "2", "new", "3", "4", "5"}));
  t.replace(3, 5, {"a", "b"}, "X");
  EXPECT_EQ(t, make({"0", "1", "2", "a", "b", "4", "5"}));
  t.replace(1, 3, 0, std::string(), "EMPTY");
  EXPECT_EQ(t, make({"0", "a", "b", "4", "5"}));
  t.replace(5, 5, 2, std::string("x\ny\n"), "END");
  EXPECT_EQ(t, make({"0", "a", "b", "4", "5", "  x", "  y"}));
  t.replace(0, 1, 3, std::vector<std::string>{"p", ""}, "V");
  EXPECT_EQ(t, make({"   p", "   ", "a", "b", "4", "5", "  x", "  y"}));
  t.replace(0, 0, 0, std::string("no newline"), "T");
  EXPECT_EQ(t.front(), "no newline");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Inserting PLOT at line 3\n"
            "Replace lines [3,5) with X\n"
            "Replace lines [1,3) with EMPTY\n"
            "Inserting END at line 5\n"
            "Replace lines [0,1) with V\n"
            "Inserting T at line 0\n");
}

TEST(WriteStream, EveryLineEnded) {
  std::ostringstream out;
  TextLines().write_stream(out);
  EXPECT_EQ(out.str(), "");
  make({"a\r", "", "b"}).write_stream(out);
  EXPECT_EQ(out.str(), "a\r\n\nb\n");
}

// A text appended at once gives the lines that reading it with std::getline
// gives, line ends included, and writes back as it was (given a last newline).
TEST(AppendText, SameLinesAsGetline) {
  const std::vector<std::string> texts = {
      "", "a", "a\n", "\n", "\n\n", "a\n\nb", "a\r\nb\r\n", "a\rb\r", "a\r\n\r\n", "\r", "x\n\r"};
  testing::internal::CaptureStderr();
  // Appended to an empty document and behind a line already there.
  for (const bool behind : {false, true}) {
    for (const std::string& text : texts) {
      TextLines appended;
      TextLines read;
      if (behind) {
        appended.push_back("first");
        read.push_back("first");
      }
      appended.append_text(text);
      std::istringstream in(text);
      std::string line;
      while (std::getline(in, line)) read.push_back(line);
      EXPECT_TRUE(appended == read) << testing::PrintToString(text);
      EXPECT_EQ(appended.text(), read.text()) << testing::PrintToString(text);
      // Edits at either end see the same lines.
      appended.replace(0, 0, 0, std::string("x\n"), "T");
      read.replace(0, 0, 0, std::string("x\n"), "T");
      appended.push_back("last");
      read.push_back("last");
      EXPECT_EQ(appended.text(), read.text()) << testing::PrintToString(text);
    }
  }
  testing::internal::GetCapturedStderr();
}

TEST(LineEnds, ReadLinesKeepTheirsAndNewLinesTakeTheDocuments) {
  testing::internal::CaptureStderr();
  // {lines as read, replacement of [1,2) by "x" and "y", the text after it}
  const std::vector<std::pair<TextLines, std::string>> cases = {
      {make({"a\r", "b\r", "c\r"}), "a\r\nx\r\ny\r\nc\r\n"},
      {make({"a", "b", "c"}), "a\nx\ny\nc\n"},
      // Mostly LF: a stray CR LF line stays, new lines get LF.
      {make({"a\r", "b", "c"}), "a\r\nx\ny\nc\n"},
      {make({"a", "b\r", "c\r"}), "a\nx\r\ny\r\nc\r\n"},
  };
  for (auto [lines, expected] : cases) {
    EXPECT_EQ(lines[0], "a");  // the processors see no carriage return
    lines.replace(1, 2, 0, std::string("x\ny\n"), "T");
    EXPECT_EQ(lines.text(), expected);
    std::ostringstream out;
    lines.write_stream(out);
    EXPECT_EQ(out.str(), expected);
  }
  testing::internal::GetCapturedStderr();
}

}  // namespace
