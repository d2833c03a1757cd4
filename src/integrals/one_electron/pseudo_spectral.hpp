// Potentials of basis-function products at grid points, for pseudo-spectral
// Coulomb and exchange: A_mu,nu(p) = integral of mu(r) nu(r) / |r - r_p|
// (positive; hartree per unit charge). Points: 3 doubles each, bohr. All but
// Vbb0NNM run on the calling process alone (no messages, no timer); their
// callers divide the points. four != 0 asks for the scalar four-component
// operator, which is not available yet. thr screens primitive pairs as in
// the point-potential kernels.
#pragma once
#include <cstdint>

namespace qv {

struct AtomicBasisBlock;
struct BasisBlock;

// phi[s npts + p] += sum_mu,nu D_s,mu,nu A_mu,nu(p); D: count packed
// symmetric matrices one after another.
void V0bbDNN(double* phi, const double* density, const double* points, const BasisBlock* basis, int npts, int count,
             double thr);
// One atom pair's share of V0bbDNN: blocks holds count density blocks of
// nf_i x nf_e (i's functions fastest), already doubled off the diagonal.
void V0bbDij(double* phi, const double* points, const double* blocks, const AtomicBasisBlock* Bi,
             const AtomicBasisBlock* Be, const double* Ri, double thr, const double* Re, int npts, int count);
// X[(s N + mu) npts + p] += sum_nu A_mu,nu(p) Y[(s N + nu) npts + p].
void V0bbD0N(double* X, const double* Y, const double* points, const BasisBlock* basis, int npts, int count,
             double thr, int four);
// A_mu,nu(p) for mu in class li of atom i (rows) and nu in class lj of atom
// j (columns), at (mu ncols + nu) npts + p (functions of a class: shell by
// shell, 2l + 1 each). Returns 0, out untouched, when no primitive pair
// survives; else 1.
int V0LLij(double* out, const double* points, const AtomicBasisBlock* Bj, const AtomicBasisBlock* Bi,
           const double* Rj, const double* Ri, double thr, int npts, int lj, int li, int four);
// The nf_i x nf_j x npts block of an atom pair, layout as V0LLij (zeros
// where no primitive pair survives).
void V0bbij(double* out, const double* points, const AtomicBasisBlock* Bj, const AtomicBasisBlock* Bi,
            const double* Rj, const double* Ri, double thr, int npts, int four);
// count packed symmetric matrices (overwritten on the master), matrix k
// A(point k); points on every process. Collective (atom-row sweeps, timer
// "One-Electron Integrals").
void Vbb0NNM(double* out, const BasisBlock* basis, const double* points, int count, double thr);
// For an h x w table of n-vectors A_ij (row i at i w n, column j at j n):
// X_j += sum_i A_ij * y_i for j < w (element-wise products of n-vectors,
// y_i at i n) ...
void mulVkijDkj(double* X, const double* y, const double* A, int n, int w, int h);
// ... and X_i += sum_j A_ij * y_j for i < h.
void mulVkijDki(double* X, const double* y, const double* A, int n, int w, int h);

}  // namespace qv
