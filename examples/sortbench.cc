// sortbench: times four sorting algorithms on random integers of growing size
// and prints one result line per run, among its other output.
//
//   build/sortbench > examples/results.txt
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

// Before each pass v[0..i) is sorted; larger values shift right until x fits, so 3 1 2 becomes 1 3
// 2, then 1 2 3. The strict > leaves equal values in order.
void insertion_sort(std::vector<int>& v) {
  for (size_t i = 1; i < v.size(); ++i) {
    const int x = v[i];
    size_t j = i;
    for (; j > 0 && v[j - 1] > x; --j) v[j] = v[j - 1];
    v[j] = x;
  }
}

void merge_sort(std::vector<int>& v) { std::stable_sort(v.begin(), v.end()); }
void quick_sort(std::vector<int>& v) { std::sort(v.begin(), v.end()); }
// sort_heap requires the heap order that make_heap sets up, so the two calls can't be swapped.
void heap_sort(std::vector<int>& v) {
  std::make_heap(v.begin(), v.end());
  std::sort_heap(v.begin(), v.end());
}

}  // namespace

int main() {
  const struct {
    const char* name;
    std::function<void(std::vector<int>&)> sort;
  } algos[] = {{"insertion", insertion_sort},
               {"merge", merge_sort},
               {"quick", quick_sort},
               {"heap", heap_sort}};
  const int repetitions = 5;

  std::printf("sortbench: %d repetitions per size\n", repetitions);
  // The fixed seed repeats the same data on every execution, but the generator runs on between
  // repetitions, so the algorithms sort different arrays.
  std::mt19937 random(20261222);
  // Doubling gives 1000, 2000, 4000, 8000 and 16000, hence 100 RESULT lines in a full run.
  for (size_t n = 1000; n <= 16000; n *= 2) {
    std::printf("size %zu\n", n);
    for (const auto& algo : algos) {
      for (int rep = 0; rep < repetitions; ++rep) {
        std::vector<int> data(n);
        for (int& x : data) x = static_cast<int>(random() % 1000000);
        const auto start = std::chrono::steady_clock::now();
        algo.sort(data);
        // Taken before the is_sorted check so that its scan isn't timed.
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        if (!std::is_sorted(data.begin(), data.end())) {
          std::printf("error: %s did not sort\n", algo.name);
          return 1;
        }
        std::printf("RESULT algo=%s n=%zu rep=%d time=%.6f\n", algo.name, n, rep, took.count());
      }
    }
  }
  std::printf("done\n");
  return 0;
}
