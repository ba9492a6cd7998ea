// The ordered counting tree behind mode, median, quartiles and quantile.
//
// A `map` keeps distinct 8-byte value cells in the order of its comparison function, each with
// the number of times it was inserted. The tree is height-balanced (AVL): its height stays below
// 1.45 log2(n + 2) for n distinct values, so inserting costs O(log n) whatever the input order,
// and visiting and destroying use a call depth bounded by the height (destroying uses none).
//
// Ownership: a `map` owns its nodes; map_destroy frees them all and leaves the `map` record to
// its owner. Cells are copied into the nodes, so callers keep their own cell. Nodes come from
// xcalloc and go back through xfree (the system heap, not SQLite's allocator). An insertion
// whose allocation fails returns -1 and leaves the tree as it was.
#ifndef ZARQUEL_SQLITE_FUNCTIONS_ORDERED_TREE_H_
#define ZARQUEL_SQLITE_FUNCTIONS_ORDERED_TREE_H_

#include <cstddef>
#include <cstdint>

// Compares two cells: negative, zero or positive.
typedef int (*map_cmp)(const void* a, const void* b);
// Called for every distinct cell in ascending order with its count and the caller's argument.
typedef void (*map_visitor)(const void* cell, int64_t count, void* arg);

struct node {
  node* left;                        // values that compare smaller
  node* right;                       // values that compare larger
  alignas(8) unsigned char data[8];  // the value cell
  int64_t count;                     // how many times the value was inserted
  int height;                        // levels of the subtree rooted here, 1 for a leaf
};

struct map {
  node* root;  // null when empty
  map_cmp cmp;
};

// An empty map ordered by `cmp`.
map map_make(map_cmp cmp);

// Inserts a copy of the 8-byte `cell` once; 0 on success, -1 when out of memory.
int map_insert(map* m, const void* cell);

// Inserts a copy of `cell` with `count` occurrences (count >= 1); 0 or -1 as map_insert.
int map_add(map* m, const void* cell, int64_t count);

// Walks down from `slot`: an equal cell gains `count` occurrences, an empty slot gets a new node;
// the subtrees on the way back up are rebalanced. 0 on success, -1 when out of memory.
int node_insert(node** slot, map_cmp cmp, const void* cell, int64_t count);

// Visits every node of the map (or of the subtree) in ascending order.
void map_iterate(const map* m, map_visitor visitor, void* arg);
void node_iterate(const node* n, map_visitor visitor, void* arg);

// Frees every node of the map (the root becomes null) or of the subtree.
void map_destroy(map* m);
void node_destroy(node* n);

// Debugging visitor: prints the cell read as a 32-bit integer and its count to standard output.
void print_elem(const void* cell, int64_t count, void* arg);

// Comparison of 64-bit signed integer cells.
int int_cmp(const void* a, const void* b);
// Comparison of double cells: -1 when a < b, 0 when equal, 1 otherwise (also for NaN).
int double_cmp(const void* a, const void* b);

// Zero-filled n * size bytes from the system heap, or null; the tag is ignored.
void* xcalloc(size_t n, size_t size, const char* tag);
void xfree(void* p);

#endif  // ZARQUEL_SQLITE_FUNCTIONS_ORDERED_TREE_H_
