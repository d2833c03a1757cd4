// The one-centre J and K contractions of the atoms this process owns
// (owner[i] = Iproc) over their one-centre tensors, one pointer per atom
// (hartree). J routines take diagonal-block tables by atom, K routines the
// block tables of sparse matrices with one pattern, the atom's block being
// its entry (i, i). direction < 1: set-0 Fock from the mixed density; >= 1:
// mixed Fock from the set-0 density. The product routines add to P.
#pragma once

#include <cstdint>

namespace qv {

void qm_FJ0a(double* const* F, const double* const* D, const double* const* R, const int32_t* off0,
             const int32_t* owner, int n);
void qm_FJ1a(double* const* F, const double* const* D, const double* const* R1, const int32_t* off0,
             const int32_t* off1, const int32_t* owner, int n, int direction);
void qm_DJ0a(const double* const* D, const double* const* D2, double* const* P, const int32_t* off0,
             const int32_t* owner, int n);
void qm_FK0a(double* const* F, const double* const* D, const double* const* R, const int32_t* off0, const int32_t* cols,
             const int32_t* rs, const int32_t* owner, int n);
void qm_FK1a(double* const* F, const double* const* D, const double* const* R1, const int32_t* off0,
             const int32_t* off1, const int32_t* cols, const int32_t* rs, const int32_t* owner, int n, int direction);
void qm_DK0a(const double* const* D, const double* const* D2, double* const* P, const int32_t* off0,
             const int32_t* cols, const int32_t* rs, double x, const int32_t* owner, int n);

}  // namespace qv
