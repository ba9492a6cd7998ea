// What every document processor shares: the table of its directives, the
// scan of a document for them, their dispatch, and the directives that act
// on the database alone.
//
// A processor declares one table of DirectiveRow, a keyword and the member
// that handles it (the shared handlers sql, connect and importdata among
// them), and calls run_directives with it. The scan walks the lines in order
// with the collector of the document's comment syntax. A comment block whose
// text begins with one of the table's keywords is a directive: it is echoed
// on standard error (line number, mark, text with any password masked) and
// handed to the row's handler. Other comment blocks are passed over, with
// the warning of read_directive for a word of capitals that is no keyword,
// and "NAME:N: did you mean K?" after it when a keyword is close. The scan
// goes on right after the comment block, so it passes over the lines that
// the handler writes there. A handler's std::runtime_error leaves
// run_directives as DirectiveFailed with the directive's line.
//
// While a processor lives, the current connection (and the one a CONNECT
// opens) reaches only what the document may reach (DocumentAccess, from the
// run's decisions); a directive that asks for more leaves run_directives as
// DirectiveFailed with the message "Refused in NAME:LINE: " and the
// refusal's text.
//
// A directive's comment block must stay as it is for the next run. But a
// line comment opened by three marks takes in every comment line in its
// column below it, and one opened by two every such line that begins with
// two marks: a handler that writes such a line right below its directive (a
// table's end marker without rows) or removes the lines that stood between
// the directive and such a line (macros without rows) would change the
// directive that the next run reads. So, before the scan goes on, that first
// line below the block is moved one column to the right, where it stays the
// comment it was without joining the block.
#ifndef ZARQUEL_DOCUMENT_DIRECTIVE_PROCESSOR_H_
#define ZARQUEL_DOCUMENT_DIRECTIVE_PROCESSOR_H_

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/directive.h"
#include "document/directive_failed.h"
#include "document/document_job.h"
#include "document/text_lines.h"
#include "util/document_access.h"

// One directive of a processor's table. The handler gets the directive as
// the scan found it: `ln`, the first line after the comment, is where its
// lines go, indented by `indent`, the column of the comment.
template <class Processor>
struct DirectiveRow {
  const char* keyword;
  void (Processor::*handler)(const Directive& d);
};

// Base of the processors. Does not own what `job` refers to, which must
// outlive it.
class DirectiveProcessor {
 protected:
  // `echo_mark` goes between line number and text in the echo.
  DirectiveProcessor(const DocumentJob& job, const char* echo_mark);
  // Lifts the limit from the current connection.
  ~DirectiveProcessor();

  DirectiveProcessor(const DirectiveProcessor&) = delete;
  DirectiveProcessor& operator=(const DirectiveProcessor&) = delete;

  // Scans the whole document and runs each directive of `rows` on `self`,
  // the processor that declares them.
  template <class Processor, size_t N>
  void run_directives(Processor& self, const DirectiveRow<Processor> (&rows)[N]);

  // SQL: runs the statement and reports "SQL command successful.". Raises
  // the statement's error.
  void sql(const Directive& d);
  // CONNECT: replaces the current connection; when the new one cannot be
  // opened (the connection layer has said why; none is open then), calls
  // data_source_failed with "Database connection lost.".
  void connect(const Directive& d);
  // IMPORT-DATA: runs the importer on the whole directive text, keyword
  // included, into TEMPORARY tables; when it fails (it has said why), calls
  // data_source_failed with "IMPORT-DATA failed.".
  void importdata(const Directive& d);

  // What the failure of CONNECT or IMPORT-DATA `d` does in this format; a
  // document must never pass as processed without the data it asked for,
  // so it raises (`message` is the text for an error of the document).
  [[noreturn]] virtual void data_source_failed(const Directive& d, const std::string& message) = 0;

  // The 1-based line, in the document as read, of line `ln` now; right for
  // every line after the last replacement.
  size_t line_as_read(size_t ln) const { return ln + 1 + lines_read_ - lines.size(); }
  // Line `ln` now of the 1-based line `line` of the document as read; right
  // for every line after the last replacement.
  size_t line_now(size_t line) const { return line - 1 + lines.size() - lines_read_; }

  // The failure of the directive or other comment at the 1-based `line`
  // whose work raised `e`: DirectiveFailed with the message of `e`, for a
  // refused access "Refused in NAME:LINE: " and the refusal's text.
  DirectiveFailed failure_at(size_t line, const std::runtime_error& e) const;

  const std::string& name() const { return job_.name; }
  const RunDecisions& decisions() const { return job_.decisions; }
  FileBatch* batch() const { return job_.batch; }

  TextLines& lines;

 private:
  // Finds the next directive from where the scan stands and echoes it;
  // false once the scan has passed the last line. Sets `row` to the index
  // of its keyword in keywords_.
  bool next_directive(Directive& d, size_t& row);
  // Keeps the comment block of directive `d`, which starts at line `begin`,
  // apart from the lines its handler has left below it (see above).
  void keep_block_apart(const Directive& d, size_t begin);

  const DocumentJob& job_;
  const char* const echo_mark_;
  const DocumentAccess access_;
  std::vector<std::string> keywords_;  // of the table being run
  // The lines of the document as it was read: a line's number there is its
  // number now less the lines that replacements before it have added.
  const size_t lines_read_;
  size_t scan_ln_ = 0;      // the next line the scan looks at
  size_t block_begin_ = 0;  // the first line of the directive found last
};

template <class Processor, size_t N>
void DirectiveProcessor::run_directives(Processor& self, const DirectiveRow<Processor> (&rows)[N]) {
  keywords_.clear();
  for (const DirectiveRow<Processor>& row : rows) keywords_.emplace_back(row.keyword);
  Directive d;
  size_t row = 0;
  while (next_directive(d, row)) try {
      const size_t begin = block_begin_;
      // Copied out first: g++ 12 with -fsanitize=bounds miscompiles a
      // pointer-to-member call whose operand is an indexed array element.
      const auto handler = rows[row].handler;
      (self.*handler)(d);
      keep_block_apart(d, begin);
    } catch (const std::runtime_error& e) {
      throw failure_at(d.line, e);
    }
}

#endif  // ZARQUEL_DOCUMENT_DIRECTIVE_PROCESSOR_H_
