// Reading the inputs of an import: their result lines cut into fields, in
// batches, in input order.
//
// An import without -1 reads its inputs twice: once for the column types,
// once for the rows, so that no more than a few batches are ever held. The
// first reading takes a fingerprint of each file (its device and inode,
// and a hash of every block of kBlockBytes), and copies an input that
// cannot be read twice (standard input, a pipe) into an InputSpool. The
// second reading reads the same bytes again, checks every block against its
// hash before it uses a line of it, and raises "Error reading NAME: changed
// during the import" when a file differs; bytes that a file gained after
// the first reading are left out, as that reading never saw them.
//
// A RowSource may read on a thread of its own, ahead of its consumer, which
// then works on one batch while the next is read; and it may have more
// threads cut the lines of several batches into fields at once (and run a
// digest of the caller's on each), which then reach the consumer in input
// order all the same, with the same rows, line numbers and failures as one
// thread gives. These threads touch only the RowSource, its batches, its
// inputs and the files; they stop when the RowSource goes. Their failures
// reach the consumer through next(), in their place among the batches, as
// the same exceptions. Standard input is always read on the consumer's
// thread.
//
// Once SIGINT or SIGTERM arrived, next() and a read that waits on a pipe or
// terminal raise Interrupted (see util/interrupt.h), on whichever thread
// reads; the threads leave the signals themselves to the consumer's.
#ifndef ZARQUEL_IMPORTER_ROW_SOURCE_H_
#define ZARQUEL_IMPORTER_ROW_SOURCE_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "importer/batch_columns.h"
#include "importer/field_set.h"
#include "importer/line_set.h"
#include "sql/sql_value.h"

// The bytes of an input that cannot be read twice: in a temporary file that
// is removed at once (under $TMPDIR, else /tmp), or in memory where such a
// file cannot be made or written.
class InputSpool {
 public:
  InputSpool() = default;
  ~InputSpool();
  InputSpool(const InputSpool&) = delete;
  InputSpool& operator=(const InputSpool&) = delete;

  // Appends `size` bytes.
  void append(const char* data, size_t size);
  // Reads up to `size` bytes from `offset` on; returns how many (0 at the
  // end). Raises "Error reading <temporary file>: reason" on a read error.
  size_t read(uint64_t offset, char* data, size_t size) const;

 private:
  // Moves what the file holds into memory and leaves the file.
  void fall_back_to_memory();

  int fd_ = -1;
  std::string path_;
  bool in_memory_ = false;
  std::string memory_;
  uint64_t size_ = 0;
};

// One input of an import, with what its first reading found out.
struct ImportInput {
  std::string name;  // The file name; empty for standard input.
  bool from_stdin = false;

  // Filled by the first of two readings.
  bool readable = false;
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t bytes = 0;
  std::vector<uint64_t> block_hashes;
  std::unique_ptr<InputSpool> spool;
};

// Rows of result lines, and what happened after them. On cache lines of its
// own: a reading thread writes to it for every value while its consumer
// works on the objects around it.
struct alignas(64) RowBatch {
  enum Event {
    kNone,         // More batches follow.
    kInputEnd,     // Input `input` ends after these rows.
    kInputFailed,  // Input `input` could not be opened: `error`.
    kEnd,          // Every input has ended.
  };
  struct Row {
    // Without its line end: a line feed, or a carriage return and a line
    // feed (also a carriage return that ends the last line of an input).
    std::string_view line;
    uint32_t first = 0;     // Index of its first field in values / types.
    uint32_t count = 0;     // Its number of fields, 0 for none.
    // Whether its keys are those of the row before it, in order.
    bool same_keys = false;
    // With duplicate dropping: whether an earlier row had the same line.
    bool duplicate = false;
  };

  std::vector<Row> rows;
  // The value of every field (not in the first of two readings), with its
  // number when the source was asked for numbers.
  std::vector<SqlValue> values;
  // The type of every field's value (in the first of two readings only).
  std::vector<FieldSet::fieldtype> types;
  // What the digest of RowSource::Options made of the rows, if there is one.
  BatchColumns columns;
  Event event = kNone;
  // The input of the rows and of the event (not of kEnd).
  size_t input = 0;
  int error = 0;
  // The number, from 1, of the line of that input that `text` begins with.
  uint64_t first_line = 1;
  // The lines and bytes of this reading so far, over every input, up to the
  // end of these rows.
  uint64_t lines_read = 0;
  uint64_t bytes_read = 0;

  // The bytes that the lines lie in: `size` of them, which end in a line
  // feed unless the input ends there.
  std::unique_ptr<char[]> text;
  size_t size = 0;
  size_t capacity = 0;
  // The lines in `text`.
  uint64_t lines = 0;

  // The number, from 1, of the line of `row` in its input. Counts the line
  // feeds before it in `text`, from the row asked for last when `row` comes
  // after it.
  uint64_t line_number(const Row& row) const;

  // Where line_number() counted to, and the number of the line there; null
  // until it counts in this batch's text.
  mutable const char* counted_to = nullptr;
  mutable uint64_t counted_line = 0;

  // Where cutting stopped at a value with a NUL byte that must be refused:
  // the row (the last of `rows`) and its field; npos for none.
  static constexpr size_t npos = static_cast<size_t>(-1);
  size_t nul_row = npos;
  size_t nul_field = 0;
};

