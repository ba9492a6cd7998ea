#include "document/text_lines.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
  // The line number moves on by one even when no comment is found, while text and indent then keep
  // their earlier values.
  size_t next_ln;
  std::string text;
  size_t indent;
};

// One mark makes a block of a single line; two or more let it continue on lines with the same
// indent. Leading spaces are trimmed from the first line only, and lines are joined without a
// separator, so "%% SELECT a" and "%%FROM t" give "SELECT aFROM t". In a "%%%" block each further
// line loses one mark: "%%% B" adds "%% B".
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

// Each call works on the result of the one before, so the order of the steps matters. Equal bounds
// insert before that line and are logged as an insertion.
TEST(Replace, InsertReplaceAndRemove) {
  testing::internal::CaptureStderr();
  TextLines t = make({"0", "1", "2", "3", "4", "5"});
  t.replace(3, 3, {"new"}, "PLOT");
  EXPECT_EQ(t, make({"0", "1", "2", "new", "3", "4", "5"}));
  t.replace(3, 5, {"a", "b"}, "X");
  EXPECT_EQ(t, make({"0", "1", "2", "a", "b", "4", "5"}));
  t.replace(1, 3, 0, std::string(), "EMPTY");
  EXPECT_EQ(t, make({"0", "a", "b", "4", "5"}));
  // The number before the text is the indent. The final newline ends "y" and adds no empty line.
  t.replace(5, 5, 2, std::string("x\ny\n"), "END");
  EXPECT_EQ(t, make({"0", "a", "b", "4", "5", "  x", "  y"}));
  // An empty element in a vector does count as a line, and it gets the indent too.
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
  // A carriage return is kept as part of its line, and the last line is ended as well.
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

// The lines of a text read once and shared, as the driver reads a document.
struct SharedRead {
  std::shared_ptr<const std::string> text;
  TextLines lines;
  explicit SharedRead(const std::string& read) : text(std::make_shared<const std::string>(read)) {
    lines.append_text(text);
  }
  // Whether `view` lies in the text as read, not in a copy.
  bool in_read(std::string_view view) const {
    const std::less_equal<const char*> le;
    return le(text->data(), view.data()) &&
           le(view.data() + view.size(), text->data() + text->size());
  }
  // For each line, whether it lies in the text as read.
  std::vector<bool> lines_in_read() const {
    std::vector<bool> in;
    for (const std::string_view line : lines) in.push_back(in_read(line));
    return in;
  }
};

// The text that `lines` writes, in each of its three ways, when they agree.
std::string written(const TextLines& lines) {
  const std::string text = lines.text();
  const TextPieces pieces = lines.pieces();
  std::ostringstream out;
  lines.write_stream(out);
  EXPECT_EQ(pieces.str(), text);
  EXPECT_TRUE(pieces == text);
  EXPECT_EQ(pieces.size(), text.size());
  EXPECT_EQ(out.str(), text);
  return text;
}

TEST(Edits, AtEveryPlaceOfATextAsRead) {
  struct Case {
    const char* name;
    std::string read;
    std::function<void(TextLines&)> edit;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"first line", "a\nb\nc\n", [](TextLines& t) { t.replace(0, 1, 0, std::string("x\n"), "T"); },
       "x\nb\nc\n"},
      {"before the first line", "a\nb\n",
       [](TextLines& t) { t.replace(0, 0, 0, std::string("x\ny\n"), "T"); }, "x\ny\na\nb\n"},
      {"middle", "a\nb\nc\n", [](TextLines& t) { t.replace(1, 2, 0, std::string("x\ny\n"), "T"); },
       "a\nx\ny\nc\n"},
      {"after the last line", "a\nb\n",
       [](TextLines& t) { t.replace(2, 2, 0, std::string("z\n"), "T"); }, "a\nb\nz\n"},
      {"last line taken out", "a\nb\nc\n",
       [](TextLines& t) { t.replace(2, 3, 0, std::string(), "T"); }, "a\nb\n"},
      {"everything taken out", "a\nb\n",
       [](TextLines& t) { t.replace(0, 2, 0, std::string(), "T"); }, ""},
      {"indented", "a\nb\nc\n", [](TextLines& t) { t.replace(1, 2, 2, std::string("x\n\n"), "T"); },
       "a\n  x\n  \nc\n"},
      {"CR LF lines", "a\r\nb\r\nc\r\n",
       [](TextLines& t) { t.replace(1, 2, 0, std::string("x\ny\n"), "T"); },
       "a\r\nx\r\ny\r\nc\r\n"},
      {"a stray CR LF line stays", "a\r\nb\nc\n",
       [](TextLines& t) { t.replace(1, 2, 0, std::string("x\n"), "T"); }, "a\r\nx\nc\n"},
      {"last line without newline, untouched", "a\nb", [](TextLines&) {}, "a\nb\n"},
      {"last line without newline, replaced", "a\nb",
       [](TextLines& t) { t.replace(1, 2, 0, std::string("y"), "T"); }, "a\ny\n"},
      {"last line without newline, lines after it", "a\nb",
       [](TextLines& t) { t.replace(2, 2, 0, std::string("z\n"), "T"); }, "a\nb\nz\n"},
      {"last line a bare CR", "a\r\nb\r", [](TextLines&) {}, "a\r\nb\r\n"},
      {"lines appended and pushed", "a\n",
       [](TextLines& t) {
         t.append_text(std::string("b\r\nc"));
         t.push_back("d\r");
         t.replace(1, 2, 0, std::string("x\n"), "T");
       },
       "a\nx\nc\nd\r\n"},
  };
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SharedRead doc(c.read);
    c.edit(doc.lines);
    EXPECT_EQ(written(doc.lines), c.expected);
    // The lines read back as the text they write, split at its newlines.
    TextLines expected;
    expected.append_text(c.expected);
    EXPECT_EQ(doc.lines, expected);
  }
  testing::internal::GetCapturedStderr();
}

