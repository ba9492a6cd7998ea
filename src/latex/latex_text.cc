#include "latex/latex_text.h"

#include <cstring>

#include "util/notice.h"
#include "util/strings.h"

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

void LatexTextCheck::check(const std::string& where, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (std::strchr("_%&#$^~", c) == nullptr || c == '\0' || (i > 0 && text[i - 1] == '\\'))
      continue;
    if (warned_.find(c) != std::string::npos) continue;
    warned_ += c;
    print_warning("warning: " + keyword_ + " " + where + ": '" + c + "' in '" + single_line(text) +
                  "' is special in LaTeX; REFORMAT(escape) writes it as text");
  }
}
