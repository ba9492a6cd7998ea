#include "util/text_pieces.h"

#include <utility>

TextPieces::TextPieces(std::string text) {
  if (text.empty()) return;
  const auto buffer = std::make_shared<const std::string>(std::move(text));
  owners_.push_back(buffer);
  append(*buffer);
}

void TextPieces::append(std::string_view piece) {
  if (piece.empty()) return;
  size_ += piece.size();
  if (!pieces_.empty()) {
    std::string_view& last = pieces_.back();
    if (last.data() + last.size() == piece.data()) {
      last = std::string_view(last.data(), last.size() + piece.size());
      return;
    }
  }
  pieces_.push_back(piece);
}

std::string TextPieces::str() const {
  std::string text;
  text.reserve(size_);
  for (const std::string_view piece : pieces_) text += piece;
  return text;
}

bool TextPieces::operator==(std::string_view text) const {
  if (text.size() != size_) return false;
  size_t at = 0;
  for (const std::string_view piece : pieces_) {
    if (text.compare(at, piece.size(), piece) != 0) return false;
    at += piece.size();
  }
  return true;
}
