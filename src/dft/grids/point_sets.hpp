// Densities and potentials on a caller's list of points (coordinates in the
// basis's frame, weights, owner atoms for nuclear derivatives), without the
// grid walk and without messages: each process passes its own block of
// points and the caller sums. Level a: 0 the density alone (records of 1
// double), 1 with its gradient (records of 4). Matrices are packed lower
// triangles (h = nbf (nbf + 1)/2), accumulated; eps is the screening threshold
// given to bfsiz.
#pragma once
#include <cstdint>

#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// out: one density record of D per point.
void gridDbb(double* out, const double* points, const double* D, BasisBlock* basis, int a, int npt, double eps);
// F += sum_i w_i (v_rho phi phi + v_c d_c(phi phi)) with records v.
void gridVbb(double* F, const double* v, const double* weights, const double* points, BasisBlock* basis, int a,
             int npt, double eps);
// out0: records of D0; out1: nvec records per point (point-major) of D1.
void gridD1bb(double* out1, double* out0, const double* points, const double* D1, const double* D0, BasisBlock* basis,
              int a, int npt, int nvec, double eps);
// F1 (nvec matrices) += the potentials of nvec records per point.
void gridV1bb(double* F1, const double* v, const double* weights, const double* points, BasisBlock* basis, int a,
              int npt, int nvec, double eps);
// out: the density record; outx: its nuclear derivatives per point (3N, or
// 12N at level 1: for atom A d/dX_A of the four, then Y_A, then Z_A), the
// point moving with its owner.
void gridDbbx(double* out, double* outx, const double* points, const int32_t* owners, const double* D,
              BasisBlock* basis, int a, int npt, double eps);
// Fx (3N matrices) += d/dR of sum_i w_i v_i . (phi phi): dv (3N records per
// point) and dw (3N per point) the derivatives of v and of the weight.
void gridVbbx(double* Fx, const double* dv, const double* dw, const double* v, const double* weights,
              const double* points, const int32_t* owners, BasisBlock* basis, int a, int npt, double eps);
// G (3N) += sum_i w_i v_i . d(density record)/dR (v: 4 doubles per point);
// turns (9N, or null) += each point's share of the turn of its owner's
// sphere (xc_turn_add).
void gridVDbbx(double* G, double* turns, const double* D, const double* v, const double* weights,
               const double* points, const int32_t* owners, BasisBlock* basis, int a, int npt, double eps);
// H (packed 3N) += sum_i w_i (v_i . d2rho + drho . f2_i . drho); Gp (3N per
// point) += v_i . drho_i (unweighted). f2: 10 doubles per point.
void gridVDbbxy(double* H, double* Gp, const double* D, const double* v, const double* f2, const double* weights,
                const double* points, const int32_t* owners, BasisBlock* basis, int a, int npt, double eps);
// Fitted expansions at points: s = sum_i w_i values_i chi(r_i) (cleared
// first); out_i = sum_mu c_mu chi_mu(r_i).
void gridSa(double* s, const double* values, const double* weights, const double* points, BasisBlock* basis, int npt,
            double eps);
void gridDa(double* out, const double* c, const double* points, BasisBlock* basis, int npt, double eps);

}  // namespace qv
