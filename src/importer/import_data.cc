#include "importer/import_data.h"

#include <unistd.h>

#include <iostream>
#include <stdexcept>
#include <utility>

#include "importer/file_glob.h"
#include "importer/result_line.h"
#include "sql/sql_database.h"
#include "sql/sql_value.h"
#include "util/document_file.h"
#include "util/global_options.h"
#include "util/interrupt.h"
#include "util/io_error.h"
#include "util/notice.h"
#include "util/option_parser.h"
#include "util/strings.h"
#include "util/version.h"

namespace {

enum OptionId {
  kHelp,
  kLongHelp,
  kVersion,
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
};

const std::vector<OptionSpec> kOptions = {
    {kHelp, "-?", OptionSpec::kNone},         {kHelp, "-h", OptionSpec::kNone},
    {kLongHelp, "--help", OptionSpec::kNone}, {kVersion, "--version", OptionSpec::kNone},
    {kVerbose, "-v", OptionSpec::kNone},      {kFirstLine, "-1", OptionSpec::kNone},
    {kAllLines, "-a", OptionSpec::kNone},     {kNoDuplicates, "-d", OptionSpec::kNone},
    {kColNums, "-C", OptionSpec::kNone},      {kEmptyOkay, "-E", OptionSpec::kNone},
    {kTemporary, "-T", OptionSpec::kNone},    {kPermanent, "-P", OptionSpec::kNone},
    {kDatabase, "-D", OptionSpec::kValue},    {kAppend, "-A", OptionSpec::kNone},
    {kType, "-t", OptionSpec::kValue},
};

// Closes the connection at the end of the run if this run opened it.
class OwnConnection {
 public:
  OwnConnection() = default;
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

ImportData::ImportData(bool temporary) : verbose(gopt_verbose), temporary_table(temporary) {}

void ImportData::print_usage(const std::string& progname, std::ostream& out) {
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
      << "  --help   Print this text on standard output." << std::endl
      << "  --version  Print the version." << std::endl
      << std::endl;
}

// Raises by design; not the program's entry point.
// NOLINTNEXTLINE(bugprone-exception-escape)
int ImportData::main(int argc, char** argv) {
  const std::string progname = argv[0];
  std::string spec;
  OptionParser options(argc, argv, kOptions);
  while (options.next()) {
    if (!options.valid()) {
      std::cerr << progname << ": invalid command line argument '" << options.text() << "'"
                << std::endl;
      return 1;
    }
    switch (options.id()) {
      case kHelp:
        print_usage(progname, std::cerr);
        return 1;
      case kLongHelp:
        print_usage(progname, std::cout);
        return 0;
      case kVersion:
        std::cout << "zarquel " << zq_version() << std::endl;
        return 0;
      case kVerbose:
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
        spec = options.value();
        break;
      case kAppend:
        append_data = true;
        break;
      case kType:
        if (!add_column_type(progname, options.value())) return 1;
        break;
    }
  }
  const std::vector<std::string>& args = options.files();
  if (args.empty()) {
    print_usage(progname, std::cerr);
    return 1;
  }
  tablename = args.front();
  const std::vector<std::string> inputs(args.begin() + 1, args.end());

  OwnConnection connection;
  if (!g_db) {
    if (!g_db_connect(spec)) throw std::runtime_error("Fatal: could not connect to a SQL database");
    connection.set_opened();
  }

  g_db->begin_write_transaction();
  // A sign of life on a terminal, where no traces of -v interleave.
  progress.show(progname, isatty(STDERR_FILENO) == 1 && verbose == 0 && !gopt_quiet);
  try {
    import_inputs(inputs);
    flush_rows();
    inserter.reset();
    check_interrupt();  // Nothing is committed once a signal arrived.
    g_db->execute("COMMIT");
  } catch (...) {
    // The message of the failure follows.
    progress.clear();
    // Leave nothing of this import behind, whatever failed. A bulk transfer
    // still running is given up with the inserter.
    inserter.reset();
    try {
      g_db->flush();
    } catch (const std::runtime_error&) {
      // A row held back failed as well; the import has failed already.
    }
    try {
      g_db->execute("ROLLBACK");
    } catch (const std::runtime_error&) {
      // The engine may have ended the transaction itself.
    }
    throw;
  }

  progress.clear();
  print_notice("Imported in total " + std::to_string(total_count) + " rows of data containing " +
               std::to_string(fieldset.size()) + " fields each.");
  return 0;
}

bool ImportData::add_column_type(const std::string& progname, const std::string& spec) {
  const size_t eq = spec.find('=');
  if (eq == std::string::npos || eq == 0) {
    std::cerr << progname << ": invalid -t '" << spec << "': NAME=TYPE expected" << std::endl;
    return false;
  }
  const std::string name = spec.substr(0, eq);
  const FieldSet::fieldtype type = FieldSet::named_type(std::string_view(spec).substr(eq + 1));
  if (type == FieldSet::T_NONE) {
    std::cerr << progname << ": invalid -t '" << spec
              << "': TYPE must be BIGINT, DOUBLE or VARCHAR (or INTEGER, REAL, TEXT)" << std::endl;
    return false;
  }
  for (const auto& [known, known_type] : column_types) {
    if (known != name) continue;
    if (known_type == type) return true;
    std::cerr << progname << ": invalid -t '" << spec << "': column " << name
              << " has another type from an earlier -t" << std::endl;
    return false;
  }
  column_types.emplace_back(name, type);
  return true;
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
    print_notice("Reading data from stdin ...");
    inputs.emplace_back();
    inputs.back().from_stdin = true;
  } else {
    FileGlob glob;
    for (const std::string& name : names) {
      if (!glob.add(name)) throw std::runtime_error("Error while globbing files");
    }
    for (const std::string& file : glob.files()) {
      inputs.emplace_back();
      inputs.back().name = file;
    }
  }

