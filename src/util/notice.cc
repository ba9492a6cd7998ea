#include "util/notice.h"

#include <iostream>

void print_notice(std::string line) {
  line += '\n';
  std::cerr << line << std::flush;
}
