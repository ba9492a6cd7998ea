// Fuzz target for the importer: result lines go through an IMPORT-DATA directive into a
// TEMPORARY table of an in-memory SQLite database. The directive reads standard input when
// it names no file, so the input (without its first byte) is written to a file of the
// target's working directory, and the directive names it. The first byte chooses options:
//   bit 0: -1 (columns and types from the first line, rows inserted while reading)
//   bit 1: -d (repeated lines dropped)
//   bit 2: -a (every line is a result line)
//   bit 3 and bit 4: -v each (at two, every row is its own statement)
//   bit 5: a second import of the same file with -A, appending to the table.
// Failures are std::runtime_error (and a status of 1 for usage errors, which cannot occur
// here). After a completed import the table must hold what the lines say, worked out here
// from the lines alone with the line parser (name_fields) and the type rule
// (FieldSet::detect):
// - its columns: without -1 every field name in the order of its first appearance, with
//   the narrowest type that all its values fit; with -1 the fields of the first line with
//   fields and the types of their values there;
// - its rows: one per line with fields (per distinct line with -d), each value in the
//   column of its name, the others NULL; twice that with the second import. The expected
//   rows go into a table of the same columns and types, one INSERT per row, and both tables
//   are compared as multisets of rows of quote()d values.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_harness.h"
#include "importer/field_set.h"
#include "importer/import_data.h"
#include "importer/result_line.h"
#include "sql/sql_database.h"
#include "util/document_access.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Column {
  std::string name;
  FieldSet::fieldtype type;
};

struct Options {
  bool first_line, no_duplicates, all_lines, twice;
  int verbose;
};

// The columns and rows the import must give.
struct Expected {
  std::vector<Column> columns;
  std::vector<Fields> rows;
};

Expected expected_table(const TextLines& lines, const Options& options) {
  Expected expected;
  std::map<std::string, size_t> position;
  std::set<std::string> seen;
  for (const std::string_view line : lines) {
    if (!options.all_lines && result_prefix(line) == 0) continue;
    Fields fields = name_fields(line);
    if (fields.empty()) continue;
    if (!options.first_line || expected.columns.empty()) {
      for (const auto& [name, value] : fields) {
        const FieldSet::fieldtype type = FieldSet::detect(value);
        const auto found = position.emplace(name, expected.columns.size());
        if (found.second) {
          expected.columns.push_back({name, type});
        } else if (type < expected.columns[found.first->second].type) {
          expected.columns[found.first->second].type = type;
        }
      }
    }
    if (options.no_duplicates && !seen.insert(std::string(line)).second) continue;
    expected.rows.push_back(std::move(fields));
  }
  return expected;
}

using Row = std::vector<std::pair<bool, std::string>>;

// The rows of `table` as quote()d values with their multiplicities, in a fixed order.
std::vector<Row> table_contents(const std::string& table, const std::vector<Column>& columns) {
  std::string list;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) list += ", ";
    list += "quote(" + g_db->quote_field(columns[i].name) + ")";
  }
  const SqlQueryRef q =
      g_db->query("SELECT " + list + ", count(*) FROM temp." + g_db->quote_field(table) +
                  " GROUP BY " + list + " ORDER BY " + list);
  std::vector<Row> rows;
  while (q->step()) {
    Row row;
    for (unsigned int c = 0; c < q->num_cols(); ++c) row.emplace_back(q->isNULL(c), q->text(c));
    rows.push_back(std::move(row));
  }
  return rows;
}

void check_table(const Expected& expected, bool twice) {
  const SqlQueryRef info = g_db->query("SELECT name, type FROM pragma_table_info('t', 'temp')");
  std::vector<Column> columns;
  while (info->step()) {
    columns.push_back({info->text(0), FieldSet::T_NONE});
    FUZZ_CHECK(columns.size() <= expected.columns.size());
    const Column& want = expected.columns[columns.size() - 1];
    FUZZ_CHECK(columns.back().name == want.name);
    FUZZ_CHECK(info->text(1) == FieldSet::sqlname(want.type));
  }
  FUZZ_CHECK(columns.size() == expected.columns.size());
  // With -1 and no line with fields there is nothing to create the table from.
  if (columns.empty()) return;

  std::string create = "CREATE TEMPORARY TABLE expected (";
  for (size_t i = 0; i < expected.columns.size(); ++i) {
    if (i > 0) create += ", ";
    create += g_db->quote_field(expected.columns[i].name) + " " +
              FieldSet::sqlname(expected.columns[i].type);
  }
  g_db->execute(create + ")");
  for (int copy = 0; copy < (twice ? 2 : 1); ++copy) {
    for (const Fields& fields : expected.rows) {
      std::string names, placeholders;
      std::vector<std::string> values;
      for (const auto& [name, value] : fields) {
        if (!values.empty()) {
          names += ", ";
          placeholders += ", ";
        }
        names += g_db->quote_field(name);
        placeholders += g_db->placeholder(static_cast<unsigned int>(values.size()));
        values.push_back(value);
      }
      g_db->query("INSERT INTO temp.expected (" + names + ") VALUES (" + placeholders + ")",
                  values);
    }
  }
  const bool same =
      table_contents("t", expected.columns) == table_contents("expected", expected.columns);
  FUZZ_CHECK(same);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::set_up(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Sandbox in_sandbox;
  if (size == 0) return 0;
  const uint8_t bits = data[0];
  const Options options{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 32) != 0,
                        ((bits >> 3) & 1) + ((bits >> 4) & 1)};
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  fuzz::begin_run();
  const std::string path = fuzz::sandbox_dir() + "results.txt";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) std::abort();
  }
  if (!g_db_connect("lite")) std::abort();

  std::string flags;
  if (options.first_line) flags += " -1";
  if (options.no_duplicates) flags += " -d";
  if (options.all_lines) flags += " -a";
  for (int i = 0; i < options.verbose; ++i) flags += " -v";
  const std::string directive = "IMPORT-DATA" + flags + " t " + path;

  // The limits of a document in the sandbox, which may read its results.
  const DocumentAccess access(DocumentTrust{}, fuzz::sandbox_dir() + "paper.tex");
  bool ok = false;
  try {
    ok = import_directive(directive, access) == 0 &&
         (!options.twice ||
          import_directive("IMPORT-DATA -A" + flags + " t " + path, access) == 0);
  } catch (const std::runtime_error&) {
  }
  if (ok) check_table(expected_table(fuzz::split_document(text), options), options.twice);
  g_db_free();
  return 0;
}
