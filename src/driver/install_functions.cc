/*
 * Installs the SQL functions on a PostgreSQL server through the shared connection g_db. The
 * options are read first, then stray arguments and SQLite specifications are refused, so that
 * neither leads to a connection attempt. The connection must be open before the installation and
 * is closed after it.
 */
#include "driver/install_functions.h"

#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sql/db_spec.h"
#include "sql/pg_functions.h"
#include "sql/sql_database.h"
#include "util/notice.h"
#include "util/option_parser.h"
#include "util/standard_options.h"

namespace {

enum OptionId { kDatabase };

const std::vector<OptionSpec> kOptions = with_standard_options({
    {kDatabase, "-D", OptionSpec::kValue},
});

void print_usage(const std::string& progname, std::ostream& out) {
  out << "Usage: " << progname << " [-D <type>]" << std::endl
      << std::endl
      << "Creates or replaces the schema \"zarquel\" on a PostgreSQL server: median, quantile, "
         "stdev, ci95, ... for its SQL queries."
      << std::endl
      << std::endl
      << "Options: " << std::endl
      << "  -D <type>  The server, as in \"pg:dbname=results\"; default: PostgreSQL with the "
         "client library's defaults."
      << std::endl
      << "  --help     Print this text on standard output." << std::endl
      << "  --version  Print the version." << std::endl
      << std::endl;
}

}  // namespace

int install_functions_main(int argc, char** argv) {
  const std::string progname = "zarquel install-functions";
  std::string spec;
  OptionParser args(argc, argv, kOptions);
  while (args.next()) {
    // The condition tests whether there is a status, not its value, so a status of 0 ends the run
    // here too.
    if (const std::optional<int> status = answer_standard_option(args, progname, print_usage)) {
      return *status;
    }
    // The last of several -D options wins, and an empty value counts as no option at all.
    if (args.id() == kDatabase) spec = args.value();
  }
  if (!args.files().empty()) {
    std::cerr << progname << ": unexpected argument '" << args.files().front() << "'"
              << std::endl;
    return 1;
  }
  // The default specification would fall back to SQLite: name the server type.
  if (spec.empty()) spec = "pg:";
  // Without -D the specification is "pg:" by now, so this refuses SQLite only where the user named
  // it.
  const std::string type = split_db_spec(spec).type;
  if (type == "sqlite" || type == "lite") {
    std::cerr << progname << ": the functions go to a PostgreSQL server (-D pg:...); SQLite "
                             "connections have them built in."
              << std::endl;
    return 1;
  }
  if (!g_db_connect(spec)) return 1;
  install_pg_functions(*g_db);
  g_db_free();
  // Reached only when the installation returned normally, since an SQL error leaves as an
  // exception before it.
  print_notice(std::string("Installed the SQL functions in schema \"") + kPgFunctionSchema + "\".");
  return 0;
}
