// A document held as one string per line, without line ends, and the
// line-level syntax of directive comments.
#ifndef ZARQUEL_DOCUMENT_TEXT_LINES_H_
#define ZARQUEL_DOCUMENT_TEXT_LINES_H_

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

class TextLines : public std::vector<std::string> {
 public:
  // Writes every line followed by a flushing line end; stream failures are
  // left in the stream's state.
  void write_stream(std::ostream& out) const;

  // Replaces lines [begin, end) by `lines` and reports it on standard error
  // ("Inserting <what> at line N" or "Replace lines [B,E) with <what>").
  // Requires begin <= end <= size().
  void replace(size_t begin, size_t end, const std::vector<std::string>& lines,
               const std::string& what);
  // The same with `indent` spaces in front of every new line.
  void replace(size_t begin, size_t end, size_t indent, const std::vector<std::string>& lines,
               const std::string& what);
  // The same with `text` split at newlines first; a final newline adds no
  // empty line and an empty text gives no lines.
  void replace(size_t begin, size_t end, size_t indent, const std::string& text,
               const std::string& what);

  // Reads the comment block that starts at line `ln` with comment character C.
  // Not a comment: advances `ln` by one and returns false. A comment: sets
  // `ln` to the first line after the block, `text` to the joined comment text
  // trimmed of spaces, `indent` to the column of the opening C, and returns
  // true. "CC" blocks continue over lines with "CC" at the same column,
  // "CCC" blocks over lines with C at the same column. Requires ln < size().
  template <char C>
  bool collect_comment(size_t& ln, std::string& text, size_t& indent) const;
};

#endif  // ZARQUEL_DOCUMENT_TEXT_LINES_H_
