/*
 * Keeps a document as a gap buffer of lines: `slots_` holds the lines with `gap_size_` free slots
 * before line `gap_`, so that edits close to each other move few lines. A slot only points at its
 * text, which lies in memory that `owners_` keeps alive: whole appended texts, or chunks handed
 * out by new_text. An edit moves the gap to its place, makes room and then inserts, each insertion
 * using up one free slot. `cr_lines_` counts the lines that end in CR LF and has to follow every
 * insertion and removal.
 */
#include "document/text_lines.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>

#include "util/notice.h"
#include "util/strings.h"

namespace {

// Whether `line` holds `count` copies of `c` from column `at`.
bool has_run(std::string_view line, size_t at, char c, size_t count) {
  if (at + count > line.size()) return false;
  for (size_t k = 0; k < count; ++k) {
    if (line[at + k] != c) return false;
  }
  return true;
}

// The line end of a line that ends in CR LF or not.
std::string_view line_end(bool cr) { return cr ? "\r\n" : "\n"; }

}  // namespace

// The numbers are reset together with the slots: a plain move would empty the vector but leave the
// old gap and counts behind in `other`.
TextLines::TextLines(TextLines&& other) noexcept
    : owners_(std::exchange(other.owners_, {})),
      room_(std::move(other.room_)),
      slots_(std::exchange(other.slots_, {})),
      gap_(std::exchange(other.gap_, 0)),
      gap_size_(std::exchange(other.gap_size_, 0)),
      cr_lines_(std::exchange(other.cr_lines_, 0)) {}

TextLines& TextLines::operator=(TextLines&& other) noexcept {
  owners_ = std::exchange(other.owners_, {});
  room_ = std::move(other.room_);
  slots_ = std::exchange(other.slots_, {});
  gap_ = std::exchange(other.gap_, 0);
  gap_size_ = std::exchange(other.gap_size_, 0);
  cr_lines_ = std::exchange(other.cr_lines_, 0);
  return *this;
}

void TextLines::push_back(std::string_view line) {
  const bool cr = !line.empty() && line.back() == '\r';
  if (cr) line.remove_suffix(1);
  move_edit_point(size());
  make_room(1);
  insert_copy(line, 0, cr);
}

void TextLines::append_text(std::shared_ptr<const std::string> text) {
  const std::string_view lines = *text;
  owners_.push_back(std::move(text));
  // Counts lines just as insert_text will cut them, so that room is made once: "a\nb" and "a\nb\n"
  // both have two, an empty text none.
  size_t count = 0;
  for (size_t at = 0; at < lines.size(); ++count) {
    const size_t nl = lines.find('\n', at);
    at = nl == std::string_view::npos ? lines.size() : nl + 1;
  }
  move_edit_point(size());
  make_room(count);
  insert_text(lines);
}

void TextLines::append_text(const std::string& text) {
  append_text(std::make_shared<const std::string>(text));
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
  for (size_t i = 0; i < size(); ++i) length += line(i).with_end().size();
  std::string text;
  text.reserve(length);
  for (size_t i = 0; i < size(); ++i) text += line(i).with_end();
  return text;
}

TextPieces TextLines::pieces() const {
  TextPieces pieces(owners_);
  for (size_t i = 0; i < size(); ++i) pieces.append(line(i).with_end());
  return pieces;
}

void TextLines::move_edit_point(size_t at) {
  // Only the lines between the old and the new place move. With A B _ _ C D and `at` 3, C goes to
  // slot 2 and the gap follows it. Towards the front the ranges may overlap the other way, hence
  // copy_backward. Without free slots there is nothing to move.
  if (gap_size_ != 0 && at > gap_) {
    const auto from = slots_.begin() + static_cast<std::ptrdiff_t>(gap_ + gap_size_);
    std::copy(from, from + static_cast<std::ptrdiff_t>(at - gap_),
              slots_.begin() + static_cast<std::ptrdiff_t>(gap_));
  } else if (gap_size_ != 0 && at < gap_) {
    std::copy_backward(slots_.begin() + static_cast<std::ptrdiff_t>(at),
                       slots_.begin() + static_cast<std::ptrdiff_t>(gap_),
                       slots_.begin() + static_cast<std::ptrdiff_t>(gap_ + gap_size_));
  }
  gap_ = at;
}

void TextLines::make_room(size_t count) {
  if (gap_size_ >= count) return;
  // Room for an eighth more lines than asked, so that a document that grows
  // line by line is copied a few times only.
  const size_t after = size() - gap_;
  std::vector<Line> grown(size() + count + size() / 8 + 64);
  std::copy(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(gap_), grown.begin());
  std::copy(slots_.end() - static_cast<std::ptrdiff_t>(after), slots_.end(),
            grown.end() - static_cast<std::ptrdiff_t>(after));
  // Has to come before `slots_` is replaced, while size() still describes the old slots.
  gap_size_ = grown.size() - size();
  slots_ = std::move(grown);
}

// Needs a free slot, so make_room comes first; without one this would overwrite the line behind
// the gap.
void TextLines::insert(const Line& line) {
  slots_[gap_] = line;
  ++gap_;
  --gap_size_;
  cr_lines_ += line.cr() ? 1 : 0;
}

void TextLines::insert_text(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const size_t nl = text.find('\n', at);
    const size_t next = nl == std::string_view::npos ? text.size() : nl + 1;
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    // The test for an empty line comes first, as it has no character before its end to look at.
    const bool cr = end != at && text[end - 1] == '\r';
    if (cr) --end;
    const std::string_view line = text.substr(at, end - at);
    // A terminated line is used where it lies, so an owner must already hold `text`. A last line
    // without a newline is copied, because the copy puts a line end behind it.
    if (nl != std::string_view::npos) {
      insert(Line(line.data(), line.size(), cr));
    } else {
      insert_copy(line, 0, cr);
    }
    at = next;
  }
}

