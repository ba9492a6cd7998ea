// What the driver decides for a whole run and hands down to the processors
// with every document. New decisions of the command line join this struct;
// the processors read them from here, never from process-wide state.
#ifndef ZARQUEL_DOCUMENT_RUN_DECISIONS_H_
#define ZARQUEL_DOCUMENT_RUN_DECISIONS_H_

#include "util/document_access.h"

// What becomes of the data files that a processor builds (a gnuplot
// script's companion data file).
enum class DataFileMode {
  kWrite,    // written, replacing the old file in one step
  kCompare,  // -C: compared with the file on disk; nothing is written
  kPreview,  // --diff, --check: handed to the driver to compare; nothing is written
};

struct RunDecisions {
  DataFileMode data_files = DataFileMode::kWrite;
  // The exit status of a failed run: 1, 2 with --check.
  int failure_status = 1;
  // What the documents may reach: --trust, and the server of the run's
  // connection.
  DocumentTrust trust;
  // --strict: a run that printed a warning fails (with failure_status) once
  // its documents are written.
  bool strict = false;
};

#endif  // ZARQUEL_DOCUMENT_RUN_DECISIONS_H_
