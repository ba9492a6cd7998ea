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
//   === rerun               run again: the status and every file-after must
//                           still hold
//   === programs NAME...    programs to run the case with (default: both)
//   === engines ENGINE...   run the case once per SQL engine, "sqlite" and/or
//                           "pg", with $ZQ_DB naming it (see below)
//
// A run that takes longer than kCaseSeconds is stopped (with everything it
// started in the background) and fails the case, so that a case that waits
// forever cannot stall the suite.
//
// Text before the first header describes the case. A header may end in the
// flags "noeol" (the content has no final newline) and "escapes" (\r, \t,
// \\ and \xHH in the content stand for those bytes).
//
// Engines. In a case with "=== engines", $ZQ_DB is "sqlite:zq.db" (an empty
// SQLite database file the runner creates) or "pg:" (PostgreSQL with the
// client library's defaults), to be given to -D or CONNECT; either keeps its
// tables from one command of the run to the next, and a rerun sees what the
// first run left. The "pg" runs need a server: its connection string, in
// keyword=value form, comes from $ZQ_TEST_PGSQL; without it they are skipped
// (reported as skipped, never as passed). They run only with the program
// zarquel. Each pg run gets a database of its own, created with psql before
// the run and dropped after it, and the settings of $ZQ_TEST_PGSQL reach the
// programs as PGHOST, PGUSER, ... with PGDATABASE naming that database, so
// the connect notice reads "Connecting to PostgreSQL database """ on every
// machine and a run without -D reaches the server too.
//
// Every section but programs, engines and rerun may carry an engine suffix,
// as in "=== stderr@pg" or "=== file-after@sqlite NAME": in that engine's
// runs it replaces the section without the suffix (of the same NAME).
//
// Skipping. A run that cannot provoke what it tests on this machine (it needs
// root, say) writes the reason into the file .skip and exits: the case is
// then reported as skipped, never as passed.
//
// The PostgreSQL default. zarquel first tries a PostgreSQL server with the
// client library's defaults when no database is named. Outside the pg runs,
// PGHOST points at a socket directory that does not exist and the other PG*
// variables are cleared, so that attempt fails alike everywhere; its notice
// (the "Connecting to PostgreSQL database """ line and the failure message
// naming that directory) is removed from standard error before comparing, so
// cases read the same for both programs. A case that wants to see the notice
// sets PGHOST to a directory of its own in its run commands.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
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
  std::vector<std::string> engines;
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

