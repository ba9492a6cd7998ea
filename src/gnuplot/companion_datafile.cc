/*
 * Gathers a script's data in memory, then puts it into its file or compares the two. The created_
 * flag links open, commit and discard: while it is set, the destructor removes the file. A check
 * only reads the file.
 */
#include "gnuplot/companion_datafile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "driver/document_file.h"
#include "driver/processor.h"

CompanionDatafile::CompanionDatafile(const std::string& name) : name_(name) {}

CompanionDatafile::~CompanionDatafile() { discard(); }

bool CompanionDatafile::open() {
  // Without O_TRUNC the old contents survive this probe, and O_NONBLOCK keeps a pipe that has no
  // reader from blocking it.
  int fd = ::open(name_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) {
      created_ = true;
      // Remember the file itself: a dangling symbolic link now points at it.
      char buf[PATH_MAX];
      if (::realpath(name_.c_str(), buf) != nullptr) created_path_ = buf;
    }
  }
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

void CompanionDatafile::commit() {
  replace_file_contents(name_, data_.str());
  // Cleared only after the replacement returns, so if that raises, a file made by open is still
  // removed by the destructor.
  created_ = false;
}

void CompanionDatafile::discard() {
  if (!created_) return;
  created_ = false;
  ::unlink(created_path_.empty() ? name_.c_str() : created_path_.c_str());
}

void CompanionDatafile::check() const {
  std::string expected;
  const int error = read_file(name_, expected);
  if (error != 0) throw std::runtime_error("Error reading " + name_ + ": " + std::strerror(error));
  const std::string generated = data_.str();
  if (generated == expected) {
    std::cerr << "Good match to expected output data file " << name_ << std::endl;
    return;
  }
  std::cerr << "Mismatch to expected output data file:" << std::endl;
  print_line_diff(generated, expected);
  throw std::runtime_error("Mismatch to expected output data file " + name_);
}
