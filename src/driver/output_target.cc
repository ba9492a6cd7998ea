#include "driver/output_target.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <utility>

#include "util/document_file.h"
#include "util/io_error.h"
#include "util/line_diff.h"

namespace {

// Compares the check-mode output with the expected file; returns 1 when that
// cannot be read, raises on a mismatch.
int compare_output(const std::string& generated, const std::string& name) {
  std::string content;
  const int error = read_file(name, content);
  if (error != 0) {
    std::cerr << read_error_message(name, error) << std::endl;
    return 1;
  }
  if (content == generated) return 0;
  std::cerr << "Mismatch to expected output file:" << std::endl;
  print_line_diff(generated, content);
  throw std::runtime_error("Mismatch to expected output file " + name);
}

// Whether the paths `a` and `b` name one existing file.
bool same_file(const std::string& a, const std::string& b) {
  struct stat sa = {};
  struct stat sb = {};
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

OutputTarget::OutputTarget(const std::string& output_name, bool compare)
    : output_name_(output_name), out_name_(output_name), compare_(compare) {
  if (compare_) {
    if (output_name_.empty())
      throw std::runtime_error("Fatal: checking output requires an output filename.");
    collected_ = std::make_unique<std::ostringstream>();
    out_ = collected_.get();
  } else if (output_name_ == "-") {
    out_ = &std::cout;
  } else if (!output_name_.empty()) {
    // Made when missing, but not emptied: it keeps its text until replaced.
    file_stream_ = std::make_unique<std::ofstream>(output_name_,
                                                   std::ios::out | std::ios::app | std::ios::binary);
    if (!file_stream_->good())
      throw std::runtime_error(std::string("Error opening output stream: ") + std::strerror(errno));
    if (is_regular_file(output_name_)) {
      file_stream_.reset();
      collected_ = std::make_unique<std::ostringstream>();
      out_ = collected_.get();
    } else {
      out_ = file_stream_.get();  // A device or a pipe: written as it goes.
    }
  }
}

void OutputTarget::use_stdout_by_default() {
  if (out_ != nullptr) return;
  out_ = &std::cout;
  out_name_ = "stdout";
}

void OutputTarget::take(const std::string& name, const TextLines& lines, FileBatch& batch,
                        bool skipped, std::shared_ptr<const FileSnapshot> as_read) {
  if (out_ != nullptr) {
    batch.commit();
    lines.write_stream(*out_);
    check_written(*out_, out_name_);
  } else if (!skipped) {
    // The document's data file, if any, and the document: written together
    // or not at all, and only while the document is still what was read.
    // The new text goes in pieces of the text as read and of the lines put
    // in, without a copy of the whole.
    batch.add(name, lines.pieces(), std::move(as_read));
    batch.commit();
  }
  ++taken_;
  if (!skipped) report_finished(name);
}

int OutputTarget::finish() {
  if (compare_) {
    if (compare_output(collected_->str(), output_name_) != 0) return 1;
  } else if (collected_ != nullptr) {
    replace_file_contents(output_name_, collected_->str());
  }
  if (file_stream_ != nullptr) {
    file_stream_->close();
    if (file_stream_->fail()) write_failed(out_name_);
  }
  return 0;
}

void OutputTarget::keep_completed(const std::vector<std::string>& files) {
  if (compare_ || collected_ == nullptr) return;
  for (size_t i = taken_; i < files.size(); ++i) {
    if (same_file(files[i], output_name_)) return;
  }
  try {
    replace_file_contents(output_name_, collected_->str());
  } catch (const std::runtime_error& e) {
    std::cerr << e.what() << std::endl;
  }
}