// `s` in single quotes for /bin/sh.
std::string shell_quote(const std::string& s) {
  std::string quoted = "'";
  for (const char c : s) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

struct Section {
  std::string kind;
  std::string engine;  // Empty: for every engine.
  std::vector<std::string> words;
  std::string text;
};

std::vector<Section> read_sections(const std::string& path) {
  std::vector<Section> sections;
  std::istringstream in(read_file(path));
  std::vector<std::string> header;
  std::string body;
  bool have_header = false;

  const auto finish = [&] {
    if (!have_header) return;
    bool noeol = false, escapes = false;
    Section section;
    for (const std::string& w : header) {
      if (w == "noeol") {
        noeol = true;
      } else if (w == "escapes") {
        escapes = true;
      } else {
        section.words.push_back(w);
      }
    }
    section.text = body;
    if (noeol && !section.text.empty() && section.text.back() == '\n') section.text.pop_back();
    if (escapes) section.text = unescape(section.text);
    if (section.words.empty()) {
      ADD_FAILURE() << path << ": section header without a kind";
      return;
    }
    const std::string& first = section.words.front();
    const size_t at = first.find('@');
    section.kind = first.substr(0, at);
    if (at != std::string::npos) section.engine = first.substr(at + 1);
    sections.push_back(section);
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
  return sections;
}

// The case as run with `engine` ("" for a case without engines): sections for
// that engine replace the general ones.
Case parse_case(const std::string& path, const std::string& engine = "") {
  Case c;
  c.name = path.substr(path.rfind('/') + 1);
  c.name = c.name.substr(0, c.name.rfind('.'));
  const std::vector<Section> sections = read_sections(path);

  const auto apply = [&](const Section& section) {
    const std::string& kind = section.kind;
    const std::vector<std::string>& words = section.words;
    const std::string& text = section.text;
    if (!section.engine.empty() && (kind == "programs" || kind == "engines" || kind == "rerun")) {
      ADD_FAILURE() << path << ": section " << kind << " takes no engine suffix";
    } else if (kind == "run") {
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
    } else if (kind == "engines") {
      c.engines.assign(words.begin() + 1, words.end());
      for (const std::string& e : c.engines) {
        if (e != "sqlite" && e != "pg") ADD_FAILURE() << path << ": unknown engine " << e;
      }
    } else {
      ADD_FAILURE() << path << ": unknown section " << kind;
    }
  };
  for (const Section& section : sections) {
    if (section.engine.empty()) apply(section);
  }
  for (const Section& section : sections) {
    if (!section.engine.empty() && section.engine == engine) apply(section);
  }
  for (const Section& section : sections) {
    if (!section.engine.empty() && section.engine != "sqlite" && section.engine != "pg")
      ADD_FAILURE() << path << ": unknown engine suffix @" << section.engine;
  }
  return c;
}

struct Param {
  std::string path;
  std::string program;
  std::string engine;  // Empty for a case without engines.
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
    const Case c = parse_case(path);
    if (c.engines.empty()) {
      for (const std::string& program : c.programs) params.push_back({path, program, ""});
      continue;
    }
    for (const std::string& engine : c.engines) {
      for (const std::string& program : c.programs) {
        // Only the full program has the PostgreSQL backend.
        if (engine == "pg" && program != "zarquel") continue;
        params.push_back({path, program, engine});
      }
    }
  }
  return params;
}

void PrintTo(const Param& p, std::ostream* os) {
  *os << p.path << " with " << p.program;
  if (!p.engine.empty()) *os << " on " << p.engine;
}

// The libpq environment variable of each connection keyword the test server's
// connection string may use.
const std::map<std::string, std::string>& pg_keyword_variables() {
  static const std::map<std::string, std::string> variables = {
      {"host", "PGHOST"},
      {"hostaddr", "PGHOSTADDR"},
      {"port", "PGPORT"},
      {"dbname", "PGDATABASE"},
      {"user", "PGUSER"},
      {"password", "PGPASSWORD"},
      {"passfile", "PGPASSFILE"},
      {"options", "PGOPTIONS"},
      {"application_name", "PGAPPNAME"},
      {"sslmode", "PGSSLMODE"},
      {"sslrootcert", "PGSSLROOTCERT"},
      {"sslcert", "PGSSLCERT"},
      {"sslkey", "PGSSLKEY"},
      {"connect_timeout", "PGCONNECT_TIMEOUT"},
      {"client_encoding", "PGCLIENTENCODING"},
      {"gssencmode", "PGGSSENCMODE"},
      {"target_session_attrs", "PGTARGETSESSIONATTRS"},
  };
  return variables;
}

// Every PG* variable the client library reads, so that none leaks in from
// the environment of the test run.
const char kPgVariables[] =
    "PGHOST PGHOSTADDR PGPORT PGDATABASE PGUSER PGPASSWORD PGPASSFILE PGSERVICE PGSERVICEFILE "
    "PGOPTIONS PGAPPNAME PGSSLMODE PGREQUIRESSL PGSSLCOMPRESSION PGSSLCERT PGSSLKEY PGSSLROOTCERT "
    "PGSSLCRL PGSSLCRLDIR PGSSLSNI PGREQUIREPEER PGSSLMINPROTOCOLVERSION PGSSLMAXPROTOCOLVERSION "
    "PGGSSENCMODE PGKRBSRVNAME PGGSSLIB PGCONNECT_TIMEOUT PGCLIENTENCODING PGTARGETSESSIONATTRS "
    "PGDATESTYLE PGTZ PGGEQO PGSYSCONFDIR PGLOCALEDIR";

// Shell assignments "export PGHOST='...'; ..." for the keyword=value
// connection string `conninfo`, or an error text in `error`.
std::string pg_exports(const std::string& conninfo, std::string* error) {
  std::string exports;
  size_t i = 0;
  const size_t n = conninfo.size();
  const auto blank = [&](size_t k) {
    return k < n && std::isspace(static_cast<unsigned char>(conninfo[k])) != 0;
  };
  while (true) {
    while (blank(i)) ++i;
    if (i >= n) return exports;
    const size_t start = i;
    while (i < n && conninfo[i] != '=' && !blank(i)) ++i;
    const std::string keyword = conninfo.substr(start, i - start);
    while (blank(i)) ++i;
    if (i >= n || conninfo[i] != '=') {
      *error = "ZQ_TEST_PGSQL: missing \"=\" after \"" + keyword + "\" (keyword=value form)";
      return "";
    }
    ++i;
    while (blank(i)) ++i;
    std::string value;
    const bool quoted = i < n && conninfo[i] == '\'';
    if (quoted) ++i;
    while (i < n && (quoted ? conninfo[i] != '\'' : !blank(i))) {
      if (conninfo[i] == '\\' && i + 1 < n) ++i;
      value += conninfo[i++];
    }
    if (quoted) {
      if (i >= n) {
        *error = "ZQ_TEST_PGSQL: unterminated quoted value";
        return "";
      }
      ++i;
    }
    const auto variable = pg_keyword_variables().find(keyword);
    if (variable == pg_keyword_variables().end()) {
      *error = "ZQ_TEST_PGSQL: keyword \"" + keyword + "\" has no environment variable";
      return "";
    }
    exports += "export " + variable->second + "=" + shell_quote(value) + "; ";
  }
}

// A database of its own for one pg run, created from the test server's
// connection string with psql and dropped again by the destructor.
class PgScratchDatabase {
 public:
  explicit PgScratchDatabase(const std::string& conninfo) : conninfo_(conninfo) {
    static int counter = 0;
    name_ = "zq_e2e_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    created_ = psql("CREATE DATABASE " + name_);
  }
  ~PgScratchDatabase() {
    if (created_ && !psql("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)"))
      ADD_FAILURE() << "could not drop the database " << name_;
  }
  PgScratchDatabase(const PgScratchDatabase&) = delete;
  PgScratchDatabase& operator=(const PgScratchDatabase&) = delete;

  bool created() const { return created_; }
  const std::string& name() const { return name_; }

 private:
  bool psql(const std::string& sql) const {
    const std::string command = "psql -X -q -v ON_ERROR_STOP=1 -d " + shell_quote(conninfo_) +
                                " -c " + shell_quote(sql) + " </dev/null >/dev/null";
    return std::system(command.c_str()) == 0;
  }

  std::string conninfo_;
  std::string name_;
  bool created_ = false;
};

class EndToEnd : public testing::TestWithParam<Param> {};

// The longest a case's run may take; `timeout` reports a run it stopped with
// this status.
constexpr int kCaseSeconds = 120;
constexpr int kTimedOut = 124;

// The PG* settings of one run: `pg_env` for a pg run, else the unreachable
// default socket directory `nopg`.
int run_in(const std::string& dir, const Case& c, const std::string& program,
           const std::string& engine, const std::string& pg_env, const std::string& nopg) {
  const std::string script = dir + "/.run.sh";
  write_file(script, c.run);
  write_file(dir + "/.stdin", c.stdin_text);
  // The program runs as "zq" so that messages naming it read alike for both.
  const std::string bin = dir + "/.bin";
  mkdir(bin.c_str(), 0755);
  const std::string link = bin + "/zq";
  unlink(link.c_str());
  if (symlink((std::string(ZQ_BINARY_DIR) + "/" + program).c_str(), link.c_str()) != 0) return -1;
  std::string env = std::string("unset ") + kPgVariables + "; ";
  if (engine == "pg") {
    env += pg_env + "ZQ_DB=pg:; export ZQ_DB; ";
  } else {
    env += "export PGHOST=" + shell_quote(nopg) + "; ";
    if (engine == "sqlite") env += "ZQ_DB=sqlite:zq.db; export ZQ_DB; ";
  }
  const std::string command = "cd '" + dir + "' && " + env + "PATH='" + bin +
                              "':\"$PATH\" ZQ=zq timeout -k 5 " + std::to_string(kCaseSeconds) +
                              " /bin/sh .run.sh <.stdin >.stdout 2>.stderr";
  const int rc = std::system(command.c_str());
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc);
}

