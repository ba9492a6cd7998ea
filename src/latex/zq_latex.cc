#include "latex/zq_latex.h"

#include <cctype>
#include <cstdio>
#include <iostream>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "importer/import_data.h"
#include "sql/conninfo_mask.h"
#include "sql/sql_database.h"

namespace {

const char kKeywordChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
const char kWordSeparators[] = " \t\r\n";

// Whether `c` continues a word: an ASCII letter or digit, or a byte of a
// multi-byte UTF-8 character.
bool is_word_char(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u) != 0;
}

}  // namespace

void zq_latex(const std::string& /*filename*/, TextLines& lines) { ZqLatex scan(lines); }

ZqLatex::ZqLatex(TextLines& lines) : lines(lines) {
  size_t ln = 0;
  std::string text;
  size_t indent = 0;
  while (ln < lines.size()) {
    if (!lines.collect_comment<'%'>(ln, text, indent)) continue;

    const std::string keyword = text.substr(0, text.find_first_not_of(kKeywordChars));
    const bool known = keyword == "SQL" || keyword == "IMPORT-DATA" || keyword == "CONNECT" ||
                       keyword == "TEXTTABLE" || keyword == "PLOT" || keyword == "MULTIPLOT" ||
                       keyword == "TABULAR" || keyword == "TABTABLE" || keyword == "DEFMACRO";
    if (!known) {
      if (keyword.size() > 3 && keyword[0] != '-')
        std::cerr << "? maybe unknown keyword " << keyword << std::endl;
      continue;
    }
    // "SQLite is ..." is prose, not the directive SQL.
    if (text.size() > keyword.size() && is_word_char(text[keyword.size()])) continue;

    std::cerr << ln << " % " << mask_directive(text) << std::endl;
    const std::string argument =
        text.size() > keyword.size() ? text.substr(keyword.size() + 1) : std::string();
    if (keyword == "SQL") {
      sql(ln, indent, argument);
    } else if (keyword == "IMPORT-DATA") {
      importdata(ln, indent, text);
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
  std::vector<std::string> words;
  size_t pos = 0;
  while ((pos = text.find_first_not_of(kWordSeparators, pos)) != std::string::npos) {
    const size_t end = text.find_first_of(kWordSeparators, pos);
    words.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(&word[0]);
  argv.push_back(nullptr);
  ImportData importer(true);
  return importer.main(static_cast<int>(words.size()), argv.data());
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
