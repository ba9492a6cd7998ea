// A document as a sequence of lines without their line ends, and the
// line-level syntax of directive comments.
//
// What is held where. A line is a view (std::string_view) of text that the
// TextLines keeps: the text as read, which it shares with whoever read it
// (the driver keeps it for the write-back, which compares the file with
// it), and the text of the lines that replace() and push_back() put in,
// which it copies into chunks of its own. Text once kept never changes or
// moves, so a view that operator[] returns stays valid until the TextLines
// is destroyed or assigned to (or as long as a TextPieces taken from it
// lives), whatever is replaced meanwhile; a copy of a TextLines shares the
// text. Every line is followed in its text by its line end, so that lines
// that follow each other there are written out as one piece.
//
// Lines that stay are not copied: replace() keeps the old line wherever a
// new line repeats it, with the same line end, at the same place from the
// start or from the end of the replaced lines. A run that writes the lines
// below its directives as they were (a document's every run after its
// first) thus holds the document once, as read, and hands it on as that.
//
// Line ends. A line read with a carriage return before its newline is held
// without it, so that the processors see the same text in documents of
// either line end; the return is written out again with the line. Lines
// that replace() puts in take the line end of the document: CR LF where most
// of its lines end so. The last line of a text needs no newline; it gets one
// when written.
#ifndef ZARQUEL_DOCUMENT_TEXT_LINES_H_
#define ZARQUEL_DOCUMENT_TEXT_LINES_H_

#include <cstddef>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/text_pieces.h"

// The lines are kept in one array with a gap at a movable edit point: the
// lines before it at the front, the others at the back. A replacement first
// moves the edit point to where it begins, then drops and adds lines there,
// so it costs the lines it touches plus the distance the edit point
// travels. The processors replace lines in document order, so the edit
// point only moves forward and a whole run costs as much as the document
// and its new lines.
class TextLines {
 public:
  using value_type = std::string_view;
  using size_type = size_t;

  // Reads the lines in document order.
  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;  // lines are handed out by value
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    const_iterator() = default;
    const_iterator(const TextLines* lines, size_t at) : lines_(lines), at_(at) {}
    reference operator*() const { return (*lines_)[at_]; }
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

  TextLines() = default;
  // A copy shares the text kept and puts new lines in chunks of its own.
  TextLines(const TextLines&) = default;
  TextLines& operator=(const TextLines&) = default;
  // What is moved from is left empty.
  TextLines(TextLines&& other) noexcept;
  TextLines& operator=(TextLines&& other) noexcept;

  size_t size() const { return slots_.size() - gap_size_; }
  bool empty() const { return size() == 0; }
  // Line `i`, without its line end; requires i < size().
  std::string_view operator[](size_t i) const { return line(i).text(); }
  std::string_view front() const { return (*this)[0]; }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size()); }

  // Appends a line at the end of the document; a final carriage return is
  // taken as part of its line end.
  void push_back(std::string_view line);
  template <typename... Args>
  void emplace_back(Args&&... args) {
    push_back(std::string(std::forward<Args>(args)...));
  }
  // Appends the lines of `text` as reading it with std::getline would: a
  // newline ends each line, and a last line needs none. The first form
  // shares `text` (which must not be null), the second copies it.
  void append_text(std::shared_ptr<const std::string> text);
  void append_text(const std::string& text);

  // Same lines with the same line ends, wherever the edit points stand.
  bool operator==(const TextLines& other) const;
  bool operator!=(const TextLines& other) const { return !(*this == other); }

  // Writes every line followed by a flushing line end; stream failures are
  // left in the stream's state.
  void write_stream(std::ostream& out) const;
  // The whole document: every line followed by its line end.
  std::string text() const;
  // The same text in pieces of the buffers, without a copy: runs of lines
  // that follow each other in a buffer are one piece, so the text of a
  // document rewritten as it was read is that text in one piece.
  TextPieces pieces() const;

  // Whether line `i` ends in CR LF; requires i < size().
  bool ends_in_cr(size_t i) const { return line(i).cr(); }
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
  // One line: where its text is, how long it is and whether it ends in CR
  // LF. Its line end follows the text where it is kept.
  class Line {
   public:
    Line() = default;
    Line(const char* data, size_t size, bool cr)
        : data_(data), size_and_cr_(size << 1 | (cr ? 1 : 0)) {}
    std::string_view text() const { return {data_, size_and_cr_ >> 1}; }
    bool cr() const { return (size_and_cr_ & 1) != 0; }
    // The text and its line end, as they stand where it is kept.
    std::string_view with_end() const { return {data_, (size_and_cr_ >> 1) + (cr() ? 2 : 1)}; }

   private:
    const char* data_ = nullptr;
    size_t size_and_cr_ = 0;  // the text's size, shifted left, and the CR flag
  };

  const Line& line(size_t i) const { return slots_[i < gap_ ? i : i + gap_size_]; }

  // Moves the edit point to line `at`, so that gap_ == at.
  void move_edit_point(size_t at);
  // Makes the gap hold at least `count` lines.
  void make_room(size_t count);
  // Puts `line` in at the edit point, which moves on behind it.
  void insert(const Line& line);
  // Puts the lines of `text`, which is kept, in at the edit point, each as
  // std::getline reads it; a last line without its newline is copied with
  // one.
  void insert_text(std::string_view text);
  // Room for `size` bytes of new text (size > 0), kept as long as the
  // TextLines.
  char* new_text(size_t size);
  // A copy of `line` and its line end, put in at the edit point.
  void insert_copy(std::string_view line, size_t indent, bool cr);
  // The replacement behind the three forms of replace(): `lines`, each after
  // `indent` spaces, in place of lines [begin, end).
  void replace_lines(size_t begin, size_t end, size_t indent,
                     const std::vector<std::string_view>& lines, const std::string& what);
  // Reports a replacement on standard error.
  static void report(size_t begin, size_t end, const std::string& what);

  // The unused end of the last chunk of new text. Only this TextLines
  // writes there: a copy starts a chunk of its own, a move takes it along.
  class Room {
   public:
    Room() = default;
    Room(char* at, size_t left) : at_(at), left_(left) {}
    Room(const Room&) {}
    Room& operator=(const Room& other) {
      if (this != &other) *this = Room();
      return *this;
    }
    Room(Room&& other) noexcept : at_(other.at_), left_(other.left_) { other = Room(); }
    Room& operator=(Room&& other) noexcept {
      at_ = std::exchange(other.at_, nullptr);
      left_ = std::exchange(other.left_, 0);
      return *this;
    }
    size_t left() const { return left_; }
    // The next `size` bytes; requires size <= left().
    char* take(size_t size) {
      left_ -= size;
      return std::exchange(at_, at_ + size);
    }

   private:
    char* at_ = nullptr;
    size_t left_ = 0;
  };

  std::vector<TextPieces::Owner> owners_;  // the texts appended and the chunks
  Room room_;
  // The lines [0, gap_) at the front, then gap_size_ unused slots, then the
  // lines [gap_, size()).
  std::vector<Line> slots_;
  size_t gap_ = 0;
  size_t gap_size_ = 0;
  size_t cr_lines_ = 0;  // how many lines end in CR LF
};

#endif  // ZARQUEL_DOCUMENT_TEXT_LINES_H_
