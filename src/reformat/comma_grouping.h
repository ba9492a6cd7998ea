// Number punctuation for formatted cells: "." as decimal mark and "," between
// groups of three integer digits. A new facet is installed in the locale of
// every stream that formats a cell; that locale owns it.
#ifndef ZARQUEL_REFORMAT_COMMA_GROUPING_H_
#define ZARQUEL_REFORMAT_COMMA_GROUPING_H_

#include <locale>
#include <string>

class CommaGrouping : public std::numpunct<char> {
 protected:
  char do_decimal_point() const override;
  char do_thousands_sep() const override;
  std::string do_grouping() const override;
};

#endif  // ZARQUEL_REFORMAT_COMMA_GROUPING_H_
