#include "gnuplot/zq_gnuplot.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

#include "document/directive_failed.h"
#include "util/global_options.h"

namespace {

const DirectiveSyntax kGnuplotSyntax = {
    '#',
    "# ",
    {"SQL", "IMPORT-DATA", "CONNECT", "PLOT", "MULTIPLOT", "MACRO"},
};

}  // namespace

void zq_gnuplot(const std::string& filename, TextLines& lines, FileBatch* batch) {
  ZqGnuplot scan(filename, lines, batch);
}

std::string datafile_name_for(const std::string& filename) {
  const size_t slash = filename.rfind('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = filename.rfind('.');
  const bool dot_in_base = dot != std::string::npos && dot >= base;
  return filename.substr(0, dot_in_base ? dot : filename.size()) + "-data.txt";
}

ZqGnuplot::ZqGnuplot(const std::string& filename, TextLines& script, FileBatch* batch)
    : DirectiveProcessor(filename, script, kGnuplotSyntax), datafile(datafile_name_for(filename)) {
  // Nothing is written when output is compared; the data file is then not
  // made either.
  if (!gopt_check_output && !gopt_preview && !datafile.open(filename)) {
    const int error = errno;
    throw DocumentSkipped("Fatal error opening datafile " + datafile.name() + ": " +
                          std::strerror(error));
  }

  datafile.write_header(filename);

  if (process() != 0) {
    // The failing directive has reported why; the script is not written back
    // and the data file keeps its previous contents.
    std::cerr << failed_processing_notice(filename, failed_line_) << std::endl;
    datafile.discard();
    std::exit(gopt_failure_status);
  }

  if (gopt_check_output) {
    datafile.check();
  } else {
    datafile.commit(batch);
  }
}

int ZqGnuplot::process() {
  Directive d;
  while (next_directive(d)) try {
      const std::string& keyword = d.keyword;
      failed_line_ = d.line;
      if (keyword == "SQL") {
        sql(d.ln, d.indent, d.argument);
      } else if (keyword == "IMPORT-DATA") {
        if (importdata(d.ln, d.indent, d.text) != 0) return 1;
      } else if (keyword == "CONNECT") {
        if (!connect(d.ln, d.indent, d.argument)) return 1;
      } else if (keyword == "PLOT") {
        plot(d.ln, d.indent, d.argument);
      } else if (keyword == "MULTIPLOT") {
        multiplot(d.ln, d.indent, d.text);
      } else if (keyword == "MACRO") {
        macro(d.ln, d.indent, d.argument);
      }
    } catch (const std::runtime_error& e) {
      throw DirectiveFailed(e.what(), d.line);
    }
  return 0;
}
