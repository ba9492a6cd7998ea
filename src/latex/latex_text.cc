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
    if (std::strchr("_&#$^~", c) == nullptr || c == '\0' || (i > 0 && text[i - 1] == '\\'))
      continue;
    if (warned_.find(c) != std::string::npos) continue;
    warned_ += c;
    print_warning("warning: " + keyword_ + " " + where + ": '" + c + "' in '" + single_line(text) +
                  "' is special in LaTeX; REFORMAT(escape) writes it as text");
  }
}

std::string latex_line_text(const std::string& value, LatexSlot slot) {
  std::string out;
  out.reserve(value.size());
  append_latex_line_text(out, value, slot);
  return out;
}

void append_latex_line_text(std::string& out, const std::string& value, LatexSlot slot) {
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\n' || c == '\r') {
      out += ' ';
    } else if (c == '\\' && i + 1 < value.size() && value[i + 1] != '\n' &&
               value[i + 1] != '\r') {
      // One token: a control symbol or the start of a control word.
      if (value[i + 1] == '\\' && slot == LatexSlot::kTabularCell) {
        out += ' ';
      } else {
        out += c;
        out += value[i + 1];
      }
      ++i;
    } else if (c == '%' || ((c == '{' || c == '}') && slot == LatexSlot::kCoordinate)) {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
}
