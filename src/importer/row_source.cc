/*
 * Reads the inputs of an import block by block, cuts the text at line feeds and hands rows of
 * fields to one consumer in input order. A batch goes through three steps: read() fills a slot
 * with text and carries a cut-off line over to the next slot, cut() splits that text into rows,
 * and finish() adds what depends on the batches before. With threads, slots circulate from the
 * free list through the reading and cutting threads to next(), which puts a slot back only when it
 * is called again. The mutex guards the queues, the stop flag and the flag that a slot is cut; a
 * slot's other contents belong to whichever thread holds it. A first reading leaves sizes, block
 * hashes or spooled bytes in the inputs, and a second reading depends on them.
 */
#include "importer/row_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "importer/byte_hash.h"
#include "importer/result_line.h"
#include "util/interrupt.h"
#include "util/io_error.h"
#include "util/strings.h"

namespace {

// Batches in flight between a reading thread and its consumer.
constexpr size_t kBatches = 4;

std::runtime_error changed_error(const std::string& name) {
  return std::runtime_error("Error reading " + name + ": changed during the import");
}

// Reads from `fd` until `size` bytes or the end; a read error counts as the
// end when `errors_end` (as a stream read treats it), else raises.
size_t read_fully(int fd, char* data, size_t size, bool errors_end, const std::string& name) {
  // A pipe may give fewer bytes than asked for, so one read is not enough. Since the loop goes on
  // until `size` bytes are there, a smaller result means the end (or an error taken for it), which
  // read_block() relies on to recognise the last block.
  size_t got = 0;
  while (got < size) {
    // A signal ends a read that waits on a pipe.
    const ssize_t n = read_interruptible(fd, data + got, size - got);
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n == 0) {
      break;
    } else {
      if (errors_end) break;
      throw std::runtime_error(read_error_message(name, errno));
    }
  }
  return got;
}

// Makes room for `size` bytes in batch.text, keeping the first `keep`.
void reserve_text(RowBatch& batch, size_t size, size_t keep) {
  // Replacing the buffer invalidates every view into it, so this may run only before the lines are
  // cut. At least doubling the capacity keeps the copying linear when one line spans many blocks:
  // a buffer of 262144 bytes asked for 262244 grows to 524288.
  if (size <= batch.capacity) return;
  const size_t capacity = std::max(size, batch.capacity * 2);
  std::unique_ptr<char[]> text(new char[capacity]);
  if (keep > 0) std::memcpy(text.get(), batch.text.get(), keep);
  batch.text = std::move(text);
  batch.capacity = capacity;
}

}  // namespace

// Relies on finish() having set first_line. Asking for rows in ascending order counts each part of
// the text once; a row before the last one asked for starts the count again at the beginning of
// the text. The position is kept in mutable members, so two threads must not call this on one
// batch at the same time.
uint64_t RowBatch::line_number(const Row& row) const {
  const char* const at = row.line.data();
  if (counted_to == nullptr || at < counted_to) {
    counted_to = text.get();
    counted_line = first_line;
  }
  counted_line += static_cast<uint64_t>(std::count(counted_to, at, '\n'));
  counted_to = at;
  return counted_line;
}

InputSpool::~InputSpool() {
  // The file lost its name when it was made, so closing it also frees its space.
  if (fd_ >= 0) ::close(fd_);
}

void InputSpool::append(const char* data, size_t size) {
  if (size == 0) return;
  // The file is made by the first append that brings bytes, so an empty input needs none.
  if (!in_memory_ && fd_ < 0) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = (dir != nullptr && *dir != '\0' ? std::string(dir) : "/tmp") +
                       "/zarquel-input-XXXXXX";
    // mkostemp() writes the final name over the X characters, so the path has to be a modifiable
    // string.
    fd_ = ::mkostemp(&path[0], O_CLOEXEC);
    if (fd_ < 0) {
      in_memory_ = true;
    } else {
      ::unlink(path.c_str());
      path_ = path;
    }
  }
  if (!in_memory_) {
    size_t written = 0;
    while (written < size) {
      const ssize_t n = ::write(fd_, data + written, size - written);
      if (n > 0) {
        written += static_cast<size_t>(n);
        // size_ grows with each successful write, so at a failure it tells exactly how many bytes
        // the file holds, which is what fall_back_to_memory() reads back.
        size_ += static_cast<uint64_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        // A full or limited file system: keep the bytes in memory instead.
        fall_back_to_memory();
        break;
      }
    }
    // Only the part that did not reach the file is left for memory. If 100000 of 262144 bytes were
    // written before the failure, those 100000 come back with the file's contents and the other
    // 162144 are appended below.
    data += written;
    size -= written;
  }
  if (in_memory_) {
    memory_.append(data, size);
    size_ += size;
  }
}

