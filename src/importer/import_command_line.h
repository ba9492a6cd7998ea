// The command line of one import: its options, the table name and the input
// names, and the usage text.
//
// parse() takes the options in command-line order (the last -T or -P and the
// last -D win) and hands every -t to the import's ColumnChecks. A usage error
// (help asked for, an invalid argument, a malformed -t, no table name) prints
// its text on standard error and gives the status that the import returns;
// --help and --version print on standard output and give 0. Nothing raises.
#ifndef ZARQUEL_IMPORTER_IMPORT_COMMAND_LINE_H_
#define ZARQUEL_IMPORTER_IMPORT_COMMAND_LINE_H_

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "importer/column_checks.h"

class ImportCommandLine {
 public:
  // `verbose` and `temporary` are the values before any option.
  ImportCommandLine(int start_verbose, bool temporary)
      : verbose(start_verbose), temporary_table(temporary) {}

  // Parses argv[1..argc-1]; argv[0] is the name shown in messages. Returns
  // nullopt when the import goes ahead, else the status it ends with.
  std::optional<int> parse(int argc, char** argv, ColumnChecks& checks);

  // Writes the usage text, naming the command `progname`, to `out`.
  static void print_usage(const std::string& progname, std::ostream& out);

  // Whether every row leaves a trace before it is inserted (and then goes in
  // at once, so that a failing row's error follows its own trace).
  bool tracing() const { return verbose >= 2 || (verbose >= 1 && noduplicates); }

  std::string progname;
  int verbose;
  bool firstline = false;    // -1
  bool all_lines = false;    // -a
  bool noduplicates = false; // -d
  bool colnums = false;      // -C, taken and not used
  bool temporary_table;      // -T, -P
  bool empty_okay = false;   // -E
  bool append_data = false;  // -A
  bool quiet = false;        // -q: no progress notices
  std::string database;      // -D
  std::string tablename;
  std::vector<std::string> inputs;
};

#endif  // ZARQUEL_IMPORTER_IMPORT_COMMAND_LINE_H_
