/*
 * Walks argv once from index 1, looking up each dash argument in the table. Every next() that
 * finds one overwrites the current option's state, so read it before calling again.
 */
#include "util/option_parser.h"

OptionParser::OptionParser(int argc, char* const* argv, const std::vector<OptionSpec>& table)
    : argc_(argc), argv_(argv), table_(table) {}

bool OptionParser::next() {
  while (pos_ < argc_ && argv_[pos_][0] != '-') files_.emplace_back(argv_[pos_++]);
  if (pos_ >= argc_) return false;

  const std::string arg = argv_[pos_++];
  const size_t eq = arg.find('=');
  const std::string word = arg.substr(0, eq);
  valid_ = false;
  // An unknown word keeps this id and stays invalid, yet next() returns true so that the caller
  // can report it.
  id_ = -1;
  text_ = arg;
  value_.clear();

  for (const OptionSpec& spec : table_) {
    if (word != spec.word) continue;
    id_ = spec.id;
    text_ = word;
    if (spec.arg == OptionSpec::kNone) {
      valid_ = eq == std::string::npos;
    } else if (eq != std::string::npos) {
      // "-o=" gives an empty value that still counts as valid.
      value_ = arg.substr(eq + 1);
      valid_ = true;
    } else if (pos_ < argc_ && argv_[pos_][0] != '-') {
      value_ = argv_[pos_++];
      valid_ = true;
    }
    break;
  }
  return true;
}
