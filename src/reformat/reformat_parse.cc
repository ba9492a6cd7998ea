// Parsing of the REFORMAT(...) clause: the scanners, the keys and the number
// lists of row and column items.
#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <stdexcept>

#include "reformat/reformat.h"
#include "util/strings.h"

namespace {

// Turns the text of a REFORMAT clause into the settings that prepare() and format() work from.
// parse_query() cuts the clause from the query and hands its inside to parse_format(), which loops
// over the keys: a cell key goes to the top-level Line, while a row or column item fills a Line of
// its own that is merged into the maps and kept in items_. The scanners share one position that
// only moves forward, so an item must be read in the order key, number list, value. A refused key
// or value raises and ends the parse.
bool is_key_char(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void skip_blanks(Reformat::Pos& pos, Reformat::Pos end) {
  while (pos != end && is_blank(*pos)) ++pos;
}

// `pos` is just after an opening "("; returns the text up to its matching ")"
// and moves past that ")".
std::string read_parenthesized(Reformat::Pos& pos, Reformat::Pos end) {
  // Nested pairs stay in the result: for "a(b)c)" the depth goes to 1 and back to 0, the last ")"
  // ends the loop, and "a(b)c" is returned.
  const Reformat::Pos start = pos;
  int depth = 0;
  for (; pos != end; ++pos) {
    if (*pos == '(') {
      ++depth;
    } else if (*pos == ')') {
      if (depth == 0) break;
      --depth;
    }
  }
  if (pos == end) throw std::runtime_error("Unbalanced parentheses in REFORMAT() clause.");
  std::string inner(start, pos);
  ++pos;
  return inner;
}

// The value after an optional "=" and blanks.
std::string read_value(Reformat::Pos& pos, Reformat::Pos end) {
  if (pos != end && *pos == '(') {
    ++pos;
    return read_parenthesized(pos, end);
  }
  // Only a value in parentheses can hold blanks. This run is empty when nothing is left, so "min"
  // as the last key gets the value "".
  const Reformat::Pos start = pos;
  while (pos != end && !is_blank(*pos)) ++pos;
  return std::string(start, pos);
}

// A signed decimal integer in [low, high] taking up all of `text`.
bool parse_int(const std::string& text, int64_t low, int64_t high, int32_t& out) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  // Summed in 64 bits without its sign, so that "-2147483648" passes when low is INT32_MIN,
  // although its magnitude does not fit an int32_t.
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    if (!is_digit(text[i])) return false;
    value = value * 10 + (text[i] - '0');
    if (value > INT64_C(1) << 40) return false;  // Far outside any range; stops overflow.
  }
  if (negative) value = -value;
  if (value < low || value > high) return false;
  // Written only on success; a refused text leaves the caller's field as it was.
  out = static_cast<int32_t>(value);
  return true;
}

void cell_value_error(const std::string& what, const std::string& key, const std::string& value) {
  throw std::runtime_error("Invalid cell-level " + what + " format: " + key + "=" + value);
}

// Reads an unsigned 32-bit number at list[i]; moves i past its digits.
uint32_t read_list_number(const std::string& list, size_t& i) {
  const size_t start = i;
  uint64_t value = 0;
  for (; i < list.size() && is_digit(list[i]); ++i) {
    value = value * 10 + static_cast<uint64_t>(list[i] - '0');
    if (value > UINT32_MAX) throw std::runtime_error("Error parsing number in range " + list);
  }
  if (i == start) {
    // No digits: a missing number before ",", "-" or the end, or a stray
    // character.
    if (i == list.size() || list[i] == ',' || list[i] == '-')
      throw std::runtime_error("Error parsing number in range " + list);
    throw std::runtime_error("Invalid character in number of range " + list);
  }
  return static_cast<uint32_t>(value);
}

void skip_list_blanks(const std::string& list, size_t& i) {
  while (i < list.size() && is_blank(list[i])) ++i;
}

// Raises when `count` numbers named so far exceed the limit.
void check_count(uint64_t count, const std::string& list) {
  if (count > Reformat::kMaxListedNumbers)
    throw std::runtime_error("Too many numbers in range " + list);
}

}  // namespace

// ---------------------------------------------------------------- scanners

bool Reformat::parse_keyword(Pos& pos, Pos end, std::string& key) {
  skip_blanks(pos, end);
  if (pos == end) return false;
  const Pos start = pos;
  while (pos != end && is_key_char(*pos)) ++pos;
  // An empty key leaves `pos` where it is. The loops over keys still end, because
  // Cell::parse_keyformat() raises for an empty key as for any unknown one.
  key.assign(start, pos);
  return true;
}

