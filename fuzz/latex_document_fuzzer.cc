// Fuzz target for the LaTeX processor: the input is a whole document, processed in place on
// a fresh in-memory SQLite database. A std::runtime_error is how a document fails; crashes,
// sanitizer reports, other exceptions and unstable output are findings.
//
// Stability: a document that processed without error is processed once more, from the same
// starting state (fresh database, empty working directory), and must come out the same.
// The SQL, CONNECT and IMPORT-DATA directives take part: both runs execute the same
// directives in the same order against the same state, and the engine's clock and random
// numbers are fixed, so their effects repeat. Every document takes part, whatever its values
// hold: the processor writes them so that the next run reads its lines back as it wrote them.
//
// CONNECT and IMPORT-DATA directives whose text names a path with a '/' are removed before
// processing, so the document reaches only files of its own working directory.
#include <boost/regex/pattern_except.hpp>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz_harness.h"
#include "latex/zq_latex.h"
#include "sql/sql_database.h"

namespace {

bool may_reach_outside(const std::string& text) {
  return (fuzz::contains(text, "CONNECT") || fuzz::contains(text, "IMPORT-DATA")) &&
         fuzz::contains(text, "/");
}

// Processes `lines` from the common starting state; true when the document processed
// without error.
bool process(TextLines& lines) {
  fuzz::begin_run();
  if (!g_db_connect("lite")) std::abort();
  bool ok = true;
  try {
    const std::string name = "fuzz.tex";
    const CommentSyntax comments = CommentSyntax::line('%');
    const RunDecisions decisions;
    zq_latex(DocumentJob{name, lines, comments, decisions, nullptr});
  } catch (const boost::regex_error& e) {
    // A line the processor's own patterns cannot cope with is a finding, not a document
    // error.
    std::fprintf(stderr, "regex failure: %s\n", e.what());
    std::abort();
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
  TextLines lines = fuzz::split_document(data, size);
  fuzz::drop_comment_blocks<'%'>(lines, may_reach_outside);

  if (!process(lines)) return 0;

  fuzz::check_rerun_stable(fuzz::join_document(lines), process);
  return 0;
}
