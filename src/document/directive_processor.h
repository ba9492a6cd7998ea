// What the LaTeX and gnuplot processors share: the scan of a document for
// directives and the directives that act on the database alone.
//
// The scan walks the lines in order with TextLines::collect_comment. A comment
// block whose text begins with one of the processor's keywords is a directive:
// it is echoed on standard error (line number, mark, text with any password
// masked) and handed to the processor. Other comment blocks are passed over,
// with the warning of read_directive for a word of capitals that is no
// keyword. The scan goes on right after the comment block, so it passes over
// the lines that the directive's handler writes there.
#ifndef ZARQUEL_DOCUMENT_DIRECTIVE_PROCESSOR_H_
#define ZARQUEL_DOCUMENT_DIRECTIVE_PROCESSOR_H_

#include <cstddef>
#include <string>
#include <vector>

#include "document/directive.h"
#include "document/text_lines.h"

// How one document type writes its directives.
struct DirectiveSyntax {
  char comment;                       // '%' or '#'
  const char* echo_mark;              // between line number and text in the echo
  std::vector<std::string> keywords;  // the directives the processor knows
};

// Base of the processors. Does not own `lines` or `syntax`, which must
// outlive it. `name` names the document in messages.
class DirectiveProcessor {
 protected:
  DirectiveProcessor(const std::string& name, TextLines& document, const DirectiveSyntax& syntax);
  ~DirectiveProcessor() = default;

  DirectiveProcessor(const DirectiveProcessor&) = delete;
  DirectiveProcessor& operator=(const DirectiveProcessor&) = delete;

  // Finds the next directive from where the scan stands and echoes it; false
  // once the scan has passed the last line. After the warning about an
  // unknown keyword close to a known one it adds "NAME:N: did you mean K?".
  bool next_directive(Directive& directive);

  // SQL: runs the statement and reports "SQL command successful.". Raises
  // the statement's error.
  void sql(size_t ln, size_t indent, const std::string& query);
  // CONNECT: replaces the current connection; false when the new one could
  // not be opened (the connection layer has said why; none is open then).
  bool connect(size_t ln, size_t indent, const std::string& spec);
  // IMPORT-DATA: runs the importer on the whole directive text, keyword
  // included, into TEMPORARY tables; returns its status (0 = success).
  int importdata(size_t ln, size_t indent, const std::string& text);

  const std::string& name() const { return name_; }

  TextLines& lines;

 private:
  const std::string name_;
  const DirectiveSyntax& syntax_;
  // The lines of the document as it was read: a line's number there is its
  // number now less the lines that replacements before it have added.
  const size_t lines_read_;
  size_t scan_ln_ = 0;  // the next line the scan looks at
};

#endif  // ZARQUEL_DOCUMENT_DIRECTIVE_PROCESSOR_H_
