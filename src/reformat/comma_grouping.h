// Numbers in fixed notation with their integer digits in groups of three, as
// REFORMAT writes formatted cells.
#ifndef ZARQUEL_REFORMAT_COMMA_GROUPING_H_
#define ZARQUEL_REFORMAT_COMMA_GROUPING_H_

#include <string>

// Appends `v` to `out` as an output stream writes it with std::fixed, the
// precision `precision` (a negative one stands for 6) and the width `width`
// (blanks in front; none where it is not larger) in a locale whose decimal
// mark is "." and which puts "," between groups of three integer digits;
// every such "," then becomes `group` (nothing when it is empty), so the
// width counts one character for each. Exactly rounded, as printf's "%.*f"
// in the C locale.
void append_grouped_fixed(std::string& out, double v, int precision, int width,
                          const std::string& group);

#endif  // ZARQUEL_REFORMAT_COMMA_GROUPING_H_