// `err` without the notices of a failed attempt to reach the default
// PostgreSQL server through the socket directory `nopg`.
std::string strip_default_pg_attempt(const std::string& err, const std::string& nopg) {
  const std::string head =
      "Connecting to PostgreSQL database \"\".\nConnection to PostgreSQL failed: ";
  const std::string socket = "\"" + nopg + "/.s.PGSQL.";
  std::string out;
  size_t pos = 0;
  for (size_t found; (found = err.find(head, pos)) != std::string::npos;) {
    const size_t reason = found + head.size();
    const size_t line_end = std::min(err.find('\n', reason), err.size());
    if (err.substr(reason, line_end - reason).find(socket) == std::string::npos) {
      out += err.substr(pos, line_end - pos);  // Some other server's notice: kept.
      pos = line_end;
      continue;
    }
    out += err.substr(pos, found - pos);
    // The message goes on in indented lines and ends with an empty line.
    size_t next = std::min(line_end + 1, err.size());
    while (next < err.size() && err[next] == '\t')
      next = std::min(err.find('\n', next), err.size() - 1) + 1;
    if (next < err.size() && err[next] == '\n') ++next;
    pos = next;
  }
  return out + err.substr(pos);
}

TEST_P(EndToEnd, Run) {
  const Param& param = GetParam();
  const Case c = parse_case(param.path, param.engine);

  std::string pg_env;
  std::unique_ptr<PgScratchDatabase> pg_database;
  if (param.engine == "pg") {
    const char* conninfo = std::getenv("ZQ_TEST_PGSQL");
    if (conninfo == nullptr || *conninfo == '\0')
      GTEST_SKIP() << "ZQ_TEST_PGSQL is not set: no PostgreSQL server to run this case on";
    std::string error;
    pg_env = pg_exports(conninfo, &error);
    ASSERT_EQ(error, "");
    pg_database = std::make_unique<PgScratchDatabase>(conninfo);
    ASSERT_TRUE(pg_database->created()) << "psql could not create a database on ZQ_TEST_PGSQL";
    pg_env += "export PGDATABASE=" + pg_database->name() + "; ";
  }

  char templ[] = "/tmp/zarquel-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(templ), nullptr);
  const std::string dir = templ;
  const std::string nopg = dir + "/.no-postgresql-here";
  if (param.engine == "sqlite") write_file(dir + "/zq.db", "");  // An empty database file.
  for (const auto& [name, content] : c.files) write_file(dir + "/" + name, content);

  const int status = run_in(dir, c, param.program, param.engine, pg_env, nopg);
  struct stat skip;
  if (stat((dir + "/.skip").c_str(), &skip) == 0) {
    const std::string reason = read_file(dir + "/.skip");
    EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
    GTEST_SKIP() << reason;
  }
  EXPECT_NE(status, kTimedOut) << "the run took longer than " << kCaseSeconds << " s";
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(read_file(dir + "/.stdout"), c.stdout_text);
  EXPECT_EQ(strip_default_pg_attempt(read_file(dir + "/.stderr"), nopg), c.stderr_text);
  for (const auto& [name, content] : c.files_after)
    EXPECT_EQ(read_file(dir + "/" + name), content) << "file " << name;

  if (c.rerun) {
    const int second = run_in(dir, c, param.program, param.engine, pg_env, nopg);
    EXPECT_NE(second, kTimedOut) << "the second run took longer than " << kCaseSeconds << " s";
    EXPECT_EQ(second, c.status) << "second run";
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
  if (!info.param.engine.empty()) name += "_" + info.param.engine;
  for (char& ch : name) {
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, testing::ValuesIn(all_params()), param_name);

}  // namespace
