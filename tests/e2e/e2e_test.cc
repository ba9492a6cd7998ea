// End-to-end tests: every tests/e2e/cases/*.case file runs the built programs
// on small documents and compares whole outputs, messages and exit statuses.
//
// A case file is a sequence of sections, each opened by a header line:
//
//   === run                 shell command(s), run by /bin/sh in a fresh
//                           directory; $ZQ is "zq", a command on PATH that
//                           runs the program under test
//   === file NAME           a file created before the run
//   === stdin               standard input of the run (default: empty)
//   === status              expected exit status (default: 0)
//   === stdout              expected standard output (default: empty)
//   === stderr              expected standard error (default: empty)
//   === file-after NAME     expected content of NAME after the run
//   === rerun               run again: every file-after must still hold
//   === programs NAME...    programs to run the case with (default: both)
//
// Text before the first header describes the case. A header may end in the
// flags "noeol" (the content has no final newline) and "escapes" (\r, \t,
// \\ and \xHH in the content stand for those bytes).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Case {
  std::string name;
  std::string run;
  std::map<std::string, std::string> files;
  std::string stdin_text;
  int status = 0;
  std::string stdout_text;
  std::string stderr_text;
  std::map<std::string, std::string> files_after;
  bool rerun = false;
  std::vector<std::string> programs = {"zarquel", "zarquel-lite"};
};

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    if (c == 'r') {
      out += '\r';
    } else if (c == 't') {
      out += '\t';
    } else if (c == 'x' && i + 2 < s.size()) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

Case parse_case(const std::string& path) {
  Case c;
  c.name = path.substr(path.rfind('/') + 1);
  c.name = c.name.substr(0, c.name.rfind('.'));
  std::istringstream in(read_file(path));
  std::vector<std::string> header;
  std::string body;
  bool have_header = false;

  const auto finish = [&] {
    if (!have_header) return;
    bool noeol = false, escapes = false;
    std::vector<std::string> words;
    for (const std::string& w : header) {
      if (w == "noeol") {
        noeol = true;
      } else if (w == "escapes") {
        escapes = true;
      } else {
        words.push_back(w);
      }
    }
    std::string text = body;
    if (noeol && !text.empty() && text.back() == '\n') text.pop_back();
    if (escapes) text = unescape(text);
    const std::string& kind = words.at(0);
    if (kind == "run") {
      c.run = text;
    } else if (kind == "file") {
      c.files[words.at(1)] = text;
    } else if (kind == "stdin") {
      c.stdin_text = text;
    } else if (kind == "status") {
      c.status = std::stoi(text);
    } else if (kind == "stdout") {
      c.stdout_text = text;
    } else if (kind == "stderr") {
      c.stderr_text = text;
    } else if (kind == "file-after") {
      c.files_after[words.at(1)] = text;
    } else if (kind == "rerun") {
      c.rerun = true;
    } else if (kind == "programs") {
      c.programs.assign(words.begin() + 1, words.end());
    } else {
      ADD_FAILURE() << path << ": unknown section " << kind;
    }
  };

  for (std::string line; std::getline(in, line);) {
    if (line.rfind("=== ", 0) == 0) {
      finish();
      std::istringstream words(line.substr(4));
      header.clear();
      for (std::string w; words >> w;) header.push_back(w);
      body.clear();
      have_header = true;
    } else if (have_header) {
      body += line + "\n";
    }
  }
  finish();
  return c;
}

struct Param {
  std::string path;
  std::string program;
};

std::vector<Param> all_params() {
  std::vector<Param> params;
  std::vector<std::string> paths;
  if (DIR* dir = opendir(ZQ_E2E_CASES)) {
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".case") == 0)
        paths.push_back(std::string(ZQ_E2E_CASES) + "/" + name);
    }
    closedir(dir);
  }
  std::sort(paths.begin(), paths.end());
  for (const std::string& path : paths) {
    for (const std::string& program : parse_case(path).programs) params.push_back({path, program});
  }
  return params;
}

void PrintTo(const Param& p, std::ostream* os) { *os << p.path << " with " << p.program; }

class EndToEnd : public testing::TestWithParam<Param> {};

int run_in(const std::string& dir, const Case& c, const std::string& program) {
  const std::string script = dir + "/.run.sh";
  write_file(script, c.run);
  write_file(dir + "/.stdin", c.stdin_text);
  // The program runs as "zq" so that messages naming it read alike for both.
  const std::string bin = dir + "/.bin";
  mkdir(bin.c_str(), 0755);
  const std::string link = bin + "/zq";
  unlink(link.c_str());
  if (symlink((std::string(ZQ_BINARY_DIR) + "/" + program).c_str(), link.c_str()) != 0) return -1;
  const std::string command = "cd '" + dir + "' && PATH='" + bin +
                              "':\"$PATH\" ZQ=zq /bin/sh .run.sh <.stdin >.stdout 2>.stderr";
  const int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc);
}

TEST_P(EndToEnd, Run) {
  const Case c = parse_case(GetParam().path);
  char templ[] = "/tmp/zarquel-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string dir = templ;
  for (const auto& [name, content] : c.files) write_file(dir + "/" + name, content);

  EXPECT_EQ(run_in(dir, c, GetParam().program), c.status);
  EXPECT_EQ(read_file(dir + "/.stdout"), c.stdout_text);
  EXPECT_EQ(read_file(dir + "/.stderr"), c.stderr_text);
  for (const auto& [name, content] : c.files_after)
    EXPECT_EQ(read_file(dir + "/" + name), content) << "file " << name;

  if (c.rerun) {
    EXPECT_EQ(run_in(dir, c, GetParam().program), c.status) << "second run";
    for (const auto& [name, content] : c.files_after)
      EXPECT_EQ(read_file(dir + "/" + name), content) << "file " << name << " after second run";
  }
  if (!HasFailure()) {
    const int removed = std::system(("rm -rf '" + dir + "'").c_str());
    EXPECT_EQ(removed, 0);
  } else {
    std::cerr << "files of the failed case kept in " << dir << std::endl;
  }
}

std::string param_name(const testing::TestParamInfo<Param>& info) {
  std::string name = info.param.path.substr(info.param.path.rfind('/') + 1);
  name = name.substr(0, name.rfind('.')) + "_" + info.param.program;
  for (char& ch : name) {
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, testing::ValuesIn(all_params()), param_name);

}  // namespace
