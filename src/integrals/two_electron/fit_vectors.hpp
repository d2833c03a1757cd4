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
// The scalar four-component density: v_s = sum (a|rho_s), rho_s = sum D^L
// mu^L nu^L + 1/4 sum D^S grad mu^S . grad nu^S (1/r). D: per set, kinds
// packed matrices: 1 one matrix for both parts, 2 D^L then D^S, 5 D^L, D^S
// and the x, y, z spin-dependent small-component densities (weight 1/4).
// Other kinds stop on every process with one line.
double V4abbNN(const double* D, double* v, const BasisBlock* basis, const BasisBlock* fit, int n, int kinds,
               double thr);
// G += dE/dR, E = sum_s c_s . v_s (c: n vectors of N_f).
double VabbxDDNN(double* G, const double* D, const double* c, const BasisBlock* basis, const BasisBlock* fit, int n,
                 double w, double thr);
// O (n 3 atoms vectors of N_f, overwritten): vector s 3 atoms + q = dv_s/dR_q.
double VabbxDNN(double* O, const double* D, const BasisBlock* basis, const BasisBlock* fit, int n, double thr);
// H (packed over 3 atoms coordinates) += d2E/dR dR, 1/r.
double VabbxyDDNN(double* H, const double* D, const double* c, const BasisBlock* basis, const BasisBlock* fit, int n,
                  double thr);

// The scalar four-component forms of the three derivative drivers, over
// the V4abbNN density (kinds 1 or 2 only; others stop on every process with
// one line), 1/r.
double V4abbxDDNN(double* G, const double* D, const double* c, const BasisBlock* basis, const BasisBlock* fit, int n,
                  double thr, int kinds);
double V4abbxDNN(const double* D, double* O, const BasisBlock* basis, const BasisBlock* fit, int n, int kinds,
                 double thr);
double V4abbxyDDNN(double* H, const double* D, const double* c, const BasisBlock* basis, const BasisBlock* fit, int n,
                   double thr, int kinds);
// The spin-dependent forms: P holds n complex Hermitian packed matrices over
// the 2N spinors (the layout of S44bbNN), each used as the large-large and,
// at weight 1/4, the small-small density (with its spin-dependent parts);
// v (n vectors of N_f, overwritten) = sum (a|rho_s); G += dE/dR, E = sum_s
// c_s . v_s. 1/r.
double V44abbNN(const BasisBlock* basis, const BasisBlock* fit, const double* P, double* v, int n, double thr);
double V44abbxDDNN(double* G, const double* P, const double* c, const BasisBlock* basis, const BasisBlock* fit, int n,
                   double thr);

}  // namespace qv
