// Two-centre repulsion tensors of the QM model in the packed layouts of
// tensor_layouts.hpp, with their first and second derivatives by
// r = xA - xB (nder 0 value, 1 first, 2 second, -1 value and first, -2 all;
// consecutive tensors), and the erf screening factor of a pair.
#pragma once

namespace qv {

// Pairs (a, b) on A and (c, d) on B: fAB = fCD = 0 iijj over sets Lb, Ld;
// fAB = 1 ijjj (a of La, b of Lb); fAB = fCD = 1 ijkl. pA1, pA2, pB1, pB2:
// per-shell scales (or pA1 null); qA, qB: moment lists; g: range sign; s:
// orientation. Returns 0.
double qm_Riijj(double* T, const double* xA, const double* xB, const char* recs, const double* pA1,
                const double* pA2, double rc, const double* pB1, const double* pB2, const double* qA,
                const double* qB, int La, int Lb, int Lc, int Ld, int fAB, int fCD, int s, int g, int nder);
// One index on A, three on B (ijjj); pA, pB per-shell records (or pA null).
void qm_Rijjj(double* T, const double* xA, const double* xB, const char* recs, const double* pA, const double* pB,
              double rc, int LA, int LB, int s, int nder);
// Indices 1, 3 on A and 2, 4 on B (ijij).
void qm_Rijij(double* T, const double* xA, const double* xB, const char* recs, int LA, int LB, double rc, int s,
              int nder);
// erf(w r) and its derivatives by xA (out: 1, 4 or 10 doubles); returns erf(w r).
double qm_sRij(double* out, const double* xA, const double* xB, int nder, double w);
// Central differences of qm_Rijjj against its derivatives, printed.
void qm_Rijjj_test(const double* xA, const double* xB, const char* recs, int LA, int LB, int s, double rc);

}  // namespace qv
