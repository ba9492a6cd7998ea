#include "latex/zq_latex.h"

#include <cstdio>
#include <iostream>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "driver/directive.h"
#include "importer/import_data.h"
#include "sql/conninfo_mask.h"
#include "sql/sql_database.h"

void zq_latex(const std::string& /*filename*/, TextLines& lines) { ZqLatex scan(lines); }

ZqLatex::ZqLatex(TextLines& lines) : lines(lines) {
  size_t ln = 0;
  std::string text;
  size_t indent = 0;
  while (ln < lines.size()) {
    if (!lines.collect_comment<'%'>(ln, text, indent)) continue;

    std::string keyword, argument;
    if (!read_directive(text,
                        {"SQL", "IMPORT-DATA", "CONNECT", "TEXTTABLE", "PLOT", "MULTIPLOT",
                         "TABULAR", "TABTABLE", "DEFMACRO"},
                        keyword, argument))
      continue;

    std::cerr << ln << " % " << mask_directive(text) << std::endl;
    if (keyword == "SQL") {
      sql(ln, indent, argument);
    } else if (keyword == "IMPORT-DATA") {
      // The importer has said why; a document must not pass as processed
      // without the data it asked for.
      if (importdata(ln, indent, text) != 0) throw std::runtime_error("IMPORT-DATA failed.");
    } else if (keyword == "CONNECT") {
      if (!connect(ln, indent, argument)) throw std::runtime_error("Database connection lost.");
    } else if (keyword == "PLOT") {
      plot(ln, indent, argument);
    } else if (keyword == "MULTIPLOT") {
      multiplot(ln, indent, text);
    } else if (keyword == "TEXTTABLE") {
      texttable(ln, indent, argument);
    } else if (keyword == "TABULAR") {
      tabular(ln, indent, argument, "TABULAR", " & ", " \\\\", ".*?\\\\\\\\(.*)");
    } else if (keyword == "TABTABLE") {
      tabular(ln, indent, argument, "TABTABLE", "\t", "", ".*\\t.*()");
    } else if (keyword == "DEFMACRO") {
      defmacro(ln, indent, argument);
    }
  }
}

void ZqLatex::sql(size_t /*ln*/, size_t /*indent*/, const std::string& query) {
  g_db->query(query);
  std::cerr << "SQL command successful." << std::endl;
}

bool ZqLatex::connect(size_t /*ln*/, size_t /*indent*/, const std::string& spec) {
  return g_db_connect(spec);
}

int ZqLatex::importdata(size_t /*ln*/, size_t /*indent*/, const std::string& text) {
  return import_directive(text);
}

std::string shorten_number(const std::string& value) {
  if (value.size() <= 8) return value;
  std::istringstream in(value);
  in.imbue(std::locale::classic());
  double number = 0;
  if (!(in >> number) || in.peek() != std::char_traits<char>::eof()) return value;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", number);
  return buf;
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
