/*
 * Keeps one status line up to date by starting each write with a carriage return and ending
 * without a newline. show() restarts both clocks, begin_reading() only the one behind the rate, so
 * the initial delay is not served again for a second reading. update_at() draws and clear()
 * erases, sharing drawn_ and width_.
 */
#include "importer/import_progress.h"

#include <algorithm>
#include <cstdio>

void ImportProgress::show(const std::string& label, bool shown, Clock::time_point now) {
  clear();
  label_ = label;
  shown_ = shown;
  start_ = now;
  reading_start_ = now;
  total_ = 0;
}

void ImportProgress::begin_reading(uint64_t total, Clock::time_point now) {
  reading_start_ = now;
  total_ = total;
}

void ImportProgress::update_at(uint64_t lines, uint64_t bytes, Clock::time_point now) {
  if (!shown_ || now - start_ < kDelay) return;
  // At most every kInterval; a line blanked out for a message comes back at
  // the next update.
  if (drawn_ && now - drawn_at_ < kInterval) return;
  const double seconds = std::chrono::duration<double>(now - reading_start_).count();
  // No elapsed time gives 0.0 instead of a division by zero; 5,000,000 bytes in 2 seconds give
  // 2.5.
  const double rate = seconds > 0 ? static_cast<double>(bytes) / 1e6 / seconds : 0.0;
  char text[128];
  if (total_ > 0) {
    std::snprintf(text, sizeof text, "%llu of %llu lines, %.1f MB/s",
                  static_cast<unsigned long long>(lines), static_cast<unsigned long long>(total_),
                  rate);
  } else {
    std::snprintf(text, sizeof text, "%llu lines, %.1f MB/s",
                  static_cast<unsigned long long>(lines), rate);
  }
  std::string line = label_ + ": " + text;
  const size_t width = line.size();
  // Blanks over what a longer line before left.
  if (width < width_) line.append(width_ - width, ' ');
  out_ << '\r' << line << std::flush;
  // After lines of 40 and 38 characters this stays 40, the width clear() must blank.
  width_ = std::max(width, width_);
  drawn_ = true;
  drawn_at_ = now;
}

void ImportProgress::clear() {
  if (!drawn_) return;
  out_ << '\r' << std::string(width_, ' ') << '\r' << std::flush;
  drawn_ = false;
  width_ = 0;
}
