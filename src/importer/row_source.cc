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

// Whether `a` and `b` hold the same bytes; inline, as keys are short.
bool same_bytes(const std::string& a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const char* const x = a.data();
  const char* const y = b.data();
  for (size_t i = 0; i < b.size(); ++i) {
    if (x[i] != y[i]) return false;
  }
  return true;
}

// Makes room for `size` bytes in batch.text, keeping the first `keep`.
void reserve_text(RowBatch& batch, size_t size, size_t keep) {
  if (size <= batch.capacity) return;
  const size_t capacity = std::max(size, batch.capacity * 2);
  std::unique_ptr<char[]> text(new char[capacity]);
  if (keep > 0) std::memcpy(text.get(), batch.text.get(), keep);
  batch.text = std::move(text);
  batch.capacity = capacity;
}

}  // namespace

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
  if (fd_ >= 0) ::close(fd_);
}

void InputSpool::append(const char* data, size_t size) {
  if (size == 0) return;
  if (!in_memory_ && fd_ < 0) {
    const char* dir = std::getenv("TMPDIR");
    std::string path = (dir != nullptr && *dir != '\0' ? std::string(dir) : "/tmp") +
                       "/zarquel-input-XXXXXX";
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
        size_ += static_cast<uint64_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        // A full or limited file system: keep the bytes in memory instead.
        fall_back_to_memory();
        break;
      }
    }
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

RowSource::RowSource(std::vector<ImportInput>& inputs, const Options& options)
    : inputs_(inputs), options_(options) {
  bool thread = options.thread;
  for (const ImportInput& input : inputs) {
    if (input.from_stdin && options.pass != Pass::kSecond) thread = false;
  }
  if (thread) {
    for (size_t i = 0; i < kBatches; ++i) {
      batches_.push_back(std::make_unique<RowBatch>());
      free_.push_back(batches_.back().get());
    }
    try {
      // Signals reach the consumer's thread, which stops the run.
      const InterruptsBlocked blocked;
      thread_ = std::thread([this] { run(); });
      threaded_ = true;
    } catch (const std::system_error&) {
      // No thread to be had: read on the consumer's.
      free_.clear();
      batches_.resize(1);
    }
  } else {
    batches_.push_back(std::make_unique<RowBatch>());
  }
}

RowSource::~RowSource() {
  if (threaded_) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    free_cv_.notify_all();
    thread_.join();
  }
  close_file();
}

const RowBatch& RowSource::next() {
  check_interrupt();
  if (!threaded_) {
    produce(*batches_.front());
    return *batches_.front();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (current_ != nullptr) {
    free_.push_back(current_);
    current_ = nullptr;
    free_cv_.notify_one();
  }
  ready_cv_.wait(lock, [this] { return !ready_.empty(); });
  current_ = ready_.front();
  ready_.pop_front();
  if (current_ == nullptr) std::rethrow_exception(failure_);
  return *current_;
}

void RowSource::run() {
  for (;;) {
    RowBatch* batch = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      free_cv_.wait(lock, [this] { return stop_ || !free_.empty(); });
      if (stop_) return;
      batch = free_.back();
      free_.pop_back();
    }
    bool more = false;
    try {
      more = produce(*batch);
    } catch (...) {
      const std::lock_guard<std::mutex> lock(mutex_);
      failure_ = std::current_exception();
      free_.push_back(batch);
      batch = nullptr;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ready_.push_back(batch);
    }
    ready_cv_.notify_one();
    if (!more) return;
  }
}

bool RowSource::produce(RowBatch& batch) {
  batch.rows.clear();
  batch.values.clear();
  batch.types.clear();
  batch.counted_to = nullptr;
  batch.event = RowBatch::kNone;
  batch.lines_read = lines_read_;
  batch.bytes_read = bytes_read_;
  while (!open_) {
    if (index_ == inputs_.size()) {
      batch.event = RowBatch::kEnd;
      return false;
    }
    if (!open_input(batch)) {
      ++index_;
      if (batch.event != RowBatch::kNone) return true;
    }
  }
  batch.input = index_;
  batch.first_line = input_lines_ + 1;

  // The cut-off line first, then blocks until one brings a line feed.
  size_t used = carry_.size();
  reserve_text(batch, used + kBlockBytes, 0);
  if (used > 0) std::memcpy(batch.text.get(), carry_.data(), used);
  for (;;) {
    reserve_text(batch, used + kBlockBytes, used);
    const size_t got = read_block(batch.text.get() + used);
    if (got == 0) {
      add_lines(batch, used, true);
      carry_.clear();
      end_input(batch);
      batch.lines_read = lines_read_;
      batch.bytes_read = bytes_read_;
      return true;
    }
    const bool line_feed = std::memchr(batch.text.get() + used, '\n', got) != nullptr;
    used += got;
    if (line_feed) break;
  }
  size_t complete = used;
  while (batch.text[complete - 1] != '\n') --complete;
  add_lines(batch, complete, false);
  carry_.assign(batch.text.get() + complete, used - complete);
  batch.lines_read = lines_read_;
  batch.bytes_read = bytes_read_;
  return true;
}

