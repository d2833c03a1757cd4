// Exchange-like (K) Fock contributions and density products of the
// distributed QM model from the stored tensors of a process's pattern
// (hartree). Matrices are sparse atom blocks (table, columns, row starts),
// each with its own pattern; a block is formed where the result (or first
// density), the second matrix and the tensors all hold the entry. mode 0
// term 0; > 0 term 1 into the mixed matrix from the set-0 density; < 0 term
// 1 into the set-0 matrix from the mixed one. |mode| 1: the mixed matrix
// holds (i, j) and then (j, i) in one pair entry; >= 2: separate entries.
// qm_FKn applies no factor; qm_DKn adds x times the products to P.
#pragma once

#include <cstdint>

namespace qv {

void qm_FKn(double* const* F, const double* const* D, const double* const* R, const int32_t* off0, const int32_t* off1,
            const int32_t* Fcols, const int32_t* Dcols, const int32_t* Rcols, const int32_t* Frs, const int32_t* Drs,
            const int32_t* Rrs, int mode, int n);
// second: D2 (or null) for term 0, sharing D's pattern; M for term 1 (null
// columns: D's pattern).
void qm_DKn(const double* const* D, const double* const* second, double* const* P, const int32_t* off0,
            const int32_t* off1, const int32_t* Dcols, double x, const int32_t* Scols, const int32_t* Pcols,
            const int32_t* Drs, const int32_t* Srs, const int32_t* Prs, int mode, int n);

}  // namespace qv
