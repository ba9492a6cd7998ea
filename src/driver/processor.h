// The document processor: options, connection, processing loop, output and
// check mode. Errors leave these functions as std::runtime_error.
#ifndef ZARQUEL_DRIVER_PROCESSOR_H_
#define ZARQUEL_DRIVER_PROCESSOR_H_

#include <istream>
#include <string>

#include "document/text_lines.h"
#include "util/file_batch.h"

// Processes the documents named in argv (or standard input); returns 0, or 1
// after an invalid argument, -h, or an unreadable expected file in check mode.
int processor_main(int argc, char** argv);

// Reads one document, runs the LaTeX or gnuplot processor on it (by -f or by
// the name's ending) and returns the processed lines. With `skipped`, a
// script whose data file cannot be made is reported and returned as read,
// with *skipped set; without it that raises. With `batch`, a script's new
// data file joins it instead of being written at once.
TextLines process_document(const std::string& filename, std::istream& in,
                           bool* skipped = nullptr, FileBatch* batch = nullptr);

#endif  // ZARQUEL_DRIVER_PROCESSOR_H_
