// Term kernels of the class products: each applies one Slater-Condon element
// (or a vector or small matrix of them) of a pair of configurations x, y to
// their whole external blocks, adding H(x,y) T_Y to HT_X and H(x,y) T_X to
// HT_Y (a diagonal kernel adds H(y,y) T to HT). Blocks as in
// integral_blocks.hpp; A and B are internal occupation lists of y (B null,
// nB 0 over spin orbitals); x1, x2 orbitals of x missing from y, y1, y2 of y
// missing from x; sg the phase. Names: the class digits of x and y, then E
// (diagonal), F (one-body type), R (two-electron); a/b the list of the
// difference, aa/ab two differences in one or two spins.
#pragma once
#include <cstdint>

namespace qv {

// --- Internal and one-body terms -----------------------------------------
double gci2_Eo(const double* Hii, const double* Jii, const double* Kii, const int32_t* A, const int32_t* B, int nA,
               int nB, int Ni);
double gci2_E1(const double* h, const int32_t* L, int n, int m);
double gci2_Fo(const double* h, const double* J, const double* K, const int32_t* A, const int32_t* B, int p, int q,
               int nA, int nB, int c, int r);

void gci2_H0000E(double* HT, const double* T, const double* Hii, const double* Jii, const double* Kii, const int32_t* A,
                 const int32_t* B, int nA, int nB, int Ni);
void gci2_H1010E(double* HT, const double* T, const double* Hii, const double* Jii, const double* Kii, const int32_t* A,
                 const int32_t* B, int nA, int nB, int Ni, int Nv);
void gci2_H2020E(double* HT, const double* T, const double* Hii, const double* Jii, const double* Kii, const int32_t* A,
                 const int32_t* B, int nA, int nB, int Ni, int Nv);
void gci2_H1111E(double* HT, const double* T, const double* Hii, const double* Jii, const double* Kii, const int32_t* A,
                 const int32_t* B, int nA, int nB, int Ni, int Nv);

void gci2_H1010F(double* HT, const double* T, const double* Hee, const double* Jee, const double* Kee, const int32_t* A,
                 const int32_t* B, int nA, int nB, int Nv);
void gci2_H2020F(double* HT, const double* T, const double* Hee, const double* Jee, const double* Kee, const int32_t* A,
                 const int32_t* B, int nA, int nB, int Ni, int Nv);
void gci2_H1111F(double* HT, const double* T, const double* Hee, const double* Jee, const double* Kee, const int32_t* A,
                 const int32_t* B, int nA, int nB, int Ni, int Nv);

// One internal difference, the external electrons spectators (aF: exchange over A, bF: over B).
#define QV_GCI_F_KERNEL(name)                                                                                      \
  void name(double* HTX, double* HTY, const double* TX, const double* TY, const double* Hii, const double* Jii,    \
            const double* Kii, const int32_t* A, const int32_t* B, int x1, int y1, int sg, int nA, int nB, int Ni, \
            int Nv)
QV_GCI_F_KERNEL(gci2_H1010aF);
QV_GCI_F_KERNEL(gci2_H1010bF);
QV_GCI_F_KERNEL(gci2_H2020aF);
QV_GCI_F_KERNEL(gci2_H2020bF);
QV_GCI_F_KERNEL(gci2_H1111aF);
QV_GCI_F_KERNEL(gci2_H1111bF);
#undef QV_GCI_F_KERNEL
void gci2_H0000aF(double* HTX, double* HTY, const double* TX, const double* TY, const double* Hii, const double* Jii,
                  const double* Kii, const int32_t* A, const int32_t* B, int x1, int y1, int sg, int nA, int nB,
                  int Ni);
void gci2_H0000bF(double* HTX, double* HTY, const double* TX, const double* TY, const double* Hii, const double* Jii,
                  const double* Kii, const int32_t* A, const int32_t* B, int x1, int y1, int sg, int nA, int nB,
                  int Ni);

// Two internal differences, the external electrons spectators.
void gci2_H0000aaR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Riiii, int x1, int x2,
                   int y1, int y2, int sg, int Ni);
void gci2_H0000abR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Riiii, int x1, int xb,
                   int y1, int yb, int sg, int Ni);
#define QV_GCI_R2_KERNEL(name)                                                                                         \
  void name(double* HTX, double* HTY, const double* TX, const double* TY, const double* Riiii, int x1, int x2, int y1, \
            int y2, int sg, int Ni, int Nv)