std::string Reformat::parse_keyvalue(Pos& pos, Pos end) {
  skip_blanks(pos, end);
  if (pos != end && *pos == '=') {
    ++pos;
    skip_blanks(pos, end);
  }
  return read_value(pos, end);
}

// Needing the "=" lets a key stand alone: in "group round=2" the word after "group" is the next
// key, not its value. The blanks skipped before returning false do no harm, since parse_keyword()
// skips them too.
bool Reformat::parse_keyvalue(Pos& pos, Pos end, std::string& value) {
  skip_blanks(pos, end);
  if (pos == end || *pos != '=') return false;
  ++pos;
  skip_blanks(pos, end);
  value = read_value(pos, end);
  return true;
}

// Blanks do not end the list, so "rows 0-2, 5=(...)" yields "0-2, 5". An item with neither "=" nor
// "(" takes the whole remaining text as its list.
std::string Reformat::parse_keyargument(Pos& pos, Pos end) {
  skip_blanks(pos, end);
  const Pos start = pos;
  while (pos != end && *pos != '=' && *pos != '(') ++pos;
  return std::string(start, pos);
}

Reformat::NumberList Reformat::parse_numbers(const std::string& list) {
  NumberList result;
  uint64_t named = 0;
  size_t i = 0;
  skip_list_blanks(list, i);
  if (i == list.size()) return result;
  // An open item: "*", or "N-" followed by "," or the end.
  const auto open_from = [&result](uint32_t from) {
    // Several open items merge into the one that starts lowest: "7-,3-" gives from = 3, which
    // covers both.
    result.from = result.open() ? std::min<int64_t>(result.from, from) : from;
  };
  for (;;) {
    skip_list_blanks(list, i);
    if (i < list.size() && list[i] == '*') {
      ++i;
      open_from(0);
      skip_list_blanks(list, i);
    } else {
      const uint32_t first = read_list_number(list, i);
      skip_list_blanks(list, i);
      uint32_t last = first;
      bool open = false;
      if (i < list.size() && list[i] == '-') {
        ++i;
        skip_list_blanks(list, i);
        open = i == list.size() || list[i] == ',';
        if (!open) {
          last = read_list_number(list, i);
          if (last < first) throw std::runtime_error("Invalid negative range in numbers " + list);
          skip_list_blanks(list, i);
        }
      }
      if (open) {
        open_from(first);
      } else {
        // For "0-2, 5" this adds 3 and then 1. The count is checked before the loop below, so a
        // huge range is refused before anything is inserted.
        named += uint64_t{last} - first + 1;  // Repeats count, so the work stays bounded.
        check_count(named, list);
        // The counter is 64 bits wide because `last` may be UINT32_MAX; a 32-bit one would wrap to
        // 0 and never end the loop.
        for (uint64_t n = first; n <= last; ++n) result.numbers.insert(static_cast<uint32_t>(n));
      }
    }
    if (i == list.size()) return result;
    if (list[i] != ',') throw std::runtime_error("Invalid character in number of range " + list);
    ++i;
  }
}

// ---------------------------------------------------------------- settings

void Reformat::Cell::apply(const Cell& other) {
  // The digits travel with the mode rather than being tested themselves, since negative ones are
  // valid: "round=-1" turns 15 into 20.
  if (other.round != 0) {
    round = other.round;
    round_digits = other.round_digits;
  }
  if (other.precision >= 0) precision = other.precision;
  if (other.width >= 0) width = other.width;
  if (other.digits >= 0) digits = other.digits;
  if (!other.group.empty()) group = other.group;
  if (other.escape != 0) escape = other.escape;
}

bool Reformat::Cell::parse_keyformat(const std::string& key, Pos& pos, Pos end) {
  if (key == "floor") {
    round = 1;
  } else if (key == "ceil") {
    round = 2;
  } else if (key == "round") {
    const std::string value = parse_keyvalue(pos, end);
    if (value == "floor") {
      round = 1;
    } else if (value == "ceil") {
      round = 2;
    } else {
      if (!parse_int(value, -kMaxFieldValue, kMaxFieldValue, round_digits))
        cell_value_error("round", key, value);
      round = 3;
    }
  } else if (key == "precision" || key == "width" || key == "digits") {
    const std::string value = parse_keyvalue(pos, end);
    int32_t& field = key == "precision" ? precision : key == "width" ? width : digits;
    const bool any = key == "digits";  // Checked when a cell is formatted.
    if (!parse_int(value, any ? INT32_MIN : -kMaxFieldValue, any ? INT32_MAX : kMaxFieldValue,
                   field))
      cell_value_error(key, key, value);
  } else if (key == "group") {
    std::string value;
    // An empty value ("group=()") equals "not set", so in a row or column it does not switch off a
    // group set at the top level.
    group = parse_keyvalue(pos, end, value) ? value : ",";
  } else if (key == "escape") {
    std::string value;
    if (!parse_keyvalue(pos, end, value)) {
      escape = 2;
    } else if (value.empty()) {
      // Stored as 1 rather than 0 so that a row or column can override an escape switched on at a
      // wider level; apply() skips 0.
      escape = 1;
    } else {
      cell_value_error("escape", key, value);
    }
  } else {
    throw std::runtime_error("Invalid cell-level key: " + key);
  }
  return true;
}