TEST(Edits, ABlockReplacedReadsBackAsPutIn) {
  testing::internal::CaptureStderr();
  SharedRead doc("% TABULAR\r\n1 \\\\\r\n% END\r\ntext\r\n");
  doc.lines.replace(1, 3, 4, std::vector<std::string>{"1 \\\\", "2 \\\\", "% END"}, "TABULAR");
  ASSERT_EQ(doc.lines.size(), 5u);
  const std::vector<std::string> expected = {"% TABULAR", "    1 \\\\", "    2 \\\\", "    % END",
                                             "text"};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(doc.lines[i], expected[i]);
    EXPECT_TRUE(doc.lines.ends_in_cr(i)) << i;
  }
  EXPECT_EQ(written(doc.lines), "% TABULAR\r\n    1 \\\\\r\n    2 \\\\\r\n    % END\r\ntext\r\n");
  testing::internal::GetCapturedStderr();
}

// A new line that repeats the old one at its place keeps the old one, a view
// of the text as read; a document rewritten as it was is that text, in one
// piece.
TEST(Edits, LinesRewrittenAsTheyWereStayViewsOfTheTextAsRead) {
  testing::internal::CaptureStderr();
  SharedRead doc("% PLOT\n  old 1\n  old 2\n  old 3\ntext\n");
  doc.lines.replace(1, 4, 2, std::string("old 1\nold 2\nold 3\n"), "PLOT");
  EXPECT_EQ(doc.lines_in_read(), std::vector<bool>(5, true));
  const TextPieces same = doc.lines.pieces();
  ASSERT_EQ(same.pieces().size(), 1u);
  EXPECT_EQ(same.pieces()[0].data(), doc.text->data());
  EXPECT_EQ(same.pieces()[0].size(), doc.text->size());

  // Only the line that changed is new; so are the lines of a new block
  // where the old one ran out.
  doc.lines.replace(1, 4, 2, std::string("old 1\nnew 2\nold 3\n"), "PLOT");
  doc.lines.replace(5, 5, 0, std::string("more\n"), "PLOT");
  EXPECT_EQ(doc.lines_in_read(), (std::vector<bool>{true, true, false, true, true, false}));
  EXPECT_EQ(written(doc.lines), "% PLOT\n  old 1\n  new 2\n  old 3\ntext\nmore\n");
  EXPECT_EQ(doc.lines.pieces().pieces().size(), 4u);

  // More new lines than old ones, and fewer: the matching ends stay.
  doc.lines.replace(1, 4, 2, std::string("old 1\nnew 2\nextra\nold 3\n"), "PLOT");
  EXPECT_EQ(doc.lines_in_read(), (std::vector<bool>{true, true, false, false, true, true, false}));
  doc.lines.replace(1, 5, 2, std::string("old 1\nold 3\n"), "PLOT");
  EXPECT_EQ(doc.lines_in_read(), (std::vector<bool>{true, true, true, true, false}));
  EXPECT_EQ(written(doc.lines), "% PLOT\n  old 1\n  old 3\ntext\nmore\n");
  testing::internal::GetCapturedStderr();
}

