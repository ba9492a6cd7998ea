/*
 * Reports finished documents and turns failed writes into exceptions; the message is taken from
 * errno, so check a stream directly after writing to it.
 */
#include "driver/document_sink.h"

#include <cerrno>
#include <stdexcept>

#include "util/io_error.h"
#include "util/notice.h"

void report_finished(const std::string& name) {
  print_notice("--- Finished processing " + name + " successfully.");
}

void write_failed(const std::string& name) {
  throw std::runtime_error(write_error_message(name, errno));
}

void check_written(std::ostream& out, const std::string& name) {
  if (!out.good()) write_failed(name);
}
