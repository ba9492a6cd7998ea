#include "importer/column_checks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "importer/import_progress.h"
#include "importer/row_source.h"
#include "unit/test_support.h"

namespace {

// What the first reading of `files` with the -t types `column_types` found:
// the columns ("name TYPE", in order), the rows with fields, the warnings,
// and the error that stopped it.
struct Typing {
  std::vector<std::string> columns;
  uint64_t rows = 0;
  std::string warnings;
  std::string error = "(no error)";

  bool operator==(const Typing& o) const {
    return columns == o.columns && rows == o.rows && warnings == o.warnings && error == o.error;
  }
};

std::ostream& operator<<(std::ostream& out, const Typing& t) {
  out << "columns";
  for (const std::string& c : t.columns) out << " [" << c << "]";
  return out << ", rows " << t.rows << ", warnings '" << t.warnings << "', error '" << t.error
             << "'";
}

// Types the columns of `files` as an import does, with `cutters` threads
// cutting and typing batches (none: one thread reads, cuts and types).
Typing type_files(const std::vector<std::string>& files,
                  const std::vector<std::string>& column_types, unsigned cutters) {
  FieldSet fields;
  ColumnChecks checks(fields);
  for (const std::string& spec : column_types) EXPECT_TRUE(checks.add_column_type("test", spec));
  std::vector<ImportInput> inputs(files.size());
  for (size_t i = 0; i < files.size(); ++i) inputs[i].name = files[i];
  checks.read_from(inputs);
  RowSource::Options options;
  options.pass = RowSource::Pass::kFirst;
  options.thread = cutters > 0;
  options.cutters = cutters;
  options.digest = [&checks](RowBatch& batch) { checks.type_batch(batch); };
  Typing typing;
  try {
    RowSource source(inputs, options);
    for (;;) {
      const RowBatch& batch = source.next();
      checks.take_batch(batch);
      typing.rows += batch.columns.rows;
      if (batch.event == RowBatch::kEnd) break;
    }
    checks.apply_column_types(false);
    testing::internal::CaptureStderr();
    ImportProgress progress(std::cerr);
    checks.warn_mixed_columns(progress);
    typing.warnings = testing::internal::GetCapturedStderr();
  } catch (const std::runtime_error& e) {
    typing.error = e.what();
  }
  for (const FieldSet::Entry& entry : fields.entries())
    typing.columns.push_back(entry.first + " " + FieldSet::sqlname(entry.second));
  return typing;
}

// `count` result lines made by `line(i)`, i counting from `from`.
template <typename F>
std::string lines(int from, int count, F line) {
  std::string out;
  for (int i = from; i < from + count; ++i) out += line(i) + "\n";
  return out;
}

using ColumnChecksTest = ScratchDirTest;

// Batches typed on several threads and taken in input order give exactly
// what typing every line in turn gives: the columns in the order of their
// first value, their types, the counts and first places of the warnings,
// and the first value a typed column refuses. The inputs span many batches
// (20000 lines are about two), and what matters lies in later ones.
TEST_F(ColumnChecksTest, TypingOnSeveralThreadsGivesWhatOneThreadGives) {
  const auto plain = [](int i) {
    return "RESULT a=" + std::to_string(i) + " b=" + std::to_string(i % 5);
  };
  struct Case {
    std::string what;
    std::vector<std::string> contents;
    std::vector<std::string> column_types;
    Typing expected;
  };
  const std::vector<Case> cases = {
      {"columns that first come in later batches, in other orders",
       {lines(0, 30000, plain) + "RESULT c=x a=1\n" +
        lines(0, 30000, [](int i) { return "RESULT e=" + std::to_string(i) + " d=1.5 a=2"; }) +
        "RESULT b=3 f=7 d=8\n"},
       {},
       {{"a BIGINT", "b BIGINT", "c VARCHAR", "e BIGINT", "d DOUBLE PRECISION", "f BIGINT"},
        60002,
        "",
        "(no error)"}},
      {"types widened and warnings with their first places in later batches",
       {lines(0, 45000,
              [](int i) {
                return "RESULT a=" + std::to_string(i) + (i == 25000 ? ".5" : "") +
                       " b=" + (i == 41000 || i == 44000 ? "x" : std::to_string(i));
              }),
        "noise\n" + lines(0, 25000,
                          [](int i) {
                            return std::string("RESULT a=") + (i == 24000 ? "y" : "1") +
                                   " c=" + (i % 3 ? "1" : "z");
                          })},
       {},
       {{"a VARCHAR", "b VARCHAR", "c VARCHAR"},
        70000,
        "warning: column a is VARCHAR: 1 of 70000 values are not numbers (first: 1.txt:24002: "
        "'y')\n"
        "warning: column b is VARCHAR: 2 of 45000 values are not numbers (first: 0.txt:41001: "
        "'x')\n"
        "warning: column c is VARCHAR: 8334 of 25000 values are not numbers (first: 1.txt:2: "
        "'z')\n",
        "(no error)"}},
      {"values a typed column refuses in two batches: the first one fails",
       {lines(
           0, 50000,
           [](int i) {
             return "RESULT n=" + std::string(i == 22000 ? "1.5" : i == 45000 ? "x" : "7") + " m=1";
           })},
       {"n=BIGINT"},
       {{"n BIGINT", "m BIGINT"},
        0,
        "",
        "Error in 0.txt:22001: value '1.5' of column n is not a BIGINT"}},
      {"a refused value in the second file, after a first one that is fine",
       {lines(0, 25000,
              [](int i) { return "RESULT n=" + std::to_string(i) + " s=" + std::to_string(i); }),
        lines(0, 25000,
              [](int i) { return std::string("RESULT s=1 n=") + (i == 24000 ? "z" : "2.5"); })},
       {"n=DOUBLE", "s=VARCHAR"},
       {{"n DOUBLE PRECISION", "s VARCHAR"},
        0,
        "",
        "Error in 1.txt:24001: value 'z' of column n is not a DOUBLE PRECISION"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> files;
    for (size_t i = 0; i < c.contents.size(); ++i) {
      files.push_back(std::to_string(i) + ".txt");
      write(files.back(), c.contents[i]);
    }
    const Typing alone = type_files(files, c.column_types, 0);
    // The columns and rows typed before a failure do not matter.
    if (c.expected.error != "(no error)") {
      EXPECT_EQ(alone.error, c.expected.error) << c.what;
    } else {
      EXPECT_EQ(alone, c.expected) << c.what;
    }
    for (const unsigned cutters : {1u, 4u}) {
      const Typing side_by_side = type_files(files, c.column_types, cutters);
      if (c.expected.error != "(no error)") {
        EXPECT_EQ(side_by_side.error, alone.error) << c.what << ", cutters " << cutters;
      } else {
        EXPECT_EQ(side_by_side, alone) << c.what << ", cutters " << cutters;
      }
    }
  }
}

}  // namespace