// Same text is not enough: a line whose line end or indent changes is new.
TEST(Edits, ALineThatOnlyKeepsItsTextIsNew) {
  testing::internal::CaptureStderr();
  // In a CR LF document the LF line takes CR LF.
  SharedRead crlf("a\r\nb\nc\r\n");
  crlf.lines.replace(1, 2, 0, std::string("b\n"), "T");
  EXPECT_EQ(crlf.lines_in_read(), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(written(crlf.lines), "a\r\nb\r\nc\r\n");
  SharedRead indented("  a\n");
  indented.lines.replace(0, 1, 1, std::string(" a\n"), "T");
  EXPECT_EQ(indented.lines_in_read(), std::vector<bool>{true});
  indented.lines.replace(0, 1, 0, std::string("a\n"), "T");
  EXPECT_EQ(indented.lines_in_read(), std::vector<bool>{false});
  EXPECT_EQ(written(indented.lines), "a\n");
  testing::internal::GetCapturedStderr();
}

// A line's view stays valid through later edits, which move the lines and
// add text; a copy writes its own new lines and leaves the original's alone,
// and so does what a move leaves behind.
TEST(Edits, ViewsAndCopiesStayIntactThroughLaterEdits) {
  testing::internal::CaptureStderr();
  SharedRead doc("a\nb\n");
  doc.lines.replace(1, 1, 0, std::string("new\n"), "T");
  const std::string_view kept = doc.lines[1];
  TextLines copy = doc.lines;
  for (int i = 0; i < 5000; ++i) {
    doc.lines.replace(doc.lines.size(), doc.lines.size(), 0, std::string(100, 'x'), "T");
    doc.lines.replace(1, 1, 0, std::string("y\n"), "T");
  }
  copy.push_back("copy");
  doc.lines.push_back("original");
  EXPECT_EQ(kept, "new");
  EXPECT_EQ(written(copy), "a\nnew\nb\ncopy\n");
  EXPECT_EQ(doc.lines.size(), 10004u);
  EXPECT_EQ(doc.lines[5001], "new");
  EXPECT_EQ(doc.lines[5003], std::string(100, 'x'));
  EXPECT_EQ(doc.lines[10003], "original");

  // What is moved from is left empty; it and what it moved to go on apart.
  TextLines moved = std::move(copy);
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move)
  copy.push_back("again");
  moved.push_back("more");
  EXPECT_EQ(written(copy), "again\n");
  EXPECT_EQ(written(moved), "a\nnew\nb\ncopy\nmore\n");
  testing::internal::GetCapturedStderr();
}

// A line too long for the chunks of short lines takes one of its own; the
// short lines before and after it stay intact.
TEST(Edits, ALongLineTakesAChunkOfItsOwn) {
  testing::internal::CaptureStderr();
  SharedRead doc("a\nb\n");
  doc.lines.replace(1, 1, 0, std::string("short\n"), "T");
  const std::string_view before = doc.lines[1];
  const std::string long_line(40000, 'L');
  doc.lines.replace(2, 2, 0, long_line + "\nafter\n", "T");
  doc.lines.push_back("last");
  EXPECT_EQ(before, "short");
  EXPECT_EQ(doc.lines[2], long_line);
  EXPECT_EQ(written(doc.lines), "a\nshort\n" + long_line + "\nafter\nb\nlast\n");
  testing::internal::GetCapturedStderr();
}

// Edits anywhere, the edit point moving both ways, against a list of
// strings that follows the rules: new lines take CR LF where most lines end
// so.
TEST(Edits, RandomEditsMatchAListOfStrings) {
  testing::internal::CaptureStderr();
  std::mt19937 random(7);
  for (const std::string first_end : {"\n", "\r\n"}) {
    std::vector<std::string> model;  // every line with its line end
    std::string read;
    for (int i = 0; i < 50; ++i) {
      model.push_back("line " + std::to_string(i) + (i % 3 == 0 ? "\n" : first_end));
      read += model.back();
    }
    SharedRead doc(read);
    for (int step = 0; step < 3000; ++step) {
      const size_t begin = random() % (model.size() + 1);
      const size_t stop = begin + random() % (std::min<size_t>(model.size() - begin, 4) + 1);
      size_t cr_lines = 0;
      for (const std::string& line : model)
        cr_lines += line.size() > 1 && line[line.size() - 2] == '\r' ? 1 : 0;
      const std::string end = cr_lines * 2 > model.size() ? "\r\n" : "\n";
      // Up to three new lines, each often the old line at its place.
      std::string text;
      std::vector<std::string> put;
      for (size_t k = random() % 4; k > 0; --k) {
        const size_t old = begin + put.size();
        std::string line = "step " + std::to_string(step);
        if (random() % 2 == 0 && old < stop)
          line = model[old].substr(0, model[old].find_first_of("\r\n"));
        text += line + "\n";
        put.push_back(line + end);
      }
      doc.lines.replace(begin, stop, 0, text, "T");
      model.erase(model.begin() + static_cast<std::ptrdiff_t>(begin),
                  model.begin() + static_cast<std::ptrdiff_t>(stop));
      model.insert(model.begin() + static_cast<std::ptrdiff_t>(begin), put.begin(), put.end());
      std::string expected;
      for (const std::string& line : model) expected += line;
      ASSERT_EQ(doc.lines.size(), model.size()) << "step " << step;
      ASSERT_EQ(written(doc.lines), expected) << "step " << step;
    }
  }
  testing::internal::GetCapturedStderr();
}

}  // namespace