char* TextLines::new_text(size_t size) {
  // Chunks of new text are filled one after the other: the many short texts
  // of a run take few allocations, which stay out of the way of the
  // short-lived ones. A long text takes a chunk of its own.
  constexpr size_t kChunk = 65536;
  if (size <= room_.left()) return room_.take(size);
  // From 32768 bytes on, a text gets its own chunk and `room_` keeps its rest for later short
  // ones. A shorter text that doesn't fit starts a new shared chunk, and the rest of the old one
  // goes unused.
  const bool own = size >= kChunk / 2;
  const std::shared_ptr<char[]> chunk(new char[own ? size : kChunk]);
  owners_.push_back(chunk);
  if (own) return chunk.get();
  room_ = Room(chunk.get(), kChunk);
  return room_.take(size);
}

void TextLines::insert_copy(std::string_view line, size_t indent, bool cr) {
  const std::string_view end = line_end(cr);
  char* const at = new_text(indent + line.size() + end.size());
  std::copy(end.begin(), end.end(),
            std::copy(line.begin(), line.end(), std::fill_n(at, indent, ' ')));
  insert(Line(at, indent + line.size(), cr));
}

void TextLines::report(size_t begin, size_t end, const std::string& what) {
  if (begin == end) {
    print_notice("Inserting " + what + " at line " + std::to_string(begin));
  } else {
    print_notice("Replace lines [" + std::to_string(begin) + "," + std::to_string(end) + ") with " +
                 what);
  }
}

void TextLines::replace_lines(size_t begin, size_t end, size_t indent,
                              const std::vector<std::string_view>& lines, const std::string& what) {
  report(begin, end, what);
  const bool cr = cr_lf_document();
  // Whether the old line `old` is what the new line `text` becomes.
  const auto repeats = [&](size_t old, std::string_view text) {
    const Line& kept = line(old);
    const std::string_view was = kept.text();
    // The size check comes first and makes the substr valid. A line of blanks only gives npos,
    // which passes as at least `indent`.
    return kept.cr() == cr && was.size() == indent + text.size() &&
           was.find_first_not_of(' ') >= indent && was.substr(indent) == text;
  };
  // The old lines that the new ones repeat from either end stay.
  const size_t common = std::min(end - begin, lines.size());
  size_t front = 0;
  while (front < common && repeats(begin + front, lines[front])) ++front;
  // Limited to what the front left over, so no line is matched from both ends. Old A B C against
  // new A X Y C gives front 1 and back 1: only B goes, and X and Y are inserted.
  size_t back = 0;
  while (back < common - front && repeats(end - 1 - back, lines[lines.size() - 1 - back])) ++back;

  // The others go, and copies of the new lines between take their place.
  move_edit_point(begin + front);
  // Counted while line(i) can still reach these lines; the next step gives them up.
  for (size_t i = begin + front; i < end - back; ++i) cr_lines_ -= line(i).cr() ? 1 : 0;
  // The lines to drop lie right behind the gap, so widening it removes them and frees their slots
  // for the new ones.
  gap_size_ += end - back - (begin + front);
  make_room(lines.size() - back - front);
  for (size_t i = front; i < lines.size() - back; ++i) insert_copy(lines[i], indent, cr);
}

void TextLines::replace(size_t begin, size_t end, std::vector<std::string> lines,
                        const std::string& what) {
  replace(begin, end, 0, std::move(lines), what);
}

void TextLines::replace(size_t begin, size_t end, size_t indent, std::vector<std::string> lines,
                        const std::string& what) {
  replace_lines(begin, end, indent, std::vector<std::string_view>(lines.begin(), lines.end()),
                what);
}

void TextLines::replace(size_t begin, size_t end, size_t indent, const std::string& text,
                        const std::string& what) {
  std::vector<std::string_view> lines;
  const std::string_view rest = text;
  // A final newline adds no empty line, while an empty line in between is kept; an empty text
  // gives no lines, which just deletes the range.
  for (size_t at = 0; at < rest.size();) {
    const size_t nl = rest.find('\n', at);
    const size_t stop = nl == std::string_view::npos ? rest.size() : nl;
    lines.push_back(rest.substr(at, stop - at));
    at = stop + 1;
  }
  replace_lines(begin, end, indent, lines, what);
}

template <char C>
bool TextLines::collect_comment(size_t& ln, std::string& text, size_t& indent) const {
  const std::string_view first = (*this)[ln];
  const size_t i = leading_blanks(first);
  // Moves on even when the line is no comment, so a caller's loop always advances.
  ++ln;
  if (i >= first.size() || first[i] != C) return false;

  // Lines that continue the block carry `marks` copies of C at column i; the
  // text of each starts after them (after the first C for "CCC" blocks).
  size_t marks = 0;
  std::string block;
  // Three marks are tested before two, since they would pass as two as well. The lines "%%% a" and
  // "% b" give "a b"; a line with a single mark is a block of its own, as `marks` stays 0.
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
    const std::string_view next = (*this)[ln];
    if (leading_blanks(next) != i || !has_run(next, i, C, marks)) break;
    block += next.substr(i + marks);
    ++ln;
  }

  text = trim_spaces(block);
  indent = i;
  return true;
}

// The template's body is in this source file, so other files can link only the markers
// instantiated here; a new one needs its own line.
template bool TextLines::collect_comment<'%'>(size_t&, std::string&, size_t&) const;
template bool TextLines::collect_comment<'#'>(size_t&, std::string&, size_t&) const;
