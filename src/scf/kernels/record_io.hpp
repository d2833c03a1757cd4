// Doubles to and from records, counted in doubles; nothing for count <= 0.
// The SCF road's record helpers (namespace hf), shared by scf/kernels and
// the folders above it that work on its records.
#pragma once
#include <algorithm>
#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"
#include "runtime/record_store.hpp"

namespace qv::hf {

// The Hartree-Fock folder's names of read_doubles and write_doubles.
inline void get(const char* name, int64_t first, double* p, int64_t count) { read_doubles(name, first, p, count); }
inline void put(const char* name, int64_t first, const double* p, int64_t count) {
  write_doubles(name, first, p, count);
}
// count doubles on the master, null elsewhere (collective products use the
// master's operands only); give back with drop.
inline double* master_block(int64_t count) {
  return master ? arena_alloc<double>(std::max<int64_t>(count, 1)) : nullptr;
}
inline void drop(void* block) {
  if (block != nullptr) arena_free(block);
}
// The packed size under its older name, for the folders that still call it.
inline int64_t npacked(int64_t n) { return packed_size(n); }
// A place inside a master block; null stays null on the other processes.
inline double* at(double* base, int64_t offset) { return base != nullptr ? base + offset : nullptr; }

}  // namespace qv::hf
