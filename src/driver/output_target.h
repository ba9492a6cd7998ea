// The sink of a writing run: where every processed document goes.
//
// Without -o a document goes back into its own file, together with its data
// file, in one step (a skipped document is not written). With -o=- every
// document goes to standard output, with an -o device or pipe to that as it
// goes. With an -o regular file, and for -C, the documents are collected:
// the file is replaced in one step at the end (only if its text changes),
// or compared with the output for -C; it is never emptied before that, so an
// input that -o names is read intact.
#ifndef ZARQUEL_DRIVER_OUTPUT_TARGET_H_
#define ZARQUEL_DRIVER_OUTPUT_TARGET_H_

#include <cstddef>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/document_sink.h"

class OutputTarget final : public DocumentSink {
 public:
  // `output_name`: the value of -o, empty for none; `compare`: -C, the
  // output is compared with the -o file, which it requires. Raises when the
  // -o file cannot be opened.
  OutputTarget(const std::string& output_name, bool compare);

  // Standard input has no file of its own: without -o it goes to standard
  // output.
  void use_stdout_by_default();

  bool writes_back() const override { return out_ == nullptr; }
  void take(const std::string& name, const TextLines& lines, FileBatch& batch, bool skipped,
            std::shared_ptr<const FileSnapshot> as_read) override;

  // After the last document: compares the output with the -o file (-C) or
  // replaces that file's text. Returns 1 when the expected file cannot be
  // read, 0 otherwise; raises on a mismatch and on write errors.
  int finish();

  // After a failure in the document files[n], n the number of documents
  // taken: the -o file gets the documents completed before it, in one step
  // as at the end of a run, unless it is itself one of the documents not
  // completed, whose text would be lost. A write error is reported here, so
  // that the failure itself still leaves.
  void keep_completed(const std::vector<std::string>& files);

 private:
  const std::string output_name_;
  std::string out_name_;  // names the stream in write errors
  const bool compare_;
  std::ostream* out_ = nullptr;  // none: documents go back into their own files
  std::unique_ptr<std::ostringstream> collected_;
  std::unique_ptr<std::ofstream> file_stream_;
  size_t taken_ = 0;
};

#endif  // ZARQUEL_DRIVER_OUTPUT_TARGET_H_
