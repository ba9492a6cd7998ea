/*
 * Compares two texts by line number without realigning them, so one inserted line can make all
 * later lines differ.
 */
#include "util/line_diff.h"

#include <iostream>
#include <sstream>

void print_line_diff(const std::string& a, const std::string& b) {
  std::istringstream ia(a), ib(b);
  for (size_t n = 0;; ++n) {
    std::string la, lb;
    const bool more_a = static_cast<bool>(std::getline(ia, la));
    const bool more_b = static_cast<bool>(std::getline(ib, lb));
    if (!more_a && !more_b) break;
    // An empty line past the other text's end equals the missing one and prints nothing.
    if (la != lb) {
      std::cout << "A#" << n << "#" << la << std::endl;
      std::cout << "B#" << n << "#" << lb << std::endl;
    }
  }
}
