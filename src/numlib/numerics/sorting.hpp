// Merge sorts of integers and of index arrays, condensing and merging sorted
// lists, and the symmetric reordering of a packed matrix. Every sort takes a
// scratch array tmp of n 32-bit integers (contents unspecified on return) and
// never allocates. Counts <= 0 make every routine do nothing.
#pragma once
#include <cstdint>

namespace qv {

// Order of two records: negative, zero or positive (x before, equal to, after y).
using RecordCmp = int (*)(const void* x, const void* y);

void nsort(int32_t* a, int32_t* tmp, int n);                         // a ascending, in place
void iisort(const int32_t* key, int32_t* idx, int32_t* tmp, int n);  // key[idx[.]] ascending
void ivsort(const double* key, int32_t* idx, int32_t* tmp, int n);   // the same, double keys
// idx ordered by cmp over n records of size bytes, record p at data + p size.
void icsort(const void* data, int32_t* idx, int32_t* tmp, RecordCmp cmp, int size, int n);
// Triples of int32_t compared by element 2, then 1, then 0: -1, 0 or 1.
int cmp3int(const void* x, const void* y);

int nuniq(int32_t* dst, const int32_t* src, int n);                    // first of each run; number of runs
int nouniq(int32_t* counts, int32_t* dst, const int32_t* src, int n);  // as nuniq, counts = run lengths
// Union of the ascending lists a and b (values common to both written once).
void merge_index(int32_t* dst, const int32_t* a, const int32_t* b, int* count, int na, int nb);
void iord(const double* v, int32_t* idx, int n);  // idx by descending v, exchange sort

// Packed symmetric A of order n: A <- P A P^T, P the transposition of p < q.
void swap2x2m(double* A, int p, int q, int n);
// Moves the nonzero elements of each column of the packed A to the top by
// symmetric exchanges; spare is not read.
void reordm(double* A, double* spare, int n);

}  // namespace qv
