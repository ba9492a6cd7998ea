// VALUE: a number in prose, "<!-- VALUE [REFORMAT(...)] SELECT ... -->0.61
// <!-- /VALUE -->" anywhere in a line. The text between the comment and the
// end marker "<!-- /VALUE -->" (on the same line; blanks inside the marker's
// comment do not count) becomes the first column of the first row, formatted
// by the REFORMAT clause and escaped for Markdown: escape is on unless the
// clause switches it off ("escape="), and then the value is written as it is
// but for a backslash before "<!--" and after an odd run of them at its end,
// which the next run would read as syntax. Line breaks are written as
// blanks. A result without rows or columns, and NULL, give an empty value.
// The rest of the line is left as it is. "<!--" after a backslash is text,
// and so is an escaped value's "\<!--".
//
// The VALUE comments of a line are found by line_values; one that starts a
// line is found by the scan of directives (it is a row of the table) and
// handed to value(), which warns: Markdown reads a line that starts with a
// comment as raw HTML, not as text. A VALUE comment may run over several
// lines, up to a line that starts with a comment; its value stands after
// its "-->", and the end marker must follow on that line. One
// that never closes, and one without its end marker, is an error naming the
// line where the comment starts.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "document/directive.h"
#include "markdown/markdown_text.h"
#include "markdown/zq_markdown.h"
#include "reformat/reformat.h"
#include "sql/sql_database.h"
#include "util/notice.h"
#include "util/strings.h"

namespace {

const std::string kOpen = "<!--";
const std::string kClose = "-->";

// Whether `line` starts with a comment after its blanks.
bool starts_with_comment(std::string_view line) {
  return line.compare(leading_blanks(line), kOpen.size(), kOpen) == 0;
}

// The comment "<!-- /VALUE -->" of `line` from `pos` on: sets `begin` to its
// "<!--" and `end` to the column after its "-->". False when the next comment
// is another, or there is none.
bool find_value_end(std::string_view line, size_t pos, size_t& begin, size_t& end) {
  begin = find_comment_open(line, pos);
  if (begin == std::string_view::npos) return false;
  const size_t close = line.find(kClose, begin + kOpen.size());
  if (close == std::string_view::npos) return false;
  end = close + kClose.size();
  return trim_spaces(line.substr(begin + kOpen.size(), close - begin - kOpen.size())) == "/VALUE";
}

// `value` as it can stand before the end marker. A raw value (escape off)
// could hold what the next run would read otherwise: an unescaped "<!--"
// opens a comment, and a run of backslashes of odd length at its end escapes
// the marker's "<". Each gets one more backslash, which renders as meant.
// An escaped value has neither and comes back unchanged.
std::string guarded(std::string value) {
  for (size_t at = value.find(kOpen); at != std::string::npos; at = value.find(kOpen, at + 2)) {
    if (!is_escaped(value, at)) value.insert(at++, 1, '\\');
  }
  if (is_escaped(value, value.size())) value += '\\';
  return value;
}

}  // namespace

void ZqMarkdown::value(const Directive& d) {
  const size_t start = line_now(d.line);
  values_up_to(start);
  print_warning(name() + ":" + std::to_string(d.line) +
                ": warning: VALUE starts its line, which Markdown then reads as raw HTML;"
                " put text before it");
  const size_t last = d.ln - 1;
  values_ln_ =
      line_values(last, run_value(start, last, directive_end(d), d.text, d.argument, true)) + 1;
  values_ahead();
}

size_t ZqMarkdown::directive_end(const Directive& d) const {
  const size_t last = d.ln - 1;
  const size_t from = last == line_now(d.line) ? d.indent + kOpen.size() : 0;
  return lines[last].find(kClose, from) + kClose.size();
}

void ZqMarkdown::values_before(const Directive& d) {
  values_up_to(line_now(d.line));
  values_ln_ = line_values(d.ln - 1, directive_end(d)) + 1;
}

