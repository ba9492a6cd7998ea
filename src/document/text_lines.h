// A document held as one string per line, without line ends, and the
// line-level syntax of directive comments.
//
// A line read with a carriage return before its newline is held without it,
// so that the processors see the same text in documents of either line end;
// the return is written out again with the line. Lines that replace() puts
// in take the line end of the document: CR LF where most of its lines end
// so.
#ifndef ZARQUEL_DOCUMENT_TEXT_LINES_H_
#define ZARQUEL_DOCUMENT_TEXT_LINES_H_

#include <cstddef>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// The lines are kept on both sides of a movable edit point: those before it
// in order, those after it in reverse order. A replacement first moves the
// edit point to where it begins, then removes and appends lines there, so it
// costs the lines it touches plus the distance the edit point travels. The
// processors replace lines in document order, so the edit point only moves
// forward and a whole run costs as much as the document and its new lines.
class TextLines {
 public:
  using value_type = std::string;
  using size_type = size_t;

  // Reads the lines in document order.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string*;
    using reference = const std::string&;

    const_iterator() = default;
    const_iterator(const TextLines* lines, size_t at) : lines_(lines), at_(at) {}
    reference operator*() const { return (*lines_)[at_]; }
    pointer operator->() const { return &(*lines_)[at_]; }
    const_iterator& operator++() {
      ++at_;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++at_;
      return before;
    }
    bool operator==(const const_iterator& other) const { return at_ == other.at_; }
    bool operator!=(const const_iterator& other) const { return at_ != other.at_; }

   private:
    const TextLines* lines_ = nullptr;
    size_t at_ = 0;
  };
  using iterator = const_iterator;

  size_t size() const { return before_.size() + after_.size(); }
  bool empty() const { return before_.empty() && after_.empty(); }
  // Line `i`; requires i < size().
  const std::string& operator[](size_t i) const {
    return i < before_.size() ? before_[i] : after_[after_.size() - 1 - (i - before_.size())];
  }
  const std::string& front() const { return (*this)[0]; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

  // Appends a line at the end of the document; a final carriage return is
  // taken as part of its line end.
  void push_back(std::string line);
  template <typename... Args>
  void emplace_back(Args&&... args) {
    push_back(std::string(std::forward<Args>(args)...));
  }
  // Appends the lines of `text` as reading it with std::getline would: a
  // newline ends each line, and a last line needs none.
  void append_text(const std::string& text);

  // Same lines in the same order, wherever the edit points stand.
  bool operator==(const TextLines& other) const;
  bool operator!=(const TextLines& other) const { return !(*this == other); }

  // Writes every line followed by a flushing line end; stream failures are
  // left in the stream's state.
  void write_stream(std::ostream& out) const;
  // The whole document: every line followed by its line end.
  std::string text() const;

  // Whether line `i` ends in CR LF; requires i < size().
  bool ends_in_cr(size_t i) const {
    return i < before_.size() ? before_cr_[i] : after_cr_[after_.size() - 1 - (i - before_.size())];
  }
  // Whether most lines end in CR LF, as new lines then do.
  bool cr_lf_document() const { return cr_lines_ * 2 > size(); }

  // Replaces lines [begin, end) by `lines` and reports it on standard error
  // ("Inserting <what> at line N" or "Replace lines [B,E) with <what>").
  // Requires begin <= end <= size().
  void replace(size_t begin, size_t end, std::vector<std::string> lines, const std::string& what);
  // The same with `indent` spaces in front of every new line.
  void replace(size_t begin, size_t end, size_t indent, std::vector<std::string> lines,
               const std::string& what);
  // The same with `text` split at newlines first; a final newline adds no
  // empty line and an empty text gives no lines.
  void replace(size_t begin, size_t end, size_t indent, const std::string& text,
               const std::string& what);

  // Reads the comment block that starts at line `ln` with comment character C.
  // Not a comment: advances `ln` by one and returns false. A comment: sets
  // `ln` to the first line after the block, `text` to the joined comment text
  // trimmed of spaces, `indent` to the column of the opening C, and returns
  // true. "CC" blocks continue over lines with "CC" at the same column,
  // "CCC" blocks over lines with C at the same column. Requires ln < size().
  template <char C>
  bool collect_comment(size_t& ln, std::string& text, size_t& indent) const;

 private:
  // Moves the edit point to line `at`, so that before_.size() == at.
  void move_edit_point(size_t at);
  // Reports a replacement on standard error.
  static void report(size_t begin, size_t end, const std::string& what);

  std::vector<std::string> before_;  // lines [0, before_.size())
  std::vector<std::string> after_;   // the other lines, the last one first
  // Whether each line of before_ and after_ ends in CR LF.
  std::vector<bool> before_cr_;
  std::vector<bool> after_cr_;
  size_t cr_lines_ = 0;  // how many lines end in CR LF
};

#endif  // ZARQUEL_DOCUMENT_TEXT_LINES_H_
