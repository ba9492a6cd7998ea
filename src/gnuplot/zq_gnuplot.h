// The gnuplot processor: runs the directives written in '#' comments of a
// script, writes the rows to be plotted into the script's companion data file
// and rewrites the `plot` commands below the directives to draw them.
//
// A directive is a comment block whose text begins with an upper-case keyword
// (letters, '-' and '_'); the character after the keyword is dropped and the
// rest is the argument. The directives are the rows of
// ZqGnuplot::kDirectives: SQL, IMPORT-DATA, CONNECT, PLOT, MULTIPLOT, MACRO.
//
// Failures:
// - the companion data file cannot be created: DocumentSkipped is raised
//   before anything else happens; the script and an existing data file stay
//   as they were, and the driver goes on with the next document;
// - a CONNECT or IMPORT-DATA directive that fails: "--- Failed processing
//   NAME at line N." is printed (the called operations have reported why)
//   and RunStopped ends the run with the run's failure status, 1 (2 with
//   --check); the script is not written back and the data file keeps its
//   previous contents;
// - a directive that reaches beyond what the script may (DocumentAccess), a
//   CONNECT or IMPORT-DATA one too, leaves as DirectiveFailed with the
//   message "Refused in NAME:LINE: ..." (see DirectiveProcessor);
// - every other error leaves as std::runtime_error with the complete message:
//   DirectiveFailed, with the directive's line, when a directive's work fails
//   (a failing statement, a malformed MULTIPLOT); check-mode differences of
//   the data file as std::runtime_error itself.
// The data file is written only when the whole script has been processed, in
// one step that replaces the old file, so it never holds a partial run; given
// a FileBatch, in the same step as the script, so that a script and its data
// file never disagree. With DataFileMode::kCompare it is compared with the
// file on disk instead, with kPreview only handed to the batch; in both it is
// not made.
#ifndef ZARQUEL_GNUPLOT_ZQ_GNUPLOT_H_
#define ZARQUEL_GNUPLOT_ZQ_GNUPLOT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "document/directive_processor.h"
#include "document/document_job.h"
#include "document/document_skipped.h"
#include "document/text_lines.h"
#include "gnuplot/companion_datafile.h"

// Processes one gnuplot script in place. `job.name` names the script as the
// driver has it ("stdin" for standard input); the data file lies next to it.
// With `job.batch`, the new data file joins it, to be written together with
// the script; without, it is written when the script has been processed.
void zq_gnuplot(const DocumentJob& job);

// One script's processing; the whole work runs in the constructor. Does not
// own what `job` refers to; owns the data file being built.
class ZqGnuplot final : private DirectiveProcessor {
 public:
  explicit ZqGnuplot(const DocumentJob& job);

  // One planned entry of a generated plot command.
  struct Dataset {
    uint32_t id;        // index of its data block in the data file
    std::string title;  // empty: the entry gets no title
    // The options of the entry when zarquel writes it anew (" with
    // linespoints", say); " noenhanced" goes before them for a title that
    // needs it.
    std::string new_options;
  };

 private:
  // The directives: keyword and handler. SQL, CONNECT and IMPORT-DATA are
  // the shared handlers of DirectiveProcessor.
  static const DirectiveRow<ZqGnuplot> kDirectives[];

  // Reports the failure, drops the data file and stops the run.
  [[noreturn]] void data_source_failed(const Directive& d, const std::string& message) override;

  // The handlers write their lines at `d.ln`, indented by `d.indent`.
  void plot(const Directive& d);
  void multiplot(const Directive& d);
  void macro(const Directive& d);

  // Writes the plot command drawing `datasets` at line `ln`, replacing the
  // one an earlier run wrote there and keeping the options of its entries
  // (matched by title first) and a continuation after them; without
  // datasets, the "# (no data rows)" line.
  void plot_rewrite(size_t ln, size_t indent, const std::vector<Dataset>& datasets,
                    const std::string& keyword);

  CompanionDatafile datafile;
  // The index the next data block written to the data file will have.
  uint32_t datafile_index = 0;
};

#endif  // ZARQUEL_GNUPLOT_ZQ_GNUPLOT_H_
