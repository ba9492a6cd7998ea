#include "sqlite-functions/ordered_tree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int height(const node* n) { return n != nullptr ? n->height : 0; }

void update_height(node* n) {
  const int left = height(n->left);
  const int right = height(n->right);
  n->height = 1 + (left > right ? left : right);
}

// Turns the subtree at `slot` so that its left child becomes its root.
void rotate_right(node** slot) {
  node* top = *slot;
  node* left = top->left;
  top->left = left->right;
  left->right = top;
  update_height(top);
  update_height(left);
  *slot = left;
}

// Turns the subtree at `slot` so that its right child becomes its root.
void rotate_left(node** slot) {
  node* top = *slot;
  node* right = top->right;
  top->right = right->left;
  right->left = top;
  update_height(top);
  update_height(right);
  *slot = right;
}

// Restores the height balance of the subtree at `slot` after one insertion below it.
void rebalance(node** slot) {
  node* n = *slot;
  update_height(n);
  const int balance = height(n->left) - height(n->right);
  if (balance > 1) {
    if (height(n->left->left) < height(n->left->right)) rotate_left(&n->left);
    rotate_right(slot);
  } else if (balance < -1) {
    if (height(n->right->right) < height(n->right->left)) rotate_right(&n->right);
    rotate_left(slot);
  }
}

}  // namespace

map map_make(map_cmp cmp) { return map{nullptr, cmp}; }

int map_insert(map* m, const void* cell) { return node_insert(&m->root, m->cmp, cell, 1); }

int map_add(map* m, const void* cell, int64_t count) {
  return node_insert(&m->root, m->cmp, cell, count);
}

namespace {

// node_insert, reporting through its result whether the subtree at `slot` grew in height (1),
// kept its height (0) or could not get a new node (-1).
int insert_below(node** slot, map_cmp cmp, const void* cell, int64_t count) {
  node* n = *slot;
  if (n == nullptr) {
    n = static_cast<node*>(xcalloc(1, sizeof(node), "node_insert"));
    if (n == nullptr) return -1;
    std::memcpy(n->data, cell, sizeof n->data);
    n->count = count;
    n->height = 1;
    *slot = n;
    return 1;
  }
  const int order = cmp(n->data, cell);
  if (order == 0) {
    n->count += count;
    return 0;
  }
  // The recursion is as deep as the tree is high.
  const int grew = insert_below(order > 0 ? &n->left : &n->right, cmp, cell, count);
  if (grew != 1) return grew;
  const int old_height = n->height;
  rebalance(slot);
  return (*slot)->height > old_height ? 1 : 0;
}

}  // namespace

int node_insert(node** slot, map_cmp cmp, const void* cell, int64_t count) {
  return insert_below(slot, cmp, cell, count) < 0 ? -1 : 0;
}

void map_iterate(const map* m, map_visitor visitor, void* arg) {
  node_iterate(m->root, visitor, arg);
}

void node_iterate(const node* n, map_visitor visitor, void* arg) {
  // Recursion on the left subtree only: the depth is bounded by the height.
  for (; n != nullptr; n = n->right) {
    node_iterate(n->left, visitor, arg);
    visitor(n->data, n->count, arg);
  }
}

void map_destroy(map* m) {
  node_destroy(m->root);
  m->root = nullptr;
}

void node_destroy(node* n) {
  // Rotates left children up until a node has none, then frees it and goes right: no recursion.
  while (n != nullptr) {
    if (n->left != nullptr) {
      node* left = n->left;
      n->left = left->right;
      left->right = n;
      n = left;
    } else {
      node* right = n->right;
      xfree(n);
      n = right;
    }
  }
}

void print_elem(const void* cell, int64_t count, void* /*arg*/) {
  int32_t value;
  std::memcpy(&value, cell, sizeof value);
  std::printf("%d => %lld\n", value, static_cast<long long>(count));
}

int int_cmp(const void* a, const void* b) {
  int64_t x;
  int64_t y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x == y ? 0 : x > y ? 1 : -1;
}

int double_cmp(const void* a, const void* b) {
  double x;
  double y;
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x == y ? 0 : x < y ? -1 : 1;
}

void* xcalloc(size_t n, size_t size, const char* /*tag*/) { return std::calloc(n, size); }

void xfree(void* p) { std::free(p); }
