#include "importer/import_data.h"

#include <stdexcept>
#include <string>

ImportData::ImportData(bool temporary) : temporary_table(temporary) {}

int ImportData::main(int /*argc*/, char** argv) {
  throw std::runtime_error(std::string(argv[0]) + ": importing result lines is not available yet.");
}
