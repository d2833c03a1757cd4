// The coordination-switched pair energy of the DM model: per pair i > j an
// amplitude e (dm_eij on eb, function 0) times one logistic switch per atom,
// F(a (u - o - b)) at the atom's coordination value u less the pair's bond
// value o (dm_oij on ob), a and b from the atom's oa entry. A pair whose eb
// c is 0 is skipped. R bohr; all outputs accumulate; Hu and D are 3n x n.
#pragma once
#include <cstdint>

#include "models/dm/electronic/dm_data.hpp"

namespace qv {

// E and its derivative Eu with respect to the coordination values u.
void dm_e0b(double* E, double* Eu, const double* u, const double* R, const int32_t* el, const DmData* b, int n);
// The coordinate gradient at fixed u.
void dm_e0bx(double* G, const double* u, const double* R, const int32_t* el, const DmData* b, int n);
// The coordinate Hessian at fixed u into H; the mixed coordinate and u
// derivatives into Hu, with half the u curvature times D = du/dR, so that
// Hu D^T + D Hu^T holds D (d2E/du2) D^T once.
void dm_e0bxx(double* H, double* Hu, const double* u, const double* D, const double* R, const int32_t* el,
              const DmData* b, int n);

}  // namespace qv
