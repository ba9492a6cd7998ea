#include "util/unified_diff.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// The lines of a text, and whether its last line ends in a newline.
struct Lines {
  std::vector<std::string_view> text;
  bool final_newline = true;
};

Lines split(const std::string& text) {
  Lines lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      lines.text.emplace_back(text.data() + start, text.size() - start);
      lines.final_newline = false;
      break;
    }
    lines.text.emplace_back(text.data() + start, nl - start);
    start = nl + 1;
  }
  return lines;
}

// The shortest edit script between two sequences of line numbers, by the
// divide-and-conquer form of the O(ND) algorithm, which needs memory linear
// in the lengths: `common[i]` ends up true for every line i of `a` that is
// kept, `kept[j]` for every line j of `b` that is one of them.
class EditScript {
 public:
  EditScript(const std::vector<int>& a, const std::vector<int>& b)
      : a_(a), b_(b), in_a_(a.size(), false), in_b_(b.size(), false) {
    const size_t limit = a.size() + b.size() + 2;
    forward_.resize(2 * limit + 1);
    backward_.resize(2 * limit + 1);
    compare(0, a.size(), 0, b.size());
  }

  bool kept_in_a(size_t i) const { return in_a_[i]; }
  bool kept_in_b(size_t j) const { return in_b_[j]; }

 private:
  void keep(size_t a0, size_t b0, size_t n) {
    for (size_t k = 0; k < n; ++k) {
      in_a_[a0 + k] = true;
      in_b_[b0 + k] = true;
    }
  }

  // Marks the kept lines of a_[a0, a1) against b_[b0, b1).
  void compare(size_t a0, size_t a1, size_t b0, size_t b1) {
    while (a0 < a1 && b0 < b1 && a_[a0] == b_[b0]) keep(a0++, b0++, 1);
    while (a0 < a1 && b0 < b1 && a_[a1 - 1] == b_[b1 - 1]) keep(--a1, --b1, 1);
    if (a0 == a1 || b0 == b1) return;
    size_t x = 0, y = 0, u = 0, v = 0;
    middle_snake(a0, a1, b0, b1, x, y, u, v);
    compare(a0, x, b0, y);
    keep(x, y, u - x);
    compare(u, a1, v, b1);
  }

  // Finds the middle snake of a_[a0, a1) and b_[b0, b1), which differ in
  // their first and in their last lines: the lines [x, u) of a_ equal the
  // lines [y, v) of b_ and lie on a shortest edit path.
  void middle_snake(size_t a0, size_t a1, size_t b0, size_t b1, size_t& x_out, size_t& y_out,
                    size_t& u_out, size_t& v_out) {
    const long n = static_cast<long>(a1 - a0);
    const long m = static_cast<long>(b1 - b0);
    const long delta = n - m;
    const bool odd = (delta & 1) != 0;
    const long max_d = (n + m + 1) / 2;
    const long offset = static_cast<long>(forward_.size() / 2);
    const auto at = [offset](std::vector<long>& v, long k) -> long& {
      return v[static_cast<size_t>(offset + k)];
    };
    const auto a = [&](long i) { return a_[a0 + static_cast<size_t>(i)]; };
    const auto b = [&](long j) { return b_[b0 + static_cast<size_t>(j)]; };
    at(forward_, 1) = 0;
    at(backward_, 1) = 0;
    for (long d = 0; d <= max_d; ++d) {
      for (long k = -d; k <= d; k += 2) {
        long x = (k == -d || (k != d && at(forward_, k - 1) < at(forward_, k + 1)))
                     ? at(forward_, k + 1)
                     : at(forward_, k - 1) + 1;
        long y = x - k;
        const long xs = x, ys = y;
        while (x < n && y < m && a(x) == b(y)) ++x, ++y;
        at(forward_, k) = x;
        const long c = delta - k;
        if (odd && c >= -(d - 1) && c <= d - 1 && x + at(backward_, c) >= n) {
          x_out = a0 + static_cast<size_t>(xs);
          y_out = b0 + static_cast<size_t>(ys);
          u_out = a0 + static_cast<size_t>(x);
          v_out = b0 + static_cast<size_t>(y);
          return;
        }
      }
      for (long c = -d; c <= d; c += 2) {
        long x = (c == -d || (c != d && at(backward_, c - 1) < at(backward_, c + 1)))
                     ? at(backward_, c + 1)
                     : at(backward_, c - 1) + 1;
        long y = x - c;
        const long xs = x, ys = y;
        while (x < n && y < m && a(n - x - 1) == b(m - y - 1)) ++x, ++y;
        at(backward_, c) = x;
        const long k = delta - c;
        if (!odd && k >= -d && k <= d && x + at(forward_, k) >= n) {
          x_out = a0 + static_cast<size_t>(n - x);
          y_out = b0 + static_cast<size_t>(m - y);
          u_out = a0 + static_cast<size_t>(n - xs);
          v_out = b0 + static_cast<size_t>(m - ys);
          return;
        }
      }
    }
    // Not reached: a path always meets within max_d steps.
    x_out = u_out = a0;
    y_out = v_out = b0;
  }

