// Sparse three-index transforms with local orbitals: the half transform of
// the stored integrals and of the pair-fit coefficients, screened by the
// orbitals' coefficients per basis block, its back transform and its
// contraction with the integrals. Records as in sparse_records.hpp; every
// routine is collective, each process working on the blocks it holds.
#pragma once

namespace qv {

// (m|nu o) = sum_mu (m|nu mu) C(mu, o) for the orbitals first .. first+no-1
// of the orbital-major coefficient record, from the shell-blocked integral
// records; an orbital whose largest coefficient on a shell is below thr has
// none there. Writes the half-transformed index and value records.
void le_RmnnCno(const char* out_values, const char* out_index, const char* values, const char* index,
                const char* coefficients, int first, double thr, int no);
// The same over the pair-fit coefficients: Q(m; nu o) = sum_mu C(m; nu mu)
// C(mu, o), atoms as basis and fit blocks.
void le_QmnnCno(const char* out_values, const char* out_index, const char* values, const char* index,
                const char* coefficients, int first, double thr, int no);
// P(m|nu mu) = sum_o P(m|nu o) C(mu, o), written from the start of the
// existing record out_values in the layout of the integral value record.
void le_PmonCno(const char* p_values, const char* p_index, const char* out_values, const char* index,
                const char* coefficients, int first);
// Y(mu, o) = sum_{nu, m} P(m|nu o) (m|nu mu), N x no written by the master
// at byte offset first N 8 of the existing record Y (orbital-major); no is
// taken from the P index.
void le_RmnnYno(const char* p_values, const char* p_index, const char* values, const char* index, const char* Y,
                int first, int no);

}  // namespace qv
