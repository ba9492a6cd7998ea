// Command-line option parsing by a table of exact option words.
//
// Rules: argv[0] is not parsed; option words match exactly and
// case-sensitively, one option per argument; a value is the next argument
// (unless that begins with "-") or joined with "=" ("-o=out.tex"); there is no
// "--" marker; every argument that does not begin with "-" and is no option's
// value is a positional argument, kept in order. Invalid: an argument that
// begins with "-" and is no option word, a value option without its value, and
// a value joined to an option that takes none.
#ifndef ZARQUEL_UTIL_OPTION_PARSER_H_
#define ZARQUEL_UTIL_OPTION_PARSER_H_

#include <string>
#include <vector>

struct OptionSpec {
  enum Arg { kNone, kValue };
  int id;
  const char* word;
  Arg arg;
};

class OptionParser {
 public:
  // Keeps references to `table`; `argv` is only read.
  OptionParser(int argc, char* const* argv, const std::vector<OptionSpec>& table);

  // Moves to the next option; false when none is left (positional arguments
  // are collected on the way).
  bool next();

  // For the current option: whether it is valid, its table id, its text (the
  // option word, or the whole argument when it is no option word) and value.
  bool valid() const { return valid_; }
  int id() const { return id_; }
  const std::string& text() const { return text_; }
  const std::string& value() const { return value_; }

  // Positional arguments seen so far, in order; complete once next() has
  // returned false.
  const std::vector<std::string>& files() const { return files_; }

 private:
  const int argc_;
  char* const* const argv_;
  const std::vector<OptionSpec>& table_;
  int pos_ = 1;
  bool valid_ = false;
  int id_ = -1;
  std::string text_;
  std::string value_;
  std::vector<std::string> files_;
};

#endif  // ZARQUEL_UTIL_OPTION_PARSER_H_