  if (firstline) {
    stream_inputs(inputs);
    return;
  }
  type_inputs(inputs);
  apply_column_types(false);
  warn_mixed_columns();
  total_count = 0;
  count = 0;
  create_table();
  insert_inputs(inputs);
}

void ImportData::unreadable(const ImportInput& input, int error) {
  const std::string message = read_error_message(input.name, error);
  if (!empty_okay) throw std::runtime_error(message);
  progress.clear();
  std::cerr << message << std::endl;
}

namespace {

// `value` for a message: control characters written as \r, \t, \0 or \xHH,
// so that the message stays on its line and shows what the input holds.
std::string shown_value(std::string_view value) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7f) {
      shown += c;
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (c == '\0') {
      shown += "\\0";
    } else {
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xf];
    }
  }
  return shown;
}

}  // namespace

void ImportData::add_check(size_t position, const std::string& name) {
  checks.resize(position + 1);
  floors.resize(position + 1, FieldSet::T_DOUBLE);
  for (const auto& [typed_name, type] : column_types) {
    if (typed_name != name) continue;
    checks[position].typed = type;
    floors[position] = type;
  }
}

void ImportData::count_rows() {
  for (const size_t position : stream_slots) checks[position].values += rows_uncounted;
  rows_uncounted = 0;
}

void ImportData::odd_value(const RowBatch& batch, const RowBatch::Row& row, size_t field,
                           size_t position) {
  ColumnCheck& check = checks[position];
  const std::string_view value = field_value(row.line, field);
  if (check.typed == FieldSet::T_NONE) {
    check.first_place = place(batch, row);
    check.first_value = shown_value(value);
    return;
  }
  // An empty value goes in as NULL.
  if (!value.empty()) throw not_of_type(place(batch, row), value, position);
}

