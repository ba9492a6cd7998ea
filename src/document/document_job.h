// One document as the driver hands it to a processor, and the failures that
// a processor raises to the driver besides its errors.
#ifndef ZARQUEL_DOCUMENT_DOCUMENT_JOB_H_
#define ZARQUEL_DOCUMENT_DOCUMENT_JOB_H_

#include <exception>
#include <string>

#include "document/comment_syntax.h"
#include "document/run_decisions.h"
#include "document/text_lines.h"
#include "util/file_batch.h"

// Borrowed by the processor for one document; everything outlives it.
struct DocumentJob {
  const std::string& name;        // names the document in messages ("stdin" for standard input)
  TextLines& lines;               // the document, processed in place
  const CommentSyntax& comments;  // the comment syntax of its format
  const RunDecisions& decisions;  // the run's decisions
  FileBatch* batch = nullptr;     // data files join it when given; else they are written at once
};

// A processor's work for one document, as a document format names it.
using ProcessDocument = void (*)(const DocumentJob& job);

// Raised by a processor to end the whole run at once, after it has reported
// why: the driver writes what it owes for the documents completed before
// (the -o file), closes the connection and exits with `status()`.
class RunStopped : public std::exception {
 public:
  explicit RunStopped(int status) : status_(status) {}
  int status() const { return status_; }
  const char* what() const noexcept override { return "run stopped"; }

 private:
  int status_;
};

#endif  // ZARQUEL_DOCUMENT_DOCUMENT_JOB_H_
