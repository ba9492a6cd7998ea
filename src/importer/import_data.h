// One import run: loads the result lines of files, file-name patterns or
// standard input into one SQL table and reports the counts on standard error.
//
// Reached from the `import` sub-command (permanent tables by default, its own
// connection from -D) and from IMPORT-DATA directives (TEMPORARY tables by
// default, the processor's open connection `g_db`). Construct a fresh object
// for every call of main().
//
// Without -1 the inputs are read twice (see RowSource): the first reading
// types the columns, the second inserts the rows, so memory does not grow
// with the input (but for the lines that -d remembers). The rows go in
// through a row inserter of the connection where the table allows it, else
// one INSERT statement each; the reading runs ahead on a thread of its own,
// and a few more cut the lines and type them, while the rows go in (see
// RowSource); what comes out, messages included, is what one thread gives.
//
// On a terminal, an import that has run for a second shows how far it has
// got on one line of standard error (see ImportProgress), blanked out before
// every message; elsewhere nothing is written for it.
//
// Column types: -t NAME=TYPE gives a column its type whatever its values;
// under BIGINT or DOUBLE PRECISION an empty value goes in as NULL, and a
// value that is no number of that type fails the import, in the first
// reading where there are two (see ColumnChecks). Every other column takes
// the type its values infer; where more than half of them are numbers and
// the others make it VARCHAR, a warning on standard error says so (not with
// -1, whose types come from the first line).
//
// The jobs: ImportCommandLine parses the options, ColumnChecks checks and
// counts the values of the columns, RowWriter puts the rows into the table;
// ImportData reads the inputs, creates the table and holds the transaction.
//
// Failure: usage errors print their text and make main() return 1 before
// anything is connected. Every other failure (connection, globbing, an
// unreadable file, a statement the database rejects) raises
// std::runtime_error with the complete message; the open transaction is then
// rolled back, so nothing of that import is committed, and a connection that
// this run opened is closed. SIGINT and SIGTERM end it the same way, with
// Interrupted (see util/interrupt.h).
#ifndef ZARQUEL_IMPORTER_IMPORT_DATA_H_
#define ZARQUEL_IMPORTER_IMPORT_DATA_H_

#include <cstdint>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "importer/column_checks.h"
#include "importer/field_set.h"
#include "importer/import_command_line.h"
#include "importer/import_progress.h"
#include "importer/row_source.h"
#include "importer/row_writer.h"
#include "sql/sql_database.h"
#include "util/document_access.h"

class ImportData {
 public:
  // `temporary` is the default for creating TEMPORARY tables. With `access`
  // (a document's IMPORT-DATA), an input that the document may not read, and
  // standard input, raise AccessRefused before anything is read; `access`
  // must outlive the object.
  explicit ImportData(bool temporary, const DocumentAccess* access = nullptr);

  // Runs one import; argv[0] is the name shown in messages, argv[1..argc-1]
  // are options, the table name and input names. Returns 0 after a completed
  // import and 1 after a usage error; other failures raise (see above), which
  // clang-tidy, taking it for the program's entry point, would flag.
  int main(int argc, char** argv);  // NOLINT(bugprone-exception-escape)

  // The table of the import; empty until main() has read its arguments.
  const std::string& table_name() const { return command_line.tablename; }

 private:
  // A progress notice, unless -q (of this import or of the run) drops it.
  void notice(std::string line) const;
  // Reads the expanded inputs (or standard input) and fills the table.
  void import_inputs(const std::vector<std::string>& names);
  // With -1: creates the table from the first line with fields and inserts
  // every row on the way.
  void stream_inputs(std::vector<ImportInput>& inputs);
  // The first of two readings: types the columns from every line.
  void type_inputs(std::vector<ImportInput>& inputs);
  // The second reading: inserts the rows.
  void insert_inputs(std::vector<ImportInput>& inputs);
  // The options of a reading (`pass`) of `inputs`.
  RowSource::Options reading_options(RowSource::Pass pass,
                                     const std::vector<ImportInput>& inputs) const;
  // Reports an input that cannot be opened (raises without -E).
  void unreadable(const ImportInput& input, int error);
  // Inserts `row` through the writer and counts it when it went in.
  void insert_row(const RowBatch& batch, const RowBatch::Row& row) {
    if (writer->insert(batch, row)) {
      ++count;
      ++total_count;
    }
  }

  // Replaces an existing table of the kind this import creates (TEMPORARY or
  // permanent), or keeps it with -A; otherwise creates the table from the
  // fields seen.
  void create_table();

  ImportCommandLine command_line;
  // The limits of the document that runs the import; null for none.
  const DocumentAccess* const access_;
  FieldSet fieldset;
  ColumnChecks checks{fieldset};
  // The connection of the import, and the rows' way into its table; set
  // once connected.
  SqlDatabase* db = nullptr;
  std::unique_ptr<RowWriter> writer;
  uint64_t count = 0;
  uint64_t total_count = 0;
  // The line on a terminal that shows how far the import has got, and the
  // lines of the first reading, which the second one reads again.
  ImportProgress progress{std::cerr};
  uint64_t lines_first_reading = 0;
};

// Runs an IMPORT-DATA directive: splits its whole `text` (keyword included)
// at blanks, tabs and line ends into an argument vector and runs a fresh
// importer for TEMPORARY tables on it, limited by `access`. Returns the
// importer's status.
int import_directive(const std::string& text, const DocumentAccess& access);

#endif  // ZARQUEL_IMPORTER_IMPORT_DATA_H_