void InputSpool::fall_back_to_memory() {
  memory_.resize(static_cast<size_t>(size_));
  // read() must still take its file branch here, so in_memory_ is set only after the copy is
  // complete.
  if (read(0, &memory_[0], memory_.size()) != memory_.size())
    throw std::runtime_error(read_error_message(path_, EIO));
  ::close(fd_);
  fd_ = -1;
  in_memory_ = true;
}

size_t InputSpool::read(uint64_t offset, char* data, size_t size) const {
  if (offset >= size_) return 0;
  size = static_cast<size_t>(std::min<uint64_t>(size, size_ - offset));
  if (in_memory_) {
    std::memcpy(data, memory_.data() + offset, size);
    return size;
  }
  size_t got = 0;
  while (got < size) {
    // pread() leaves the file position alone, so reading does not disturb where the next append
    // writes.
    const ssize_t n = ::pread(fd_, data + got, size - got, static_cast<off_t>(offset + got));
    if (n > 0) {
      got += static_cast<size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      throw std::runtime_error(read_error_message(path_, errno));
    }
  }
  return got;
}

unsigned RowSource::default_cutters() {
  // The reading thread and the consumer have cores of their own; a few
  // cutters keep up with the reading.
  const unsigned cores = std::thread::hardware_concurrency();
  // 16 cores give 6 cutters, 4 give 2, and 2 give 1. An unknown number of cores is reported as 0
  // and also gives 1.
  return std::min(6u, cores > 2 ? cores - 2 : 1u);
}

RowSource::RowSource(std::vector<ImportInput>& inputs, const Options& options)
    : inputs_(inputs), options_(options) {
  bool thread = options.thread;
  for (const ImportInput& input : inputs) {
    // In the second reading standard input comes out of its spool, so only the other passes have
    // to stay on the consumer's thread.
    if (input.from_stdin && options.pass != Pass::kSecond) thread = false;
  }
  // Repeated lines are marked in input order, as they are cut.
  const unsigned cutters = thread && !options.drop_duplicates ? options.cutters : 0;
  if (!thread) {
    slots_.push_back(std::make_unique<Slot>());
    return;
  }
  // Enough for every thread to work on one while the next ones wait.
  const size_t batches = cutters > 0 ? size_t{cutters} + 3 : kBatches;
  for (size_t i = 0; i < batches; ++i) {
    slots_.push_back(std::make_unique<Slot>());
    free_.push_back(slots_.back().get());
  }
  // Signals reach the consumer's thread, which stops the run.
  const InterruptsBlocked blocked;
  cutters_.reserve(cutters);
  for (unsigned i = 0; i < cutters; ++i) {
    try {
      cutters_.emplace_back([this] { run_cutter(); });
    } catch (const std::system_error&) {
      break;  // As many as there are.
    }
  }
  try {
    // The reader starts after the cutters because run_reader() looks at cutters_ without the lock;
    // the vector must not change once it runs.
    reader_ = std::thread([this] { run_reader(); });
    threaded_ = true;
  } catch (const std::system_error&) {
    // No thread to be had: read on the consumer's.
    stop_threads();
    // The cutters are joined by now. The state goes back to that of a source without threads:
    // next() uses the first slot, and free_ is emptied before the slots it points to are
    // destroyed.
    cutters_.clear();
    stop_ = false;
    free_.clear();
    slots_.resize(1);
  }
}

RowSource::~RowSource() {
  // The threads are joined first, as the reader may still be using fd_.
  stop_threads();
  close_file();
}

