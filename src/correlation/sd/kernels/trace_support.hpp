// The pattern of the partial traces: a local two-index result, zero (or, on
// the master, the old R scaled by e), the owned slices added, summed onto the
// master, which writes it.
#pragma once
#include <cstdint>

namespace qv::sd {

// Start of the local result of `count` doubles: the master reads R when e is
// nonzero and scales it (transposed first for a rows x rows R when
// transpose), everyone else zeroes it.
void start_master_result(const char* R, double* buffer, int64_t count, double e, int rows, bool transpose);
// Sum onto the master, which writes R (transposed back when asked).
void finish_master_result(const char* R, double* buffer, int64_t count, int rows, bool transpose);

}  // namespace qv::sd
