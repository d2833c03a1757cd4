// Sparse transforms of the distributed per-orbital blocks (m|nu o) to an
// orbital set or to another partition of the basis functions, their
// contractions into "no"-form and N x N matrices, and the back transforms.
// Records as in sparse_records.hpp; all collective. The four that time
// themselves return the timer's reading (seconds), which callers may drop.
#pragma once

namespace qv {

// (m|v o) = sum_nu C(nu, v) (m|nu o) for the n orbitals from first of the
// coefficient record, an orbital dropped on a basis block where its largest
// coefficient is below thr: the orbital-listed record, created here.
double le_RmnoCnv(const char* out_values, const char* out_index, const char* values, const char* index,
                  const char* coefficients, int first, double thr, int n);
// (m|k o) = sum_nu T(nu, k) (m|nu o) over the N x N matrix record T (k the
// functions of the ng groups of the group-offset record), a (basis block,
// group) part of T whose sum of squares is below thr^2 dropped: a sorted
// record over the groups, created here. Every process prints its lists.
double le_RmnoCnn(const char* out_values, const char* out_index, const char* values, const char* index,
                  const char* transform, const char* groups, double thr, int ng);
// Y(nu, v) = sum_{o, m} (m|nu o) P(m|v o), N x n written by the master at
// byte offset first N 8 of the existing result record (added to what is
// there when accumulate is set, once).
double le_RmnoYnv(const char* p_values, const char* p_index, const char* values, const char* index,
                  const char* result, int first, int accumulate);
// Y(nu, k) = sum_{o, m} (m|nu o) P(m|k o), N x N (k N + nu) written by the
// master at offset 0 and printed.
void le_RmnoYnn(const char* p_values, const char* p_index, const char* values, const char* index,
                const char* result);
// The adjoints, over the blocks of the existing AO-blocked record values
// (overwritten): X(m|nu o) = sum_v C(nu, v) P(m|v o), and = sum_k T(nu, k)
// P(m|k o) with T cut as in le_RmnoCnn.
double le_PmvoCnv(const char* p_values, const char* p_index, const char* values, const char* index,
                  const char* coefficients, int first);
double le_Pmvo(const char* p_values, const char* p_index, const char* values, const char* index,
               const char* transform, double thr);

}  // namespace qv