void RowSource::stop_threads() {
  {
    // Setting the flag under the mutex keeps a thread from testing its condition, missing the
    // notification and then sleeping for good.
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  free_cv_.notify_all();
  cut_cv_.notify_all();
  if (reader_.joinable()) reader_.join();
  for (std::thread& cutter : cutters_) cutter.join();
}

const RowBatch& RowSource::next() {
  check_interrupt();
  if (!threaded_) {
    Slot& slot = *slots_.front();
    slot.failure = nullptr;
    read(slot);
    cut(slot);
    finish(slot);
    return slot.batch;
  }
  Slot* slot = nullptr;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    if (current_ != nullptr) {
      // The batch handed out last is given back only now, which is what keeps it valid between two
      // calls.
      free_.push_back(current_);
      current_ = nullptr;
      free_cv_.notify_one();
    }
    // Only the front slot counts. If the second batch is cut before the first, it waits in read_
    // until the first has been delivered.
    ready_cv_.wait(lock, [this] { return !read_.empty() && read_.front()->cut; });
    slot = read_.front();
    read_.pop_front();
    current_ = slot;
  }
  // Runs on the consumer's thread and in delivery order, so the line counters and last_keys_ need
  // no lock.
  finish(*slot);
  return slot->batch;
}

void RowSource::run_reader() {
  for (;;) {
    Slot* slot = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      free_cv_.wait(lock, [this] { return stop_ || !free_.empty(); });
      if (stop_) return;
      slot = free_.back();
      free_.pop_back();
    }
    slot->failure = nullptr;
    slot->cut = false;
    bool more = false;
    try {
      more = read(*slot);
    } catch (...) {
      // Delivered after the batches before it; nothing is read after it.
      slot->failure = std::current_exception();
    }
    // A batch without text has nothing to share out and is finished here. A failed one is not cut
    // at all; read() emptied its rows and counts before anything could raise, so finish() finds
    // nothing stale in it.
    const bool to_cut = !cutters_.empty() && slot->failure == nullptr && slot->batch.size > 0;
    if (!to_cut && slot->failure == nullptr) cut(*slot);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      // Every slot enters read_ here, before it is cut, and that fixes the order of delivery
      // whichever cutter finishes first.
      read_.push_back(slot);
      if (to_cut) {
        to_cut_.push_back(slot);
      } else {
        slot->cut = true;
      }
    }
    if (to_cut) {
      cut_cv_.notify_one();
    } else {
      ready_cv_.notify_one();
    }
    if (!more) return;
  }
}

void RowSource::run_cutter() {
  for (;;) {
    Slot* slot = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      cut_cv_.wait(lock, [this] { return stop_ || !to_cut_.empty(); });
      if (stop_) return;
      slot = to_cut_.front();
      to_cut_.pop_front();
    }
    // Cutting happens outside the lock, so that several cutters can work at once.
    cut(*slot);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      slot->cut = true;
    }
    ready_cv_.notify_one();
  }
}

bool RowSource::read(Slot& slot) {
  RowBatch& batch = slot.batch;
  slot.blocks = 0;
  slot.block_hashes.clear();
  batch.rows.clear();
  batch.values.clear();
  batch.types.clear();
  batch.columns.clear();
  // The text buffer is reused, so a position left from the previous batch could point into the new
  // text and give wrong line numbers.
  batch.counted_to = nullptr;
  batch.event = RowBatch::kNone;
  batch.size = 0;
  batch.lines = 0;
  batch.nul_row = RowBatch::npos;
  batch.bytes_read = bytes_read_;
  while (!open_) {
    if (index_ == inputs_.size()) {
      batch.event = RowBatch::kEnd;
      return false;
    }
    if (!open_input(batch)) {
      ++index_;
      // A failed input is reported as a batch of its own without rows, and reading goes on with
      // the next input. An input that the second reading skips sets no event, so the loop just
      // moves on.
      if (batch.event != RowBatch::kNone) return true;
    }
  }
  batch.input = index_;
  const ImportInput& input = inputs_[index_];
  slot.hashed =
      options_.pass == Pass::kFirst ? !spooling_ : options_.pass == Pass::kSecond && !input.spool;
  slot.first_block = block_;

  // The cut-off line first, then blocks until one brings a line feed.
  size_t used = carry_.size();
  // The carried bytes were already hashed with the batch that read them. Hashing starts after
  // them, so that the hashes cover the blocks exactly as read.
  slot.blocks_at = used;
  reserve_text(batch, used + kBlockBytes, 0);
  if (used > 0) std::memcpy(batch.text.get(), carry_.data(), used);
  for (;;) {
    reserve_text(batch, used + kBlockBytes, used);
    const size_t got = read_block(batch.text.get() + used);
    if (got > 0) ++slot.blocks;
    slot.blocks_end = used + got;
    if (got == 0) {
      // What is left is the last line without a line feed, or nothing when the input ended in one;
      // the end is then reported by a batch without text.
      batch.size = used;
      carry_.clear();
      end_input(batch);
      batch.bytes_read = bytes_read_;
      return true;
    }
    // Only the new block is searched, as the bytes before it are known to hold no line feed.
    const bool line_feed = std::memchr(batch.text.get() + used, '\n', got) != nullptr;
    used += got;
    if (line_feed) break;
  }
  // A line feed is known to be there, so the backward search stops. From "a\nb\nc" the batch keeps
  // the first 4 bytes and carry_ gets "c".
  size_t complete = used;
  while (batch.text[complete - 1] != '\n') --complete;
  batch.size = complete;
  carry_.assign(batch.text.get() + complete, used - complete);
  batch.bytes_read = bytes_read_;
  return true;
}

