#include "util/notice.h"

#include <iostream>
#include <utility>

#include "util/global_options.h"

namespace {

size_t warning_count = 0;

}  // namespace

void print_remark(std::string line) {
  line += '\n';
  std::cerr << line << std::flush;
}

void print_warning(std::string line) {
  ++warning_count;
  print_remark(std::move(line));
}

void print_notice(std::string line) {
  if (!gopt_quiet) print_remark(std::move(line));
}

size_t warnings_printed() { return warning_count; }
