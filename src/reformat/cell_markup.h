// How a document format marks and escapes the cells that Reformat writes.
#ifndef ZARQUEL_REFORMAT_CELL_MARKUP_H_
#define ZARQUEL_REFORMAT_CELL_MARKUP_H_

#include <string>

// Implemented by each document format that writes reformatted cells; its
// functions return the text to write and change nothing else.
class CellMarkup {
 public:
  // A number marked as an extreme in bold ("bold"/"bf") or emphasis
  // ("emph"/"em"); `number` is the formatted number.
  virtual std::string bold(const std::string& number) const = 0;
  virtual std::string emphasis(const std::string& number) const = 0;
  // A text cell where escape is on for it.
  virtual std::string escape(const std::string& text) const = 0;

 protected:
  CellMarkup() = default;
  CellMarkup(const CellMarkup&) = default;
  CellMarkup& operator=(const CellMarkup&) = default;
  ~CellMarkup() = default;
};

#endif  // ZARQUEL_REFORMAT_CELL_MARKUP_H_
