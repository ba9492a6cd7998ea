#include "util/option_parser.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

const std::vector<OptionSpec> kTable = {
    {0, "-h", OptionSpec::kNone},
    {1, "-v", OptionSpec::kNone},
    {2, "-o", OptionSpec::kValue},
};

// Parses `args` (after an invocation name) and describes every option as
// "id=value" or "!text" for an invalid one, then "files:" and the files.
std::string parse(std::vector<std::string> args) {
  args.insert(args.begin(), "prog");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(&a[0]);
  argv.push_back(nullptr);
  OptionParser p(static_cast<int>(args.size()), argv.data(), kTable);
  std::ostringstream out;
  while (p.next()) {
    if (p.valid()) {
      out << p.id() << "=" << p.value() << " ";
    } else {
      out << "!" << p.text() << " ";
    }
  }
  out << "files:";
  for (const std::string& f : p.files()) out << " " << f;
  return out.str();
}

TEST(OptionParser, Rules) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "files:"},
      {{"a.tex", "-v", "b.tex"}, "1= files: a.tex b.tex"},
      {{"-v", "-v"}, "1= 1= files:"},
      {{"-o", "out.tex", "in.tex"}, "2=out.tex files: in.tex"},
      {{"-o=out.tex"}, "2=out.tex files:"},
      {{"-o=-"}, "2=- files:"},
      {{"-o=a=b"}, "2=a=b files:"},
      {{"-o="}, "2= files:"},
      {{"x", "-o", "y", "z"}, "2=y files: x z"},
      // Invalid: value missing or beginning with "-", combined options, unknown
      // words, "--", a value joined to an option without one, wrong case.
      {{"-o"}, "!-o files:"},
      {{"-o", "-"}, "!-o !- files:"},
      {{"-o", "-v"}, "!-o 1= files:"},
      {{"-vv"}, "!-vv files:"},
      {{"-x"}, "!-x files:"},
      {{"--"}, "!-- files:"},
      {{"-"}, "!- files:"},
      {{"-v=1"}, "!-v files:"},
      {{"-x=1"}, "!-x=1 files:"},
      {{"-V"}, "!-V files:"},
  };
  for (const auto& [args, expected] : cases) {
    std::string joined;
    for (const std::string& a : args) joined += a + " ";
    EXPECT_EQ(parse(args), expected) << joined;
  }
}

}  // namespace
