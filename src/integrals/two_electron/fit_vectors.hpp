// Three-index Coulomb fit vectors: v_s,a = sum_mu nu (a|mu nu) D_s,mu nu over
// the orbital basis (densities D packed, both triangles implied) for the
// functions a of the fit basis, and derivatives. thr: primitive-pair size
// screening (pairs of two atoms) and the far-field switch of the fit
// kernels (0: exact); w <= 0 1/r, w > 0 erfc(sqrt(w) r)/r. Collective; D and
// c needed on the master only, results complete on the master only. Each
// returns the CPU time of its timer.
#pragma once

namespace qv {

struct BasisBlock;

// v (n vectors of N_f values, overwritten) = sum (a|mu nu) D_s.
double VabbNN(const double* D, double* v, const BasisBlock* basis, const BasisBlock* fit, int n, double w, double thr);
// G += dE/dR, E = sum_s c_s . v_s (c: n vectors of N_f).
double VabbxDDNN(double* G, const double* D, const double* c, const BasisBlock* basis, const BasisBlock* fit, int n,
                 double w, double thr);
// O (n 3 atoms vectors of N_f, overwritten): vector s 3 atoms + q = dv_s/dR_q.
double VabbxDNN(double* O, const double* D, const BasisBlock* basis, const BasisBlock* fit, int n, double thr);
// H (packed over 3 atoms coordinates) += d2E/dR dR, 1/r.
double VabbxyDDNN(double* H, const double* D, const double* c, const BasisBlock* basis, const BasisBlock* fit, int n,
                  double thr);

}  // namespace qv
