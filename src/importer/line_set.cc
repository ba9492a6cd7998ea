/*
 * Remembers distinct lines and tells whether a line is new. insert() searches an open-addressing
 * table by linear probing; store() copies a new line into character blocks, and the slot keeps its
 * hash, pointer and length. grow() moves only slots, so the copies stay where they are.
 */
#include "importer/line_set.h"

#include <cstring>
#include <utility>

#include "importer/byte_hash.h"

namespace {

constexpr size_t kBlockBytes = size_t{1} << 20;
constexpr size_t kFirstSlots = 1024;

}  // namespace

bool LineSet::insert(std::string_view line) {
  // Free slots must remain or the probe below would not end: with 768 of 1024 taken, the next call
  // doubles the table.
  if ((count_ + 1) * 4 > slots_.size() * 3) grow();
  const uint64_t hash = hash_bytes(line.data(), line.size());
  const size_t mask = slots_.size() - 1;
  for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.data == nullptr) {
      slot.hash = hash;
      slot.data = store(line);
      slot.size = line.size();
      ++count_;
      return true;
    }
    if (slot.hash == hash && slot.size == line.size() &&
        (line.empty() || std::memcmp(slot.data, line.data(), line.size()) == 0))
      return false;
  }
}

const char* LineSet::store(std::string_view line) {
  // The empty line needs a place too: its slot must not look empty.
  const size_t size = line.empty() ? 1 : line.size();
  if (size > kBlockBytes / 4) {
    // A long line gets a block of its own, ahead of the current one.
    blocks_.emplace_back(new char[size]);
    char* const copy = blocks_.back().get();
    std::memcpy(copy, line.data(), size);
    // block_used_ and block_size_ describe the last block, so the one being filled must return
    // there.
    if (blocks_.size() >= 2) std::swap(blocks_[blocks_.size() - 1], blocks_[blocks_.size() - 2]);
    return copy;
  }
  if (blocks_.empty() || block_used_ + size > block_size_) {
    blocks_.emplace_back(new char[kBlockBytes]);
    block_used_ = 0;
    block_size_ = kBlockBytes;
  }
  char* const copy = blocks_.back().get() + block_used_;
  if (!line.empty()) std::memcpy(copy, line.data(), line.size());
  block_used_ += size;
  return copy;
}

void LineSet::grow() {
  std::vector<Slot> old(slots_.empty() ? kFirstSlots : slots_.size() * 2);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.data == nullptr) continue;
    // The wider mask can change a slot's place; the stored hash saves reading the line again.
    size_t i = static_cast<size_t>(slot.hash) & mask;
    while (slots_[i].data != nullptr) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}