bool RowSource::open_input(RowBatch& batch) {
  ImportInput& input = inputs_[index_];
  offset_ = 0;
  block_ = 0;
  input_lines_ = 0;
  at_end_ = false;
  spooling_ = false;
  if (options_.pass == Pass::kSecond) {
    if (!input.readable) return false;
    if (input.spool == nullptr) {
      fd_ = ::open(input.name.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd_ < 0) throw std::runtime_error(read_error_message(input.name, errno));
      struct stat st = {};
      if (::fstat(fd_, &st) != 0 || static_cast<uint64_t>(st.st_dev) != input.device ||
          static_cast<uint64_t>(st.st_ino) != input.inode)
        throw changed_error(input.name);
    }
    open_ = true;
    return true;
  }

  if (options_.pass == Pass::kFirst) {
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
      got = read_fully(fd_, data, want, false, input.name);
      if (got < want || (got > 0 && (block_ >= input.block_hashes.size() ||
                                     hash_bytes(data, got) != input.block_hashes[block_])))
        throw changed_error(input.name);
    }
  } else if (input.from_stdin) {
    got = read_fully(STDIN_FILENO, data, kBlockBytes, true, input.name);
  } else {
    got = read_fully(fd_, data, kBlockBytes, true, input.name);
  }
  // A short block is the last: what a file gains later belongs to no block.
  if (got < kBlockBytes) at_end_ = true;
  if (options_.pass == Pass::kFirst && got > 0) {
    if (spooling_) {
      input.spool->append(data, got);
    } else {
      input.block_hashes.push_back(hash_bytes(data, got));
    }
  }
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

void RowSource::add_lines(RowBatch& batch, size_t size, bool last) {
  const char* const text = batch.text.get();
  size_t begin = 0;
  uint64_t lines = 0;
  while (begin < size) {
    const void* const found = std::memchr(text + begin, '\n', size - begin);
    if (found == nullptr) {
      if (last) {
        add_line(batch, line_before_end(text, begin, size));
        ++lines;
      }
      break;
    }
    const size_t end = static_cast<size_t>(static_cast<const char*>(found) - text);
    add_line(batch, line_before_end(text, begin, end));
    ++lines;
    begin = end + 1;
  }
  input_lines_ += lines;
  lines_read_ += lines;
}

void RowSource::add_line(RowBatch& batch, std::string_view line) {
  const size_t prefix = result_prefix(line);
  if (!options_.all_lines && prefix == 0) return;
  RowBatch::Row row;
  row.line = line;
  const bool first_pass = options_.pass == Pass::kFirst;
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
    while (p != end && *p != separator && *p != '=') ++p;
    const std::string_view key(field, static_cast<size_t>(p - field));
    std::string_view value = "1";
    if (p != end && *p == '=') {
      const char* const start = ++p;
      while (p != end && *p != separator) ++p;
      value = std::string_view(start, static_cast<size_t>(p - start));
      if (refuse_nul && std::memchr(value.data(), '\0', value.size()) != nullptr)
        throw nul_byte_error(batch, row, k, value);
    }
    if (same_keys && (k >= last_keys_.size() || !same_bytes(last_keys_[k], key))) {
      same_keys = false;
      // This row's keys replace the last row's from here on.
      last_keys_.resize(k);
    }
    if (!same_keys) last_keys_.emplace_back(key);
    ++k;
    if (first_pass) {
      batch.types.push_back(FieldSet::detect(value));
    } else {
      batch.values.push_back(options_.numbers ? SqlValue::read(value) : SqlValue::of_text(value));
    }
  }
  if (same_keys && k != last_keys_.size()) {
    same_keys = false;
    last_keys_.resize(k);
  }
  row.count = static_cast<uint32_t>(k);
  row.same_keys = same_keys;
  if (options_.drop_duplicates && row.count > 0) row.duplicate = !lines_.insert(line);
  batch.rows.push_back(row);
}

std::runtime_error RowSource::nul_byte_error(const RowBatch& batch, const RowBatch::Row& row,
                                             size_t field, std::string_view value) const {
  const ImportInput& input = inputs_[index_];
  return std::runtime_error("Error in " + (input.from_stdin ? std::string("stdin") : input.name) +
                            ":" + std::to_string(batch.line_number(row)) + ": value '" +
                            visible_nul(std::string(value)) + "' of column " +
                            visible_nul(unique_names(row.line)[field]) + " holds a NUL byte: " +
                            options_.nul_bytes_refused);
}
