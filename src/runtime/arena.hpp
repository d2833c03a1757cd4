// Memory arena: one block per process handed out in stack order.
#pragma once
#include <cstdint>

namespace qv {

// memm(pointer, bytes, op): the arena manager; see arena.cpp for the ops.
//   0 create, 1 allocate on top / resize the last block, -1 release a block
//   and all after it, 2 resize an inner block moving the later ones,
//   3 next block, 'u' high-water mark, 'v' reset the mark, 'm' free space,
//   'z'/'Z' print the chain.
using MemFn = void* (*)(void* pointer, uint64_t bytes, int op);
extern MemFn memm;

void* memfunc(void* pointer, uint64_t bytes, int op);
// memm operation 0 that does not stop: null when the arena of bytes is made,
// else the one-line reason (static text).
const char* arena_open(uint64_t bytes);
// Hex dump of count bytes, 32 a line, aligned to the address.
void memdump(const void* address, uint64_t count);

// Typed shorthands for the two common operations.
template <class T>
inline T* arena_alloc(int64_t n) {
  return static_cast<T*>(memm(nullptr, static_cast<uint64_t>(n) * sizeof(T), 1));
}
inline void arena_free(void* block) { memm(block, 0, -1); }

// One arena block carved into n consecutive arrays, array k of size(k)
// elements at p[k]; returns the block, which arena_free takes.
template <class T, class Size>
inline T* arena_carve(T** p, int n, Size size) {
  int64_t total = 0;
  for (int k = 0; k < n; ++k) total += size(k);
  T* store = arena_alloc<T>(total > 0 ? total : 1);
  int64_t at = 0;
  for (int k = 0; k < n; ++k) {
    p[k] = store + at;
    at += size(k);
  }
  return store;
}

}  // namespace qv
