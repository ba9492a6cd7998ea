// Entry point: the import and install-functions sub-commands, or document processing.
#include <csignal>
#include <cstring>
#include <iostream>
#include <stdexcept>

#include "driver/install_functions.h"
#include "driver/processor.h"
#include "importer/import_data.h"

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) must fail the write that exceeds it, with
  // EFBIG, so that its temporary file is removed and the error reported,
  // rather than end the process.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    if (argc >= 2 && (std::strcmp(argv[1], "import") == 0 ||
                      std::strcmp(argv[1], "import-data") == 0)) {
      ImportData importer(false);
      return importer.main(argc - 1, argv + 1);
    }
    if (argc >= 2 && std::strcmp(argv[1], "install-functions") == 0) {
      return install_functions_main(argc - 1, argv + 1);
    }
    return processor_main(argc, argv);
  } catch (const std::runtime_error& e) {
    std::cerr << e.what() << std::endl;
    return 1;
  }
}
