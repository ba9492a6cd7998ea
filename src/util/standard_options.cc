#include "util/standard_options.h"

#include <iostream>

#include "util/version.h"

namespace {

enum StandardId { kShortHelp = 1000, kLongHelp, kVersion };

}  // namespace

std::vector<OptionSpec> with_standard_options(std::vector<OptionSpec> table) {
  table.push_back({kShortHelp, "-?", OptionSpec::kNone});
  table.push_back({kShortHelp, "-h", OptionSpec::kNone});
  table.push_back({kLongHelp, "--help", OptionSpec::kNone});
  table.push_back({kVersion, "--version", OptionSpec::kNone});
  return table;
}

std::optional<int> answer_standard_option(const OptionParser& parser, const std::string& progname,
                                          UsagePrinter print_usage, int invalid_status) {
  if (!parser.valid()) {
    std::cerr << progname << ": invalid command line argument '" << parser.text() << "'"
              << std::endl;
    return invalid_status;
  }
  switch (parser.id()) {
    case kShortHelp:
      print_usage(progname, std::cerr);
      return 1;
    case kLongHelp:
      print_usage(progname, std::cout);
      return 0;
    case kVersion:
      std::cout << "zarquel " << zq_version() << std::endl;
      return 0;
    default:
      return std::nullopt;
  }
}
