// Kernels of the closed-shell perturbative triples for one occupied triple
// (i, j, k), on slices the driver has placed in memory (layouts in
// triples_kernels.cpp). One process, no records.
#pragma once

namespace qv {

// W[a,b,c] = W0_abc - W0_bac, the doubles triples intermediate.
void rG32vvv(double* W, const double* Sj, const double* Si, const double* Sk, const double* Rj, const double* Ri,
             const double* Rk, const double* Tj, const double* Ti, const double* Tk, int j, int i, int k, int No,
             int Nv);
// Adds the triple's doubles energy (cyclic part to *e1, direct to *e2, Eh)
// and dE/d(eo), dE/d(ev) to do, dv; overwrites V = dE/dW. Returns 0.
double rE32vvv(const double* W, double* V, const double* eo, const double* ev, double* do_, double* dv, double* e1,
               double* e2, int j, int i, int k, int Nv);
// W1[a,b,c], the singles intermediate, antisymmetrised in (a, b).
void rG31vvv(double* W1, const double* Bj, const double* Bi, const double* Bk, const double* t, int j, int i, int k,
             int Nv);
// Both parts in one pass: doubles to *e1, *e2, singles to *e3, *e4; V, V1
// overwritten with dE/dW and dE31/dW1.
double rE321vvv(const double* W, const double* W1, double* V, double* V1, const double* eo, const double* ev,
                double* do_, double* dv, double* e1, double* e2, double* e3, double* e4, int j, int i, int k, int Nv);
// Adds the derivatives of the triple's energy (V = dE/dW from rE32vvv or
// rE321vvv): dE/dS_x to Q_x, dE/dR_x to P_x, and (2 g + g~)/3 to G_x, g =
// dE/dT_x, g~ its two virtual indices exchanged.
void rP32vvv(const double* V, const double* Sj, const double* Si, const double* Sk, const double* Rj,
             const double* Ri, const double* Rk, const double* Tj, const double* Ti, const double* Tk, double* Qj,
             double* Qi, double* Qk, double* Pj, double* Pi, double* Pk, double* Gj, double* Gi, double* Gk, int j,
             int i, int k, int No, int Nv);
// The singles part (V1 = dE31/dW1 from rE321vvv): dE31/dB_x to PB_x and
// half of dE31/dt to Y.
void rP31vvv(const double* V1, const double* Bj, const double* Bi, const double* Bk, const double* t, double* PBj,
             double* PBi, double* PBk, double* Y, int j, int i, int k, int Nv);
// Central-difference check of rE32vvv against W and ev (step 1e-4), printed;
// then the ordinary rE32vvv call, whose result it returns.
double test_rE32vvv(const double* W, double* V, const double* eo, const double* ev, double* do_, double* dv, double* e1,
                    double* e2, int j, int i, int k, int No, int Nv);

}  // namespace qv