  const std::vector<int>& a_;
  const std::vector<int>& b_;
  std::vector<bool> in_a_;
  std::vector<bool> in_b_;
  std::vector<long> forward_;
  std::vector<long> backward_;
};

// "l,n" of a hunk header: the first line (1-based; the line before an empty
// range) and the count, ",1" left out.
std::string range(size_t first, size_t count) {
  std::string text = std::to_string(count == 0 ? first : first + 1);
  if (count != 1) text += "," + std::to_string(count);
  return text;
}

}  // namespace

std::string unified_diff(const std::string& name, const std::string& old_text,
                         const std::string& new_text, int context) {
  if (old_text == new_text) return std::string();
  const Lines old_lines = split(old_text);
  const Lines new_lines = split(new_text);

  // Lines as numbers, equal lines equal numbers; a last line without its
  // newline differs from the same text with one.
  std::unordered_map<std::string, int> ids;
  const auto numbered = [&ids](const Lines& lines) {
    std::vector<int> out;
    out.reserve(lines.text.size());
    for (size_t i = 0; i < lines.text.size(); ++i) {
      std::string key(lines.text[i]);
      if (i + 1 == lines.text.size() && !lines.final_newline) key += '\n';
      out.push_back(ids.emplace(std::move(key), static_cast<int>(ids.size())).first->second);
    }
    return out;
  };
  const std::vector<int> a = numbered(old_lines);
  const std::vector<int> b = numbered(new_lines);
  const EditScript script(a, b);

  // The edit as a sequence of ' ', '-' and '+' steps over both texts.
  std::string steps;
  for (size_t i = 0, j = 0; i < a.size() || j < b.size();) {
    if (i < a.size() && !script.kept_in_a(i)) {
      steps += '-';
      ++i;
    } else if (j < b.size() && !script.kept_in_b(j)) {
      steps += '+';
      ++j;
    } else {
      steps += ' ';
      ++i, ++j;
    }
  }

  const size_t ctx = static_cast<size_t>(std::max(context, 0));
  std::string out = "--- a/" + name + "\t\n+++ b/" + name + "\t\n";
  const auto emit = [&out](char kind, const Lines& lines, size_t line) {
    out += kind;
    out.append(lines.text[line].data(), lines.text[line].size());
    out += '\n';
    if (line + 1 == lines.text.size() && !lines.final_newline)
      out += "\\ No newline at end of file\n";
  };
  // Lines of each text before step `t`, kept up to date as `t` moves on.
  size_t t = 0, old_line = 0, new_line = 0;
  const auto advance = [&](size_t to) {
    for (; t < to; ++t) {
      if (steps[t] != '+') ++old_line;
      if (steps[t] != '-') ++new_line;
    }
  };
  for (size_t change = steps.find_first_not_of(' '); change != std::string::npos;
       change = steps.find_first_not_of(' ', t)) {
    // A hunk: `ctx` steps of context before its first change, every change
    // that follows within 2 * `ctx` unchanged steps, `ctx` steps after the
    // last one.
    size_t last = change;
    for (size_t u = change + 1, gap = 0; u < steps.size(); ++u) {
      if (steps[u] != ' ') {
        last = u;
        gap = 0;
      } else if (++gap > 2 * ctx) {
        break;
      }
    }
    const size_t begin = change >= ctx ? change - ctx : 0;
    const size_t end = std::min(last + 1 + ctx, steps.size());
    advance(begin);
    size_t old_count = 0, new_count = 0;
    for (size_t u = begin; u < end; ++u) {
      if (steps[u] != '+') ++old_count;
      if (steps[u] != '-') ++new_count;
    }
    out += "@@ -" + range(old_line, old_count) + " +" + range(new_line, new_count) + " @@\n";
    for (; t < end; ++t) {
      if (steps[t] == ' ') {
        emit(' ', old_lines, old_line++);
        ++new_line;
      } else if (steps[t] == '-') {
        emit('-', old_lines, old_line++);
      } else {
        emit('+', new_lines, new_line++);
      }
    }
  }
  return out;
}
