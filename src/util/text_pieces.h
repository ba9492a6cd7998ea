// A text held as a sequence of pieces that view buffers shared with their
// maker, so that a text made mostly of another one (a document rewritten in
// a few places) is handed on without a copy of it.
#ifndef ZARQUEL_UTIL_TEXT_PIECES_H_
#define ZARQUEL_UTIL_TEXT_PIECES_H_

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The text is its pieces one after the other. Every piece views bytes that
// one of the owners that the TextPieces holds keeps alive; the bytes must not
// change while it does, so a copy of a TextPieces shares them and costs its
// pieces only.
class TextPieces {
 public:
  // What keeps bytes alive: a buffer of any kind, shared.
  using Owner = std::shared_ptr<const void>;

  TextPieces() = default;
  // All of `text`, as one piece of a buffer of its own.
  explicit TextPieces(std::string text);
  // No pieces yet, holding `owners` for the pieces to come.
  explicit TextPieces(std::vector<Owner> owners) : owners_(std::move(owners)) {}

  // Appends `piece`, which must view bytes that an owner held keeps; a piece
  // that goes on where the last one ends in memory is joined to it.
  void append(std::string_view piece);

  const std::vector<std::string_view>& pieces() const { return pieces_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  // The whole text, copied into one string.
  std::string str() const;

  // Whether the text holds exactly the bytes of `text`.
  bool operator==(std::string_view text) const;
  bool operator!=(std::string_view text) const { return !(*this == text); }

 private:
  std::vector<Owner> owners_;
  std::vector<std::string_view> pieces_;
  size_t size_ = 0;
};

#endif  // ZARQUEL_UTIL_TEXT_PIECES_H_
