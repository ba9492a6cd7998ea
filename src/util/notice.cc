/*
 * Sends whole lines to standard error, notices going through print_warning() unless gopt_quiet is
 * set.
 */
#include "util/notice.h"

#include <iostream>
#include <utility>

#include "util/global_options.h"

void print_warning(std::string line) {
  line += '\n';
  std::cerr << line << std::flush;
}

void print_notice(std::string line) {
  if (!gopt_quiet) print_warning(std::move(line));
}