void ImportData::apply_column_types(bool first_line) {
  for (const auto& [name, type] : column_types) {
    const size_t position = fieldset.find(name);
    if (position == FieldSet::npos) {
      throw std::runtime_error("Error: -t names column " + visible_nul(name) +
                               (first_line && fieldset.size() > 0
                                    ? ", which the first result line lacks"
                                    : ", which no result line has"));
    }
    fieldset.set_type(position, type);
  }
}

void ImportData::warn_mixed_columns() {
  for (size_t position = 0; position < checks.size(); ++position) {
    const ColumnCheck& check = checks[position];
    const FieldSet::Entry& column = fieldset.entries()[position];
    if (check.typed != FieldSet::T_NONE || column.second != FieldSet::T_VARCHAR ||
        check.others == 0 || (check.values - check.others) * 2 <= check.values)
      continue;
    progress.clear();
    std::cerr << "warning: column " << visible_nul(column.first) << " is VARCHAR: " << check.others
              << " of " << check.values << " values are not numbers (first: " << check.first_place
              << ": '" << check.first_value << "')" << std::endl;
  }
}

std::string ImportData::place(const RowBatch& batch, const RowBatch::Row& row) const {
  const ImportInput& input = (*reading)[batch.input];
  return (input.from_stdin ? std::string("stdin") : input.name) + ":" +
         std::to_string(batch.line_number(row));
}

std::runtime_error ImportData::not_of_type(const std::string& where, std::string_view value,
                                           size_t position) const {
  return std::runtime_error("Error in " + where + ": value '" + shown_value(value) +
                            "' of column " + visible_nul(fieldset.entries()[position].first) +
                            " is not a " + FieldSet::sqlname(checks[position].typed));
}

void ImportData::stream_inputs(std::vector<ImportInput>& inputs) {
  RowSource::Options options;
  options.pass = RowSource::Pass::kOnly;
  options.all_lines = all_lines;
  options.numbers = !tracing() && g_db->binds_numbers();
  options.drop_duplicates = noduplicates;
  options.thread = all_regular_files(inputs);
  RowSource source(inputs, options);
  reading = &inputs;
  progress.begin_reading(0);
  for (;;) {
    const RowBatch& batch = source.next();
    for (const RowBatch::Row& row : batch.rows) {
      if (verbose >= 2) std::cerr << "line: " << row.line << std::endl;
      // The first line with fields decides the columns and their types.
      if (fieldset.size() == 0) {
        if (row.count == 0) continue;
        for (const auto& field : name_fields(row.line)) {
          const size_t position = fieldset.add_field(field.first, field.second);
          if (position == checks.size()) add_check(position, field.first);
        }
        apply_column_types(true);
        create_table();
      }
      if (insert_row(batch, row)) {
        ++count;
        ++total_count;
      }
    }
    progress.update(batch.lines_read, batch.bytes_read);
    if (batch.event == RowBatch::kEnd) {
      // No line with fields: the columns of -t are nowhere.
      if (fieldset.size() == 0) apply_column_types(false);
      return;
    }
    if (batch.event == RowBatch::kNone) continue;
    const ImportInput& input = inputs[batch.input];
    if (batch.event == RowBatch::kInputFailed) {
      unreadable(input, batch.error);
    } else if (!input.from_stdin) {
      // The rows counted must have landed before they are reported.
      flush_rows();
      progress.clear();
      print_notice("Imported " + std::to_string(count) + " rows of data from " + input.name);
    }
    count = 0;
  }
}

