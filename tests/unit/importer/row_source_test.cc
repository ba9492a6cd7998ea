/*
 * Checks a row reader that works in blocks against a simple model that splits the same text with
 * std::getline. read_all() and read_places() run a source to its end and turn its batches into
 * strings, so one comparison covers rows, marks, events and their order, while expected_rows()
 * builds the model's side. The vector of inputs carries state from a first reading to a second, so
 * a second reading must get the same vector. The signal tests work on process-wide interrupt state
 * and clear it before they end. Long contents are sized from RowSource::kBlockBytes, so that block
 * ends fall inside them.
 */
#include "importer/row_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "importer/line_set.h"
#include "importer/result_line.h"
#include "unit/test_support.h"
#include "util/interrupt.h"

namespace {

// What a reading delivered: one entry per row ("line | value | value ..."
// with marks for repeated keys and lines) and per event.
std::vector<std::string> read_all(std::vector<ImportInput>& inputs,
                                  const RowSource::Options& options) {
  // Entries are strings of their own and do not depend on a batch after the next call of next().
  // If next() throws, the exception passes through and the entries gathered so far are lost to the
  // caller.
  std::vector<std::string> out;
  RowSource source(inputs, options);
  for (;;) {
    const RowBatch& batch = source.next();
    for (const RowBatch::Row& row : batch.rows) {
      std::string entry(row.line);
      for (uint32_t i = 0; i < row.count; ++i) {
        entry += " | ";
        // A first reading is shown by the types in batch.types, the other passes by the texts in
        // batch.values. The fields of a row lie side by side from row.first on: with first 4 and
        // count 2 they are entries 4 and 5.
        if (options.pass == RowSource::Pass::kFirst) {
          entry += FieldSet::sqlname(batch.types[row.first + i]);
        } else {
          entry += std::string(batch.values[row.first + i].text);
        }
      }
      if (row.same_keys) entry += " (same keys)";
      if (row.duplicate) entry += " (duplicate)";
      out.push_back(entry);
    }
    // Events come after the rows of their batch, so a batch that carries both lists its rows
    // first. kEnd ends the loop without an entry of its own.
    if (batch.event == RowBatch::kInputEnd) out.push_back("end of " + inputs[batch.input].name);
    if (batch.event == RowBatch::kInputFailed)
      out.push_back("cannot open " + inputs[batch.input].name + ": " + std::to_string(batch.error));
    if (batch.event == RowBatch::kEnd) return out;
  }
}

// The same, as reading `content` line by line (a carriage return before a
// line end being part of it) and cutting each line into fields one by one
// gives it.
std::vector<std::string> expected_rows(const std::string& content, bool all_lines,
                                       bool first_pass) {
  std::vector<std::string> out;
  std::istringstream in(content);
  std::string line;
  // Holds the keys of the last row delivered, not of the last line: lines skipped below leave it
  // alone. It starts empty, so a first row without fields would count as having the same keys.
  std::vector<std::string> last_keys;
  while (std::getline(in, line)) {
    // std::getline has taken the line feed; one carriage return goes too, also on a last line
    // without a line feed. Of "y\r\r\n" one CR therefore stays in the value.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!all_lines && result_prefix(line) == 0) continue;
    std::string entry = line;
    std::vector<std::string> keys;
    for_each_field(line, [&](std::string_view field) {
      const auto [key, value] = split_keyvalue_view(field);
      keys.emplace_back(key);
      entry += " | ";
      // Mirrors read_all(): the type name for a first reading, the text otherwise. Any difference
      // in the format of the two, even in the order of the marks, makes the comparisons fail.
      entry += first_pass ? FieldSet::sqlname(FieldSet::detect(value)) : std::string(value);
    });
    if (keys == last_keys) entry += " (same keys)";
    last_keys = keys;
    out.push_back(entry);
  }
  return out;
}

std::vector<ImportInput> file_inputs(const std::vector<std::string>& names) {
  std::vector<ImportInput> inputs(names.size());
  for (size_t i = 0; i < names.size(); ++i) inputs[i].name = names[i];
  return inputs;
}

using RowSourceTest = ScratchDirTest;

// Contents that test the cutting into lines: block ends in every place,
// lines longer than blocks, no final line feed, CR LF (and CR elsewhere),
// NUL bytes.
std::vector<std::string> contents() {
  // The literal with NUL bytes is given with its length, since a string made from a plain literal
  // would end at the first NUL.
  std::vector<std::string> out = {
      "",
      "RESULT a=1\n",
      "RESULT a=1",
      "RESULT a=1\r",
      "RESULT a=1 t=2.5\r\nRESULT a=2 t=3\r\n\r\nRESULT a=x\ry\r\r\nRESULT \r a=3\n\r",
      "RESULT a=1\n\n\nRESULT b=2\r\n# RESULT c\n// RESULT\td=4\te=x y\nnoise a=1\n"
      "RESULT  a=1  b=2 \nRESULT a=1 a=2 a\n",
      std::string("RESULT x=\0y z=1\n\0RESULT q=1\n", 27),
  };
  std::string many;
  // Three blocks of short lines, with an extra key in every 50th so that the keys change and
  // change back, and a line without a marker after every 1000.
  for (int i = 0; many.size() < 3 * RowSource::kBlockBytes; ++i) {
    many += "RESULT run=" + std::to_string(i) + " time=" + std::to_string(i % 97) + ".5";
    many += i % 50 == 0 ? " extra=x\n" : "\n";
    if (i % 1000 == 999) many += "something else\n";
  }
  // This value alone is two and a half blocks long, so the line runs over at least two block ends
  // wherever it starts. The line added after it has no line feed.
  many += "RESULT long=" + std::string(5 * RowSource::kBlockBytes / 2, '7') + " after=1\n";
  many += "RESULT tail=1";
  out.push_back(many);
  // CR LF line ends with the first block ending between a CR and its LF,
  // and right before a CR.
  for (const size_t cut : {RowSource::kBlockBytes, RowSource::kBlockBytes + 1}) {
    std::string crlf;
    // Stopping 40 bytes early leaves room for the line that follows. Without that margin the
    // unsigned length computed below could wrap around to a huge number.
    for (int i = 0; crlf.size() < cut - 40; ++i) crlf += "RESULT n=" + std::to_string(i) + "\r\n";
    // The CR of this line is byte cut - 1.
    crlf += "RESULT x=" + std::string(cut - 1 - crlf.size() - 9, '5') + "\r\nRESULT y=2\r\n";
    // With cut equal to kBlockBytes the CR is the last byte of the first block and its LF the
    // first of the second; with one more, the CR itself opens the second block.
    out.push_back(crlf);
  }
  return out;
}

TEST_F(RowSourceTest, CutsLinesAndFieldsAsReadingLineByLineWould) {
  for (const std::string& content : contents()) {
    write("in.txt", content);
    for (const bool all_lines : {false, true}) {
      for (const bool thread : {false, true}) {
        // kSecond is left out here because it needs a first reading over the same inputs; a later
        // test covers it.
        for (const RowSource::Pass pass : {RowSource::Pass::kOnly, RowSource::Pass::kFirst}) {
          // Made anew for each combination, since a reading records what it found in its inputs.
          std::vector<ImportInput> inputs = file_inputs({"in.txt"});
          RowSource::Options options;
          options.pass = pass;
          options.all_lines = all_lines;
          options.thread = thread;
          std::vector<std::string> expected =
              expected_rows(content, all_lines, pass == RowSource::Pass::kFirst);
          expected.push_back("end of in.txt");
          EXPECT_EQ(read_all(inputs, options), expected)
              << "content of " << content.size() << " bytes, all lines " << all_lines
              << ", thread " << thread;
        }
      }
    }
  }
}

TEST_F(RowSourceTest, SecondReadingGivesTheRowsOfTheFirstOrRaises) {
  std::string original;
  // Two full blocks and a part of a third, so that a change in the second block is neither at the
  // start nor at the end of the file.
  for (int i = 0; original.size() < 2 * RowSource::kBlockBytes + 1000; ++i)
    original += "RESULT n=" + std::to_string(i) + " v=" + std::to_string(i * 7) + "\n";
  struct Case {
    std::string what;
    // A plain function pointer, so the lambdas cannot capture anything and get the original
    // content as their argument.
    void (*change)(const std::string& original);
    bool changed;
  };
  const std::vector<Case> cases = {
      {"unchanged", [](const std::string&) {}, false},
      {"rewritten alike in place",
       [](const std::string& o) { std::ofstream("in.txt", std::ios::binary) << o; }, false},
      {"lines appended",
       [](const std::string&) {
         // Appending is no change to what the first reading saw: the second is expected to stop
         // where the first ended, so the row with n=-1 must not appear.
         std::ofstream("in.txt", std::ios::binary | std::ios::app) << "RESULT n=-1 v=x\n";
       },
       false},
      {"a byte changed in the second block",
       [](const std::string& o) {
         std::string c = o;
         const size_t at = RowSource::kBlockBytes + 100;
         // Picks a digit that differs from the byte there, whatever it is, so the content is sure
         // to change while its size stays the same.
         c[at] = c[at] == '1' ? '2' : '1';
         std::ofstream("in.txt", std::ios::binary) << c;
       },
       true},
      {"cut short",
       [](const std::string& o) {
         std::ofstream("in.txt", std::ios::binary) << o.substr(0, o.size() - 10);
       },
       true},
      {"replaced by a copy",
       [](const std::string& o) {
         std::ofstream("copy.txt", std::ios::binary) << o;
         // The bytes are the same but the name now leads to another file. That counts as a change,
         // unlike rewriting the same file with the same bytes.
         std::rename("copy.txt", "in.txt");
       },
       true},
  };
  for (const Case& c : cases) {
    // Written anew for each case, because the case before may have altered or replaced the file.
    write("in.txt", original);
    std::vector<ImportInput> inputs = file_inputs({"in.txt"});
    RowSource::Options options;
    options.pass = RowSource::Pass::kFirst;
    // The rows are not needed here; the reading is run for what it leaves in inputs, which the
    // second reading checks the file against.
    read_all(inputs, options);
    ASSERT_TRUE(inputs[0].readable);
    c.change(original);
    options.pass = RowSource::Pass::kSecond;
    // Both second readings use the result of one first reading, so a second reading, even one that
    // failed, must leave the inputs fit for another.
    for (const bool thread : {false, true}) {
      options.thread = thread;
      std::string error = "(no error)";
      std::vector<std::string> rows;
      try {
        rows = read_all(inputs, options);
      } catch (const std::runtime_error& e) {
        error = e.what();
      }
      if (c.changed) {
        EXPECT_EQ(error, "Error reading in.txt: changed during the import") << c.what;
      } else {
        EXPECT_EQ(error, "(no error)") << c.what;
        // Built from the original content and with values instead of types, as a second reading
        // delivers them.
        std::vector<std::string> expected = expected_rows(original, false, false);
        expected.push_back("end of in.txt");
        EXPECT_EQ(rows, expected) << c.what;
      }
    }
  }
}

TEST_F(RowSourceTest, InputsThatCannotBeReadTwiceAreKept) {
  std::string content;
  for (int i = 0; content.size() < RowSource::kBlockBytes + 5000; ++i)
    content += "RESULT n=" + std::to_string(i) + "\n";
  std::vector<std::string> expected = expected_rows(content, false, false);
  // The input for standard input is given no name, so its end entry stops after the blank. The
  // named pipe below replaces this last entry.
  expected.push_back("end of ");

  const char* const old_tmpdir = std::getenv("TMPDIR");
  // Copied because a later setenv() may invalidate the pointer from getenv(). The pointer itself
  // is afterwards just compared with null, to tell an unset variable from an empty one.
  const std::string saved = old_tmpdir != nullptr ? old_tmpdir : "";
  // A temporary file, or memory where none can be made.
  for (const std::string& tmpdir : {dir_.path(), dir_.path() + "/missing"}) {
    setenv("TMPDIR", tmpdir.c_str(), 1);
    std::vector<ImportInput> inputs(1);
    inputs[0].from_stdin = true;
    RowSource::Options options;
    options.pass = RowSource::Pass::kFirst;
    options.thread = true;  // Standard input is read without one all the same.
    {
      // The content stands in for standard input just within this block. The second reading runs
      // after it, so its rows can come only from what the first one kept.
      const StandardInput input(content);
      ASSERT_TRUE(input.replaced());
      read_all(inputs, options);
    }
    options.pass = RowSource::Pass::kSecond;
    EXPECT_EQ(read_all(inputs, options), expected) << tmpdir;
    // Nothing is left in the directory.
    EXPECT_EQ(std::system(("test -z \"$(ls -A '" + dir_.path() + "')\"").c_str()), 0);
  }
  if (old_tmpdir != nullptr) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }

  // A named pipe.
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  // Opening a named pipe for writing waits for a reader, and writing waits once the pipe is full,
  // so the writer needs a thread of its own or the test would hang.
  std::thread writer([&] { std::ofstream("pipe", std::ios::binary) << content; });
  std::vector<ImportInput> inputs = file_inputs({"pipe"});
  RowSource::Options options;
  options.pass = RowSource::Pass::kFirst;
  read_all(inputs, options);
  writer.join();
  // No writer is left by now, so opening the pipe again would block; the rows have to come from
  // the copy kept by the first reading.
  options.pass = RowSource::Pass::kSecond;
  expected.back() = "end of pipe";
  EXPECT_EQ(read_all(inputs, options), expected);
}

// A pipe whose writer stays open blocks the read; a signal ends it with
// Interrupted instead of an early end of the input, on the consumer's
// thread, where pipes are read. Once a signal arrived, next() raises too.
TEST_F(RowSourceTest, SignalEndsABlockedReadWithInterrupted) {
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  // O_RDWR lets the open return without waiting for another process or thread. As this descriptor
  // holds a writing end, the source finds no end of file after the 11 bytes.
  const int writer = ::open("pipe", O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "RESULT n=1\n", 11), 11);
  struct sigaction saved = {};
  // A null new action changes nothing and just stores the present one, which the end of the test
  // puts back.
  sigaction(SIGINT, nullptr, &saved);
  clear_interrupt();
  install_interrupt_handlers();

  std::vector<ImportInput> inputs = file_inputs({"pipe"});
  RowSource::Options options;
  options.pass = RowSource::Pass::kOnly;
  // Taken here because pthread_self() inside the lambda would name the signalling thread, and the
  // signal has to hit the thread that blocks in the read.
  const pthread_t consumer = pthread_self();
  std::thread signaller([consumer] {
    // Again and again, until the read has seen one.
    while (interrupt_signal() == 0) {
      pthread_kill(consumer, SIGINT);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  bool interrupted = false;
  try {
    RowSource source(inputs, options);
    source.next();
  } catch (const Interrupted& e) {
    interrupted = e.signal() == SIGINT;
  }
  // Joined before the expectations and on both outcomes, since destroying a thread that is still
  // joinable ends the process.
  signaller.join();
  EXPECT_TRUE(interrupted);

  std::vector<ImportInput> files = file_inputs({"pipe"});
  {
    // The interrupt state is still set from above, so this new source has to raise at its first
    // call without a further signal.
    RowSource source(files, options);
    EXPECT_THROW(source.next(), Interrupted);
  }
  sigaction(SIGINT, &saved, nullptr);
  clear_interrupt();
  ::close(writer);
}

TEST_F(RowSourceTest, InputsThatCannotBeOpenedAreReportedInTheirPlace) {
  write("a.txt", "RESULT a=1\n");
  ASSERT_EQ(mkdir("sub", 0755), 0);
  for (const bool thread : {false, true}) {
    // a.txt stands twice, with the directory between, to show that keys are compared across inputs
    // and past one that failed: its second row is marked as having the same keys.
    std::vector<ImportInput> inputs = file_inputs({"nope.txt", "a.txt", "sub", "a.txt"});
    RowSource::Options options;
    options.pass = RowSource::Pass::kFirst;
    options.thread = thread;
    EXPECT_EQ(read_all(inputs, options),
              (std::vector<std::string>{"cannot open nope.txt: " + std::to_string(ENOENT),
                                        "RESULT a=1 | BIGINT", "end of a.txt",
                                        "cannot open sub: " + std::to_string(EISDIR),
                                        "RESULT a=1 | BIGINT (same keys)", "end of a.txt"}));
    // The second reading passes over what the first could not open.
    options.pass = RowSource::Pass::kSecond;
    EXPECT_EQ(read_all(inputs, options),
              (std::vector<std::string>{"RESULT a=1 | 1", "end of a.txt",
                                        "RESULT a=1 | 1 (same keys)", "end of a.txt"}));
  }
}

TEST_F(RowSourceTest, RepeatedLinesAreMarkedExactly) {
  // Lines are compared by their text, not their fields: two blanks after the marker make another
  // line, while a CR LF end does not. Repeats are marked and still delivered, also across files.
  // The repeated "RESULT " has no fields and gets no duplicate mark.
  write("a.txt", "RESULT a=1\nRESULT a=1\nRESULT  a=1\nRESULT a=1\r\nRESULT b=1\n");
  write("b.txt", "RESULT a=1\nRESULT \nRESULT \nRESULT  a=1");
  std::vector<ImportInput> inputs = file_inputs({"a.txt", "b.txt"});
  RowSource::Options options;
  options.drop_duplicates = true;
  EXPECT_EQ(read_all(inputs, options),
            (std::vector<std::string>{"RESULT a=1 | 1", "RESULT a=1 | 1 (same keys) (duplicate)",
                                      "RESULT  a=1 | 1 (same keys)",
                                      "RESULT a=1 | 1 (same keys) (duplicate)",
                                      "RESULT b=1 | 1",
                                      "end of a.txt", "RESULT a=1 | 1 (duplicate)", "RESULT ",
                                      "RESULT  (same keys)", "RESULT  a=1 | 1 (duplicate)",
                                      "end of b.txt"}));
}

TEST_F(RowSourceTest, ValuesWithNulBytesRaiseWhereRefusedWithTheirPlace) {
  // NUL bytes in a line without a marker, in a key and in a bare word are
  // no values; the value of line 5 is the first.
  write("a.txt", std::string("RESULT a=1\nnoise \0 here\nRESULT k\0ey=1 v\0\nRESULT a=2\r\n"
                             "RESULT a=1 a=x\0y\nRESULT a=\0\n",
                             81));
  for (const bool all_lines : {false, true}) {
    for (const bool thread : {false, true}) {
      for (const RowSource::Pass pass : {RowSource::Pass::kOnly, RowSource::Pass::kFirst}) {
        std::vector<ImportInput> inputs = file_inputs({"a.txt"});
        RowSource::Options options;
        options.pass = pass;
        options.all_lines = all_lines;
        options.thread = thread;
        options.nul_bytes_refused = "the engine cannot";
        std::string error = "(no error)";
        try {
          read_all(inputs, options);
        } catch (const std::runtime_error& e) {
          error = e.what();
        }
        EXPECT_EQ(error,
                  "Error in a.txt:5: value 'x\\0y' of column a1 holds a NUL byte: the engine cannot")
            << "all lines " << all_lines << ", thread " << thread;
      }
    }
  }
}

// Where each row of a reading lies ("input:line") and the reading's counts
// at its end ("lines N, bytes N").
std::vector<std::string> read_places(std::vector<ImportInput>& inputs,
                                     const RowSource::Options& options) {
  std::vector<std::string> out;
  RowSource source(inputs, options);
  uint64_t lines = 0;
  uint64_t bytes = 0;
  for (;;) {
    const RowBatch& batch = source.next();
    // Index in out of this batch's first entry, so that the front row can be compared again below.
    const size_t first = out.size();
    for (const RowBatch::Row& row : batch.rows)
      out.push_back(inputs[batch.input].name + ":" + std::to_string(batch.line_number(row)));
    // Asked again out of order, the last row and then the first give the same
    // numbers.
    if (!batch.rows.empty()) {
      const std::string& name = inputs[batch.input].name;
      EXPECT_EQ(out.back(), name + ":" + std::to_string(batch.line_number(batch.rows.back())));
      EXPECT_EQ(out[first], name + ":" + std::to_string(batch.line_number(batch.rows.front())));
    }
    // The counts never go back.
    EXPECT_GE(batch.lines_read, lines);
    EXPECT_GE(batch.bytes_read, bytes);
    lines = batch.lines_read;
    bytes = batch.bytes_read;
    // Left after the counts are taken, so the totals include what the last batch reports.
    if (batch.event == RowBatch::kEnd) break;
  }
  out.push_back("lines " + std::to_string(lines) + ", bytes " + std::to_string(bytes));
  return out;
}

TEST_F(RowSourceTest, RowsKnowTheirLineNumbersAndReadingsCountLinesAndBytes) {
  const std::string second = "noise\n\nRESULT b=1\nRESULT b=2";
  write("b.txt", second);
  for (const std::string& content : contents()) {
    write("in.txt", content);
    // The lines as reading line by line numbers them.
    std::vector<std::string> expected;
    uint64_t lines = 0;
    for (const auto& [name, text] : {std::pair<std::string, std::string>{"in.txt", content},
                                     std::pair<std::string, std::string>{"b.txt", second}}) {
      std::istringstream in(text);
      std::string line;
      // Line numbers start again in each file while the totals run on over both. Lines without a
      // marker give no entry but count in both.
      uint64_t number = 0;
      while (std::getline(in, line)) {
        ++number;
        if (result_prefix(line) != 0) expected.push_back(name + ":" + std::to_string(number));
      }
      lines += number;
    }
    expected.push_back("lines " + std::to_string(lines) + ", bytes " +
                       std::to_string(content.size() + second.size()));
    for (const bool thread : {false, true}) {
      std::vector<ImportInput> inputs = file_inputs({"in.txt", "b.txt"});
      RowSource::Options options;
      options.thread = thread;
      // The order matters: all three passes share inputs, and kSecond relies on kFirst having run
      // just before it.
      for (const RowSource::Pass pass :
           {RowSource::Pass::kOnly, RowSource::Pass::kFirst, RowSource::Pass::kSecond}) {
        options.pass = pass;
        EXPECT_EQ(read_places(inputs, options), expected)
            << "content of " << content.size() << " bytes, thread " << thread;
      }
    }
  }
}

// Threads that cut batches side by side deliver what one thread reading
// alone delivers: the same rows, keys compared across batch ends, line
// numbers, counts, failures in their place.
TEST_F(RowSourceTest, CuttingThreadsGiveWhatOneThreadGives) {
  const std::string second = "noise\n\nRESULT b=1\nRESULT b=2";
  write("b.txt", second);
  for (const std::string& content : contents()) {
    write("in.txt", content);
    for (const bool all_lines : {false, true}) {
      for (const RowSource::Pass pass :
           {RowSource::Pass::kFirst, RowSource::Pass::kSecond, RowSource::Pass::kOnly}) {
        // The missing file in the middle shows that a failure keeps its place between the rows of
        // its neighbours when several threads cut.
        std::vector<ImportInput> inputs = file_inputs({"in.txt", "nope.txt", "b.txt"});
        RowSource::Options alone;
        alone.all_lines = all_lines;
        // The second reading needs the first.
        alone.pass = RowSource::Pass::kFirst;
        read_all(inputs, alone);
        alone.pass = pass;
        // Copied from alone, so the two readings differ in nothing but their threads.
        RowSource::Options cutting = alone;
        cutting.thread = true;
        cutting.cutters = 3;
        const std::vector<std::string> expected = read_all(inputs, alone);
        EXPECT_EQ(read_all(inputs, cutting), expected)
            << "content of " << content.size() << " bytes, all lines " << all_lines;
        EXPECT_EQ(read_places(inputs, cutting), read_places(inputs, alone))
            << "content of " << content.size() << " bytes, all lines " << all_lines;
      }
    }
  }
}

TEST_F(RowSourceTest, CuttingThreadsDeliverFailuresInTheirPlace) {
  std::string content;
  for (int i = 0; content.size() < 4 * RowSource::kBlockBytes; ++i)
    content += "RESULT n=" + std::to_string(i) + " v=" + std::to_string(i % 7) + "\n";
  const size_t third_block = 2 * RowSource::kBlockBytes + 100;
  // Start of the line around that byte: one past the last line feed at or before it.
  const size_t line_start = content.rfind('\n', third_block) + 1;
  // The line feeds before the start are the lines before it, so one more gives this line's number,
  // counted from 1.
  const uint64_t line =
      1 + static_cast<uint64_t>(std::count(content.data(), content.data() + line_start, '\n'));
  for (const int cutters : {0, 1, 3}) {
    RowSource::Options options;
    options.thread = cutters > 0;
    options.cutters = static_cast<unsigned>(cutters);
    // A value with a NUL byte in the third block.
    std::string nul = content;
    // "RESULT n=" takes 9 bytes, so the NUL becomes the first byte of the value of n.
    nul.insert(line_start + 9, 1, '\0');
    write("in.txt", nul);
    options.nul_bytes_refused = "refused";
    std::vector<ImportInput> inputs = file_inputs({"in.txt"});
    std::string error = "(no error)";
    try {
      read_all(inputs, options);
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    // Compared up to the place, without the value's text. If ": value" is missing, the whole
    // message is compared and the test fails.
    EXPECT_EQ(error.substr(0, error.find(": value")), "Error in in.txt:" + std::to_string(line))
        << cutters;
    options.nul_bytes_refused.clear();

    // What the digest raises comes after the rows of the batches before.
    write("in.txt", content);
    // The line without its line feed. Its n occurs once in the content, so the digest throws for
    // one batch alone.
    const std::string marker =
        content.substr(line_start, content.find('\n', line_start) - line_start);
    options.pass = RowSource::Pass::kFirst;
    std::vector<size_t> digested;
    options.digest = [&marker](RowBatch& batch) {
      for (const RowBatch::Row& row : batch.rows) {
        if (row.line == marker) throw std::runtime_error("digest failed");
      }
      // Leaves a trace of the digest in the batch, which the loop below checks to see that it ran
      // before the batch was delivered.
      batch.columns.rows = batch.rows.size();
    };
    inputs = file_inputs({"in.txt"});
    RowSource source(inputs, options);
    size_t rows = 0;
    error = "(no error)";
    try {
      for (;;) {
        const RowBatch& batch = source.next();
        EXPECT_EQ(batch.columns.rows, batch.rows.size());
        rows += batch.rows.size();
        if (batch.event == RowBatch::kEnd) break;
      }
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    EXPECT_EQ(error, "digest failed") << cutters;
    // The rows of the batches before that of the marker came, and no more.
    EXPECT_GT(rows, 0u) << cutters;
    // Each line is a row here, so at most line - 1 rows can come before the marker's; reaching
    // line would mean that its batch was delivered.
    EXPECT_LT(rows, line) << cutters;
    options.digest = nullptr;

    // The second reading of a file changed in its third block.
    options.pass = RowSource::Pass::kFirst;
    // Has to read the unchanged file, so that the write below is a change between the two
    // readings.
    read_all(inputs, options);
    std::string changed = content;
    changed[third_block] = changed[third_block] == '1' ? '2' : '1';
    write("in.txt", changed);
    options.pass = RowSource::Pass::kSecond;
    error = "(no error)";
    try {
      read_all(inputs, options);
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    EXPECT_EQ(error, "Error reading in.txt: changed during the import") << cutters;
  }
}

// Once a signal arrived, a reading with cutting threads stops at its next
// batch; its threads end with it, whatever they were at.
TEST_F(RowSourceTest, SignalStopsAReadingWithCuttingThreads) {
  std::string content;
  // Eight blocks, so that input is left after the first batch and the threads may still be at work
  // when the source is destroyed.
  for (int i = 0; content.size() < 8 * RowSource::kBlockBytes; ++i)
    content += "RESULT n=" + std::to_string(i) + "\n";
  write("in.txt", content);
  clear_interrupt();
  for (const RowSource::Pass pass : {RowSource::Pass::kFirst, RowSource::Pass::kOnly}) {
    std::vector<ImportInput> inputs = file_inputs({"in.txt"});
    RowSource::Options options;
    options.pass = pass;
    options.thread = true;
    options.cutters = 3;
    {
      RowSource source(inputs, options);
      EXPECT_FALSE(source.next().rows.empty());
      request_interrupt(SIGTERM);
      EXPECT_THROW(source.next(), Interrupted);
    }
    // Cleared after the inner block has destroyed the source, so its threads end while the
    // interrupt is still set and the next pass starts without one.
    clear_interrupt();
  }
}

TEST(LineSet, HoldsEveryDistinctLineOnce) {
  LineSet set;
  // Chosen to catch wrong comparisons: an empty line, prefixes of one another, two lines that
  // differ just after a NUL byte, and two long ones whose lengths differ by one.
  std::vector<std::string> lines = {"",  "a", "ab", "a\nb", std::string("a\0b", 3),
                                    std::string("a\0c", 3), std::string(1 << 20, 'x'),
                                    std::string((1 << 20) + 1, 'x')};
  for (int i = 0; i < 5000; ++i) lines.push_back("RESULT n=" + std::to_string(i));
  for (const std::string& line : lines) EXPECT_TRUE(set.insert(line)) << line.size();
  // Runs after all insertions, so that a line lost while the set grew would show up as new. The
  // messages give sizes because some lines are a mebibyte long.
  for (const std::string& line : lines) EXPECT_FALSE(set.insert(line)) << line.size();
}

}  // namespace