QV_GCI_R2_KERNEL(gci2_H1010aaR);
QV_GCI_R2_KERNEL(gci2_H1010abR);
QV_GCI_R2_KERNEL(gci2_H2020aaR);
QV_GCI_R2_KERNEL(gci2_H2020abR);
QV_GCI_R2_KERNEL(gci2_H1111aaR);
QV_GCI_R2_KERNEL(gci2_H1111abR);
#undef QV_GCI_R2_KERNEL

// An internal electron of x in an external orbital of y: f(e) = h_x1,e + sum_A' (J - K) + sum_B' J.
#define QV_GCI_FX_KERNEL(name)                                                                                  \
  void name(double* HTX, double* HTY, const double* TX, const double* TY, const double* Hie, const double* Jie, \
            const double* Kie, const int32_t* A, const int32_t* B, int x1, int sg, int nA, int nB, int Ni, int Nv)
QV_GCI_FX_KERNEL(gci2_H0010F);
QV_GCI_FX_KERNEL(gci2_H1011F);
QV_GCI_FX_KERNEL(gci2_H0111F);
QV_GCI_FX_KERNEL(gci2_H1020F);
#undef QV_GCI_FX_KERNEL

// --- Two-electron terms over external orbitals ---------------------------
// One internal difference with external electrons on both sides: mx = (e'e|x1y1) - (e'y1|ex1), mc = (e'e|x1y1).
void gci2_H1010aR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reeii,
                  const double* Xeeii, int x1, int y1, int sg, int Ni, int Nv);
void gci2_H1010bR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reeii, int x1, int y1,
                  int sg, int Ni, int Nv);
void gci2_H2020aR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reeii,
                  const double* Xeeii, int x1, int y1, int sg, int Ni, int Nv);
void gci2_H2020bR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reeii, int x1, int y1,
                  int sg, int Ni, int Nv);
void gci2_H1111aR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reeii,
                  const double* Xeeii, int x1, int y1, int sg, int Ni, int Nv);
void gci2_H1111bR(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reeii,
                  const double* Xeeii, int x1, int y1, int sg, int Ni, int Nv);

// Internal electrons of x in external orbitals of y.
#define QV_GCI_X3_KERNEL(name)                                                                                         \
  void name(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reiii, int x1, int x2, int y1, \
            int sg, int Ni, int Nv)
QV_GCI_X3_KERNEL(gci2_H0010aR);
QV_GCI_X3_KERNEL(gci2_H0010bR);
QV_GCI_X3_KERNEL(gci2_H1011aR);
QV_GCI_X3_KERNEL(gci2_H1011bR);
QV_GCI_X3_KERNEL(gci2_H0111aR);
QV_GCI_X3_KERNEL(gci2_H0111bR);
QV_GCI_X3_KERNEL(gci2_H1020aR);
QV_GCI_X3_KERNEL(gci2_H1020bR);
#undef QV_GCI_X3_KERNEL
#define QV_GCI_X2_KERNEL(name)                                                                                         \
  void name(double* HTX, double* HTY, const double* TX, const double* TY, const double* Xeeii, int x1, int x2, int sg, \
            int Ni, int Nv)
QV_GCI_X2_KERNEL(gci2_H0020R);
QV_GCI_X2_KERNEL(gci2_H0011R);
QV_GCI_X2_KERNEL(gci2_H1001R);
QV_GCI_X2_KERNEL(gci2_H2011R);
QV_GCI_X2_KERNEL(gci2_H0211R);
#undef QV_GCI_X2_KERNEL
#define QV_GCI_X1_KERNEL(name) \
  void name(double* HTX, double* HTY, const double* TX, const double* TY, const double* Reeei, int x1, int sg, int Nv)
QV_GCI_X1_KERNEL(gci2_H1011R);
QV_GCI_X1_KERNEL(gci2_H0111R);
QV_GCI_X1_KERNEL(gci2_H1020R);
#undef QV_GCI_X1_KERNEL

// All-external terms of the n configurations of one class, the work divided
// over the processes (summed by the caller); the _1 forms look every integral
// up inside the loops, the R forms take one block on one process (oracles).
void gci2_H2020RN(double* HT, const double* T, const double* R, int Ni, int Nv, int n);
void gci2_H1111RN(double* HT, const double* T, const double* R, int Ni, int Nv, int n);
void gci2_H2020RN_1(double* HT, const double* T, const double* R, int Ni, int Nv, int n);
void gci2_H1111RN_1(double* HT, const double* T, const double* R, int Ni, int Nv, int n);
void gci2_H2020R(double* HT, const double* T, const double* R, int Ni, int Nv);
void gci2_H1111R(double* HT, const double* T, const double* R, int Ni, int Nv);

}  // namespace qv
