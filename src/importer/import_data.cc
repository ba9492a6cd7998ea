#include "importer/import_data.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <utility>

#include "importer/file_glob.h"
#include "importer/result_line.h"
#include "sql/sql_database.h"
#include "util/document_file.h"
#include "util/global_options.h"
#include "util/io_error.h"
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
};

const std::vector<OptionSpec> kOptions = {
    {kHelp, "-?", OptionSpec::kNone},         {kHelp, "-h", OptionSpec::kNone},
    {kLongHelp, "--help", OptionSpec::kNone}, {kVersion, "--version", OptionSpec::kNone},
    {kVerbose, "-v", OptionSpec::kNone},      {kFirstLine, "-1", OptionSpec::kNone},
    {kAllLines, "-a", OptionSpec::kNone},     {kNoDuplicates, "-d", OptionSpec::kNone},
    {kColNums, "-C", OptionSpec::kNone},      {kEmptyOkay, "-E", OptionSpec::kNone},
    {kTemporary, "-T", OptionSpec::kNone},    {kPermanent, "-P", OptionSpec::kNone},
    {kDatabase, "-D", OptionSpec::kValue},    {kAppend, "-A", OptionSpec::kNone},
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
  try {
    import_inputs(inputs);
    g_db->flush();
    g_db->execute("COMMIT");
  } catch (...) {
    // Leave nothing of this import behind, whatever failed.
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

  std::cerr << "Imported in total " << total_count << " rows of data containing " << fieldset.size()
            << " fields each." << std::endl;
  return 0;
}

void ImportData::import_inputs(const std::vector<std::string>& inputs) {
  if (inputs.empty()) {
    std::cerr << "Reading data from stdin ..." << std::endl;
    process_stream(std::cin);
  } else {
    FileGlob glob;
    for (const std::string& name : inputs) {
      if (!glob.add(name)) throw std::runtime_error("Error while globbing files");
    }
    for (const std::string& file : glob.files()) {
      count = 0;
      std::ifstream in;
      const int error = open_for_reading(file, in);
      if (error != 0) {
        const std::string message = read_error_message(file, error);
        if (!empty_okay) throw std::runtime_error(message);
        std::cerr << message << std::endl;
        continue;
      }
      process_stream(in);
      // The rows counted must have landed before they are reported.
      if (firstline) g_db->flush();
      std::cerr << (firstline ? "Imported " : "Cached ") << count << " rows of data from " << file
                << std::endl;
    }
  }

  if (!firstline) {
    total_count = 0;
    count = 0;
    process_linedata();
  }
}

namespace {

// The unique names of the fields of `line`, in line order.
std::vector<std::string> unique_names(const std::string& line) {
  std::vector<std::string> names;
  for (auto& field : name_fields(line)) names.push_back(std::move(field.first));
  return names;
}

}  // namespace

void ImportData::process_stream(std::istream& in) {
  std::string line;
  while (std::getline(in, line)) {
    if (!all_lines && result_prefix(line) == 0) continue;
    if (verbose >= 2) std::cerr << "line: " << line << std::endl;

    if (!firstline) {
      fields.split(line);
      if (fields.size() == 0) continue;  // Nothing to insert.
      // Lines naming the same fields as the one before reach them by position.
      if (fields.keys_are(stream_names)) {
        for (size_t i = 0; i < fields.size(); ++i)
          fieldset.add_value(stream_slots[i], fields.value(i));
      } else {
        stream_names = unique_names(line);
        stream_slots.clear();
        for (size_t i = 0; i < fields.size(); ++i)
          stream_slots.push_back(fieldset.add_field(stream_names[i], fields.value(i)));
      }
      linedata.push_back(std::move(line));
      ++count;
      ++total_count;
      continue;
    }

    // The first line with fields decides the columns and their types.
    if (fieldset.size() == 0) {
      const auto named_fields = name_fields(line);
      if (named_fields.empty()) continue;
      for (const auto& field : named_fields) fieldset.add_field(field.first, field.second);
      create_table();
    }
    if (insert_line(line)) {
      ++count;
      ++total_count;
    }
  }
}

bool ImportData::insert_line(const std::string& line) {
  fields.split(line);
  if (fields.size() == 0) return false;  // Nothing to insert, not a duplicate either.

  if (noduplicates && !lineset.insert(line).second) {
    if (verbose >= 1) std::cerr << "Dropping duplicate " << line << std::endl;
    return false;
  }

  if (insert_target.empty()) {
    insert_target = !temporary_table && table_exists(true) ? qualified_tablename(false)
                                                           : g_db->quote_field(tablename);
  }
  // Consecutive lines mostly name the same fields: build the statement only
  // when the names change.
  if (!fields.keys_are(insert_names)) {
    insert_names = unique_names(line);
    std::string placeholders;
    insert_sql = "INSERT INTO " + insert_target + " (";
    for (size_t i = 0; i < insert_names.size(); ++i) {
      if (i > 0) {
        insert_sql += ',';
        placeholders += ',';
      }
      insert_sql += g_db->quote_field(insert_names[i]);
      placeholders += g_db->placeholder(static_cast<unsigned int>(i));
    }
    insert_sql += ") VALUES (" + placeholders + ")";
  }
  const std::string& sql = insert_sql;
  values.resize(fields.size());
  for (size_t i = 0; i < fields.size(); ++i) values[i].assign(fields.value(i));

  if (verbose >= 2) std::cerr << sql << std::endl;
  // Rows may be held back and sent in bulk, unless each one leaves a trace:
  // then a failing row's error follows its own trace, as without bulk.
  if (verbose >= 2 || (verbose >= 1 && noduplicates)) {
    g_db->query(sql, values);
  } else {
    g_db->execute_deferred(sql, values);
  }
  return true;
}

void ImportData::process_linedata() {
  create_table();
  for (const std::string& line : linedata) {
    if (insert_line(line)) {
      ++count;
      ++total_count;
    }
  }
}

bool ImportData::create_table() const {
  if (table_exists(temporary_table)) {
    if (append_data) {
      std::cerr << "Table \"" << tablename << "\" exists. Appending data." << std::endl;
      return true;
    }
    std::cerr << "Table \"" << tablename << "\" exists. Replacing data." << std::endl;
    g_db->execute("DROP TABLE " + qualified_tablename(temporary_table));
  }

  const std::string sql = fieldset.make_create_table(tablename, temporary_table);
  if (verbose >= 1) std::cerr << sql << std::endl;
  g_db->execute(sql);
  return true;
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