class RowSource {
 public:
  // The bytes read at a time, and hashed together.
  static constexpr size_t kBlockBytes = size_t{1} << 18;

  enum class Pass {
    kFirst,   // First of two readings: fingerprints and spools.
    kSecond,  // Second reading: the inputs readable in the first, checked.
    kOnly,    // A single reading.
  };
  struct Options {
    Pass pass = Pass::kOnly;
    bool all_lines = false;        // Lines without a marker too (-a).
    bool numbers = false;          // SqlValue::read() on every value.
    bool drop_duplicates = false;  // Mark repeated lines (-d).
    bool thread = false;           // Read on a thread of its own.
    // With `thread`, and not with drop_duplicates: the threads beside the
    // reading one that cut lines into fields, a batch each at a time; 0
    // leaves the cutting to the reading thread.
    unsigned cutters = 0;
    // Where the values go cannot hold a NUL byte: why, for the error that a
    // line giving a field such a value raises, "Error in FILE:LINE: value
    // '...' of column NAME holds a NUL byte: " + this. Empty where they can.
    std::string nul_bytes_refused;
    // Called for every batch with rows once they are cut, on the thread that
    // cut them: it may write to that batch (RowBatch::columns) and read what
    // stays unchanged during the reading, but nothing else. What it raises
    // comes out of next() in the batch's place. The batch's line numbers,
    // lines_read and the same_keys of its first row are not known yet.
    std::function<void(RowBatch&)> digest;
  };

  // Cutting threads that pay off on this machine.
  static unsigned default_cutters();

  // Reads `inputs`, which must outlive this object; standard input, if
  // there, is never read on a thread.
  RowSource(std::vector<ImportInput>& inputs, const Options& options);
  ~RowSource();
  RowSource(const RowSource&) = delete;
  RowSource& operator=(const RowSource&) = delete;

  // The next batch, valid until the next call; not to be called after
  // kEnd. Raises what reading raised.
  const RowBatch& next();

 private:
  // A batch and how far it has got.
  struct Slot {
    RowBatch batch;
    bool cut = false;
    // What reading, the check of its blocks or the digest raised; delivered
    // in the batch's place.
    std::exception_ptr failure;
    // The blocks read into the text, after the `blocks_at` bytes that the
    // batch before cut off: the number of the first in its input, how many,
    // and where they end; whether they are to be hashed (first reading) or
    // checked against their hashes (second); their hashes.
    size_t blocks_at = 0;
    size_t first_block = 0;
    size_t blocks = 0;
    size_t blocks_end = 0;
    bool hashed = false;
    std::vector<uint64_t> block_hashes;
  };

  // Reads into `slot` the text up to the last line feed of one or more
  // blocks, or an event; returns false after the last one (kEnd).
  bool read(Slot& slot);
  // Opens input index_; false when it cannot be read (an event in `batch`,
  // or nothing for an input that the second reading skips).
  bool open_input(RowBatch& batch);
  // Reads the next block of the open input to `data`; 0 at its end.
  size_t read_block(char* data);
  void end_input(RowBatch& batch);
  void close_file();
  // Hashes or checks the blocks of `slot`, cuts its text into rows and runs
  // the digest on them.
  void cut(Slot& slot);
  void add_line(RowBatch& batch, std::string_view line, std::vector<std::string_view>& keys);
  // In input order, once cut: numbers the lines of `slot`, compares the
  // keys of its first row with those of the row before, and raises what
  // went wrong in it.
  void finish(Slot& slot);
  // The error of field `field` of `row`, whose `value` holds a NUL byte.
  std::runtime_error nul_byte_error(const RowBatch& batch, const RowBatch::Row& row,
                                    size_t field) const;
  // Reads (and cuts, without cutters) batches on the reading thread.
  void run_reader();
  void run_cutter();
  // Stops and joins the threads.
  void stop_threads();

  std::vector<ImportInput>& inputs_;
  const Options options_;

  // The input being read.
  size_t index_ = 0;
  bool open_ = false;
  bool spooling_ = false;
  bool at_end_ = false;
  int fd_ = -1;
  uint64_t offset_ = 0;
  size_t block_ = 0;
  // The bytes of this reading so far.
  uint64_t bytes_read_ = 0;
  // The start of a line that the last block cut off.
  std::string carry_;
  LineSet lines_;

  // Kept by finish(): the lines of the input of the batch before, the lines
  // of this reading so far, and the keys of the last row.
  uint64_t input_lines_ = 0;
  uint64_t lines_read_ = 0;
  std::vector<std::string> last_keys_;

  std::vector<std::unique_ptr<Slot>> slots_;
  bool threaded_ = false;
  std::thread reader_;
  std::vector<std::thread> cutters_;
  std::mutex mutex_;
  std::condition_variable ready_cv_;
  std::condition_variable free_cv_;
  std::condition_variable cut_cv_;
  // Slots read, in input order, and those of them to be cut.
  std::deque<Slot*> read_;
  std::deque<Slot*> to_cut_;
  std::vector<Slot*> free_;
  Slot* current_ = nullptr;
  bool stop_ = false;
};

#endif  // ZARQUEL_IMPORTER_ROW_SOURCE_H_
