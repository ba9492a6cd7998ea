// Entry point: the import and install-functions sub-commands, or document processing.
#include <csignal>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "driver/install_functions.h"
#include "driver/processor.h"
#include "importer/import_data.h"
#include "sql/sql_database.h"
#include "util/interrupt.h"

namespace {

// Ends the run after SIGINT or SIGTERM, once everything on the way here has
// been cleaned up: the connection is closed, so that its transaction is
// rolled back, and the process ends by the same signal, so that a calling
// shell sees status 128 + its number and stops too.
int end_interrupted(int signal) {
  std::cout.flush();
  g_db_free();
  return die_of_signal(signal);
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) must fail the write that exceeds it, with
  // EFBIG, so that its temporary file is removed and the error reported,
  // rather than end the process.
  std::signal(SIGXFSZ, SIG_IGN);
  install_interrupt_handlers();
  int status = 0;
  try {
    if (argc >= 2 && (std::strcmp(argv[1], "import") == 0 ||
                      std::strcmp(argv[1], "import-data") == 0)) {
      ImportData importer(false);
      try {
        status = importer.main(argc - 1, argv + 1);
      } catch (const Interrupted& e) {
        throw Interrupted(e.signal(), importer.table_name().empty()
                                          ? std::string()
                                          : "table \"" + importer.table_name() + "\"");
      }
    } else if (argc >= 2 && std::strcmp(argv[1], "install-functions") == 0) {
      status = install_functions_main(argc - 1, argv + 1);
    } else {
      status = processor_main(argc, argv);
    }
  } catch (const Interrupted& e) {
    std::cerr << "Interrupted"
              << (e.unwritten().empty() ? std::string() : ": " + e.unwritten() + " not written")
              << std::endl;
    return end_interrupted(e.signal());
  } catch (const std::runtime_error& e) {
    std::cerr << e.what() << std::endl;
    status = 1;
  }
  // A signal that came too late to stop anything still ends the process.
  if (interrupt_signal() != 0) return end_interrupted(interrupt_signal());
  return status;
}
