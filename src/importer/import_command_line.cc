/*
 * Turns the argument vector of an import into the public fields that the importer reads later.
 * parse() walks the options once, setting a field for each or handing a column type to the
 * ColumnChecks, and then splits the remaining arguments into the table name and the inputs. An
 * engaged result ends the import with that status, while nullopt lets it go ahead. Fields set
 * before an early return keep their new values.
 */
#include "importer/import_command_line.h"

#include <iostream>

#include "util/option_parser.h"
#include "util/standard_options.h"

namespace {

// Ties each row of kOptions to its case in parse(); a new option needs an entry in both.
enum OptionId {
  kVerbose,
  kFirstLine,
  kAllLines,
  kNoDuplicates,
  kColNums,
  kEmptyOkay,
  kTemporary,
  kPermanent,
  kDatabase,
  kAppend,
  kType,
  kQuiet,
};

const std::vector<OptionSpec> kOptions = with_standard_options({
    {kVerbose, "-v", OptionSpec::kNone},
    {kFirstLine, "-1", OptionSpec::kNone},
    {kAllLines, "-a", OptionSpec::kNone},
    {kNoDuplicates, "-d", OptionSpec::kNone},
    {kColNums, "-C", OptionSpec::kNone},
    {kEmptyOkay, "-E", OptionSpec::kNone},
    {kTemporary, "-T", OptionSpec::kNone},
    {kPermanent, "-P", OptionSpec::kNone},
    {kDatabase, "-D", OptionSpec::kValue},
    {kAppend, "-A", OptionSpec::kNone},
    {kType, "-t", OptionSpec::kValue},
    {kQuiet, "-q", OptionSpec::kNone},
});

}  // namespace

// Takes the stream as a parameter because parse() also passes this function to
// answer_standard_option(), while a missing table name sends the text to standard error.
void ImportCommandLine::print_usage(const std::string& progname, std::ostream& out) {
  out << "Usage: " << progname << " [options] <table-name> [files...]" << std::endl
      << std::endl
      << "Options: " << std::endl
      << "  -1       Take field types from first line and process stream." << std::endl
      << "  -a       Process all line, regardless of RESULT marker." << std::endl
      << "  -C       Enumerate unnamed fields with col# instead of using key names." << std::endl
      << "  -E       Allow empty tables or globs without matching files." << std::endl
      << "  -d       Eliminate duplicate RESULT lines." << std::endl
      << "  -T       Import into TEMPORARY table (for in-file processing)." << std::endl
      << "  -P       Import into non-TEMPORARY table (reverts the default -T)." << std::endl
      << "  -A       Append rows if the table already exists (schema must match)." << std::endl
      << "  -t N=T   Give column N the type T (BIGINT, DOUBLE or VARCHAR)." << std::endl
      << "  -v       Increase verbosity." << std::endl
      << "  -q       Quiet: no progress notices; warnings and errors still print." << std::endl
      << "  --help   Print this text on standard output." << std::endl
      << "  --version  Print the version." << std::endl
      << std::endl;
}

std::optional<int> ImportCommandLine::parse(int argc, char** argv, ColumnChecks& checks) {
  progname = argv[0];
  OptionParser options(argc, argv, kOptions);
  while (options.next()) {
    // Tests whether a status is present, not its value, so a status of 0 also ends the parsing
    // here, before the switch sees the option.
    if (const auto status = answer_standard_option(options, progname, print_usage)) return status;
    switch (options.id()) {
      case kVerbose:
        // Counts up from the constructor's start value: from 0, "-v -v" gives 2, enough for
        // tracing() without -d.
        ++verbose;
        break;
      case kFirstLine:
        firstline = true;
        break;
      case kAllLines:
        all_lines = true;
        break;
      case kNoDuplicates:
        noduplicates = true;
        break;
      case kColNums:
        colnums = true;
        break;
      case kEmptyOkay:
        empty_okay = true;
        break;
      case kTemporary:
        temporary_table = true;
        break;
      case kPermanent:
        temporary_table = false;
        break;
      case kDatabase:
        database = options.value();
        break;
      case kAppend:
        append_data = true;
        break;
      case kQuiet:
        quiet = true;
        break;
      case kType:
        // Each -t is handed over at once, so several add up, and the first one refused ends the
        // parsing with status 1.
        if (!checks.add_column_type(progname, options.value())) return 1;
        break;
      default:
        break;
    }
  }
  const std::vector<std::string>& args = options.files();
  if (args.empty()) {
    print_usage(progname, std::cerr);
    return 1;
  }
  // The first argument is the table: "t a.txt b*" gives tablename "t" and inputs "a.txt" and "b*",
  // with the wildcard still unexpanded. With "t" alone, inputs is empty, which makes the importer
  // read standard input.
  tablename = args.front();
  inputs.assign(args.begin() + 1, args.end());
  return std::nullopt;
}
