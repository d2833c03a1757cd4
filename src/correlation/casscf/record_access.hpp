// Whole-record reads and writes shared by the CASSCF steps (packed positions: matrix_storage.hpp).
#pragma once

#include <cstdint>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/record_store.hpp"

namespace qv::casscf {

// count doubles of a record from the double at offset.
inline std::vector<double> read_doubles(const char* name, int64_t offset, int64_t count) {
  std::vector<double> v(count);
  disk_read(name, 8 * offset, v.data(), 8 * count);
  return v;
}

inline void write_doubles(const char* name, int64_t offset, const std::vector<double>& v) {
  disk_write(name, 8 * offset, v.data(), 8 * static_cast<int64_t>(v.size()));
}

}  // namespace qv::casscf
