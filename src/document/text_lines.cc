#include "document/text_lines.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>

#include "util/notice.h"
#include "util/strings.h"

namespace {

// Whether `line` holds `count` copies of `c` from column `at`.
bool has_run(const std::string& line, size_t at, char c, size_t count) {
  if (at + count > line.size()) return false;
  for (size_t k = 0; k < count; ++k) {
    if (line[at + k] != c) return false;
  }
  return true;
}

}  // namespace

void TextLines::push_back(std::string line) {
  move_edit_point(size());
  const bool cr = !line.empty() && line.back() == '\r';
  if (cr) line.pop_back();
  before_.push_back(std::move(line));
  before_cr_.push_back(cr);
  cr_lines_ += cr ? 1 : 0;
}

void TextLines::append_text(const std::string& text) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  size_t count = 0;
  for (const char* p = begin; p != end; ++count) {
    const void* const nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
    p = nl == nullptr ? end : static_cast<const char*>(nl) + 1;
  }
  if (!empty()) {
    move_edit_point(size());
    before_.reserve(before_.size() + count);
    before_cr_.reserve(before_cr_.size() + count);
    for (const char* p = begin; p != end;) {
      const void* const nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
      const char* const line_end = nl == nullptr ? end : static_cast<const char*>(nl);
      push_back(std::string(p, line_end));
      p = nl == nullptr ? end : line_end + 1;
    }
    return;
  }
  // A whole document: its lines go after the edit point, which stands at the
  // first line, where the processors begin; room for all of them is made on
  // both sides at once, so that neither side grows by copying.
  after_.reserve(count);
  after_cr_.reserve(count);
  for (const char* p = begin; p != end;) {
    const void* const nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
    const char* line_end = nl == nullptr ? end : static_cast<const char*>(nl);
    const char* const next = nl == nullptr ? end : line_end + 1;
    const bool cr = line_end != p && line_end[-1] == '\r';
    if (cr) --line_end;
    after_.emplace_back(p, line_end);
    after_cr_.push_back(cr);
    cr_lines_ += cr ? 1 : 0;
    p = next;
  }
  std::reverse(after_.begin(), after_.end());
  std::reverse(after_cr_.begin(), after_cr_.end());
  before_.reserve(count);
  before_cr_.reserve(count);
}

bool TextLines::operator==(const TextLines& other) const {
  if (size() != other.size()) return false;
  for (size_t i = 0; i < size(); ++i) {
    if ((*this)[i] != other[i] || ends_in_cr(i) != other.ends_in_cr(i)) return false;
  }
  return true;
}

void TextLines::write_stream(std::ostream& out) const {
  for (size_t i = 0; i < size(); ++i) {
    out << (*this)[i];
    if (ends_in_cr(i)) out << '\r';
    out << std::endl;
  }
}

std::string TextLines::text() const {
  size_t length = 0;
  for (size_t i = 0; i < size(); ++i) length += (*this)[i].size() + (ends_in_cr(i) ? 2 : 1);
  std::string text;
  text.reserve(length);
  for (size_t i = 0; i < size(); ++i) {
    text += (*this)[i];
    text += ends_in_cr(i) ? "\r\n" : "\n";
  }
  return text;
}

void TextLines::move_edit_point(size_t at) {
  while (before_.size() < at) {
    before_.push_back(std::move(after_.back()));
    after_.pop_back();
    before_cr_.push_back(after_cr_.back());
    after_cr_.pop_back();
  }
  while (before_.size() > at) {
    after_.push_back(std::move(before_.back()));
    before_.pop_back();
    after_cr_.push_back(before_cr_.back());
    before_cr_.pop_back();
  }
}

void TextLines::report(size_t begin, size_t end, const std::string& what) {
  if (begin == end) {
    print_notice("Inserting " + what + " at line " + std::to_string(begin));
  } else {
    print_notice("Replace lines [" + std::to_string(begin) + "," + std::to_string(end) + ") with " +
                 what);
  }
}

void TextLines::replace(size_t begin, size_t end, std::vector<std::string> lines,
                        const std::string& what) {
  report(begin, end, what);
  const bool cr = cr_lf_document();
  move_edit_point(begin);
  for (size_t i = begin; i < end; ++i) {
    cr_lines_ -= after_cr_.back() ? 1 : 0;
    after_cr_.pop_back();
  }
  after_.resize(after_.size() - (end - begin));
  before_cr_.insert(before_cr_.end(), lines.size(), cr);
  cr_lines_ += cr ? lines.size() : 0;
  before_.insert(before_.end(), std::make_move_iterator(lines.begin()),
                 std::make_move_iterator(lines.end()));
}

void TextLines::replace(size_t begin, size_t end, size_t indent, std::vector<std::string> lines,
                        const std::string& what) {
  if (indent != 0) {
    for (std::string& line : lines) line.insert(0, indent, ' ');
  }
  replace(begin, end, std::move(lines), what);
}

void TextLines::replace(size_t begin, size_t end, size_t indent, const std::string& text,
                        const std::string& what) {
  replace(begin, end, indent, split_lines(text), what);
}

template <char C>
bool TextLines::collect_comment(size_t& ln, std::string& text, size_t& indent) const {
  const std::string& first = (*this)[ln];
  const size_t i = leading_blanks(first);
  ++ln;
  if (i >= first.size() || first[i] != C) return false;

  // Lines that continue the block carry `marks` copies of C at column i; the
  // text of each starts after them (after the first C for "CCC" blocks).
  size_t marks = 0;
  std::string block;
  if (has_run(first, i, C, 3)) {
    block = first.substr(i + 3);
    marks = 1;
  } else if (has_run(first, i, C, 2)) {
    block = first.substr(i + 2);
    marks = 2;
  } else {
    block = first.substr(i + 1);
  }
  while (marks != 0 && ln < size()) {
    const std::string& next = (*this)[ln];
    if (leading_blanks(next) != i || !has_run(next, i, C, marks)) break;
    block += next.substr(i + marks);
    ++ln;
  }

  text = trim_spaces(block);
  indent = i;
  return true;
}

template bool TextLines::collect_comment<'%'>(size_t&, std::string&, size_t&) const;
template bool TextLines::collect_comment<'#'>(size_t&, std::string&, size_t&) const;
