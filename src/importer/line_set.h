// An exact set of lines, for dropping repeated result lines (-d).
//
// The lines are kept once each, back to back in large blocks, and found
// through an open-addressing table of their hashes; lines whose hashes are
// equal are compared byte by byte, so that no two distinct lines are ever
// taken for one. Memory: the bytes of the distinct lines plus about 40
// bytes each.
#ifndef ZARQUEL_IMPORTER_LINE_SET_H_
#define ZARQUEL_IMPORTER_LINE_SET_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class LineSet {
 public:
  // Adds `line`; returns false when the set holds it already.
  bool insert(std::string_view line);

 private:
  struct Slot {
    uint64_t hash = 0;
    const char* data = nullptr;  // Null: an empty slot.
    size_t size = 0;
  };

  // A copy of `line` in the blocks.
  const char* store(std::string_view line);
  void grow();

  std::vector<Slot> slots_;
  size_t count_ = 0;
  std::vector<std::unique_ptr<char[]>> blocks_;
  size_t block_used_ = 0;
  size_t block_size_ = 0;
};

#endif  // ZARQUEL_IMPORTER_LINE_SET_H_
