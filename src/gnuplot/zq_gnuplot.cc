#include "gnuplot/zq_gnuplot.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "document/directive_failed.h"
#include "gnuplot/gnuplot_text.h"

void zq_gnuplot(const DocumentJob& job) { ZqGnuplot scan(job); }

const DirectiveRow<ZqGnuplot> ZqGnuplot::kDirectives[] = {
    {"SQL", &ZqGnuplot::sql},
    {"IMPORT-DATA", &ZqGnuplot::importdata},
    {"CONNECT", &ZqGnuplot::connect},
    {"PLOT", &ZqGnuplot::plot},
    {"MULTIPLOT", &ZqGnuplot::multiplot},
    {"MACRO", &ZqGnuplot::macro},
};

ZqGnuplot::ZqGnuplot(const DocumentJob& job)
    : DirectiveProcessor(job, "# "), datafile(datafile_name_for(job.name)) {
  const DataFileMode mode = decisions().data_files;
  // Nothing is written when output is compared; the data file is then not
  // made either.
  if (mode == DataFileMode::kWrite && !datafile.open(job.name)) {
    const int error = errno;
    throw DocumentSkipped("Fatal error opening datafile " + datafile.name() + ": " +
                          std::strerror(error));
  }

  datafile.write_header(job.name);
  run_directives(*this, kDirectives);

  if (mode == DataFileMode::kCompare) {
    datafile.check();
  } else {
    datafile.commit(batch());
  }
}

void ZqGnuplot::data_source_failed(const Directive& d, const std::string& /*message*/) {
  // The failing directive has reported why; the script is not written back
  // and the data file keeps its previous contents.
  std::cerr << failed_processing_notice(name(), d.line) << std::endl;
  datafile.discard();
  throw RunStopped(decisions().failure_status);
}
