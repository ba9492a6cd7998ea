#include "util/standard_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "util/version.h"

namespace {

void usage(const std::string& progname, std::ostream& out) { out << "usage of " << progname << "\n"; }

struct Answer {
  std::optional<int> status;
  std::string out;
  std::string err;
};

// The answer to the first option of `arg` in a table with the option "-v"
// (id 0), when invalid arguments end with `invalid_status`.
Answer answer(std::string arg, int invalid_status) {
  const std::vector<OptionSpec> table = with_standard_options({{0, "-v", OptionSpec::kNone}});
  std::string progname = "prog";
  std::vector<char*> argv = {&progname[0], &arg[0], nullptr};
  OptionParser parser(2, argv.data(), table);
  EXPECT_TRUE(parser.next());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Answer a;
  a.status = answer_standard_option(parser, "prog", usage, invalid_status);
  a.out = testing::internal::GetCapturedStdout();
  a.err = testing::internal::GetCapturedStderr();
  return a;
}

TEST(StandardOptions, HelpVersionAndInvalidArguments) {
  const std::string version = std::string("zarquel ") + zq_version() + "\n";
  struct Case {
    std::string arg;
    int invalid_status;
    std::optional<int> status;
    std::string out;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"-h", 2, 1, "", "usage of prog\n"},
      {"-?", 1, 1, "", "usage of prog\n"},
      {"--help", 2, 0, "usage of prog\n", ""},
      {"--version", 2, 0, version, ""},
      {"-x", 1, 1, "", "prog: invalid command line argument '-x'\n"},
      {"-x", 2, 2, "", "prog: invalid command line argument '-x'\n"},
      // A value joined to an option that takes none: the option word shows.
      {"-h=1", 1, 1, "", "prog: invalid command line argument '-h'\n"},
      {"-hv", 1, 1, "", "prog: invalid command line argument '-hv'\n"},
      // The program's own options are left to it.
      {"-v", 1, std::nullopt, "", ""},
  };
  for (const Case& c : cases) {
    const Answer a = answer(c.arg, c.invalid_status);
    EXPECT_EQ(a.status, c.status) << c.arg;
    EXPECT_EQ(a.out, c.out) << c.arg;
    EXPECT_EQ(a.err, c.err) << c.arg;
  }
}

}  // namespace
