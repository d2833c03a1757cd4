// Three-centre terms of the QM model built from two-centre blocks
// (qm_Hij): S_ik diag(h_k) S_jk^T, its product with the pair factor B_ij,
// that factor, S_ki H_ij S_kj^T and the energy term v_i diag(h_k) v_j.
// Derivatives by the first two positions: order 1 six results (x, y, z of
// atom 1, then of atom 2), order 2 twenty-one (atom 1 packed, 6 + 3 s + t
// coordinate s of atom 2 with t of atom 1, atom 2 packed).
#pragma once

namespace qv {

void qm_SikSjkHk(double* out, const double* ri, const double* rj, const double* rk, const char* listIK,
                 const char* listJK, double cutIK, double cutJK, const double* hk, const double* shellsI,
                 const double* shellsJ, const double* shellsK, int Li, int Lj, int Lk, int modeIK, int modeJK,
                 int order);
void qm_SikSjkHkBij(double* out, const double* ri, const double* rj, const double* rk, const char* listIK,
                    const char* listJK, double cutIK, double cutJK, double cutIJ, const double* hk,
                    const double* shellsI, const double* shellsJ, const double* shellsK, const double* ai,
                    const double* aj, int Li, int Lj, int Lk, int order);
// (Li + 1)^2 x (Lj + 1)^2 pair factor exp(-u r) per shell pair, u the
// harmonic mean of ai[la], aj[lb]; order 1 three, 2 six blocks by ri.
void qm_Bij(double* out, const double* ri, const double* rj, const double* ai, const double* aj, int Li,
            double cutoff, int Lj, int order);
void qm_SkiSkjHij(double* out, const double* ri, const double* rj, const double* rk, const char* listKI,
                  const char* listKJ, double cutIJ, double cutKI, double cutKJ, const char* listIJ, int Li, int Lj,
                  int Lk, int order);
void qm_EkSkiSkj(double* out, const double* ri, const double* rj, const double* rk, const char* listKI,
                 const char* listKJ, double cutKI, double cutKJ, const double* hk, const double* extraI,
                 const double* extraJ, const double* shellsK, int Lk, int order);

}  // namespace qv
