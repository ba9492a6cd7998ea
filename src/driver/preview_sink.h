// --diff and --check: the sink that compares what would be written with each
// document and data file on disk, and writes nothing.
#ifndef ZARQUEL_DRIVER_PREVIEW_SINK_H_
#define ZARQUEL_DRIVER_PREVIEW_SINK_H_

#include <string>

#include "driver/document_sink.h"

class PreviewSink final : public DocumentSink {
 public:
  // `diff`: prints a unified diff of every file that would change on
  // standard output; `check`: names it on standard error ("would change:
  // PATH"). A file that cannot be read (but for a missing one) raises.
  PreviewSink(bool diff, bool check) : diff_(diff), check_(check) {}

  bool writes_back() const override { return false; }
  void take(const std::string& name, const TextLines& lines, FileBatch& batch, bool skipped,
            std::shared_ptr<const FileSnapshot> as_read) override;

  // Whether a file would change.
  bool changed() const { return changed_; }

 private:
  const bool diff_;
  const bool check_;
  bool changed_ = false;
};

#endif  // ZARQUEL_DRIVER_PREVIEW_SINK_H_