bool RowSource::open_input(RowBatch& batch) {
  ImportInput& input = inputs_[index_];
  offset_ = 0;
  block_ = 0;
  at_end_ = false;
  spooling_ = false;
  if (options_.pass == Pass::kSecond) {
    if (!input.readable) return false;
    if (input.spool == nullptr) {
      fd_ = ::open(input.name.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd_ < 0) throw std::runtime_error(read_error_message(input.name, errno));
      struct stat st = {};
      // The name may by now lead to another file; device and inode show that. When this raises,
      // fd_ stays open until the destructor closes it.
      if (::fstat(fd_, &st) != 0 || static_cast<uint64_t>(st.st_dev) != input.device ||
          static_cast<uint64_t>(st.st_ino) != input.inode)
        throw changed_error(input.name);
    }
    open_ = true;
    return true;
  }

  if (options_.pass == Pass::kFirst) {
    // Stays false unless end_input() is reached, so an input that fails to open here is skipped by
    // the second reading.
    input.readable = false;
    input.bytes = 0;
    input.block_hashes.clear();
    input.spool.reset();
  }
  if (!input.from_stdin) {
    errno = 0;
    fd_ = ::open(input.name.c_str(), O_RDONLY | O_CLOEXEC);
    int error = fd_ < 0 ? (errno != 0 ? errno : ENOENT) : 0;
    struct stat st = {};
    if (error == 0 && ::fstat(fd_, &st) == 0) {
      // A directory can be opened for reading, so it has to be turned down here.
      if (S_ISDIR(st.st_mode)) error = EISDIR;
      input.device = static_cast<uint64_t>(st.st_dev);
      input.inode = static_cast<uint64_t>(st.st_ino);
    }
    if (error != 0) {
      close_file();
      batch.event = RowBatch::kInputFailed;
      batch.input = index_;
      batch.error = error;
      return false;
    }
    // Anything but a regular file is spooled. If fstat() failed, the zeroed mode is not that of a
    // regular file either, so the input is spooled too.
    spooling_ = options_.pass == Pass::kFirst && !S_ISREG(st.st_mode);
  } else {
    spooling_ = options_.pass == Pass::kFirst;
  }
  if (spooling_) input.spool = std::make_unique<InputSpool>();
  open_ = true;
  return true;
}

size_t RowSource::read_block(char* data) {
  ImportInput& input = inputs_[index_];
  if (at_end_) return 0;
  size_t got = 0;
  if (options_.pass == Pass::kSecond) {
    if (input.spool != nullptr) {
      got = input.spool->read(offset_, data, kBlockBytes);
    } else {
      // Exactly the bytes of the first reading, each block as it was.
      const size_t want =
          static_cast<size_t>(std::min<uint64_t>(kBlockBytes, input.bytes - offset_));
      // For a file of 600000 bytes, the third block starts at 524288 and wants 75712 bytes. Fewer
      // mean that the file shrank, and a read error raises here instead of passing for the end.
      got = read_fully(fd_, data, want, false, input.name);
      // The bytes themselves are checked where they are cut.
      if (got < want || (got > 0 && block_ >= input.block_hashes.size()))
        throw changed_error(input.name);
    }
  } else if (input.from_stdin) {
    got = read_fully(STDIN_FILENO, data, kBlockBytes, true, input.name);
  } else {
    got = read_fully(fd_, data, kBlockBytes, true, input.name);
  }
  // A short block is the last: what a file gains later belongs to no block.
  if (got < kBlockBytes) at_end_ = true;
  if (spooling_ && got > 0) input.spool->append(data, got);
  offset_ += got;
  bytes_read_ += got;
  ++block_;
  return got;
}

