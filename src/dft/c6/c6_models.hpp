// The four C6 models behind the dispatchers of c6_frame.hpp: per-point
// quantities and their derivatives, pair kernels, and the block-pair drivers
// (i0, ni: first point and size of block I; j0, nj: of block J, I not after
// J). Layouts as in c6_frame.hpp; within a diagonal block only pairs i <= j
// are visited, the pair of a point with itself with pair factor s = 1/2.
#pragma once

namespace qv {

// Model 1: q = w sqrt(3/4) rho omega0^(-3/2), kernel f = -1/(r^2 + a^2)^3.
void c6_1_di(double* q, const double* pd, const double* par);
void c6_1_vi(double* v, const double* pd, const double* u, const double* par);
void c6_1_vvi(double* v, double* h, const double* pd, const double* u, const double* par);
void c6_1_fij(double* f, const double* xi, const double* xj, double a2);
void c6_1_fxij(double* f, double* g, const double* xi, const double* xj, double a2);
void c6_1_fxyij(double* f, double* g, double* h, const double* xi, const double* xj, double a2);
void c6_1_E_n2(double* u, const double* q, const double* x, int kernel, int i0, int j0, double a, int ni, int nj);
void c6_1_Ex_n2(double* u, double* grad, const double* q, const double* x, const int* atom, int kernel, double a,
                int i0, int j0, int ni, int nj);
void c6_1_Eux_n2(double* dudR, const double* q, const double* x, const int* atom, int kernel, int natom, double a,
                 int i0, int j0, int ni, int nj, const double* off);
void c6_1_Exy_n2(double* dudR, double* hess, const double* q, const double* x, const int* atom, int kernel, double a,
                 int natom, int i0, int j0, int ni, int nj, const double* off);
void c6_1_Eu_n2(double* du, const double* dq, const double* x, int kernel, int m, int i0, double a, int j0, int ni,
                int nj, const int* atom, int dense);
void c6_1_fxyij_test(const double* xi, const double* xj, double a2);

// Model 2: amplitude q0 = w f0 and ratio q1 = f1 from fc6n2; kernel by c6_kernel.
void c6_2_di(double* q, const double* pd, const double* par, int variant, double w);
void c6_2_vi(double* v, const double* pd, const double* u, const double* par, int variant, double w);
void c6_2_vvi(double* v, double* h, double* z, const double* pd, const double* u, const double* par, double w,
              int variant);
void c6_2_E_n2(double* u, const double* q, const double* x, int kernel, int i0, int j0, double a, int ni, int nj);
void c6_2_Ev_n2(double* u, double* d, const double* q, const double* x, int kernel, int i0, double a, int j0, int ni,
                int nj);
void c6_2_Eu_n2(double* y, const double* dq, const double* q, const double* x, int kernel, int m, double a, int i0,
                int j0, int ni, int nj, const int* atom, int dense);
void c6_2_Ex_n2(double* u, double* g, const double* q, const double* x, const int* atom, int kernel, double a, int i0,
                int j0, int ni, int nj);
void c6_2_Eux_n2(double* D, const double* q, const double* x, const int* atom, int kernel, int natom, double a, int i0,
                 int j0, int ni, int nj, const double* off);
void c6_2_Exy_n2(double* D, double* hess, const double* q, const double* x, const int* atom, int kernel, double a,
                 int natom, int i0, int j0, int ni, int nj, const double* off);
void c6_2_C_n2(double* C, const double* q, int i0, int j0, int ni, int nj);
void c6_2_dr(double* q);

// The pair-kernel families of model 2 (kernel 0, 1 "a", 2 "a1", 8 "e", any
// other value "a3"): the pair energy q_i0 q_j0 K(R^2, q_i1, q_j1) with pair
// factor s and c = a^2. fij adds dE/dq into u_i, u_j; fvij also the self
// curvature (slots 1, 2); fuij writes the cross block (d2E/dq_i0 dq_j0,
// dq_i1 dq_j0, dq_i0 dq_j1, dq_i1 dq_j1); fxij also F = dE/dx_i; fxyij
// writes A = du_i/dx_i, B = du_j/dx_i (2 k + c) and T = d2E/dx_i dx_i (packed).
void c6_2_fij(double* ui, double* uj, const double* qi, const double* qj, const double* xi, const double* xj,
              double s, double c);
void c6_2_fvij(double* ui, double* uj, double* di, double* dj, const double* qi, const double* qj, double s,
               double c, const double* xi, const double* xj);
void c6_2_fuij(double* M, const double* qi, const double* qj, const double* xi, const double* xj, double s,
               double c);
void c6_2_fxij(double* ui, double* uj, double* F, const double* qi, const double* qj, const double* xi, double s,
               double c, const double* xj);
void c6_2_fxyij(double* A, double* B, double* T, const double* qi, const double* qj, const double* xi, double s,
                double c, const double* xj);

void c6_2a_fij(double* ui, double* uj, const double* qi, const double* qj, const double* xi, const double* xj,
               double s, double c);
void c6_2a_fvij(double* ui, double* uj, double* di, double* dj, const double* qi, const double* qj, double s,
                double c, const double* xi, const double* xj);
void c6_2a_fuij(double* M, const double* qi, const double* qj, const double* xi, const double* xj, double s,
                double c);
void c6_2a_fxij(double* ui, double* uj, double* F, const double* qi, const double* qj, const double* xi, double s,
                double c, const double* xj);
void c6_2a_fxyij(double* A, double* B, double* T, const double* qi, const double* qj, const double* xi, double s,
                 double c, const double* xj);

void c6_2a1_fij(double* ui, double* uj, const double* qi, const double* qj, const double* xi, const double* xj,
                double s, double c);
void c6_2a1_fvij(double* ui, double* uj, double* di, double* dj, const double* qi, const double* qj, double s,
                 double c, const double* xi, const double* xj);
void c6_2a1_fuij(double* M, const double* qi, const double* qj, const double* xi, const double* xj, double s,
                 double c);
void c6_2a1_fxij(double* ui, double* uj, double* F, const double* qi, const double* qj, const double* xi, double s,
                 double c, const double* xj);
void c6_2a1_fxyij(double* A, double* B, double* T, const double* qi, const double* qj, const double* xi, double s,
                  double c, const double* xj);

void c6_2a3_fij(double* ui, double* uj, const double* qi, const double* qj, const double* xi, const double* xj,
                double s, double c);
void c6_2a3_fvij(double* ui, double* uj, double* di, double* dj, const double* qi, const double* qj, double s,
                 double c, const double* xi, const double* xj);
void c6_2a3_fuij(double* M, const double* qi, const double* qj, const double* xi, const double* xj, double s,
                 double c);
void c6_2a3_fxij(double* ui, double* uj, double* F, const double* qi, const double* qj, const double* xi, double s,
                 double c, const double* xj);
void c6_2a3_fxyij(double* A, double* B, double* T, const double* qi, const double* qj, const double* xi, double s,
                  double c, const double* xj);

void c6_2e_fij(double* ui, double* uj, const double* qi, const double* qj, const double* xi, const double* xj,
               double s, double c);
void c6_2e_fvij(double* ui, double* uj, double* di, double* dj, const double* qi, const double* qj, double s,
                double c, const double* xi, const double* xj);
void c6_2e_fuij(double* M, const double* qi, const double* qj, const double* xi, const double* xj, double s,
                double c);
void c6_2e_fxij(double* ui, double* uj, double* F, const double* qi, const double* qj, const double* xi, double s,
                double c, const double* xj);
void c6_2e_fxyij(double* A, double* B, double* T, const double* qi, const double* qj, const double* xi, double s,
                 double c, const double* xj);

// F(y) = (1 - e^-y (1 + y + y^2/2)) / y^3 and its first two derivatives (up
// to the order): the series below y = 1, the closed form above.
void c6_fe3(double* out, int order, double y);
// The series for any y; returns where it stopped (64 when it ran out).
int c6_fe3_0(double* out, int order, double y);
// The closed form for any y.
void c6_fe3_1(double* out, int order, double y);

// Checks of the kernel families (kernel selects the family as the drivers
// do; a2 is used directly) and of F.
void c6_2_fij_test(const double* qi, const double* qj, const double* xi, const double* xj, int kernel, double a2);
void c6_2_fxij_test(const double* qi, const double* qj, const double* xi, const double* xj, int kernel, double a2);
void c6_2_fxyij_test(const double* qi, const double* qj, const double* xi, const double* xj, int kernel, double a2);
void c6_2e_fij_test(int n, double r_max);
void c6_fe3_test2(double y);
void c6_fe3_test0(int n, int k);

// Model 3: q = (w rho, omega0, kappa), the VV10 kernel
// -1.5 / (g_i g_j (g_i + g_j)), g = omega0 R^2 + kappa.
void c6_3_di(double* q, const double* pd, const double* par, double w);
void c6_3_vi(double* v, const double* pd, const double* u, const double* par, double w);
void c6_3_vvi(double* v, double* h, double* z, const double* pd, const double* u, const double* par, double w);
void c6_3_E_n2(double* u, const double* q, const double* x, int i0, int j0, int ni, int nj);
void c6_3_Ex_n2(double* u, double* g, const double* q, const double* x, const int* atom, int i0, int j0, int ni,
                int nj);
void c6_3_Ev_n2(double* u, double* d, const double* q, const double* x, int i0, int j0, int ni, int nj);
void c6_3_Eu_n2(double* y, const double* dq, const double* q, const double* x, int m, int i0, int j0, int ni, int nj,
                const int* atom, int dense);
void c6_3_Eux_n2(double* D, const double* q, const double* x, const int* atom, int natom, int i0, int j0, int ni,
                 int nj, const double* off);
void c6_3_Exy_n2(double* D, double* hess, const double* q, const double* x, const int* atom, int natom, int i0, int j0,
                 int ni, int nj, const double* off);
void c6_3_C_n2(double* C, const double* q, int i0, int j0, int ni, int nj);
void c6_3_fij(double* ui, double* uj, const double* qi, const double* qj, const double* xi, const double* xj, double s);
void c6_3_fxij(double* ui, double* uj, double* F, const double* qi, const double* qj, const double* xi, double s,
               const double* xj);
void c6_3_fvij(double* ui, double* uj, double* di, double* dj, const double* qi, const double* qj, double s,
               const double* xi, const double* xj);
void c6_3_fuij(double* M, const double* qi, const double* qj, const double* xi, const double* xj, double s);
void c6_3_fxyij(double* A, double* B, double* T, const double* qi, const double* qj, const double* xi, double s,
                const double* xj);
// Four-lane groups: field f of lane l at 4 f + l; 9 fields (x, y, z, q0, q1,
// q2, u0, u1, u2) for the energy, 12 (and Fx, Fy, Fz) for the gradient.
int c6_3_xqu_4n(double* groups, const double* x, const double* q, int n);
int c6_3_uxq_4n(const double* groups, const double* q, double* u, int n);
int c6_3_xqgu_4n(double* groups, const double* x, const double* q, int n);
int c6_3_guxq_4n(const double* groups, const double* q, double* u, double* g, const int* atom, int n);
void c6_3_xqu_41(double* row, const double* x, const double* q);
void c6_3_uxq_41(const double* row, double* u);
void c6_3_xqgu_41(double* row, const double* x, const double* q);
void c6_3_guxq_41(const double* row, double* u, double* gA);
void c6_3_fij_4(double* G, double* R);
void c6_3_fij_1(double* P, double* R, int self);
void c6_3_fxij_4(double* G, double* R);
void c6_3_fxij_1(double* P, double* R, int self);
void c6_3_fij_test(const double* qi, const double* qj, const double* xi, const double* xj);
void c6_3_fxij_test(const double* qi, const double* qj, const double* xi, const double* xj);
void c6_3_fxyij_test(const double* qi, const double* qj, const double* xi, const double* xj);

// Model 4: q = w P (1, v, v^(1/2), v^(-3/4)), P = rho omega0^(-3/2), v = x / a^2
// with x the (capped) ratio kappa / omega0; a symmetric 4 x 4 pair kernel.
void c6_4_di(double* q, const double* pd, const double* par, int variant, double w);
void c6_4_vi(double* v, const double* pd, const double* U, const double* par, int variant, double w);
void c6_4_vvi(double* v, double* h, double* z, const double* pd, const double* U, const double* par, double w,
              int variant);
void c6_4_fij(double* ui, double* uj, const double* qi, const double* qj, const double* xi, const double* xj, double s,
              double a2);
void c6_4_fuij(double* K, const double* xi, const double* xj, double s, double a2);
void c6_4_fxij(double* ui, double* uj, double* g, const double* qi, const double* qj, const double* xi, double s,
               double a2, const double* xj);
void c6_4_fxyij(double* dui, double* duj, double* h, const double* qi, const double* qj, const double* xi, double s,
                double a2, const double* xj);
void c6_4_E_n2(double* u, const double* q, const double* x, int i0, int j0, int ni, double a, int nj);
void c6_4_Ev_n2(double* u, double* aux, const double* q, const double* x, int i0, int j0, double a, int ni, int nj);
void c6_4_Ex_n2(double* u, double* grad, const double* q, const double* x, const int* atom, int i0, double a, int j0,
                int ni, int nj);
void c6_4_Eux_n2(double* dudR, const double* q, const double* x, const int* atom, int natom, int i0, double a, int j0,
                 int ni, int nj, const double* off);
void c6_4_Exy_n2(double* dudR, double* hess, const double* q, const double* x, const int* atom, int natom, double a,
                 int i0, int j0, int ni, int nj, const double* off);
void c6_4_Eu_n2(double* du, const double* dq, const double* q, const double* x, int m, int i0, double a, int j0, int ni,
                int nj, const int* atom, int dense);

}  // namespace qv
