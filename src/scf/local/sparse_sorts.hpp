// Sorted sparse three-index blocks: the half-transformed record of each
// process re-sorted per orbital (local form), the pieces of one orbital
// gathered on one owner process (distributed form), and both steps undone
// for quantities in those layouts. Records as in sparse_records.hpp; the
// four sorts are collective in the order given.
#pragma once
#include <cstdint>

#include "scf/local/sparse_records.hpp"

namespace qv {

// Block form (le_RmnnCno) into the local per-orbital form, created here.
void le_Rmon_sort(const char* out_values, const char* out_index, const char* values, const char* index);
// Local form into the distributed form, created here: each orbital to one
// owner, its block over the union of every process's lists.
void le_Rmno_sort(const char* out_values, const char* out_index, const char* values, const char* index);
// The reverse of le_Rmno_sort: distributed values cut into every process's
// pieces, written into the existing local-form record local_values.
void le_Pmno_sort(const char* values, const char* index, const char* local_values, const char* local_index);
// The reverse of le_Rmon_sort: local-form values scattered into the
// existing block-form record block_values (elements no orbital reaches 0).
void le_Pmon_sort(const char* values, const char* index, const char* block_values, const char* block_index);

// Copies from src (rows the functions of the src basis list, row length the
// width of the src fit list) into dst (over the dst lists) every (basis
// block, fit block) sub-block present in both list pairs.
void insert_Rmn(double* dst, const double* src, const int32_t* moff, const int32_t* off, const int32_t* dst_fit,
                const int32_t* dst_basis, const int32_t* src_fit, const int32_t* src_basis, int n_dst_fit,
                int n_dst_basis, int n_src_fit, int n_src_basis);
// One row: the functions of every fit block present in both lists.
void move_ni1(double* dst, const double* src, const int32_t* moff, const int32_t* dst_fit, const int32_t* src_fit,
              int n_dst, int n_src);
// The slice (ocount x U, function nu of held block b) into the per-orbital
// blocks of the window of orbitals first .. last-1.
void insert_Rmo(double* window, const double* slice, const sparse::SortedIndex& s, const sparse::HalfIndex& h,
                int b, int nu, int first, int last);
// Orbital o's local block into its places in the held blocks b0 .. b1-1 of
// a window whose block b starts at at[b] - at[b0].
void insert_Pmn(double* window, const double* block, const sparse::SortedIndex& s, const sparse::HalfIndex& h,
                int o, int b0, int b1, const int64_t* at);

}  // namespace qv