void ImportData::type_inputs(std::vector<ImportInput>& inputs) {
  RowSource::Options options;
  options.pass = RowSource::Pass::kFirst;
  options.all_lines = all_lines;
  options.thread = all_regular_files(inputs);
  RowSource source(inputs, options);
  reading = &inputs;
  progress.begin_reading(0);
  bool names_known = false;
  for (;;) {
    const RowBatch& batch = source.next();
    for (const RowBatch::Row& row : batch.rows) {
      if (verbose >= 2) std::cerr << "line: " << row.line << std::endl;
      if (row.count == 0) continue;  // Nothing to insert.
      const FieldSet::fieldtype* types = &batch.types[row.first];
      // Lines naming the same fields as the one before reach them by position.
      if (!row.same_keys || !names_known) {
        count_rows();
        stream_names = unique_names(row.line);
        stream_slots.clear();
        for (size_t i = 0; i < row.count; ++i) {
          const size_t position = fieldset.add_field_of_type(stream_names[i], types[i]);
          if (position == checks.size()) add_check(position, stream_names[i]);
          stream_slots.push_back(position);
        }
        names_known = true;
      }
      for (size_t i = 0; i < row.count; ++i) {
        fieldset.add_type(stream_slots[i], types[i]);
        check_value(batch, row, i, stream_slots[i], types[i]);
      }
      ++rows_uncounted;
      ++count;
      ++total_count;
    }
    progress.update(batch.lines_read, batch.bytes_read);
    lines_first_reading = batch.lines_read;
    if (batch.event == RowBatch::kEnd) {
      count_rows();
      return;
    }
    if (batch.event == RowBatch::kNone) continue;
    const ImportInput& input = inputs[batch.input];
    if (batch.event == RowBatch::kInputFailed) {
      unreadable(input, batch.error);
    } else if (!input.from_stdin) {
      progress.clear();
      print_notice("Cached " + std::to_string(count) + " rows of data from " + input.name);
    }
    count = 0;
  }
}

void ImportData::insert_inputs(std::vector<ImportInput>& inputs) {
  RowSource::Options options;
  options.pass = RowSource::Pass::kSecond;
  options.all_lines = all_lines;
  options.numbers = !tracing() && g_db->binds_numbers();
  options.drop_duplicates = noduplicates;
  options.thread = true;
  RowSource source(inputs, options);
  reading = &inputs;
  progress.begin_reading(lines_first_reading);
  for (;;) {
    const RowBatch& batch = source.next();
    for (const RowBatch::Row& row : batch.rows) {
      if (insert_row(batch, row)) {
        ++count;
        ++total_count;
      }
    }
    progress.update(batch.lines_read, batch.bytes_read);
    if (batch.event == RowBatch::kEnd) return;
  }
}

bool ImportData::insert_row(const RowBatch& batch, const RowBatch::Row& row) {
  if (row.count == 0) return false;  // Nothing to insert, not a duplicate either.
  if (row.duplicate) {
    // The next row's keys were compared with this row's.
    last_shape = nullptr;
    if (verbose >= 1) std::cerr << "Dropping duplicate " << row.line << std::endl;
    return false;
  }

  if (insert_target.empty()) {
    insert_target = !temporary_table && table_exists(true) ? qualified_tablename(false)
                                                           : g_db->quote_field(tablename);
  }
  // Consecutive lines mostly name the same fields: look the shape up only
  // when the names change.
  if (!row.same_keys || last_shape == nullptr) last_shape = &shape_of(row.line);
  const Shape& shape = *last_shape;
  const SqlValue* row_values = &batch.values[row.first];
  if (!shape.typed.empty()) row_values = typed_values(batch, row, shape, row_values);

  if (verbose >= 2) std::cerr << shape.sql << std::endl;
  if (tracing()) {
    if (texts(row_values, row.count)) {
      g_db->query(shape.sql, values, nulls);
    } else {
      g_db->query(shape.sql, values);
    }
  } else if (shape.bulk && !by_statement) {
    inserter->insert(shape.id, row_values);
  } else {
    by_statement = true;
    if (texts(row_values, row.count)) {
      g_db->execute_deferred(shape.sql, values, nulls);
    } else {
      g_db->execute_deferred(shape.sql, values);
    }
  }
  return true;
}