Reformat::Line::Line() : min_value(DBL_MAX), max_value(-DBL_MAX) {}

void Reformat::Line::apply(const Line& other) {
  Cell::apply(other);
  // The extreme must come with the mode, because format() compares a cell with the merged line's
  // text. A column with mode 1 thus replaces a row's bold minimum and leaves it unmarked.
  if (other.min_mode != 0) {
    min_mode = other.min_mode;
    min_value = other.min_value;
    min_text = other.min_text;
  }
  if (other.max_mode != 0) {
    max_mode = other.max_mode;
    max_value = other.max_value;
    max_text = other.max_text;
  }
}

bool Reformat::Line::readdata() const {
  return min_mode == 2 || min_mode == 3 || max_mode == 2 || max_mode == 3;
}

uint32_t Reformat::Line::parse_minmax(const std::string& key, const std::string& value) {
  if (value.empty()) return 1;
  if (value == "bold" || value == "bf") return 2;
  if (value == "emph" || value == "em") return 3;
  throw std::runtime_error("Invalid formatting for row/column key " + key + ": " + value);
}

bool Reformat::Line::parse_keyformat(const std::string& key, Pos& pos, Pos end) {
  if (key == "min" || key == "minimum") {
    min_mode = parse_minmax(key, parse_keyvalue(pos, end));
    return true;
  }
  if (key == "max" || key == "maximum") {
    max_mode = parse_minmax(key, parse_keyvalue(pos, end));
    return true;
  }
  // Row and column keys are unknown to Cell, so an item nested inside another item raises here.
  return Cell::parse_keyformat(key, pos, end);
}

void Reformat::Line::parse_format(const std::string& content) {
  Pos pos = content.begin();
  std::string key;
  while (parse_keyword(pos, content.end(), key)) parse_keyformat(key, pos, content.end());
}

// ---------------------------------------------------------------- clause

void Reformat::parse_format(const std::string& content) {
  Pos pos = content.begin();
  const Pos end = content.end();
  std::string key;
  uint64_t named = 0;  // Numbers named by all row and column items.
  while (parse_keyword(pos, end, key)) {
    const bool is_col = key == "col" || key == "cols" || key == "column" || key == "columns";
    const bool is_row = key == "row" || key == "rows";
    if (key == "header") {
      header = true;
      continue;
    }
    if (!is_col && !is_row) {
      top.parse_keyformat(key, pos, end);
      continue;
    }
    const std::string list = parse_keyargument(pos, end);
    NumberList numbers = parse_numbers(list);
    Line line;
    line.parse_format(parse_keyvalue(pos, end));
    std::map<uint32_t, Line>& target = is_col ? cols : rows;
    named += numbers.numbers.size();
    check_count(named, list);
    // An open list such as "*" has no numbers here, as the table's size is not known yet; its
    // settings reach the maps when prepare() replays items_.
    for (const uint32_t n : numbers.numbers) target[n].apply(line);
    // Closed items are kept as well, because that replay clears both maps and merges every item
    // again in clause order. The moves come last, after the list and the line have been used.
    items_.push_back({is_col, std::move(numbers), std::move(line)});
  }
}

void Reformat::parse_query(std::string& query) {
  static const std::string kWord = "REFORMAT";
  // The match is case-sensitive and starts at the first character; a query with a blank in front
  // is left untouched.
  if (query.compare(0, kWord.size(), kWord) != 0) return;
  Pos pos = query.cbegin() + static_cast<std::ptrdiff_t>(kWord.size());
  skip_blanks(pos, query.cend());
  if (pos == query.cend() || *pos != '(')
    throw std::runtime_error("Invalid REFORMAT clause: no parentheses");
  ++pos;
  const std::string content = read_parenthesized(pos, query.cend());
  // Copied before `query` is assigned, which would invalidate `pos`. As the assignment comes last,
  // a clause that raises leaves `query` whole.
  const std::string rest(pos, query.cend());
  parse_format(trim_spaces(content));
  query = trim_spaces(rest);
}
