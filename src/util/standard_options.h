// The options that every program of the tree answers alike, and its answer
// to an invalid command-line argument.
//
// A program lists its own options and adds these with with_standard_options():
//   "-?", "-h"   the usage text on standard error; status 1
//   "--help"     the usage text on standard output; status 0
//   "--version"  "zarquel <version>" on standard output; status 0
// An invalid argument (see OptionParser) prints
//   <progname>: invalid command line argument '<text>'
// on standard error; its status is the caller's (1, or 2 for a program whose
// failures all end with 2).
#ifndef ZARQUEL_UTIL_STANDARD_OPTIONS_H_
#define ZARQUEL_UTIL_STANDARD_OPTIONS_H_

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "util/option_parser.h"

// Writes a program's usage text, naming it `progname`, to `out`.
using UsagePrinter = void (*)(const std::string& progname, std::ostream& out);

// `table` with the standard options added; their ids lie above those a
// program's own table uses (below 1000).
std::vector<OptionSpec> with_standard_options(std::vector<OptionSpec> table);

// For the current option of `parser`: when it is invalid or a standard one,
// prints what it asks for and returns the status the program ends with
// (`invalid_status` for an invalid argument); for any other option nullopt.
std::optional<int> answer_standard_option(const OptionParser& parser, const std::string& progname,
                                          UsagePrinter print_usage, int invalid_status = 1);

#endif  // ZARQUEL_UTIL_STANDARD_OPTIONS_H_
