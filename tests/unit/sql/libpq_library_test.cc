#include "sql/libpq_library.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LibPqLibrary, LoadsEveryFunctionOfTheInstalledLibrary) {
  LibPq table{};
  std::string why;
  ASSERT_TRUE(load_libpq(kLibPqFile, table, why)) << why;
#define ZQ_EXPECT_RESOLVED(name) EXPECT_NE(table.name, nullptr) << #name;
  ZQ_LIBPQ_FUNCTIONS(ZQ_EXPECT_RESOLVED)
#undef ZQ_EXPECT_RESOLVED
  const LibPq* shared = libpq_functions(why);
  ASSERT_NE(shared, nullptr) << why;
  EXPECT_EQ(shared, &libpq());
  EXPECT_STREQ(shared->PQresStatus(PGRES_COMMAND_OK), "PGRES_COMMAND_OK");
}

TEST(LibPqLibrary, SaysWhyALibraryCannotServe) {
  const struct {
    const char* file;
    std::string reason;
  } cases[] = {
      {"libzq-no-such-library.so.0", "libzq-no-such-library.so.0 could not be loaded: "},
      {"libc.so.6", "libc.so.6 has no function PQ"},
  };
  for (const auto& c : cases) {
    LibPq table{};
    std::string why;
    EXPECT_FALSE(load_libpq(c.file, table, why)) << c.file;
    EXPECT_EQ(why.compare(0, c.reason.size(), c.reason), 0) << why;
  }
}

}  // namespace
