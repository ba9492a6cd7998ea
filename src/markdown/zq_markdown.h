// The Markdown processor: runs the directives written in HTML comments of a
// Markdown document (README files, project pages, Quarto notes) and
// rewrites what stands below or beside them.
//
// A directive is an HTML comment that starts a line, "<!-- KEYWORD ... -->",
// possibly over several lines up to the first "-->"; every renderer hides
// it. Its text begins with an upper-case keyword (letters, '-' and '_'); the
// character after the keyword is dropped and the rest is the argument. The
// directives are the rows of ZqMarkdown::kDirectives:
//   - SQL, CONNECT and IMPORT-DATA, the shared handlers;
//   - TABLE [REFORMAT(...)] [PIVOT(column)] SELECT ...: a pipe table below
//     the comment, closed by "<!-- END TABLE -->" (markdown_table.cc);
//   - VALUE [REFORMAT(...)] SELECT ...: a number in prose, written between
//     the comment and "<!-- /VALUE -->" on the same line. VALUE comments
//     stand anywhere in a line, several on one line (markdown_value.cc).
// Everything runs in document order: the VALUE comments between two
// directives run after the first and before the second, and each is echoed
// as a directive is, with the number of the line after it.
// Errors leave as DirectiveFailed, with the line of the directive or VALUE
// comment that failed; a failed CONNECT ("Database connection lost.") or
// IMPORT-DATA ("IMPORT-DATA failed.") among them, and "Refused in
// NAME:LINE: ..." for one that reaches beyond what the document may (see
// DirectiveProcessor).
#ifndef ZARQUEL_MARKDOWN_ZQ_MARKDOWN_H_
#define ZARQUEL_MARKDOWN_ZQ_MARKDOWN_H_

#include <cstddef>
#include <string>

#include "document/directive_failed.h"
#include "document/directive_processor.h"
#include "document/document_job.h"
#include "document/text_lines.h"

// Processes one Markdown document in place.
void zq_markdown(const DocumentJob& job);

// One document's scan; the whole work runs in the constructor. Does not own
// what `job` refers to.
class ZqMarkdown final : private DirectiveProcessor {
 public:
  explicit ZqMarkdown(const DocumentJob& job);

 private:
  // The directives: keyword and handler. Each handler first runs the VALUE
  // comments that stand before its directive and, when done, those after it
  // up to the next line that starts with a comment.
  static const DirectiveRow<ZqMarkdown> kDirectives[];

  // Raises `message`.
  [[noreturn]] void data_source_failed(const Directive& d, const std::string& message) override;

  void sql_in_order(const Directive& d);
  void connect_in_order(const Directive& d);
  void importdata_in_order(const Directive& d);
  // TABLE; raises before the document changes when an old table below the
  // comment has no end marker.
  void table(const Directive& d);
  // A VALUE comment that starts a line.
  void value(const Directive& d);

  // The column after the "-->" of `d` on its last line, d.ln - 1.
  size_t directive_end(const Directive& d) const;
  // The VALUE comments of the lines from values_ln_ up to the comment of
  // `d`, and of the rest of the comment's last line; values_ln_ then stands
  // after the last line read (d.ln, or later when a VALUE comment that
  // starts there runs on).
  void values_before(const Directive& d);
  // The VALUE comments of the lines from values_ln_ on, up to the first line
  // that starts a directive (which the scan of directives reads next).
  void values_ahead();
  // Whether line `ln` starts a comment whose keyword is one of kDirectives
  // (directive_keyword).
  bool starts_directive(size_t ln) const;
  // The VALUE comments of lines [values_ln_, end); values_ln_ then is `end`.
  void values_up_to(size_t end);
  // The VALUE comments of line `ln` from column `from` on. A comment that
  // starts the line, and one that is no VALUE, is passed over; "<!--" after
  // a backslash is no comment. Returns the index of the last line read: a
  // comment may close on a later line.
  size_t line_values(size_t ln, size_t from);
  // Runs the VALUE whose comment `text` (with the query `query`) starts on
  // line `first` and ends at column `after` of line `ln`, and writes its
  // value up to the end marker. Returns the column after the end marker.
  // `echoed`: the scan of directives has echoed it, and its failures are
  // left to that scan.
  size_t run_value(size_t first, size_t ln, size_t after, const std::string& text,
                   const std::string& query, bool echoed);

  // A failure of a VALUE comment that the scan of directives did not find:
  // thrown past run_directives, which would give it its directive's line,
  // and raised by the constructor as the DirectiveFailed it carries.
  struct ValueFailed {
    DirectiveFailed failure;
  };

  size_t values_ln_ = 0;  // the first line whose VALUE comments have not run
};

#endif  // ZARQUEL_MARKDOWN_ZQ_MARKDOWN_H_
