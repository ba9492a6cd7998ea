// How a document format writes its comments, and the collector that reads a
// comment block of that syntax from a document.
#ifndef ZARQUEL_DOCUMENT_COMMENT_SYNTAX_H_
#define ZARQUEL_DOCUMENT_COMMENT_SYNTAX_H_

#include <cstddef>
#include <string>

#include "document/text_lines.h"

// Line comments start at a mark character ('%', '#') and run to the end of
// the line; block comments run from an opening mark to a closing one
// ("<!--" ... "-->"), possibly over several lines.
struct CommentSyntax {
  enum class Kind { kLine, kBlock };

  Kind kind;
  char mark;          // kLine: the comment character, '%' or '#'
  const char* open;   // kBlock: the opening mark
  const char* close;  // kBlock: the closing mark

  static constexpr CommentSyntax line(char mark) { return {Kind::kLine, mark, "", ""}; }
  static constexpr CommentSyntax block(const char* open, const char* close) {
    return {Kind::kBlock, '\0', open, close};
  }

  // Reads the comment block that starts at line `ln`, as the collector of
  // the kind does. Not a comment: advances `ln` by one and returns false. A
  // comment: sets `ln` to the first line after the block, `text` to its
  // text, `indent` to the column of its opening mark, and returns true
  // (collect_block_comment tells the one exception for block comments).
  // Requires ln < lines.size(). Line comments use
  // TextLines::collect_comment, which knows the marks '%' and '#'; another
  // mark raises std::logic_error.
  bool collect(const TextLines& lines, size_t& ln, std::string& text, size_t& indent) const;
};

// Reads a block comment that starts at line `ln`: the line holds `open`
// after optional blanks (spaces and tabs), and the block runs up to the
// first `close` after it, on the same line or a later one. Its text is what
// lies between the marks (line breaks inside it kept as '\n'), trimmed of
// spaces; text after the closing mark on its line is no part of it. Sets
// `ln` to the line after the one of the closing mark, `indent` to the column
// of `open`, and returns true. A line without the opening mark is no
// comment: `ln` advances by one and the result is false. An opening mark
// that is never closed is no comment either; since no later line holds the
// closing mark, no comment can follow it, and `ln` is set to lines.size().
// Requires ln < lines.size().
bool collect_block_comment(const TextLines& lines, const std::string& open,
                           const std::string& close, size_t& ln, std::string& text, size_t& indent);

#endif  // ZARQUEL_DOCUMENT_COMMENT_SYNTAX_H_
