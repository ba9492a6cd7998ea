// The two sides of the assignments that MACRO writes into a gnuplot script.
#ifndef ZARQUEL_GNUPLOT_GNUPLOT_MACRO_H_
#define ZARQUEL_GNUPLOT_GNUPLOT_MACRO_H_

#include <string>

// `value` as gnuplot reads it back on the right of an assignment:
// - bare when the whole value reads as one number the way a double is
//   extracted from a stream (leading white space skipped, nothing left over,
//   within the range of a double): "42", "-0.5", "1e5", " 5";
// - in single quotes, apostrophes doubled, otherwise: "fast" gives 'fast',
//   "it's" gives 'it''s', "" gives '', "-" and "." are quoted too;
// - in double quotes with gnuplot's escapes when the value holds a line
//   break, which a single-quoted string cannot carry: "a\nb" gives "a\nb".
std::string gnuplot_macro_value(const std::string& value);

// Whether gnuplot takes `name` for a variable name: letters, digits and '_',
// no digit first.
bool is_gnuplot_variable_name(const std::string& name);

// `name` as the left side of an assignment line that the next run finds
// again: an empty name and every '=' become '_', line breaks blanks, and a
// '#' that would make the line a comment '_'; any other name stays as it is.
std::string gnuplot_macro_name(const std::string& name);

#endif  // ZARQUEL_GNUPLOT_GNUPLOT_MACRO_H_
