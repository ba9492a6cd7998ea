/*
 * Punctuates formatted numbers; Reformat::format() later replaces each comma with the group text.
 */
#include "reformat/comma_grouping.h"

char CommaGrouping::do_decimal_point() const { return '.'; }

char CommaGrouping::do_thousands_sep() const { return ','; }

std::string CommaGrouping::do_grouping() const { return std::string(1, '\3'); }
