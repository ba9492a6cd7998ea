// Text for Markdown documents: escaping, table cells, and the markup of
// reformatted cells.
#ifndef ZARQUEL_MARKDOWN_MARKDOWN_TEXT_H_
#define ZARQUEL_MARKDOWN_MARKDOWN_TEXT_H_

#include <string>
#include <string_view>

#include "reformat/cell_markup.h"

// Makes text render literally where Markdown reads inline text (a table
// cell, the middle of a paragraph line): a backslash goes before each of
//   \ ` * _ [ ] < | ~ &
// which would start code, emphasis, links, raw HTML, a cell boundary,
// strikethrough or an entity. The other punctuation means something only at
// the start of a block line (#, +, -, digits and '.', >), where these texts
// never stand, and is left as it is, so numbers come out unchanged.
std::string markdown_escape(const std::string& text);

// `text` as one cell of a pipe table: line breaks as blanks, and a
// backslash before every '|' that has none, so that the cell never splits
// (an escaped text keeps its escapes).
std::string table_cell(const std::string& text);

// Whether the character at `pos` of `text` is escaped: an odd number of
// backslashes stands right before it.
bool is_escaped(std::string_view text, size_t pos);

// The first "<!--" of `line` from `pos` on that no backslash escapes (an
// escaped one is text); npos when there is none.
size_t find_comment_open(std::string_view line, size_t pos);

// Marked numbers as "**N**" and "*N*"; text cells through markdown_escape.
class MarkdownCellMarkup final : public CellMarkup {
 public:
  std::string bold(const std::string& number) const override { return "**" + number + "**"; }
  std::string emphasis(const std::string& number) const override { return "*" + number + "*"; }
  std::string escape(const std::string& text) const override { return markdown_escape(text); }
};

#endif  // ZARQUEL_MARKDOWN_MARKDOWN_TEXT_H_
