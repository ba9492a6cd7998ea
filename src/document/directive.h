// The keyword grammar of directive comments, shared by the processors.
#ifndef ZARQUEL_DOCUMENT_DIRECTIVE_H_
#define ZARQUEL_DOCUMENT_DIRECTIVE_H_

#include <cstddef>
#include <string>
#include <vector>

// One directive as the scan found it.
struct Directive {
  std::string text;      // the comment block's whole text, trimmed
  std::string keyword;   // one of the processor's keywords
  std::string argument;  // the text after the keyword and one more character
  size_t ln = 0;         // the first line after the comment block
  size_t indent = 0;     // the column of the block's comment character
  size_t line = 0;       // 1-based line of the comment in the document as read
};

// Reads the text of a comment block. Its keyword is the longest prefix made
// of capitals, '-' and '_'; the argument is the text after the keyword and
// one more character. Returns true when the keyword is one of `known` and is
// not directly followed by a letter or digit ("SQLite is ..." is prose).
// Otherwise returns false, after the warning "? maybe unknown keyword K" for
// a keyword of more than three characters that does not begin with '-'
// (and sets *warned when `warned` is given).
bool read_directive(const std::string& text, const std::vector<std::string>& known,
                    std::string& keyword, std::string& argument, bool* warned = nullptr);

// The keyword of a comment block's text as read_directive reads it, without
// any warning: the longest prefix made of capitals, '-' and '_', or "" when a
// letter or digit follows it directly. Whether it is a known one is left to
// the caller.
std::string directive_keyword(const std::string& text);

// The word of `known` closest to `word` within an edit distance of 1 or 2
// (letters inserted, removed or replaced), the first of them on a tie; ""
// when none is that close.
std::string closest_keyword(const std::string& word, const std::vector<std::string>& known);

// The text of a directive as echoed: a CONNECT directive with its database
// specification masked, any other text unchanged.
std::string mask_directive(const std::string& text);

#endif  // ZARQUEL_DOCUMENT_DIRECTIVE_H_
