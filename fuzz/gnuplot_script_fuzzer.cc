// Fuzz target for the gnuplot processor: the input is a whole script, processed in place on a
// fresh in-memory SQLite database inside the target's working directory, where the companion
// data file fuzz-data.txt is written. A std::runtime_error is how a script fails; crashes,
// sanitizer reports, other exceptions and unstable output are findings.
//
// A failing CONNECT or IMPORT-DATA directive makes the processor stop the whole run
// (RunStopped), and either may reach outside the working directory. So every comment block
// whose text contains "CONNECT" or "IMPORT-DATA" anywhere is removed before processing, the
// removal repeated until none is left, since taking a block out can join the comment lines
// around it into a new one. No such directive can then appear while the script is processed
// either: the comment lines the processor writes are "# (no data rows)" and the lines it
// moves one column to the right, which were comment lines of the input and stay what they were.
//
// Stability: a script that processed without error is processed once more from the same
// starting state and must give the same lines and the same data file, whatever its values
// hold.
#include <boost/regex.hpp>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "fuzz_harness.h"
#include "gnuplot/zq_gnuplot.h"
#include "sql/sql_database.h"

namespace {

const char kScript[] = "fuzz.gp";
const char kDataFile[] = "fuzz-data.txt";

bool ends_the_process_on_failure(const std::string& text) {
  return fuzz::contains(text, "CONNECT") || fuzz::contains(text, "IMPORT-DATA");
}

std::string read_data_file() {
  std::ifstream in(kDataFile, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Processes `lines` from the common starting state; true when the script processed without
// error. `data` receives the data file written.
bool process(TextLines& lines, std::string& data) {
  fuzz::begin_run();
  if (!g_db_connect("lite")) std::abort();
  bool ok = true;
  try {
    const std::string name = kScript;
    const CommentSyntax comments = CommentSyntax::line('#');
    const RunDecisions decisions;
    zq_gnuplot(DocumentJob{name, lines, comments, decisions, nullptr});
  } catch (const boost::regex_error& e) {
    std::fprintf(stderr, "regex failure: %s\n", e.what());
    std::abort();
  } catch (const std::runtime_error&) {
    ok = false;
  }
  g_db_free();
  data = ok ? read_data_file() : std::string();
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::set_up(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  const fuzz::Sandbox in_sandbox;
  TextLines lines = fuzz::split_document(input, size);
  fuzz::drop_comment_blocks<'#'>(lines, ends_the_process_on_failure);

  std::string data;
  if (!process(lines, data)) return 0;

  const std::string first = fuzz::join_document(lines);
  TextLines again = fuzz::split_document(first);
  std::string data_again;
  const bool ok = process(again, data_again);
  const std::string second = fuzz::join_document(again);
  const bool stable = ok && second == first && data_again == data;
  if (!stable) {
    fuzz::print_text("First output", first);
    fuzz::print_text("First data file", data);
    if (ok) {
      fuzz::print_text("Processed again", second);
      fuzz::print_text("Data file", data_again);
    } else {
      std::fprintf(stderr, "Processing it again failed.\n");
    }
  }
  FUZZ_CHECK(stable);
  return 0;
}