void ZqMarkdown::values_ahead() {
  while (values_ln_ < lines.size() && !starts_directive(values_ln_)) {
    values_ln_ = line_values(values_ln_, 0) + 1;
  }
}

void ZqMarkdown::values_up_to(size_t end) {
  size_t ln = values_ln_;
  for (; ln < end; ++ln) ln = line_values(ln, 0);
  values_ln_ = std::max(ln, end);
}

size_t ZqMarkdown::line_values(size_t ln, size_t from) {
  size_t pos = from;
  if (from == 0 && starts_with_comment(lines[ln])) {
    // The scan of directives has read this comment: pass over it.
    size_t at = leading_blanks(lines[ln]) + kOpen.size();
    while ((pos = lines[ln].find(kClose, at)) == std::string_view::npos) {
      if (ln + 1 == lines.size()) return ln;
      ++ln;
      at = 0;
    }
    pos += kClose.size();
  }
  for (;;) {
    const size_t open = find_comment_open(lines[ln], pos);
    if (open == std::string_view::npos) return ln;
    // Its text keeps the line breaks.
    const size_t first = ln;
    std::string text;
    size_t at = open + kOpen.size();
    size_t close = 0;
    // It may close on a later line, but not past a line that starts with a
    // comment: the scan of directives reads that one.
    while ((close = lines[ln].find(kClose, at)) == std::string_view::npos &&
           ln + 1 < lines.size() && !starts_with_comment(lines[ln + 1])) {
      text.append(lines[ln], at, std::string_view::npos);
      text += '\n';
      ++ln;
      at = 0;
    }
    text.append(lines[ln], at, close - at);
    text = trim_spaces(text);
    static const std::vector<std::string> kValue = {"VALUE"};
    std::string keyword;
    std::string argument;
    bool warned = false;
    const bool is_value = read_directive(text, kValue, keyword, argument, &warned);
    if (warned && !closest_keyword(keyword, kValue).empty()) {
      print_warning(name() + ":" + std::to_string(line_as_read(first)) + ": did you mean VALUE?");
    }
    if (close == std::string_view::npos) {
      if (!is_value) return ln;
      throw ValueFailed{
          DirectiveFailed("VALUE comment without its closing \"-->\"", line_as_read(first))};
    }
    pos = close + kClose.size();
    if (is_value) pos = run_value(first, ln, pos, text, argument, false);
  }
}

size_t ZqMarkdown::run_value(size_t first, size_t ln, size_t after, const std::string& text,
                             const std::string& query, bool echoed) {
  if (!echoed) print_notice(std::to_string(ln + 1) + " <!-- " + mask_directive(text));
  try {
    size_t begin = 0;
    size_t end = 0;
    if (!find_value_end(lines[ln], after, begin, end)) {
      throw std::runtime_error("VALUE without its end marker <!-- /VALUE --> on its line");
    }
    Reformat reformat;
    reformat.top.escape = 2;
    std::string sql = query;
    const SqlQueryRef result = reformat.run(sql, *g_db);
    std::string value;
    if (result->num_rows() > 0 && result->num_cols() > 0) {
      value = guarded(single_line(reformat.format(0, 0, result->text(0, 0), MarkdownCellMarkup())));
    }
    std::string line(lines[ln]);
    line.replace(after, begin - after, value);
    // The line keeps its CR LF in a document of LF lines, where replace()
    // would give it the document's line end. (In a CR LF document an LF line
    // takes CR LF once, and keeps it.)
    if (lines.ends_in_cr(ln) && !lines.cr_lf_document()) line += '\r';
    lines.replace(ln, ln + 1, std::vector<std::string>{line}, "VALUE");
    return after + value.size() + end - begin;
  } catch (const std::runtime_error& e) {
    if (echoed) throw;
    throw ValueFailed{failure_at(line_as_read(first), e)};
  }
}
