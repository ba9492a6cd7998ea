// The failure that leaves one document unprocessed while the run goes on.
#ifndef ZARQUEL_DOCUMENT_DOCUMENT_SKIPPED_H_
#define ZARQUEL_DOCUMENT_DOCUMENT_SKIPPED_H_

#include <stdexcept>

// Raised by a processor before it changes anything; what() is the complete
// message. The driver reports it, keeps the document as it was read and goes
// on with the next one; the run still ends with status 1.
class DocumentSkipped : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

#endif  // ZARQUEL_DOCUMENT_DOCUMENT_SKIPPED_H_
