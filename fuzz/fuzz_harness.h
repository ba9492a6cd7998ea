// What the whole-input fuzz targets share: a private working directory, a SQLite engine that
// behaves the same on every run of the same input, quiet diagnostics, and the conversion of
// fuzz input into document lines.
#ifndef ZARQUEL_FUZZ_FUZZ_HARNESS_H_
#define ZARQUEL_FUZZ_FUZZ_HARNESS_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "document/text_lines.h"

// A broken invariant: says which and aborts, so that libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                                                \
  do {                                                                                       \
    if (!(condition)) {                                                                      \
      std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                          \
    }                                                                                        \
  } while (0)

namespace fuzz {

// Sets the process up; every target calls it from LLVMFuzzerInitialize:
// - makes a fresh directory under $TMPDIR (or /tmp) for the files a document names or
//   creates (see Sandbox); the directory is removed at exit;
// - makes the places where libFuzzer writes crash inputs absolute (a missing
//   -artifact_prefix becomes the current directory), since it writes them while an input
//   runs in that directory;
// - reads standard input from /dev/null, so a directive that reads it never waits;
// - sends what the tool writes to std::cerr nowhere (set ZQ_FUZZ_VERBOSE=1 to keep it), so
//   the fuzzer's log stays readable; stderr itself stays open for sanitizer reports and
//   FUZZ_CHECK;
// - puts SQLite behind a file system layer that opens files only below that directory, reads
//   a fixed clock and fixed random bytes, and gives every connection a step budget and a
//   size limit for strings, so that runs are repeatable and stay fast.
void set_up(int* argc, char*** argv);

// While one exists, the directory made by set_up() is the working directory, so relative
// names in a document mean its files. libFuzzer reads and writes its own files between
// inputs, relative to the directory it was started in, so a target makes one per input.
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;
};

// The working directory made by set_up(), ending in '/'.
const std::string& sandbox_dir();

// Starts a run from the same state as every other: removes every file from the working
// directory, closes the current connection, rewinds SQLite's random numbers, lifts the
// process-wide heap limits a statement may have set and renews the step budget.
void begin_run();

// The fuzz input as the driver reads a document: one line per '\n', a final '\n' adding no
// empty line.
TextLines split_document(const uint8_t* data, size_t size);
TextLines split_document(const std::string& text);

// The lines as the driver writes them: each followed by its line end.
std::string join_document(const TextLines& lines);

// Removes every comment block with comment character C whose text (as the processors read
// it: continuation lines joined) satisfies `drop`. Removing a block can join the block above
// it with the lines below, so the scan is repeated until it removes nothing.
template <char C>
void drop_comment_blocks(TextLines& lines, const std::function<bool(const std::string&)>& drop);

// Writes "<title>:", a line end and `text`, all of it, to stderr.
void print_text(const char* title, const std::string& text);

// The rerun check of the document targets: `first`, the output of a run that succeeded, is
// processed once more by `process` (from the same starting state; true when it succeeded)
// and must come out the same. Prints both outputs and aborts when it does not.
void check_rerun_stable(const std::string& first, bool (*process)(TextLines& lines));

// Whether `text` contains `word`.
inline bool contains(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

}  // namespace fuzz

#endif  // ZARQUEL_FUZZ_FUZZ_HARNESS_H_
