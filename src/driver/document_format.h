// The document formats that the driver knows: one row each, naming the
// format for -f, the file endings that select it, its comment syntax and the
// processor that runs its documents. A new format is a folder of its own
// below driver/ and one row of document_formats().
#ifndef ZARQUEL_DRIVER_DOCUMENT_FORMAT_H_
#define ZARQUEL_DRIVER_DOCUMENT_FORMAT_H_

#include <string>
#include <vector>

#include "document/comment_syntax.h"
#include "document/document_job.h"

struct DocumentFormat {
  const char* name;                  // the value of -f
  std::vector<const char*> endings;  // of file names, compared case-sensitively
  CommentSyntax comments;
  ProcessDocument process;
  // Checks all documents of the format in one run before the first is
  // processed (raises to refuse the run); nullptr for none.
  void (*check_run)(const std::vector<std::string>& names);
};

// Every format, in the order their endings are tried.
const std::vector<DocumentFormat>& document_formats();

// The format named `forced` (-f) or, when that is empty, the one whose
// ending `filename` has (the last one to match); nullptr for none.
const DocumentFormat* find_document_format(const std::string& filename, const std::string& forced);

#endif  // ZARQUEL_DRIVER_DOCUMENT_FORMAT_H_
