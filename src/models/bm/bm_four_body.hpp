// Four-body term of the BM model. For every chain j-b-a-i (a-b the central
// pair, b < a) Ez1 adds F_ab F_ia F_jb Tz and Ez2 adds G_ab G_ia G_jb Pz:
// F = 1 - exp(-lambda w), G = exp(-mu (w - w0)^2) of the three bonds, Tz a
// Fourier torsion sum with its two-fold term scaled by the coupling Kz(omega,
// so_a + so_b), Pz a planarity term. A chain finds its "ez" entry oriented
// by the element order of its central atoms (as the block prints it), so
// renumbering the atoms leaves the energy alone.
#pragma once
#include <cstdint>

#include "models/bm/bm_data.hpp"

namespace qv {

// x = sin t1 sin t2 cos phi and y = sin^2 t1 sin^2 t2 of the chain P1-P3-P4-P2,
// with derivatives by P1, P2, P3 when dP1 (and then hP1P1) is given.
double bm_cijkl(double* value, double* dP1, double* dP2, double* dP3, double* hP1P1, double* hP1P2, double* hP2P2,
                double* hP1P3, double* hP2P3, double* hP3P3, const double* P1, const double* P2, const double* P3,
                const double* P4);

void bm_Ez(double* E1, double* E2, double* gso, double* gs, const double* so, const double* s, const double* R,
           const int32_t* el, const BmData* B, int n);
void bm_Ezx(double* g, const double* so, const double* s, const double* R, const int32_t* el, const BmData* B, int n);
void bm_Ezxx(double* H, double* hso, double* hs, const double* so, const double* s, const double* dso, const double* ds,
             const double* R, const int32_t* el, const BmData* B, int n);

}  // namespace qv
