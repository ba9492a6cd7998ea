// A sign of life for long imports: one line on a terminal, rewritten in place,
// with the lines read so far and the rate of reading.
//
// The line shows up once the import has run for kDelay and changes at most
// every kInterval; it reads "LABEL: N lines, R MB/s" in a first reading and
// "LABEL: N of M lines, R MB/s" in a second one that knows its total, R
// being the bytes of that reading over its time so far. clear() blanks it out
// ("\r", blanks, "\r") before any other message and at the end. A hidden
// progress writes nothing at all: the importer shows it only when standard
// error is a terminal.
#ifndef ZARQUEL_IMPORTER_IMPORT_PROGRESS_H_
#define ZARQUEL_IMPORTER_IMPORT_PROGRESS_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

class ImportProgress {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr std::chrono::milliseconds kDelay{1000};
  static constexpr std::chrono::milliseconds kInterval{250};

  // Hidden until show().
  explicit ImportProgress(std::ostream& out) : out_(out) {}
  ~ImportProgress() { clear(); }
  ImportProgress(const ImportProgress&) = delete;
  ImportProgress& operator=(const ImportProgress&) = delete;

  // From `now` on, the import runs under `label`; the line is shown only
  // when `shown`.
  void show(const std::string& label, bool shown, Clock::time_point now = Clock::now());

  // A reading of the inputs begins; `total` lines are to be read (0: not
  // known).
  void begin_reading(uint64_t total, Clock::time_point now = Clock::now());

  // The reading has got to `lines` lines and `bytes` bytes. Cheap while
  // hidden; else one look at the clock.
  void update(uint64_t lines, uint64_t bytes) {
    if (shown_) update_at(lines, bytes, Clock::now());
  }
  void update_at(uint64_t lines, uint64_t bytes, Clock::time_point now);

  // Blanks out the line, if it is there.
  void clear();

 private:
  std::ostream& out_;
  bool shown_ = false;
  std::string label_;
  Clock::time_point start_;
  Clock::time_point reading_start_;
  uint64_t total_ = 0;
  // When the line was written last; whether it is there, and its width.
  Clock::time_point drawn_at_;
  bool drawn_ = false;
  size_t width_ = 0;
};

#endif  // ZARQUEL_IMPORTER_IMPORT_PROGRESS_H_
