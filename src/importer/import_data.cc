#include "importer/import_data.h"

#include <unistd.h>

#include <iostream>
#include <stdexcept>
#include <utility>

#include "importer/file_glob.h"
#include "sql/sql_database.h"
#include "util/document_file.h"
#include "util/global_options.h"
#include "util/interrupt.h"
#include "util/io_error.h"
#include "util/notice.h"
#include "util/strings.h"

namespace {

// Closes the connection at the end of the run if this run opened it.
class OwnConnection {
 public:
  OwnConnection() = default;
  // main() declares this object before its try block, so the connection is released only after
  // COMMIT or ROLLBACK.
  ~OwnConnection() {
    if (opened_) g_db_free();
  }
  OwnConnection(const OwnConnection&) = delete;
  OwnConnection& operator=(const OwnConnection&) = delete;

  void set_opened() { opened_ = true; }

 private:
  bool opened_ = false;
};

}  // namespace

ImportData::ImportData(bool temporary, const DocumentAccess* access)
    : command_line(gopt_verbose, temporary), access_(access) {}

void ImportData::notice(std::string line) const {
  if (!command_line.quiet) print_notice(std::move(line));
}

// Raises by design; not the program's entry point.
// NOLINTNEXTLINE(bugprone-exception-escape)
int ImportData::main(int argc, char** argv) {
  if (const auto status = command_line.parse(argc, argv, checks)) return *status;

  OwnConnection connection;
  if (!g_db) {
    // The import sub-command is a process of its own: its -q also quiets
    // the connection's notices.
    if (command_line.quiet) gopt_quiet = true;
    if (!g_db_connect(command_line.database))
      throw std::runtime_error("Fatal: could not connect to a SQL database");
    connection.set_opened();
  }
  db = g_db.get();
  writer = std::make_unique<RowWriter>(*db, command_line, fieldset, checks);

  db->begin_write_transaction();
  // A sign of life on a terminal, where no traces of -v interleave.
  progress.show(command_line.progname, isatty(STDERR_FILENO) == 1 && command_line.verbose == 0 &&
                                           !gopt_quiet && !command_line.quiet);
  try {
    db->lock_table_name(command_line.tablename, command_line.temporary_table);
    import_inputs(command_line.inputs);
    writer->flush();
    writer->close();
    check_interrupt();  // Nothing is committed once a signal arrived.
    db->execute("COMMIT");
  } catch (...) {
    // The message of the failure follows.
    progress.clear();
    // Leave nothing of this import behind, whatever failed. A bulk transfer
    // still running is given up with the inserter.
    writer->close();
    try {
      db->flush();
    } catch (const std::runtime_error&) {
      // A row held back failed as well; the import has failed already.
    }
    try {
      db->execute("ROLLBACK");
    } catch (const std::runtime_error&) {
      // The engine may have ended the transaction itself.
    }
    throw;
  }

  progress.clear();
  notice("Imported in total " + std::to_string(total_count) + " rows of data containing " +
         std::to_string(fieldset.size()) + " fields each.");
  return 0;
}

namespace {

// Whether every input is a file that can be read twice and never blocks.
bool all_regular_files(const std::vector<ImportInput>& inputs) {
  for (const ImportInput& input : inputs) {
    if (input.from_stdin || !is_regular_file(input.name)) return false;
  }
  return true;
}

}  // namespace

void ImportData::import_inputs(const std::vector<std::string>& names) {
  std::vector<ImportInput> inputs;
  if (names.empty()) {
    if (access_ != nullptr && !access_->trusted())
      throw AccessRefused("IMPORT-DATA of standard input", "not the document's to read");
    notice("Reading data from stdin ...");
    inputs.emplace_back();
    inputs.back().from_stdin = true;
  } else {
    FileGlob glob;
    for (const std::string& name : names) {
      if (!glob.add(name)) throw std::runtime_error(glob.error());
    }
    for (const std::string& file : glob.files()) {
      const std::string why = access_ != nullptr ? access_->read_refusal(file) : "";
      if (!why.empty()) throw AccessRefused("IMPORT-DATA of '" + file + "'", why);
      inputs.emplace_back();
      inputs.back().name = file;
    }
  }
  checks.read_from(inputs);

  if (command_line.firstline) {
    stream_inputs(inputs);
    return;
  }
  type_inputs(inputs);
  checks.apply_column_types(false);
  checks.warn_mixed_columns(progress);
  total_count = 0;
  count = 0;
  create_table();
  insert_inputs(inputs);
}

