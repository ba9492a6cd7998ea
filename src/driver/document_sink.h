// Where the processing loop hands each processed document, and what the two
// kinds of sink share: the output target of a writing run (OutputTarget) and
// the comparison of --diff and --check (PreviewSink).
#ifndef ZARQUEL_DRIVER_DOCUMENT_SINK_H_
#define ZARQUEL_DRIVER_DOCUMENT_SINK_H_

#include <memory>
#include <ostream>
#include <string>

#include "document/text_lines.h"
#include "util/file_batch.h"
#include "util/file_snapshot.h"

class DocumentSink {
 public:
  // Whether documents go back into their own files: they are then read for
  // a write-back (an interrupted one is recovered first).
  virtual bool writes_back() const = 0;

  // Takes the document `name`, processed into `lines`, with the data files
  // it made in `batch`; `skipped` when its processor left it as read;
  // `as_read`, what was read of its file (never null; an empty snapshot for
  // standard input), which the lines may view. Reports a document that was
  // not skipped as finished. Errors leave as std::runtime_error.
  virtual void take(const std::string& name, const TextLines& lines, FileBatch& batch, bool skipped,
                    std::shared_ptr<const FileSnapshot> as_read) = 0;

 protected:
  DocumentSink() = default;
  ~DocumentSink() = default;
  DocumentSink(const DocumentSink&) = delete;
  DocumentSink& operator=(const DocumentSink&) = delete;
};

// "--- Finished processing NAME successfully.", once a document and its
// data file are written.
void report_finished(const std::string& name);

// Raises the write error of `name` for the current errno.
[[noreturn]] void write_failed(const std::string& name);

// Raises the write error for `name` once `out` has failed.
void check_written(std::ostream& out, const std::string& name);

#endif  // ZARQUEL_DRIVER_DOCUMENT_SINK_H_
