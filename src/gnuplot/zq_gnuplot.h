// The gnuplot processor: runs the directives written in '#' comments of a
// script, writes the rows to be plotted into the script's companion data file
// and rewrites the `plot` commands below the directives to draw them.
//
// A directive is a comment block whose text begins with an upper-case keyword
// (letters, '-' and '_'); the character after the keyword is dropped and the
// rest is the argument. Directives: SQL, IMPORT-DATA, CONNECT, PLOT,
// MULTIPLOT and MACRO.
//
// Failures:
// - the companion data file cannot be created: DocumentSkipped is raised
//   before anything else happens; the script and an existing data file stay
//   as they were, and the driver goes on with the next document;
// - a CONNECT or IMPORT-DATA directive that fails: the process exits with
//   gopt_failure_status, 1 (2 with --check); the called operations have
//   reported why;
// - a CONNECT or IMPORT-DATA failure first prints "--- Failed processing
//   NAME at line N.";
// - every other error leaves as std::runtime_error with the complete message:
//   DirectiveFailed, with the directive's line, when a directive's work fails
//   (a failing statement, a malformed MULTIPLOT); check-mode differences of
//   the data file as std::runtime_error itself.
// The data file is written only when the whole script has been processed, in
// one step that replaces the old file, so it never holds a partial run; given
// a FileBatch, in the same step as the script, so that a script and its data
// file never disagree.
#ifndef ZARQUEL_GNUPLOT_ZQ_GNUPLOT_H_
#define ZARQUEL_GNUPLOT_ZQ_GNUPLOT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/directive_processor.h"
#include "document/document_skipped.h"
#include "document/text_lines.h"
#include "gnuplot/companion_datafile.h"
#include "util/file_batch.h"

// Processes one gnuplot script in place. `filename` names the script as the
// driver has it ("stdin" for standard input); the data file lies next to it.
// With `batch`, the new data file joins it, to be written together with the
// script; without, it is written when the script has been processed.
void zq_gnuplot(const std::string& filename, TextLines& lines, FileBatch* batch = nullptr);

// One script's processing; the whole work runs in the constructor. Does not
// own `script`; owns the data file being built.
class ZqGnuplot final : private DirectiveProcessor {
 public:
  ZqGnuplot(const std::string& filename, TextLines& script, FileBatch* batch);

  // One planned entry of a generated plot command.
  struct Dataset {
    uint32_t id;        // index of its data block in the data file
    std::string title;  // empty: the entry gets no title
  };

 private:
  // Scans the script and runs its directives. Returns 0 at the end of the
  // lines, 1 as soon as a CONNECT or IMPORT-DATA directive has failed.
  int process();

  // Every handler gets `ln`, the first line after the directive comment, and
  // `indent`, the column of its '#'; generated lines are indented by it.
  // SQL, CONNECT and IMPORT-DATA are the shared ones of DirectiveProcessor.
  void plot(size_t ln, size_t indent, const std::string& query);
  void multiplot(size_t ln, size_t indent, const std::string& text);
  void macro(size_t ln, size_t indent, const std::string& query);

  // Writes the plot command drawing `datasets` at line `ln`, replacing the
  // one an earlier run wrote there and keeping the options of its entries.
  void plot_rewrite(size_t ln, size_t indent, const std::vector<Dataset>& datasets,
                    const std::string& keyword);

  CompanionDatafile datafile;
  // The line of the directive that process() handled last.
  size_t failed_line_ = 0;
  // The index the next data block written to the data file will have.
  uint32_t datafile_index = 0;
};

// The companion data file of the script `filename`: the name without the
// ending that follows the last dot of its file-name part, then "-data.txt"
// ("plots/speed.gp" gives "plots/speed-data.txt", "v1.2/speed" gives
// "v1.2/speed-data.txt").
std::string datafile_name_for(const std::string& filename);

// Whether `line` reads as one entry of a plot command that an earlier run
// wrote: blanks, 'file' (a quote in the name doubled) index N, an optional
// title " title \"...\"", options and an optional ", \" that continues the
// command, then blanks. Sets `options` to the options, their leading blank
// included (empty for none), `continued` to whether there is the ", \", and
// `*title`, when given, to the title's text between its quotes (none for an
// entry without title).
bool read_plot_entry(const std::string& line, std::string& options, bool& continued,
                     std::optional<std::string>* title = nullptr);

// `text` as a single-quoted gnuplot string: in quotes, each quote doubled
// ("it's" gives 'it''s').
std::string gnuplot_single_quoted(const std::string& text);

// `text` as the inside of a double-quoted gnuplot string that reads back as
// `text`: backslash, double quote, newline and carriage return are escaped
// ("\\", "\042", "\n", "\r"); everything else stays.
std::string gnuplot_quote_escape(const std::string& text);

#endif  // ZARQUEL_GNUPLOT_ZQ_GNUPLOT_H_
