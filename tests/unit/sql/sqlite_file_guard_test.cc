/*
 * Checks that a SQLite connection limited to a document's directory is refused files outside of
 * it, whether they are named in a statement, in a connect string or as the main database. The
 * fixture builds a scratch tree, enters root/work and connects the global g_db to run.db there;
 * the tests then limit it through limit_access() or through the second argument of g_db_connect().
 * refusal() turns an AccessRefused into its text, so one comparison covers both that a statement
 * was refused and with which message. The relative names hold only while the working directory is
 * entered, from SetUp() to TearDown().
 */
#include "sql/sqlite_file_guard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sql/sql_database.h"
#include "sql/sqlite_database.h"
#include "unit/test_support.h"
#include "util/document_access.h"

namespace {

// A file database opened from the command line in root/work (the working
// directory, also the document's), and root/out/x.db outside of it.
class SQLiteFileGuardTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(scratch_.path().empty());
    root_ = scratch_.path();
    ASSERT_EQ(mkdir((root_ + "/work").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root_ + "/out").c_str(), 0755), 0);
    // Leaves a file of zero bytes, which SQLite takes for an empty database, so attaching it can
    // succeed once no limit is set.
    std::ofstream(root_ + "/out/x.db").flush();
    std::ofstream(root_ + "/work/run.db").flush();
    cwd_ = std::make_unique<WorkingDir>(root_ + "/work");
    ASSERT_TRUE(cwd_->entered());
    document_ = std::make_unique<DocumentAccess>(DocumentTrust{}, "doc.tex");
    testing::internal::CaptureStderr();
    const bool connected = g_db_connect("sqlite:run.db");
    // The capture ends before the assertion; a failed connect would otherwise leave stderr
    // captured.
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(connected);
    g_db->execute("CREATE TABLE t (a); INSERT INTO t VALUES (1)");
  }
  void TearDown() override {
    // The connection goes first, while the working directory and document_, to which a test may
    // have pointed it, still exist.
    g_db_free();
    cwd_.reset();
  }

  // The text of the AccessRefused that `work` raises; empty when it raises
  // none.
  static std::string refusal(const std::function<void()>& work) {
    // Exceptions of other types pass through and fail the test, so an empty result means that
    // `work` ran to its end.
    try {
      work();
    } catch (const AccessRefused& e) {
      return e.what();
    }
    return "";
  }

  ScratchDir scratch_;
  std::string root_;
  std::unique_ptr<WorkingDir> cwd_;
  std::unique_ptr<const DocumentAccess> document_;
};

const char kOutside[] = " (outside the document's directory; --trust allows it)";

TEST_F(SQLiteFileGuardTest, ALimitedConnectionRefusesEveryWayOutAndTheLiftedOneAllowsThem) {
  // Each runs once through execute() and once through query().
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ATTACH '../out/x.db' AS x", "ATTACH of '../out/x.db'" + std::string(kOutside)},
      {"VACUUM INTO '../out/copy.db'", "VACUUM INTO of '../out/copy.db'" + std::string(kOutside)},
      {"ATTACH '../out/' || 'x.db' AS x",
       "ATTACH of a name computed as it runs (its file cannot be checked; --trust allows it)"},
      {"ATTACH 'file:../out/x.db' AS x",
       "ATTACH of 'file:../out/x.db' (a URI, whose parameters may open any file; --trust allows "
       "it)"},
  };
  g_db->limit_access(document_.get());
  for (const auto& [statement, refused] : cases) {
    // A plain reference, because a lambda in C++17 may not capture a structured binding.
    const std::string& sql = statement;
    EXPECT_EQ(refusal([&] { g_db->execute(sql); }), refused) << sql;
    EXPECT_EQ(refusal([&] { g_db->query(sql); }), refused) << sql;
  }
  // Within the directory, and with the limit lifted, they run.
  g_db->execute("VACUUM INTO 'copy.db'");
  EXPECT_EQ(access("copy.db", F_OK), 0);
  // The refused VACUUM INTO statements above must not have left a file behind either.
  EXPECT_NE(access("../out/copy.db", F_OK), 0);
  g_db->limit_access(nullptr);
  for (const auto& c : cases) {
    const std::string& sql = c.first;
    EXPECT_EQ(refusal([&] {
                g_db->execute(sql);
                // Three of the cases attach under the same name x, so each must detach before the
                // next can attach.
                if (sql.rfind("ATTACH", 0) == 0) g_db->execute("DETACH x");
              }),
              "")
        << sql;
  }
  EXPECT_EQ(access("../out/copy.db", F_OK), 0);
}

TEST_F(SQLiteFileGuardTest, ATrustedDocumentIsNotLimited) {
  const DocumentAccess trusted(DocumentTrust{true, std::nullopt}, "doc.tex");
  g_db->limit_access(&trusted);
  g_db->execute("ATTACH '../out/x.db' AS x");
  g_db->execute("DETACH x");
}

TEST_F(SQLiteFileGuardTest, ARefusedConnectKeepsTheConnectionAndALimitedOneStaysLimited) {
  SqlDatabase* const before = g_db.get();
  EXPECT_EQ(refusal([&] { g_db_connect("sqlite:../out/x.db", document_.get()); }),
            "CONNECT to 'sqlite:../out/x.db'" + std::string(kOutside));
  EXPECT_EQ(g_db.get(), before);

  testing::internal::CaptureStderr();
  const bool connected = g_db_connect("sqlite:run.db", document_.get());
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(connected);
  // No limit_access() call precedes this: the limit comes from the document given to
  // g_db_connect().
  EXPECT_EQ(refusal([&] { g_db->execute("VACUUM INTO '../out/copy.db'"); }),
            "VACUUM INTO of '../out/copy.db'" + std::string(kOutside));
  EXPECT_EQ(refusal([&] { g_db->execute("PRAGMA temp_store_directory = '/tmp'"); }),
            "PRAGMA temp_store_directory = '/tmp' (sets where the engine makes files; --trust "
            "allows it)");
  // An engine error that is no refusal stays the engine's.
  EXPECT_THROW(g_db->execute("ATTACH 'missing/x.db' AS m"), std::runtime_error);
  EXPECT_EQ(refusal([&] {
              try {
                g_db->execute("ATTACH 'missing/x.db' AS m");
              } catch (const AccessRefused&) {
                // Passes a refusal on to refusal(), whose text would then differ from the expected
                // empty one; another runtime_error ends in the empty handler below.
                throw;
              } catch (const std::runtime_error&) {
              }
            }),
            "");
}

// The file system layer itself, without the authorizer: a connection opened
// under a limit cannot open a database file outside, whatever the name.
TEST_F(SQLiteFileGuardTest, TheFileLayerRefusesTheMainDatabaseOutside) {
  SQLiteDatabase db;
  db.limit_access(document_.get());
  testing::internal::CaptureStderr();
  // The limit was set before initialize(), so it covers the opening itself. The message names the
  // absolute path, not the name as given.
  EXPECT_EQ(refusal([&] { db.initialize("../out/x.db"); }),
            "opening of '" + root_ + "/out/x.db'" + kOutside);
  testing::internal::GetCapturedStderr();
}

}  // namespace
