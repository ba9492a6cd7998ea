// Fuzz target for the Markdown processor: the input is a whole document, processed in place on
// a fresh in-memory SQLite database. A std::runtime_error is how a document fails; crashes,
// sanitizer reports, other exceptions and unstable output are findings.
//
// Stability: a document that processed without error is processed once more, from the same
// starting state, and must come out the same, whatever its values hold: table cells cannot
// split their rows or hide the end marker, and every VALUE is written so that the next run
// finds it and its end marker again (escaped, or guarded when escaping is off).
//
// A document that mentions CONNECT or IMPORT-DATA and holds a '/' is passed over, so that a
// document reaches only files of its own working directory.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz_harness.h"
#include "markdown/zq_markdown.h"
#include "sql/sql_database.h"

namespace {

// Processes `lines` from the common starting state; true when the document processed
// without error.
bool process(TextLines& lines) {
  fuzz::begin_run();
  if (!g_db_connect("lite")) std::abort();
  bool ok = true;
  try {
    const std::string name = "fuzz.md";
    const CommentSyntax comments = CommentSyntax::block("<!--", "-->");
    const RunDecisions decisions;
    zq_markdown(DocumentJob{name, lines, comments, decisions, nullptr});
  } catch (const std::runtime_error&) {
    ok = false;
  }
  g_db_free();
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::set_up(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Sandbox in_sandbox;
  const std::string input(reinterpret_cast<const char*>(data), size);
  if ((fuzz::contains(input, "CONNECT") || fuzz::contains(input, "IMPORT-DATA")) &&
      fuzz::contains(input, "/")) {
    return 0;
  }
  TextLines lines = fuzz::split_document(input);
  if (!process(lines)) return 0;

  fuzz::check_rerun_stable(fuzz::join_document(lines), process);
  return 0;
}