void RowSource::end_input(RowBatch& batch) {
  ImportInput& input = inputs_[index_];
  if (options_.pass == Pass::kFirst) {
    input.readable = true;
    input.bytes = offset_;
  }
  // read() sees open_ false on its next call and opens the input that index_ then names. Cutting
  // and finishing go by batch.input, as the reader may be inputs ahead by then.
  close_file();
  open_ = false;
  batch.event = RowBatch::kInputEnd;
  batch.input = index_;
  ++index_;
}

void RowSource::close_file() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

namespace {

// The line text[begin, end), without a carriage return at its end, which
// belongs to its line end.
std::string_view line_before_end(const char* text, size_t begin, size_t end) {
  if (end > begin && text[end - 1] == '\r') --end;
  return std::string_view(text + begin, end - begin);
}

}  // namespace

// May run on several threads at once, each with its own slot. The one thing shared and written
// here is lines_, and dropping duplicates rules out cutters.
void RowSource::cut(Slot& slot) {
  RowBatch& batch = slot.batch;
  const char* const text = batch.text.get();
  if (slot.hashed) {
    const ImportInput& input = inputs_[batch.input];
    for (size_t i = 0; i < slot.blocks; ++i) {
      const size_t at = slot.blocks_at + i * kBlockBytes;
      // The last block may be short. With 10 carried bytes, a full block and one of 1000 bytes,
      // blocks_end is 263154, the second block starts at 262154 and 1000 bytes are hashed.
      const uint64_t hash = hash_bytes(text + at, std::min(kBlockBytes, slot.blocks_end - at));
      if (options_.pass == Pass::kFirst) {
        slot.block_hashes.push_back(hash);
      } else if (hash != input.block_hashes[slot.first_block + i]) {
        // Not a line of it is used.
        slot.failure = std::make_exception_ptr(changed_error(input.name));
        return;
      }
    }
  }
  const size_t size = batch.size;
  // The keys of the row before, in this batch.
  std::vector<std::string_view> keys;
  size_t begin = 0;
  uint64_t lines = 0;
  while (begin < size && batch.nul_row == RowBatch::npos) {
    const void* const found = std::memchr(text + begin, '\n', size - begin);
    // Only the text of an input's end has a last line without a line feed.
    const size_t end =
        found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - text) : size;
    add_line(batch, line_before_end(text, begin, end), keys);
    ++lines;
    begin = end + 1;
  }
  batch.lines = lines;
  // A batch with a refused value ends in an incomplete row, so the digest does not get to see it.
  if (!options_.digest || batch.rows.empty() || batch.nul_row != RowBatch::npos) return;
  try {
    options_.digest(batch);
  } catch (...) {
    slot.failure = std::current_exception();
  }
}

namespace {

// The first byte `c` in [p, end), or `end`.
inline const char* find_byte(const char* p, const char* end, char c) {
  const void* const found = std::memchr(p, c, static_cast<size_t>(end - p));
  return found != nullptr ? static_cast<const char*>(found) : end;
}

// Whether the keys of the fields of `line` are `keys`, in order.
bool has_keys(std::string_view line, const std::vector<std::string>& keys) {
  size_t k = 0;
  bool same = true;
  for_each_field(line, [&](std::string_view field) {
    // The walk cannot be broken off, so after a mismatch the remaining fields are only counted.
    if (same) same = k < keys.size() && split_keyvalue_view(field).first == keys[k];
    ++k;
  });
  return same && k == keys.size();
}

}  // namespace

void RowSource::finish(Slot& slot) {
  RowBatch& batch = slot.batch;
  // The hashes go to the input in order.
  if (!slot.block_hashes.empty()) {
    std::vector<uint64_t>& hashes = inputs_[batch.input].block_hashes;
    hashes.insert(hashes.end(), slot.block_hashes.begin(), slot.block_hashes.end());
  }
  batch.first_line = input_lines_ + 1;
  input_lines_ += batch.lines;
  lines_read_ += batch.lines;
  batch.lines_read = lines_read_;
  // Reset only after first_line is set, so the last batch still gets its own numbers and the next
  // input starts at 1.
  if (batch.event == RowBatch::kInputEnd) input_lines_ = 0;
  if (slot.failure != nullptr) std::rethrow_exception(slot.failure);
  if (batch.nul_row != RowBatch::npos)
    throw nul_byte_error(batch, batch.rows[batch.nul_row], batch.nul_field);
  // A batch without rows leaves last_keys_ as it is, so the next row is compared with the last one
  // delivered, even across inputs.
  if (batch.rows.empty()) return;
  // The first row was cut without the row before it.
  RowBatch::Row& first = batch.rows.front();
  first.same_keys = has_keys(first.line, last_keys_);
  last_keys_.clear();
  for_each_field(batch.rows.back().line, [&](std::string_view field) {
    // Copied into strings, because the batch's text is overwritten once its slot is used again.
    last_keys_.emplace_back(split_keyvalue_view(field).first);
  });
}

