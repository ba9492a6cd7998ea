// DEFMACRO: the first result row as \def lines, one per column, named after
// the column: "\def\<name>{<value>}", values formatted by an optional
// REFORMAT clause; names are not escaped, values by REFORMAT's escape key
// and, in any case, where a '%' would comment out the closing brace
// (latex_line_text). Line breaks in either are written as blanks, so that
// each macro stays on its line.
//
// The old block is every line from the directive down that looks like a
// macro line (an empty name or empty braces included, so a column without a
// name or a macro with an empty value is replaced too); it is replaced by the
// new lines. A result with several rows writes the first row's macros once;
// one without rows writes nothing and removes the old block. Query and
// REFORMAT errors are raised before the document changes.
//
// The macros are written all the same where the document may not read them
// as meant, with a warning for each: a column name that is no TeX macro name
// (letters only), a NULL value, and a value holding a character that LaTeX
// reads as markup (LatexTextCheck).
#include <boost/regex.hpp>
#include <string>

#include "document/line_match.h"
#include "latex/shorten_number.h"
#include "latex/zq_latex.h"
#include "reformat/reformat.h"
#include "sql/sql_database.h"
#include "util/notice.h"
#include "util/strings.h"

namespace {

const boost::regex& macro_line() {
  static const boost::regex re("[[:blank:]]*\\\\def\\\\[^{]*\\{[^}]*\\}.*");
  return re;
}

// Whether TeX reads `name` after a backslash as one control word: letters
// only.
bool is_macro_name(const std::string& name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
  }
  return true;
}

}  // namespace

void ZqLatex::defmacro(const Directive& d) {
  Reformat reformat;
  std::string sql = d.argument;
  const SqlQueryRef result = reformat.run(sql, *g_db);
  const LatexCellMarkup markup;

  LatexTextCheck text_check("DEFMACRO");
  std::string text;
  if (result->num_rows() > 0) {
    for (unsigned int c = 0; c < result->num_cols(); ++c) {
      if (c > 0) text += '\n';
      const std::string name = single_line(shorten_number(result->col_name(c)));
      const std::string formatted =
          reformat.format(0, static_cast<int>(c), result->text(0, c), markup);
      const std::string value = latex_line_text(formatted, LatexSlot::kText);
      text += "\\def\\";
      text += name;
      text += '{';
      text += value;
      text += '}';
      // The macros are written all the same: the warnings only say why the
      // document may not read them as meant.
      if (!is_macro_name(name)) {
        print_warning("warning: DEFMACRO column " + result->col_name(c) +
                      " is no TeX macro name: only letters work after \\def\\");
      }
      if (result->isNULL(0, c)) {
        print_warning("warning: DEFMACRO macro \\" + name + " is empty: its value is NULL");
      }
      text_check.check("\\" + name, formatted);
      text_check.report();
    }
  }

  size_t end = d.ln;
  while (end < lines.size() && match_line(lines[end], macro_line())) ++end;
  lines.replace(d.ln, end, d.indent, text, "DEFMACRO");
}
