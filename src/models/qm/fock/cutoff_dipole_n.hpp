// The pair cut-off switch and penalty of the distributed QM model and its
// field and dipole terms (hartree, bohr, atomic units of field). Blocks of
// entry (i, k) are n_i x n_k over set-0 offsets; R: per-atom radii (R_i +
// R_k the cut-off), d the shell width, w the penalty weight; mode > 0 the
// switch, <= 0 the penalty. qm_Hrn / qm_Hrn0: mode 0 adds -E . r to the
// diagonal blocks (term 0 with the atom's position, term 1 without), else
// adds the electronic dipole of the density blocks to mu.
#pragma once

#include <cstdint>

namespace qv {

void qm_On(double* const* F, const double* const* B, double* energy, const double* X, const double* R,
           const int32_t* off, double d, double w, const int32_t* cols, const int32_t* rs, int n, int mode);
void qm_Oxn(double* G, const double* const* A, const double* const* B, const double* X, const double* R,
            const int32_t* off, double d, double w, const int32_t* cols, const int32_t* rs, int n, int mode);
int qm_Hrn(double* const* table, double* field, const double* X, const int32_t* Z, const char* qmdata,
           const int32_t* cols, const int32_t* rs, int term, int n, int mode);
void qm_Hrn0(double* const* table, double* field, const double* X, const int32_t* Z, const char* qmdata, int term,
             int n, int mode);
// With E the gradient (3 per atom), with null E the 3 x 3 dipole
// derivative block of every atom.
void qm_HrxDn0(double* out, const double* const* D, const double* E, const int32_t* Z, const char* qmdata, int n);

}  // namespace qv