RowSource::Options ImportData::reading_options(RowSource::Pass pass,
                                               const std::vector<ImportInput>& inputs) const {
  RowSource::Options options;
  options.pass = pass;
  options.all_lines = command_line.all_lines;
  if (pass != RowSource::Pass::kFirst) {
    options.numbers = !command_line.tracing() && db->binds_numbers();
    options.drop_duplicates = command_line.noduplicates;
  }
  // Values that the database cannot hold fail where they are read first.
  if (pass != RowSource::Pass::kSecond) options.nul_bytes_refused = db->nul_bytes_refused();
  // The second reading reads what the first has found readable.
  options.thread = pass == RowSource::Pass::kSecond || all_regular_files(inputs);
  options.cutters = RowSource::default_cutters();
  return options;
}

void ImportData::unreadable(const ImportInput& input, int error) {
  const std::string message = read_error_message(input.name, error);
  if (!command_line.empty_okay) throw std::runtime_error(message);
  progress.clear();
  std::cerr << message << std::endl;
}

void ImportData::stream_inputs(std::vector<ImportInput>& inputs) {
  RowSource source(inputs, reading_options(RowSource::Pass::kOnly, inputs));
  progress.begin_reading(0);
  for (;;) {
    const RowBatch& batch = source.next();
    for (const RowBatch::Row& row : batch.rows) {
      if (command_line.verbose >= 2) std::cerr << "line: " << row.line << std::endl;
      // The first line with fields decides the columns and their types.
      if (fieldset.size() == 0) {
        if (row.count == 0) continue;
        checks.take_first_line(row.line);
        checks.apply_column_types(true);
        create_table();
      }
      insert_row(batch, row);
    }
    writer->end_batch();
    progress.update(batch.lines_read, batch.bytes_read);
    if (batch.event == RowBatch::kEnd) {
      // No line with fields: the columns of -t are nowhere.
      if (fieldset.size() == 0) checks.apply_column_types(false);
      return;
    }
    if (batch.event == RowBatch::kNone) continue;
    const ImportInput& input = inputs[batch.input];
    if (batch.event == RowBatch::kInputFailed) {
      unreadable(input, batch.error);
    } else if (!input.from_stdin) {
      // The rows counted must have landed before they are reported.
      writer->flush();
      progress.clear();
      notice("Imported " + std::to_string(count) + " rows of data from " + input.name);
    }
    count = 0;
  }
}

void ImportData::type_inputs(std::vector<ImportInput>& inputs) {
  RowSource::Options options = reading_options(RowSource::Pass::kFirst, inputs);
  // The batches are typed where they are cut, and taken in input order.
  const ColumnChecks& typing = checks;
  options.digest = [&typing](RowBatch& batch) { typing.type_batch(batch); };
  RowSource source(inputs, options);
  progress.begin_reading(0);
  for (;;) {
    const RowBatch& batch = source.next();
    if (command_line.verbose >= 2) {
      // Up to the line of a value that fails the import.
      const size_t traced =
          batch.columns.failed() ? batch.columns.error_row + 1 : batch.rows.size();
      for (size_t r = 0; r < traced; ++r) std::cerr << "line: " << batch.rows[r].line << std::endl;
    }
    checks.take_batch(batch);
    count += batch.columns.rows;
    total_count += batch.columns.rows;
    progress.update(batch.lines_read, batch.bytes_read);
    lines_first_reading = batch.lines_read;
    if (batch.event == RowBatch::kEnd) return;
    if (batch.event == RowBatch::kNone) continue;
    const ImportInput& input = inputs[batch.input];
    if (batch.event == RowBatch::kInputFailed) {
      unreadable(input, batch.error);
    } else if (!input.from_stdin) {
      progress.clear();
      notice("Cached " + std::to_string(count) + " rows of data from " + input.name);
    }
    count = 0;
  }
}

void ImportData::insert_inputs(std::vector<ImportInput>& inputs) {
  RowSource source(inputs, reading_options(RowSource::Pass::kSecond, inputs));
  progress.begin_reading(lines_first_reading);
  for (;;) {
    const RowBatch& batch = source.next();
    for (const RowBatch::Row& row : batch.rows) insert_row(batch, row);
    writer->end_batch();
    progress.update(batch.lines_read, batch.bytes_read);
    if (batch.event == RowBatch::kEnd) return;
  }
}

void ImportData::create_table() {
  progress.clear();
  const std::string& tablename = command_line.tablename;
  const bool temporary = command_line.temporary_table;
  if (db->exist_table(tablename, temporary)) {
    if (command_line.append_data) {
      notice("Table \"" + tablename + "\" exists. Appending data.");
      return;
    }
    notice("Table \"" + tablename + "\" exists. Replacing data.");
    db->execute("DROP TABLE " + db->qualified_table(tablename, temporary));
  }

  const std::string sql = fieldset.make_create_table(*db, tablename, temporary);
  if (command_line.verbose >= 1) std::cerr << sql << std::endl;
  db->execute(sql);
  writer->table_created();
}

int import_directive(const std::string& text, const DocumentAccess& access) {
  std::vector<std::string> words = split_words(text, " \t\r\n");
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  ImportData importer(true, &access);
  return importer.main(static_cast<int>(words.size()), argv.data());
}
