#include "latex/zq_latex.h"

#include <charconv>
#include <stdexcept>

#include "util/numbers.h"

void zq_latex(const std::string& /*filename*/, TextLines& lines) { ZqLatex scan(lines); }

namespace {

const DirectiveSyntax kLatexSyntax = {
    '%',
    " % ",
    {"SQL", "IMPORT-DATA", "CONNECT", "TEXTTABLE", "PLOT", "MULTIPLOT", "TABULAR", "TABTABLE",
     "DEFMACRO"},
};

}  // namespace

ZqLatex::ZqLatex(TextLines& document) : DirectiveProcessor(document, kLatexSyntax) {
  Directive d;
  while (next_directive(d)) {
    const std::string& keyword = d.keyword;
    if (keyword == "SQL") {
      sql(d.ln, d.indent, d.argument);
    } else if (keyword == "IMPORT-DATA") {
      // The importer has said why; a document must not pass as processed
      // without the data it asked for.
      if (importdata(d.ln, d.indent, d.text) != 0) throw std::runtime_error("IMPORT-DATA failed.");
    } else if (keyword == "CONNECT") {
      if (!connect(d.ln, d.indent, d.argument))
        throw std::runtime_error("Database connection lost.");
    } else if (keyword == "PLOT") {
      plot(d.ln, d.indent, d.argument);
    } else if (keyword == "MULTIPLOT") {
      multiplot(d.ln, d.indent, d.text);
    } else if (keyword == "TEXTTABLE") {
      texttable(d.ln, d.indent, d.argument);
    } else if (keyword == "TABULAR") {
      tabular(d.ln, d.indent, d.argument, tabular_form());
    } else if (keyword == "TABTABLE") {
      tabular(d.ln, d.indent, d.argument, tabtable_form());
    } else if (keyword == "DEFMACRO") {
      defmacro(d.ln, d.indent, d.argument);
    }
  }
}

std::string shorten_number(const std::string& value) {
  double number = 0;
  if (value.size() <= 8 || !read_stream_double(value, number)) return value;
  // Six significant digits the way printf's "%g" writes them.
  char buf[32];
  const std::to_chars_result result =
      std::to_chars(buf, buf + sizeof buf, number, std::chars_format::general, 6);
  return std::string(buf, result.ptr);
}

std::string latex_escape(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\':
        escaped += "\\textbackslash{}";
        break;
      case '^':
        escaped += "\\textasciicircum{}";
        break;
      case '~':
        escaped += "\\textasciitilde{}";
        break;
      case '#':
      case '$':
      case '%':
      case '&':
      case '_':
      case '{':
      case '}':
        escaped += '\\';
        escaped += c;
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}
