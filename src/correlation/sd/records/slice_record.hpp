// The distributed slice record (DistributedSliceRecord) of the
// singles-doubles family: a tensor cut along its slowest index into Ns
// slices of S doubles, slice s on process s mod Nproc at local slot s div
// Nproc, K vectors of one shape stacked (vector k of slice s at double
// offset (k L + s div Nproc) S, L the local slice count); and the
// whole-on-master record of one- and two-index blocks (K vectors of B
// doubles on the master, 8 bytes elsewhere).
#pragma once
#include <cstdint>

namespace qv {

// Sizes the record `name` (nothing written). B = rows cols, or
// rows(rows+1)/2 for cols = -1; with m or Ns nonzero a sliced record of
// B m L K doubles (0 when one of m, Ns is 0), else whole on the master.
// Negative extents stop the run naming the record.
void rsd_alloc(const char* name, int rows, int cols, int m, int Ns, int K);

// Slices of Ns held by this process, L = (Nproc - 1 - Iproc + Ns) div Nproc.
int64_t rsd_local_slices(int64_t Ns);
// The owner of slice s and its local slot there.
int rsd_slice_owner(int64_t s);
int64_t rsd_slice_slot(int64_t s);
// True when this process owns slice s.
bool rsd_owns(int64_t s);

}  // namespace qv