const SqlValue* ImportData::typed_values(const RowBatch& batch, const RowBatch::Row& row,
                                         const Shape& shape, const SqlValue* row_values) {
  typed_row.assign(row_values, row_values + row.count);
  for (const size_t field : shape.typed) {
    SqlValue& value = typed_row[field];
    if (value.text.empty()) {
      value = SqlValue::null();
      continue;
    }
    // Without -1 the first reading has checked every value.
    const size_t position = shape.columns[field];
    if (firstline && FieldSet::detect(value.text) < checks[position].typed)
      throw not_of_type(place(batch, row), value.text, position);
  }
  return typed_row.data();
}

namespace {

// Shapes kept at most; lines with ever new field names (-a on plain text)
// would otherwise make them grow with the input.
constexpr size_t kMaxShapes = 256;

}  // namespace

const ImportData::Shape& ImportData::shape_of(std::string_view line) {
  std::vector<std::string> names = unique_names(line);
  const auto found = shapes.find(names);
  if (found != shapes.end()) return found->second;
  if (shapes.size() >= kMaxShapes) {
    if (inserter) {
      inserter->flush();
      inserter->clear_shapes();
    }
    shapes.clear();
  }

  Shape shape;
  std::string placeholders;
  shape.sql = "INSERT INTO " + insert_target + " (";
  bool known = true;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      shape.sql += ',';
      placeholders += ',';
    }
    shape.sql += g_db->quote_field(names[i]);
    placeholders += g_db->placeholder(static_cast<unsigned int>(i));
    const size_t position = fieldset.find(names[i]);
    shape.columns.push_back(position);
    if (position == FieldSet::npos) {
      known = false;
    } else if (checks[position].typed == FieldSet::T_INTEGER ||
               checks[position].typed == FieldSet::T_DOUBLE) {
      shape.typed.push_back(i);
    }
  }
  shape.sql += ") VALUES (" + placeholders + ")";
  // A table of this import's own has no defaults: a field that a line lacks
  // may be NULL. In another table, only lines with every field go in bulk.
  shape.bulk = known && !tracing() && (created_table || names.size() == fieldset.size());
  if (shape.bulk) {
    if (!inserter) {
      std::vector<std::string> columns;
      for (const auto& entry : fieldset.entries()) columns.push_back(entry.first);
      inserter = g_db->row_inserter(insert_target, columns);
    }
    shape.id = inserter->add_shape(shape.sql, shape.columns);
  }
  return shapes.emplace(std::move(names), std::move(shape)).first->second;
}

bool ImportData::texts(const SqlValue* row_values, size_t n) {
  values.resize(n);
  nulls.resize(n);
  bool any_null = false;
  for (size_t i = 0; i < n; ++i) {
    values[i].assign(row_values[i].text);
    nulls[i] = row_values[i].kind == SqlValue::kNull;
    if (nulls[i]) any_null = true;
  }
  return any_null;
}

void ImportData::flush_rows() {
  if (inserter) inserter->flush();
  g_db->flush();
}

void ImportData::create_table() {
  progress.clear();
  if (table_exists(temporary_table)) {
    if (append_data) {
      print_notice("Table \"" + tablename + "\" exists. Appending data.");
      return;
    }
    print_notice("Table \"" + tablename + "\" exists. Replacing data.");
    g_db->execute("DROP TABLE " + qualified_tablename(temporary_table));
  }

  const std::string sql = fieldset.make_create_table(tablename, temporary_table);
  if (verbose >= 1) std::cerr << sql << std::endl;
  g_db->execute(sql);
  created_table = true;
}

bool ImportData::table_exists(bool temporary) const {
  return g_db->exist_table(tablename, temporary);
}

std::string ImportData::qualified_tablename(bool temporary) const {
  return g_db->qualified_table(tablename, temporary);
}

int import_directive(const std::string& text) {
  std::vector<std::string> words = split_words(text, " \t\r\n");
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  ImportData importer(true);
  return importer.main(static_cast<int>(words.size()), argv.data());
}
