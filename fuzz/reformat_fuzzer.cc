// Fuzz target for the REFORMAT clause. The first input byte chooses what the rest is:
//   0: the inside of a clause, parsed from "REFORMAT(" + rest + ") SELECT * FROM cells";
//   1: a whole query text, which need not begin with a clause;
//   2: a row or column number list.
// A parsed clause then formats every cell of a small fixed result, and a few more cell texts
// at row and column numbers taken from the input. Parse errors are std::runtime_error; so is
// the "digits" refusal of format(), and no other error may come from it. Invariants:
// - parse_query leaves a query without a clause as it is, and cuts a clause to a trimmed tail
//   of the text;
// - a text that is not one decimal number a double can hold ("nan", "1e999", "7 ", ...) is
//   written unchanged and never marked;
// - a number list names at most Reformat::kMaxListedNumbers numbers.
#include <cstddef>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_harness.h"
#include "latex/latex_text.h"
#include "reformat/reformat.h"
#include "sql/sql_database.h"
#include "util/numbers.h"

namespace {

// Cells are marked and escaped as LaTeX documents get them.
const LatexCellMarkup kMarkup;

// Four rows of five columns: integers, decimals, negative and large numbers, texts that
// almost read as numbers, an empty text and NULL.
const char kCells[] =
    "SELECT * FROM (VALUES"
    " (1, 2.5, -3, 'quick', 1234567.891),"
    " (10, 0.5, 0, '7 ', 1e300),"
    " (-7, 0.75, 42, 'nan', ''),"
    " (5000, 1e-9, NULL, '1e999', 99999999999999999999))";

// Texts written as they are whatever the clause says.
const char* const kNotNumbers[] = {"nan",  "inf", "-inf", "1e999", "7 ", "",    "1,5",
                                   "0x10", ".",   "+",    "1e",    "e5", "--1", "1 2"};

// Cell texts that do read as numbers.
const char* const kNumbers[] = {"0",      "-0",      "  12",      "\t3.5",
                                "1e308",  "-1e-308", "4.94e-324", "123456789012345678",
                                "0.0005", "+9"};

void check_format_error(const std::runtime_error& e) {
  const std::string what = e.what();
  FUZZ_CHECK(what == "Error, currently only digits=3 is implemented.");
}

void format_cells(const Reformat& fmt, const SqlQueryRef& result, uint32_t row, uint32_t col) {
  for (unsigned int r = 0; r < result->num_rows(); ++r) {
    for (unsigned int c = 0; c < result->num_cols(); ++c) {
      const std::string text = result->text(r, c);
      try {
        const std::string written =
            fmt.format(static_cast<int>(r), static_cast<int>(c), text, kMarkup);
        double v = 0;
        if (text.empty() || !parse_decimal_number(text, v)) FUZZ_CHECK(written == text);
      } catch (const std::runtime_error& e) {
        check_format_error(e);
      }
    }
  }
  const int at_row = static_cast<int>(row);
  const int at_col = static_cast<int>(col);
  for (const char* text : kNotNumbers)
    FUZZ_CHECK(fmt.format(at_row, at_col, text, kMarkup) == text);
  for (const char* text : kNumbers) {
    try {
      fmt.format(at_row, at_col, text, kMarkup);
    } catch (const std::runtime_error& e) {
      check_format_error(e);
    }
  }
}

uint32_t read_u32(const uint8_t*& data, size_t& size) {
  uint32_t value = 0;
  for (int i = 0; i < 4 && size > 0; ++i, ++data, --size) value = (value << 8) | uint32_t{*data};
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::set_up(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int mode = data[0] % 3;
  ++data;
  --size;
  // Small numbers mostly, so the cells asked for often have settings of their own.
  const uint32_t row = read_u32(data, size) % 8;
  const uint32_t col = read_u32(data, size);
  const std::string text(reinterpret_cast<const char*>(data), size);

  if (mode == 2) {
    try {
      const Reformat::NumberList numbers = Reformat::parse_numbers(text);
      FUZZ_CHECK(numbers.numbers.size() <= Reformat::kMaxListedNumbers);
      FUZZ_CHECK(numbers.from >= -1 && numbers.from <= INT64_C(4294967295));
    } catch (const std::runtime_error&) {
    }
    return 0;
  }

  const std::string query = mode == 0 ? "REFORMAT(" + text + ") SELECT * FROM cells" : text;
  std::string rest = query;
  Reformat fmt;
  try {
    fmt.parse_query(rest);
  } catch (const std::runtime_error&) {
    return 0;
  }
  if (query.compare(0, 8, "REFORMAT") != 0) {
    FUZZ_CHECK(rest == query);
  } else {
    // What follows the clause, without the spaces around it.
    const std::string before_spaces = query.substr(0, query.find_last_not_of(' ') + 1);
    FUZZ_CHECK(rest.size() < before_spaces.size());
    FUZZ_CHECK(before_spaces.compare(before_spaces.size() - rest.size(), rest.size(), rest) == 0);
    FUZZ_CHECK(rest.empty() || (rest.front() != ' ' && rest.back() != ' '));
  }

  // The cells come from the same database every time; only the clause differs.
  static bool connected = false;
  if (!connected) {
    if (!g_db_connect("lite")) std::abort();
    connected = true;
  }
  const SqlQueryRef result = g_db->query(kCells);
  fmt.prepare(result);
  format_cells(fmt, result, row, col % 8 == 7 ? col : col % 8);
  return 0;
}
