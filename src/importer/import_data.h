// One import run: loads the result lines of files, file-name patterns or
// standard input into one SQL table and reports the counts on standard error.
//
// Reached from the `import` sub-command (permanent tables by default, its own
// connection from -D) and from IMPORT-DATA directives (TEMPORARY tables by
// default, the processor's open connection `g_db`). Construct a fresh object
// for every call of main().
//
// Failure: usage errors print their text and make main() return 1 before
// anything is connected. Every other failure (connection, globbing, an
// unreadable file, a statement the database rejects) raises
// std::runtime_error with the complete message; the open transaction is then
// rolled back, so nothing of that import is committed, and a connection that
// this run opened is closed.
#ifndef ZARQUEL_IMPORTER_IMPORT_DATA_H_
#define ZARQUEL_IMPORTER_IMPORT_DATA_H_

#include <cstdint>
#include <iosfwd>
#include <set>
#include <ostream>
#include <string>
#include <vector>

#include "importer/field_set.h"
#include "importer/result_line.h"

class ImportData {
 public:
  // `temporary` is the default for creating TEMPORARY tables.
  explicit ImportData(bool temporary);

  // Runs one import; argv[0] is the name shown in messages, argv[1..argc-1]
  // are options, the table name and input names. Returns 0 after a completed
  // import and 1 after a usage error; other failures raise (see above), which
  // clang-tidy, taking it for the program's entry point, would flag.
  int main(int argc, char** argv);  // NOLINT(bugprone-exception-escape)

  // Writes the usage text to standard error; returns 1.
  static void print_usage(const std::string& progname, std::ostream& out);

  // Reads `in` to its end and handles every result line (every line with
  // -a): caches it, or with -1 inserts it at once.
  void process_stream(std::istream& in);

  // Inserts one result line as one row with a parameterised INSERT. Returns
  // true when a row was inserted, false for a duplicate dropped by -d or a
  // line without fields.
  bool insert_line(const std::string& line);

  // Creates the table and inserts the cached lines (mode without -1).
  void process_linedata();

  // Replaces an existing table of the kind this import creates (TEMPORARY or
  // permanent), or keeps it with -A; otherwise creates the table from the
  // fields seen. Returns true; failures raise.
  bool create_table() const;

 private:
  // Whether a table named `tablename` exists among the TEMPORARY tables
  // (`temporary`) or among the permanent ones of the current schema.
  bool table_exists(bool temporary) const;
  // `tablename` quoted and qualified with the schema of that kind.
  std::string qualified_tablename(bool temporary) const;
  // Reads the expanded inputs (or standard input) and fills the table.
  void import_inputs(const std::vector<std::string>& inputs);

  int verbose;
  bool firstline = false;
  bool all_lines = false;
  bool noduplicates = false;
  bool colnums = false;
  bool temporary_table;
  bool empty_okay = false;
  bool append_data = false;
  std::string tablename;
  FieldSet fieldset;
  std::vector<std::string> linedata;
  std::set<std::string> lineset;
  uint64_t count = 0;
  uint64_t total_count = 0;
  // The INSERT target, fixed at the first insert: the plain quoted name, or
  // the qualified one when a TEMPORARY table of the same name would
  // otherwise receive the rows of a permanent import.
  std::string insert_target;
  // The INSERT statement of the last inserted line and the field names it
  // lists.
  std::string insert_sql;
  std::vector<std::string> insert_names;
  // The field names of the last cached line and their positions in
  // `fieldset`.
  std::vector<std::string> stream_names;
  std::vector<size_t> stream_slots;
  // Working storage of the line at hand, kept to save allocations.
  FieldViews fields;
  std::vector<std::string> values;
};

// Runs an IMPORT-DATA directive: splits its whole `text` (keyword included)
// at blanks, tabs and line ends into an argument vector and runs a fresh
// importer for TEMPORARY tables on it. Returns the importer's status.
int import_directive(const std::string& text);

#endif  // ZARQUEL_IMPORTER_IMPORT_DATA_H_
