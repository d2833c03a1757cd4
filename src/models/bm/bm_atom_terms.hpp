// Atomic terms of the BM model, functions of each atom's sums alone:
// Ep = sum P(sn), sn the staircase count of so; Es = sum sb E1(o) + B1(sc) E2(o)
// with the excess o = so - k3 - sn B0(sc). No explicit coordinate
// dependence: the energy forms add the sensitivities and, with dso given,
// the mixed parts.
#pragma once
#include <cstdint>

#include "models/bm/bm_data.hpp"

namespace qv {

// One-variable functions: out[0..order] value and derivatives.
void bm_fepi(double* out, const double* ea, int order, double x);
void bm_fbsi(double* out, const double* ea, int which, int order, double x);
void bm_fe1si(double* out, const double* ea, const int32_t* nrow, int order, double x);
void bm_fe2si(double* out, const double* ea, int order, double x);

void bm_Ep(double* E, double* gso, double* hso, const double* so, const double* dso, const int32_t* el, const BmData* B,
           int n);
void bm_Es(double* E, double* gsb, double* gsc, double* gso, double* hsb, double* hsc, double* hso, const double* sb,
           const double* sc, const double* so, const double* dsb, const double* dsc, const double* dso,
           const int32_t* el, const BmData* B, int n);

}  // namespace qv
