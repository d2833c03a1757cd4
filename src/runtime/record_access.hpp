// Doubles to and from named records, counted in doubles from element first:
// the one accessor of the record store for the folders (the store itself
// counts bytes). An empty transfer does nothing: it neither reads a record
// nor creates one.
#pragma once
#include <cstdint>

#include "runtime/record_store.hpp"

namespace qv {

inline void read_doubles(const char* name, int64_t first, double* p, int64_t count) {
  if (count > 0) disk_read(name, 8 * first, p, 8 * count);
}
inline void write_doubles(const char* name, int64_t first, const double* p, int64_t count) {
  if (count > 0) disk_write(name, 8 * first, p, 8 * count);
}
// A record of one double.
inline double read_double(const char* name) {
  double v = 0.0;
  disk_read(name, 0, &v, sizeof v);
  return v;
}
inline void write_double(const char* name, double v) { disk_write(name, 0, &v, sizeof v); }

}  // namespace qv
