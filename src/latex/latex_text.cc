/*
 * Turns values into LaTeX source that stays on one line. latex_escape makes special characters
 * literal, while append_latex_line_text changes only what would break the line or its slot and
 * leaves other markup working. The latter and LatexTextCheck classify characters through one
 * constexpr table, so a single scan by is_plain_latex_text tells that neither has anything to do.
 * Warnings are gathered by check() and printed by report().
 */
#include "latex/latex_text.h"

#include <string>

#include "util/notice.h"
#include "util/strings.h"

std::string latex_escape(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\':
        // The empty group ends the control word, so that a letter or blank after it is not
        // swallowed: "a\b" becomes "a\textbackslash{}b".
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

namespace {

// What the writers below look at in a character: kLineText for those that
// latex_line_text may change in some slot, kMarkup for those that LaTeX reads
// as markup (LatexTextCheck). Every other character is written as it is, so
// runs of them are copied whole.
constexpr unsigned char kLineText = 1;
constexpr unsigned char kMarkup = 2;

struct CharClasses {
  unsigned char of[256];
  constexpr CharClasses() : of() {
    for (const char c : {'\n', '\r', '\\', '%', '{', '}'})
      of[static_cast<unsigned char>(c)] |= kLineText;
    for (const char c : {'_', '&', '#', '$', '^', '~'})
      of[static_cast<unsigned char>(c)] |= kMarkup;
  }
  bool is(char c, unsigned char what) const {
    // The cast keeps UTF-8 bytes, negative where char is signed, within the table.
    return (of[static_cast<unsigned char>(c)] & what) != 0;
  }
};

constexpr CharClasses kClasses;

bool is_special(char c) { return kClasses.is(c, kMarkup); }

}  // namespace

size_t LatexTextCheck::next_warned(const std::string& text, size_t from) const {
  for (size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    // A character right after a backslash counts as escaped: in "a\_b_c" the first '_' is passed
    // over and the second is returned.
    if (is_special(c) && (i == 0 || text[i - 1] != '\\') && warned_.find(c) == std::string::npos)
      return i;
  }
  return std::string::npos;
}

void LatexTextCheck::check(const std::string& where, const std::string& text) {
  for (size_t i = next_warned(text, 0); i != std::string::npos; i = next_warned(text, i + 1)) {
    const char c = text[i];
    // Kept for the life of the object, since report() clears only held_: "a_b_c&d" gives one
    // warning for '_' and one for '&', and later texts give none for either.
    warned_ += c;
    held_.push_back("warning: " + keyword_ + " " + where + ": '" + c + "' in '" +
                    single_line(text) +
                    "' is special in LaTeX; REFORMAT(escape) writes it as text");
  }
}

void LatexTextCheck::check_cell(unsigned int row, unsigned int col, const std::string& text) {
  // Looks first, so that the position text is built only for a cell that will warn.
  if (next_warned(text, 0) != std::string::npos)
    check("row " + std::to_string(row) + " column " + std::to_string(col), text);
}

void LatexTextCheck::report() {
  for (const std::string& warning : held_) print_warning(warning);
  held_.clear();
}

std::string latex_line_text(const std::string& value, LatexSlot slot) {
  std::string out;
  out.reserve(value.size());
  append_latex_line_text(out, value, slot);
  return out;
}

bool is_plain_latex_text(const std::string& text) {
  for (const char c : text) {
    if (kClasses.is(c, kLineText | kMarkup)) return false;
  }
  return true;
}

void append_latex_line_text(std::string& out, const std::string& value, LatexSlot slot) {
  const char* const data = value.data();
  const size_t size = value.size();
  size_t plain = 0;  // the first character not appended yet; those up to i stay as they are
  for (size_t i = 0; i < size; ++i) {
    const char c = data[i];
    if (!kClasses.is(c, kLineText)) continue;
    out.append(data + plain, i - plain);
    if (c == '\n' || c == '\r') {
      out += ' ';
    } else if (c == '\\' && i + 1 < size && data[i + 1] != '\n' && data[i + 1] != '\r') {
      // One token: a control symbol or the start of a control word.
      if (data[i + 1] == '\\' && slot == LatexSlot::kTabularCell) {
        out += ' ';
      } else {
        out += c;
        out += data[i + 1];
      }
      // Steps over the second half of the pair: "\%" stays as it is, while in "\\%" the '%' is met
      // on its own and becomes "\%". A backslash at the end or before a line break has no partner
      // here and is copied by the last branch.
      ++i;
    } else if (c == '%' || ((c == '{' || c == '}') && slot == LatexSlot::kCoordinate)) {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
    plain = i + 1;
  }
  out.append(data + plain, size - plain);
}
