// Regular expressions over the lines of a document, which TextLines hands
// out as string views.
#ifndef ZARQUEL_DOCUMENT_LINE_MATCH_H_
#define ZARQUEL_DOCUMENT_LINE_MATCH_H_

#include <boost/regex.hpp>
#include <string_view>

// A match of a whole line; its groups view the line, and stay valid as long
// as the line's text does.
using LineMatch = boost::match_results<std::string_view::const_iterator>;

// Whether all of `line` matches `re`.
inline bool match_line(std::string_view line, const boost::regex& re) {
  return boost::regex_match(line.begin(), line.end(), re);
}

// The same, filling `m` with the groups.
inline bool match_line(std::string_view line, LineMatch& m, const boost::regex& re) {
  return boost::regex_match(line.begin(), line.end(), m, re);
}

#endif  // ZARQUEL_DOCUMENT_LINE_MATCH_H_