void RowSource::add_line(RowBatch& batch, std::string_view line,
                         std::vector<std::string_view>& keys) {
  const size_t prefix = result_prefix(line);
  // A skipped line gets no row, but cut() still counts it, so line numbers stay those of the
  // input.
  if (!options_.all_lines && prefix == 0) return;
  RowBatch::Row row;
  row.line = line;
  const bool first_pass = options_.pass == Pass::kFirst;
  // A first reading fills only types and the others only values, so the index refers to whichever
  // of the two is in use.
  row.first = static_cast<uint32_t>(first_pass ? batch.types.size() : batch.values.size());
  // The fields as for_each_field() and split_keyvalue_view() cut them, in
  // one walk over the line.
  const char separator = line.find('\t') != std::string_view::npos ? '\t' : ' ';
  // Rare: the values are looked at only in a line with a NUL byte.
  const bool refuse_nul = !options_.nul_bytes_refused.empty() &&
                          std::memchr(line.data(), '\0', line.size()) != nullptr;
  const char* p = line.data() + prefix;
  const char* const end = line.data() + line.size();
  size_t k = 0;
  bool same_keys = true;
  for (;;) {
    while (p != end && *p == separator) ++p;
    if (p == end) break;
    const char* const field = p;
    p = find_byte(p, end, separator);
    const char* const eq = find_byte(field, p, '=');
    const std::string_view key(field, static_cast<size_t>(eq - field));
    std::string_view value = "1";
    // A field without "=" has eq equal to p and keeps "1", while "k=" gives an empty value. Only
    // the first "=" splits, so "k=a=b" gives "a=b".
    if (eq != p) {
      value = std::string_view(eq + 1, static_cast<size_t>(p - eq - 1));
      if (refuse_nul && std::memchr(value.data(), '\0', value.size()) != nullptr) {
        // The rest of the batch is of no use.
        batch.nul_row = batch.rows.size();
        batch.nul_field = k;
        // The row is added although unfinished, because finish() needs its line to report the
        // error.
        batch.rows.push_back(row);
        return;
      }
    }
    // While the keys agree nothing is written. After a row with keys a, b, the row a, c, d differs
    // at its second field: keys is cut to a, and then c and d are added.
    if (same_keys && (k >= keys.size() || keys[k] != key)) {
      same_keys = false;
      // This row's keys replace the last row's from here on.
      keys.resize(k);
    }
    if (!same_keys) keys.push_back(key);
    ++k;
    if (first_pass) {
      batch.types.push_back(FieldSet::detect(value));
    } else {
      batch.values.push_back(options_.numbers ? SqlValue::read(value) : SqlValue::of_text(value));
    }
  }
  // The row ended early but matched so far: after a, b, c, the row a, b leaves just a and b.
  if (same_keys && k != keys.size()) {
    same_keys = false;
    keys.resize(k);
  }
  row.count = static_cast<uint32_t>(k);
  row.same_keys = same_keys;
  // The whole line is compared, marker included, so the same fields behind another marker are no
  // duplicate.
  if (options_.drop_duplicates && row.count > 0) row.duplicate = !lines_.insert(line);
  batch.rows.push_back(row);
}

std::runtime_error RowSource::nul_byte_error(const RowBatch& batch, const RowBatch::Row& row,
                                             size_t field) const {
  const ImportInput& input = inputs_[batch.input];
  // The value and the column name are worked out again from the line, as the row keeps neither.
  // The name is the unique one, so the second field called "a" is reported as "a1" if that name is
  // free.
  return std::runtime_error("Error in " + (input.from_stdin ? std::string("stdin") : input.name) +
                            ":" + std::to_string(batch.line_number(row)) + ": value '" +
                            visible_nul(std::string(field_value(row.line, field))) +
                            "' of column " + visible_nul(unique_names(row.line)[field]) +
                            " holds a NUL byte: " + options_.nul_bytes_refused);
}
