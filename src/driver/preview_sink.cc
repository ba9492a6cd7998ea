/*
 * Compares a processed document and its data files with their present text, and prints or names
 * those that differ. Differences accumulate in changed_ over all documents taken.
 */
#include "driver/preview_sink.h"

#include <cerrno>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "util/document_file.h"
#include "util/io_error.h"
#include "util/unified_diff.h"

void PreviewSink::take(const std::string& name, const TextLines& lines, FileBatch& batch,
                       bool skipped, std::shared_ptr<const FileSnapshot> as_read) {
  if (skipped) return;
  // The document first, compared with its text as read; then its data file.
  std::vector<FileBatch::Entry> outputs = batch.release();
  // The document goes in at index 0, which the loop relies on to tell it from the data files.
  outputs.insert(outputs.begin(), {name, lines.pieces(), nullptr});
  for (size_t i = 0; i < outputs.size(); ++i) {
    const FileBatch::Entry& file = outputs[i];
    std::string read_now;
    if (i > 0) {
      const int read = read_file(file.path, read_now);
      // A data file that does not exist yet is no error: its new text is compared with an empty
      // one.
      if (read != 0 && read != ENOENT)
        throw std::runtime_error(read_error_message(file.path, read));
    }
    const std::string& current = i == 0 ? as_read->content : read_now;
    if (file.content == current) continue;
    changed_ = true;
    // The pieces are joined into one string only here, for a file that differs and needs a diff.
    if (diff_) {
      std::cout << unified_diff(file.path, current, file.content.str()) << std::flush;
      check_written(std::cout, "stdout");
    }
    if (check_) std::cerr << "would change: " << file.path << std::endl;
  }
  report_finished(name);
}
