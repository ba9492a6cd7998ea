// In-process runs of a document processor on documents given as text, one
// line per "\n"-ended piece, and the case tables of the processor tests.
#ifndef ZARQUEL_TESTS_UNIT_PROCESSOR_TEST_SUPPORT_H_
#define ZARQUEL_TESTS_UNIT_PROCESSOR_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "document/comment_syntax.h"
#include "document/directive_failed.h"
#include "document/document_job.h"
#include "document/run_decisions.h"
#include "document/text_lines.h"
#include "sql/sql_database.h"
#include "unit/test_support.h"
#include "util/strings.h"

struct ProcessorRun {
  std::string document;  // the lines after the run, each ended by "\n"
  std::string err;       // what the run wrote to standard error
  std::string error;     // the message of the error it raised, or empty
  size_t error_line = 0;  // the document line that a DirectiveFailed names
};

// A document, the document after one run and, since the same run over that
// must find exactly what the first one wrote, after every later run too.
struct DocumentCase {
  const char* name;
  std::string document;
  std::string expected;
};

// As DocumentCase, with the complete standard error of the first run.
struct MessageCase {
  const char* name;
  std::string document;
  std::string expected;
  std::string err;
};

// A document whose run raises `error` before it changes anything.
struct ErrorCase {
  const char* name;
  std::string document;
  std::string error;
};

// Runs one processor, as the driver runs it for the document `name` of a
// format with `comments`, each time on a new, empty in-memory database.
class ProcessorTest : public InMemoryDatabaseTest {
 protected:
  ProcessorTest(ProcessDocument process, std::string name, CommentSyntax comments)
      : process_(process), name_(std::move(name)), comments_(comments) {}

  ProcessorRun run(const std::string& document) const {
    testing::internal::CaptureStderr();
    const bool connected = g_db_connect("lite");
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(connected);

    // Lines that view the text as read, as the driver gives them.
    TextLines lines;
    lines.append_text(std::make_shared<const std::string>(document));
    ProcessorRun result;
    const RunDecisions decisions;
    testing::internal::CaptureStderr();
    try {
      process_(DocumentJob{name_, lines, comments_, decisions, nullptr});
    } catch (const DirectiveFailed& e) {
      result.error = e.what();
      result.error_line = e.line();
    } catch (const std::runtime_error& e) {
      result.error = e.what();
    }
    result.err = testing::internal::GetCapturedStderr();
    for (const std::string_view line : lines) (result.document += line) += '\n';
    return result;
  }

  // Runs every case and then its expected document once more.
  void expect_documents(const std::vector<DocumentCase>& cases) const {
    for (const DocumentCase& c : cases) {
      SCOPED_TRACE(c.name);
      const ProcessorRun first = run(c.document);
      EXPECT_EQ(first.error, "");
      EXPECT_EQ(first.document, c.expected);
      const ProcessorRun again = run(c.expected);
      EXPECT_EQ(again.error, "") << "second run";
      EXPECT_EQ(again.document, c.expected) << "second run";
    }
  }

  // Runs every case, compares its messages too, and runs its expected
  // document once more.
  void expect_messages(const std::vector<MessageCase>& cases) const {
    for (const MessageCase& c : cases) {
      SCOPED_TRACE(c.name);
      const ProcessorRun first = run(c.document);
      EXPECT_EQ(first.error, "");
      EXPECT_EQ(first.document, c.expected);
      EXPECT_EQ(first.err, c.err);
      EXPECT_EQ(run(c.expected).document, c.expected) << "second run";
    }
  }

 private:
  const ProcessDocument process_;
  const std::string name_;
  const CommentSyntax comments_;
};

#endif  // ZARQUEL_TESTS_UNIT_PROCESSOR_TEST_SUPPORT_H_
