// The BM energy driver: one evaluation of energy, gradient and Hessian.
#pragma once
#include <cstdint>

#include "models/bm/bm_data.hpp"

namespace qv {

// Element index of every atom; -1 (and that atom's el -1) when an atomic
// number has no element entry.
int bm_num(int32_t* el, const int32_t* Z, const BmData* B, int n);
// One evaluation. Null outputs are not wanted; a null Hessian drops every
// Hessian-only array. The dipole, dipole derivatives and polarizability
// block are zeros (no electric response); pair values and field are unused.
void bm_energy_1p(double* energy, double* gradient, double* dipole, double* hessian, double* dipolex, double* polar,
                  const double* pairs, const double* field, const double* R, const int32_t* Z, const BmData* B,
                  double Q, int n, int print);
// The printed tables of the sums (print flag).
void bm_p_b(const double* s, const double* R, const int32_t* el, const BmData* B, int n);
void bm_p_a(const double* s, const double* so, const double* sa, const double* sb, const double* sc, const double* s8,
            const int32_t* el, const BmData* B, int n);
// Gradient and Hessian against central differences (step 2^-16) over the
// coordinates and the field; prints gmax and hmax.
void bm_test_E_1p(const double* field, const double* R, const int32_t* Z, const BmData* B, double Q, int n);

}  // namespace qv
