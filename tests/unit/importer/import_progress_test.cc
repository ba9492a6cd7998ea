/*
 * Replays updates at chosen moments against a progress line and compares the exact characters
 * written to a string stream. Each case lists steps timed from show(); the test passes these times
 * in, so nothing sleeps. The steps of a case share one progress object, so what a step writes
 * depends on the steps before it. Two shorter tests cover a line that is never shown and one still
 * showing at destruction.
 */
#include "importer/import_progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;

// Rates are bytes over elapsed time, with a megabyte of 1000000 bytes: 91200000 bytes at 2000 ms
// give 45.6 MB/s.
TEST(ImportProgress, ShowsALineAfterASecondAndBlanksItOut) {
  struct Step {
    enum Kind { kUpdate, kReading, kClear } kind;
    // clear() takes no time, so for kClear this only labels a failure.
    int ms;  // Since show().
    uint64_t lines;
    uint64_t bytes;  // For kReading: the total of lines.
    std::string written;
  };
  struct Case {
    std::string what;
    std::vector<Step> steps;
  };
  // The texts written: a line, and the blanks that clear one of `width`.
  const auto blanks = [](size_t width) { return "\r" + std::string(width, ' ') + "\r"; };
  // This line is 32 characters wide and the shorter one 25, so covering it takes 7 blanks. The
  // clear that follows still has to blank 32.
  const std::string longer = "import: 5000000 lines, 45.6 MB/s";
  const std::string shorter = "import: 0 lines, 0.0 MB/s";
  // The second reading starts at 2000 ms, so 500000 bytes at 2500 ms are 1.0 MB/s. Measured from
  // show() they would give 0.2.
  const std::string second = "import: 100 of 300 lines, 1.0 MB/s";
  // Clearing also ends the wait between lines: the update at 1002 ms writes although the last line
  // came 2 ms earlier.
  const std::string one = "import: 1 lines, 1.0 MB/s";
  const std::vector<Case> cases = {
      {"before a second, nothing",
       {{Step::kUpdate, 0, 10, 100, ""},
        {Step::kUpdate, 999, 1000, 10000, ""},
        {Step::kClear, 999, 0, 0, ""}}},
      {"after it, the lines and the rate of the reading",
       {{Step::kUpdate, 1000, 12345, 2000000, "\rimport: 12345 lines, 2.0 MB/s"},
        // Not again within the interval.
        {Step::kUpdate, 1249, 12346, 2000001, ""},
        {Step::kUpdate, 2000, 5000000, 91200000, "\r" + longer},
        // A shorter line covers the longer one with blanks.
        {Step::kUpdate, 4000, 0, 0, "\r" + shorter + std::string(longer.size() - shorter.size(), ' ')},
        {Step::kClear, 4000, 0, 0, blanks(longer.size())},
        // Blanked out once only.
        {Step::kClear, 4001, 0, 0, ""}}},
      {"a second reading knows its total and has a rate of its own",
       {{Step::kUpdate, 1500, 300, 3000000, "\rimport: 300 lines, 2.0 MB/s"},
        {Step::kReading, 2000, 300, 0, ""},
        {Step::kUpdate, 2000, 0, 0, "\rimport: 0 of 300 lines, 0.0 MB/s"},
        {Step::kUpdate, 2500, 100, 500000, "\r" + second},
        {Step::kClear, 2600, 0, 0, blanks(second.size())}}},
      {"a line blanked out for a message comes back at the next update",
       {{Step::kUpdate, 1000, 1, 1000000, "\r" + one},
        {Step::kClear, 1001, 0, 0, blanks(one.size())},
        {Step::kUpdate, 1002, 2, 1002000, "\rimport: 2 lines, 1.0 MB/s"}}},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    {
      ImportProgress progress(out);
      const ImportProgress::Clock::time_point start = ImportProgress::Clock::now();
      progress.show("import", true, start);
      for (const Step& step : c.steps) {
        // The stream keeps growing, so the text of this step is what lies past the old size.
        const size_t before = out.str().size();
        const ImportProgress::Clock::time_point at = start + milliseconds(step.ms);
        if (step.kind == Step::kUpdate) {
          progress.update_at(step.lines, step.bytes, at);
        } else if (step.kind == Step::kReading) {
          progress.begin_reading(step.lines, at);
        } else {
          progress.clear();
        }
        EXPECT_EQ(out.str().substr(before), step.written) << c.what << ", at " << step.ms << " ms";
      }
    }
    // Going, it leaves no line behind.
    const std::string all = out.str();
    // The last case ends with its line still showing, so there the final '\r' has to come from the
    // destructor.
    EXPECT_TRUE(all.empty() || all.back() == '\r') << c.what;
  }
}

TEST(ImportProgress, HiddenWritesNothing) {
  std::ostringstream out;
  {
    ImportProgress progress(out);
    // An update ahead of show() has to be harmless too.
    progress.update(1, 1);
    const ImportProgress::Clock::time_point start = ImportProgress::Clock::now();
    progress.show("import", false, start);
    progress.update_at(100, 100, start + milliseconds(5000));
    progress.begin_reading(100, start + milliseconds(5000));
    progress.update_at(100, 100, start + milliseconds(9000));
    progress.clear();
  }
  EXPECT_EQ(out.str(), "");
}

TEST(ImportProgress, TheDestructorBlanksOutAShownLine) {
  std::ostringstream out;
  {
    ImportProgress progress(out);
    const ImportProgress::Clock::time_point start = ImportProgress::Clock::now();
    progress.show("IMPORT-DATA", true, start);
    // No clear() follows, so the blanks expected below come from the end of the scope.
    progress.update_at(7, 0, start + milliseconds(1000));
  }
  const std::string line = "IMPORT-DATA: 7 lines, 0.0 MB/s";
  EXPECT_EQ(out.str(), "\r" + line + "\r" + std::string(line.size(), ' ') + "\r");
}

}  // namespace
