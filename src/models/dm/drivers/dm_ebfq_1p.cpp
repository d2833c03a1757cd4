// The dd1 variant of the DM model (model code 1). Three layers solved in
// turn: charges q = qn + A y of the linear charge model (y from one
// symmetric eigen-decomposition of B = A V A + ws0 A + ws1 I), the dd1 pair
// vector as the fixed point d = T(d) of the dd1 map with the charges held,
// and the atomic multipoles read off the solved state. The energy sums
//   E0a + E0v + Ev0 + Evm + Eb + Eoa + Eha + Eda + Er,
// Ev0 = u'.q + 1/2 q^T V' q, Evm = m.Vm0 q + 1/2 m^T Vmm m. Its gradient
// carries the potentials of q (phi) and of m (psi) back to d, solves the
// adjoint (1 - J^T) z = g_d of the fixed point, and adds the coordinate
// gradients of every term, of z.T (with its bond values) and of the charge
// model's stationarity through the second adjoint y2 = -B^-1 A phi. The
// Hessian takes the first responses of the state (dq/dx, dd/dx, dm/dx) into
// the second derivatives of the terms and of the constraints under their
// adjoints (y2 for the charge model, z for the fixed point).
// The DDb1 variant (model code -8) shares the charge model, the classical
// and multipole terms and the field; its state x (angles, pair amplitudes
// and pi vectors, one-centre blocks) minimises the DDb1 functional F at the
// core charges, so its adjoint solves H z = -g_x with the Hessian H of F and
// its coordinate responses H dx/dR = -d(grad F)/dR; the Hessian adds the
// third derivatives of F under z along dx/dR. Checked against central
// differences of the energy and of the gradient in
// tests/models/dm/dd1_variant_test.cpp and ddb1_variant_test.cpp.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "models/dm/dd1/dm_cmdd1.hpp"
#include "models/dm/dd1/dm_d1.hpp"
#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_dtdd1.hpp"
#include "models/dm/dd1/dm_efdd1.hpp"
#include "models/dm/dd1/dm_eodd1.hpp"
#include "models/dm/dd1/dm_t0x.hpp"
#include "models/dm/dd1/dm_tadd1.hpp"
#include "models/dm/density_optimisation/dm_efb.hpp"
#include "models/dm/density_optimisation/dm_efddb1.hpp"
#include "models/dm/density_optimisation/dm_ehddb1.hpp"
#include "models/dm/density_optimisation/dm_fbb1.hpp"
#include "models/dm/density_optimisation/dm_fdd1_opt.hpp"
#include "models/dm/density_optimisation/dm_ffddb1.hpp"
#include "models/dm/density_optimisation/dm_ffddb1_opt.hpp"
#include "models/dm/density_optimisation/dm_ffddb1_opt1.hpp"
#include "models/dm/density_optimisation/dm_tcddb1.hpp"
#include "models/dm/drivers/dm_a0.hpp"
#include "models/dm/drivers/dm_charges.hpp"
#include "models/dm/drivers/dm_cmb1.hpp"
#include "models/dm/drivers/dm_db1.hpp"
#include "models/dm/drivers/dm_dd.hpp"
#include "models/dm/drivers/dm_energy_1p.hpp"
#include "models/dm/drivers/dm_kb.hpp"
#include "models/dm/drivers/dm_multipole_terms.hpp"
#include "models/dm/drivers/dm_p_dd1.hpp"
#include "models/dm/drivers/dm_p_q.hpp"
#include "models/dm/drivers/dm_qmb.hpp"
#include "models/dm/drivers/dm_qmddb1.hpp"
#include "models/dm/drivers/dm_sites.hpp"
#include "models/dm/drivers/dm_v00.hpp"
#include "models/dm/electronic/dm_b1.hpp"
#include "models/dm/electronic/dm_fdb.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "numlib/numerics/factorisation.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr double kTol = 0x1p-36;
constexpr int kMaxFixed = 128, kMaxResponse = 256, kMaxDDb1Response = 1024, kDDb1Flags = 11;
constexpr double kThird = 1.0471975511965976;  // the DDb1 start angle pi/3

double& packed(double* A, int64_t i, int64_t j) { return i >= j ? A[i * (i + 1) / 2 + j] : A[j * (j + 1) / 2 + i]; }

// y = A x for a packed symmetric n x n matrix A (y written).
void spmv(double* y, double* A, const double* x, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    double s = 0;
    for (int64_t j = 0; j < n; ++j) s += packed(A, i, j) * x[j];
    y[i] = s;
  }
}

// What the Hessian takes of the evaluation.
struct Hessian_in {
  double* H;
  double* DX;
  const double* field;
  const double* R;
  const int32_t *el, *codes, *lmul;
  const DmData* b;
  int n;
  DmDd1Sizes z;
  int64_t M;
  const double *q, *q2, *qc, *y, *y2, *y3, *s1, *s2, *m, *psi, *phi;
  const double *d, *cs, *P, *bond, *axes, *atomw, *pairw, *wh, *wd, *woa;
  bool eoa;
  const double *zv, *gb;
  double *A, *Binv, *V, *V2;
  const double *Vm0, *Vmm, *U1, *Um;
  int print;
  // The DDb1 state (ddb1): its variables, their adjoint and the weights of
  // its functional; Nv the length of the variables.
  bool ddb1;
  const double *xv, *zx, *wa1, *wb1;
  int64_t Nv;
};

// H (packed over K) += X^T Y + Y^T X for K rows of len.
void add_sym(double* H, const double* X, const double* Y, int64_t K, int64_t len) {
  for (int64_t r = 0; r < K; ++r)
    for (int64_t c = 0; c <= r; ++c) {
      double v = 0;
      for (int64_t e = 0; e < len; ++e) v += X[r * len + e] * Y[c * len + e] + Y[r * len + e] * X[c * len + e];
      H[r * (r + 1) / 2 + c] += v;
    }
}

// The coordinate Hessian (and the dipole derivatives) with the state's first
// responses: the explicit terms at fixed charges, pair vector and
// multipoles; the second derivatives of the charge model under its adjoint
// y2 (the charges' own curvature); the responses dq/dx (linear charge
// model), dd/dx (the fixed point, one solve with 3n right-hand sides) and
// dm/dx, entering through the mixed and second-order blocks of every term;
// the adjoint-weighted second derivatives of the map. Mixed blocks hold one
// row per coordinate. Returns -1 when the response solve did not converge.
int ebfq_hessian(const Hessian_in& in) {
  const int n = in.n;
  const int64_t N = n, K = 3 * N, M = in.M, L = in.ddb1 ? in.Nv : in.z.L, Lb = in.z.Lb;
  const int k = static_cast<int>(K);
  const DmData* b = in.b;
  double* H = in.H;
  const int64_t size = 11 * K * N + K * Lb * 2 + 3 * K * L + 2 * K * M + N + 1;
  double* block = arena_alloc<double>(size);
  std::memset(block, 0, static_cast<size_t>(size) * sizeof(double));
  double *Pm = block, *As1 = Pm + K * N, *Py2 = As1 + K * N, *As2 = Py2 + K * N, *M1 = As2 + K * N, *M2 = M1 + K * N,
         *X0 = M2 + K * N, *Yx = X0 + K * N, *Qx = Yx + K * N, *Exq = Qx + K * N, *Lxy = Exq + K * N, *db = Lxy + K * N,
         *Ydb = db + K * Lb, *Tx = Ydb + K * Lb, *Dx = Tx + K * L, *Exd = Dx + K * L, *Mx = Exd + K * L,
         *Exm = Mx + K * M, *t = Exm + K * M;
  for (int64_t e = 0; e < K * (K + 1) / 2; ++e) H[e] = 0;
  // Explicit terms at fixed charges and multipoles.
  dm_v0bxx(H, in.R, in.el, b, n);
  dm_u0bxx(H, Exq, in.q, in.R, in.el, b, n, 1);
  dm_V00xx(H, Exq, nullptr, in.q, nullptr, in.R, in.el, b, n, 1);
  dm_Vm0xx(H, Exq, Exm, in.q, in.m, in.R, in.el, b, n);
  dm_Vmmxx(H, Exm, in.m, in.R, in.el, b, n);
  if (in.field != nullptr)
    for (int64_t i = 0; i < N; ++i)
      for (int c = 0; c < 3; ++c) Exq[(3 * i + c) * N + i] -= in.field[c];
  // The charge model under its adjoint: Lambda = phi.A y + y2.(B y + A u).
  dm_A0xx(H, As1, Pm, in.s1, in.y, in.R, in.el, b, n);
  dm_A0xx(H, As2, Py2, in.s2, in.y2, in.R, in.el, b, n);
  dm_V00xx(H, M1, M2, in.q, in.y3, in.R, in.el, b, n, 0);
  dm_u0bxx(H, X0, in.y3, in.R, in.el, b, n, 0);
  {
    double* VP = arena_alloc<double>(K * N + 1);
    for (int64_t c = 0; c < K; ++c) spmv(VP + c * N, in.V, Pm + c * N, N);
    add_sym(H, Py2, M1, K, N);
    add_sym(H, Py2, VP, K, N);
    add_sym(H, M2, Pm, K, N);
    add_sym(H, Py2, X0, K, N);
    // dy/dx = -B^-1 [A_x (s2 + ws0 y) + A (V_x q + u0b_x + V A_x y)], dq/dx = A_x y + A dy/dx.
    for (int64_t c = 0; c < K; ++c) {
      for (int64_t i = 0; i < N; ++i) t[i] = M1[c * N + i] + X0[c * N + i] + VP[c * N + i];
      spmv(Yx + c * N, in.A, t, N);
      for (int64_t i = 0; i < N; ++i) t[i] = Yx[c * N + i] + As2[c * N + i] + b->ws[0] * Pm[c * N + i];
      spmv(Yx + c * N, in.Binv, t, N);
      for (int64_t i = 0; i < N; ++i) Yx[c * N + i] = -Yx[c * N + i];
      spmv(Qx + c * N, in.A, Yx + c * N, N);
      for (int64_t i = 0; i < N; ++i) Qx[c * N + i] += Pm[c * N + i];
      // Lambda_xy = A_x s1 + A (V_x y3 + V A_x y2).
      spmv(t, in.V, Py2 + c * N, N);
      for (int64_t i = 0; i < N; ++i) t[i] += M2[c * N + i];
      spmv(Lxy + c * N, in.A, t, N);
      for (int64_t i = 0; i < N; ++i) Lxy[c * N + i] += As1[c * N + i];
    }
    add_sym(H, Lxy, Yx, K, N);
    arena_free(VP);
  }
  int rc = 0;
  dm_b1x(db, in.R, in.codes, in.el, b, n);
  if (in.ddb1) {
    // The response of the DDb1 state: H dx/dR = -d(grad F)/dR, one solve per
    // coordinate.
    const double *x = in.xv, *zx = in.zx;
    dm_ffDDb1x(Tx, x, in.bond, db, in.qc, in.R, in.wa1, in.wb1, in.codes, n, kDDb1Flags);
    for (int64_t c = 0; c < K; ++c)
      if (dm_ffDDb1_inv1(Dx + c * L, Tx + c * L, x, in.bond, in.qc, in.R, 1.0, kTol, in.wa1, in.wb1, in.codes, n,
                         kDDb1Flags, kMaxDDb1Response, in.print) < 0)
        rc = -1;
    // The response of the multipoles, through the state and the charges.
    dm_qmDDb1x(Mx, x, in.q2, in.R, in.codes, in.lmul, in.el, b, n);
    dm_qmxDDb1(Mx, Dx, x, Qx, in.q2, in.R, in.codes, in.lmul, in.el, b, static_cast<int>(L), n, k);
    dm_qmDDb1h(H, in.psi, x, in.q2, in.R, in.codes, in.lmul, in.el, b, n);
    // The functional under the adjoint z, with its bond values.
    dm_fbb1px(zx, x, Ydb, in.R, in.wb1, in.codes, n);
    dm_eb1xx(H, in.gb, in.R, in.codes, in.el, b, n);
    add_sym(H, db, Ydb, K, Lb);
    dm_ffDDb1h(H, zx, x, in.bond, in.qc, in.R, in.wa1, in.wb1, in.codes, n, kDDb1Flags);
    // The electronic terms: mixed blocks whole, second-order blocks along
    // the responses by half.
    dm_efbxx(H, Exd, x, Dx, in.R, in.codes, in.el, b, static_cast<int>(L), n);
    dm_ehDDb1h(H, x, in.q2, in.R, in.wh, in.codes, n);
    dm_ef0DDb1h(H, x, in.q2, in.R, in.wd, in.codes, n);
    dm_ehDDb1x(Exd, x, Exq, in.q2, in.R, in.wh, in.codes, static_cast<int>(L), n);
    {
      // Its charge block comes whole; the second-order convention takes half.
      double* Yk = arena_alloc<double>(K * N + 1);
      std::memset(Yk, 0, static_cast<size_t>(K * N) * sizeof(double));
      dm_ehxDDb1(Exd, Dx, x, Yk, Qx, in.q2, in.R, in.wh, in.codes, static_cast<int>(L), n, k);
      for (int64_t e = 0; e < K * N; ++e) Exq[e] += 0.5 * Yk[e];
      arena_free(Yk);
    }
    dm_ef0DDb1x(Exd, x, Exq, in.q2, in.R, in.wd, in.codes, static_cast<int>(L), n);
    dm_efx0DDb1(Exd, Dx, x, Exq, Qx, in.q2, in.R, in.wd, in.codes, static_cast<int>(L), n, k);
    dm_umDDb1x(in.psi, Exd, x, Exq, in.q2, in.R, in.codes, in.lmul, in.el, b, static_cast<int>(L), n);
    dm_umxDDb1(in.psi, Exd, Dx, x, Exq, Qx, in.q2, in.R, in.codes, in.lmul, in.el, b, static_cast<int>(L), n, k);
    dm_fgDDb1x(Exd, x, zx, in.bond, db, in.qc, in.R, in.wa1, in.wb1, in.codes, n, kDDb1Flags);
    double* T = arena_alloc<double>(L + 1);
    for (int64_t c = 0; c < K; ++c) {
      dm_fhDDb1(T, x, zx, Dx + c * L, in.bond, in.qc, in.R, in.wa1, in.wb1, in.codes, n, kDDb1Flags);
      for (int64_t e = 0; e < L; ++e) Exd[c * L + e] += 0.5 * T[e];
    }
    arena_free(T);
  } else {
    // The response of the pair vector.
    dm_tadd1x(Tx, nullptr, nullptr, in.d, in.cs, in.P, in.qc, in.bond, db, in.axes, in.R, in.atomw, in.pairw, b->aw,
              in.codes, n);
    rc = dm_fdd1_inv1(Dx, Tx, in.d, in.P, in.cs, in.bond, kTol, in.axes, in.R, in.atomw, in.pairw, b->aw,
                                in.codes, n, k, 1, kMaxResponse, in.print);
    // The response of the multipoles.
    dm_cmdd1x(Mx, in.d, in.cs, in.P, in.q2, in.axes, in.R, in.atomw, in.codes, in.lmul, in.el, b, n);
    dm_cmb1x(Mx, in.d, in.axes, in.R, in.codes, in.lmul, in.el, b, n);
    dm_cmxdd1(Mx, Dx, Qx, in.d, in.cs, in.P, in.q2, in.axes, in.R, in.atomw, in.codes, in.lmul, in.el, b, n, k);
    for (int64_t c = 0; c < K; ++c) dm_cmb1(Mx + c * M, Dx + c * L, in.axes, in.R, in.codes, in.lmul, in.el, b, n);
    // The electronic terms: explicit Hessians, mixed blocks once, second-order
    // blocks along the responses by half.
    dm_ehbxx(H, Exd, in.d, Dx, in.R, in.codes, in.el, b, static_cast<int>(L), n);
    if (in.eoa) {
      dm_eodd1h(H, in.d, in.cs, in.P, in.axes, in.R, in.atomw, in.woa, in.codes, n);
      dm_eodd1x(Exd, in.d, in.cs, in.P, in.axes, in.R, in.atomw, in.woa, in.codes, n);
    }
    dm_efdd1h(H, in.d, in.cs, in.P, in.q2, in.axes, in.R, in.atomw, in.wh, in.wd, in.codes, n);
    dm_efdd1x(Exd, Exq, in.d, in.cs, in.P, in.q2, in.axes, in.R, in.atomw, in.wh, in.wd, in.codes, n);
    dm_cmdd1h(H, in.psi, in.d, in.cs, in.P, in.q2, in.axes, in.R, in.atomw, in.codes, in.lmul, in.el, b, n);
    dm_cmydd1x(Exd, Exq, in.psi, in.d, in.cs, in.P, in.q2, in.axes, in.R, in.atomw, in.codes, in.lmul, in.el, b, n);
    dm_cmb1h(H, in.psi, in.d, in.axes, in.R, in.codes, in.lmul, in.el, b, n);
    dm_cmyb1x(Exd, in.psi, in.axes, in.R, in.codes, in.lmul, in.el, b, n);
    for (int64_t e = 0; e < K * L; ++e) Exd[e] *= 2;
    for (int64_t e = 0; e < K * N; ++e) Exq[e] *= 2;
    if (in.eoa) dm_eoxdd1(Exd, Dx, in.d, in.cs, in.P, in.axes, in.R, in.atomw, in.woa, in.codes, n, k);
    dm_efxdd1(Exd, Exq, Dx, Qx, in.d, in.cs, in.P, in.q2, in.axes, in.R, in.atomw, in.wh, in.wd, in.codes, n, k);
    dm_cmyxdd1(Exd, Exq, Dx, Qx, in.psi, in.d, in.cs, in.P, in.q2, in.axes, in.R, in.atomw, in.codes, in.lmul, in.el, b,
               n, k);
    for (int64_t e = 0; e < K * L; ++e) Exd[e] *= 0.5;
    for (int64_t e = 0; e < K * N; ++e) Exq[e] *= 0.5;
  }
  // Charges and multipoles.
  for (int64_t c = 0; c < K; ++c) {
    spmv(t, in.V2, Qx + c * N, N);
    for (int64_t i = 0; i < N; ++i) Exq[c * N + i] += 0.5 * t[i];
    for (int64_t r = 0; r < M; ++r) {
      double v = 0;
      for (int64_t j = 0; j < N; ++j) v += in.Vm0[j * M + r] * Qx[c * N + j];
      for (int64_t e = 0; e < M; ++e)
        v += 0.5 * (r >= e ? in.Vmm[r * (r + 1) / 2 + e] : in.Vmm[e * (e + 1) / 2 + r]) * Mx[c * M + e];
      Exm[c * M + r] += v;
    }
  }
  add_sym(H, Qx, Exq, K, N);
  add_sym(H, Mx, Exm, K, M);
  if (!in.ddb1) {
    // The map under the adjoint z, with its bond values.
    dm_tadd1h(H, in.zv, in.d, in.cs, in.P, in.qc, in.bond, in.axes, in.R, in.atomw, in.pairw, b->aw, in.codes, n);
    dm_eb1xx(H, in.gb, in.R, in.codes, in.el, b, n);
    for (int64_t e = 0; e < K * Lb; ++e) db[e] *= 0.5;
    dm_tadd1px(Ydb, in.zv, in.d, in.P, in.cs, in.bond, db, in.axes, in.R, in.atomw, in.pairw, b->aw, in.codes, n);
    for (int64_t e = 0; e < K * Lb; ++e) db[e] *= 2;
    add_sym(H, db, Ydb, K, Lb);
    dm_taydd1x(Exd, in.zv, in.d, in.P, in.cs, in.qc, in.bond, db, in.axes, in.R, in.atomw, in.pairw, b->aw, in.codes, n);
    for (int64_t e = 0; e < K * L; ++e) Exd[e] *= 2;
    dm_tayxdd1(Exd, in.zv, Dx, in.d, in.P, in.cs, in.qc, in.bond, in.axes, in.R, in.atomw, in.pairw, b->aw, in.codes, n,
               k);
    for (int64_t e = 0; e < K * L; ++e) Exd[e] *= 0.5;
  }
  add_sym(H, Dx, Exd, K, L);
  if (in.DX != nullptr) {
    for (int64_t c = 0; c < K; ++c)
      for (int x = 0; x < 3; ++x) {
        double v = 0;
        for (int64_t i = 0; i < N; ++i) v += in.U1[x * N + i] * Qx[c * N + i];
        for (int64_t r = 0; r < M; ++r) v += in.Um[x * M + r] * Mx[c * M + r];
        in.DX[c * 3 + x] = v;
      }
    dm_u1x(in.DX, in.q, n);
  }
  arena_free(block);
  return rc;
}

// A step that stopped short: the evaluation goes on, marked unconverged.
void warn_unconverged(int32_t& state, const char* what) {
  state = kDmUnconverged;
  std::printf(" DM warning: %s\n", what);
}

// What the step reads of its caller, by the caller's names.
struct ChargeMatrix {
  double* A;
  double* B;
  double* Cv;
  double* V;
  double* h;
  int64_t N;
  int64_t tn;
  DmData* b;
  int n;
  int print;
  int32_t& state;
};

// The charge model's B = A V A + ws0 A + ws1 I and its inverse into B (Cv, h its work).
void ebfq_charge_matrix(const ChargeMatrix& st) {
  double* const A = st.A;
  double* const B = st.B;
  double* const Cv = st.Cv;
  double* const V = st.V;
  double* const h = st.h;
  const int64_t N = st.N;
  const int64_t tn = st.tn;
  DmData* const b = st.b;
  const int n = st.n;
  const int print = st.print;
  int32_t& state = st.state;
  double* Ad = arena_alloc<double>(2 * N * N);
  double* T = Ad + N * N;
  for (int64_t i = 0; i < N; ++i)
    for (int64_t j = 0; j < N; ++j) {
      Ad[i * N + j] = packed(A, i, j);
      Cv[i * N + j] = packed(V, i, j);
    }
  std::memset(T, 0, static_cast<size_t>(N * N) * sizeof(double));
  for (int64_t i = 0; i < N; ++i)
    for (int64_t j = 0; j < N; ++j) {
      const double v = Cv[i * N + j];
      if (v == 0) continue;
      for (int64_t k = 0; k < N; ++k) T[i * N + k] += v * Ad[j * N + k];
    }
  for (int64_t i = 0; i < N; ++i)
    for (int64_t k = 0; k <= i; ++k) {
      const double *a = Ad + i * N, *t = T + k;
      double s = 0;
      for (int64_t j = 0; j < N; ++j) s += a[j] * t[j * N];
      B[i * (i + 1) / 2 + k] = s + b->ws[0] * Ad[i * N + k] + (i == k ? b->ws[1] : 0);
    }
  arena_free(Ad);
  bool definite = true;
  std::memcpy(Cv, B, static_cast<size_t>(tn) * sizeof(double));
  if (N > 1) tridec(Cv, static_cast<int>(N));
  for (int64_t k = 0; k < N && definite; ++k) definite = Cv[k * (k + 3) / 2] > 0 && std::isfinite(Cv[k * (k + 3) / 2]);
  if (print != 0 || !definite) {
    // The eigenvalues for the printed range, or the decomposition itself.
    double* Bc = arena_alloc<double>(tn + (definite ? N * N : 0));
    std::memcpy(Bc, B, static_cast<size_t>(tn) * sizeof(double));
    jacdiag(Bc, definite ? Bc + tn : Cv, h, n, 0);
    arena_free(Bc);
  }
  if (definite) {
    // B^-1 = the solves of the unit columns, packed.
    double* X = arena_alloc<double>(N * N);
    std::memset(X, 0, static_cast<size_t>(N * N) * sizeof(double));
    for (int64_t i = 0; i < N; ++i) X[i * (N + 1)] = 1;
    if (N > 1)
      trislv(Cv, X, X, static_cast<int>(N), static_cast<int>(N));
    else
      X[0] /= Cv[0];
    for (int64_t i = 0; i < N; ++i)
      for (int64_t j = 0; j <= i; ++j) B[i * (i + 1) / 2 + j] = 0.5 * (X[i * N + j] + X[j * N + i]);
    arena_free(X);
  } else {
    warn_unconverged(state, "the charge model's matrix B is not positive definite");
    // B^-1 from the eigenvectors (column k of Cv, at k N).
    for (int64_t i = 0; i < N; ++i)
      for (int64_t j = 0; j <= i; ++j) {
        double s = 0;
        for (int64_t k = 0; k < N; ++k) s += Cv[k * N + i] * Cv[k * N + j] / h[k];
        B[i * (i + 1) / 2 + j] = s;
      }
  }
}

// What the step reads of its caller, by the caller's names.
struct GradientState {
  bool ddb1;
  double* gradient;
  const double* field;
  const double* R;
  DmData* b;
  int n;
  int print;
  bool eoa;
  const DmDd1Sizes& z;
  int64_t N;
  int64_t K;
  int64_t Nd;
  int64_t Nv;
  int32_t* el;
  int32_t* codes;
  int32_t* lmul;
  double* A;
  double* B;
  double* V;
  double* P;
  double* a1;
  double* atomw;
  double* axes;
  double* blk;
  double* bond;
  double* cs;
  double* d;
  double* dl;
  double* gb;
  double* gd;
  double* gx;
  double* m;
  double* pairw;
  double* phi;
  double* psi;
  double* q;
  double* q2;
  double* qc;
  double* s1;
  double* s2;
  double* u;
  double* wa1;
  double* wb1;
  double* wd;
  double* wh;
  double* woa;
  double* xv;
  double* y;
  double* y2;
  double* y3;
  double* zv;
  double* zx;
  int32_t& state;
};

// The gradient: the charge model's adjoint, the state's adjoint response and every term's explicit derivative.
void ebfq_gradient(const GradientState& st) {
  const bool ddb1 = st.ddb1;
  double* const gradient = st.gradient;
  const double* field = st.field;
  const double* R = st.R;
  DmData* const b = st.b;
  const int n = st.n;
  const int print = st.print;
  const bool eoa = st.eoa;
  const DmDd1Sizes& z = st.z;
  const int64_t N = st.N;
  const int64_t K = st.K;
  const int64_t Nd = st.Nd;
  const int64_t Nv = st.Nv;
  int32_t* const el = st.el;
  int32_t* const codes = st.codes;
  int32_t* const lmul = st.lmul;
  double* const A = st.A;
  double* const B = st.B;
  double* const V = st.V;
  double* const P = st.P;
  double* const a1 = st.a1;
  double* const atomw = st.atomw;
  double* const axes = st.axes;
  double* const blk = st.blk;
  double* const bond = st.bond;
  double* const cs = st.cs;
  double* const d = st.d;
  double* const dl = st.dl;
  double* const gb = st.gb;
  double* const gd = st.gd;
  double* const gx = st.gx;
  double* const m = st.m;
  double* const pairw = st.pairw;
  double* const phi = st.phi;
  double* const psi = st.psi;
  double* const q = st.q;
  double* const q2 = st.q2;
  double* const qc = st.qc;
  double* const s1 = st.s1;
  double* const s2 = st.s2;
  double* const u = st.u;
  double* const wa1 = st.wa1;
  double* const wb1 = st.wb1;
  double* const wd = st.wd;
  double* const wh = st.wh;
  double* const woa = st.woa;
  double* const xv = st.xv;
  double* const y = st.y;
  double* const y2 = st.y2;
  double* const y3 = st.y3;
  double* const zv = st.zv;
  double* const zx = st.zx;
  int32_t& state = st.state;
  // Charge-model adjoint.
  spmv(a1, A, phi, N);
  spmv(y2, B, a1, N);
  for (int64_t i = 0; i < N; ++i) y2[i] = -y2[i];
  spmv(y3, A, y2, N);
  spmv(s1, V, y3, N);
  spmv(s2, V, dl, N);
  for (int64_t i = 0; i < N; ++i) {
    s1[i] += phi[i] + b->ws[0] * y2[i];
    s2[i] += u[i];
  }
  // Adjoint of the state and its bond values.
  if (ddb1) {
    if (dm_ffDDb1_inv1(zx, gx, xv, bond, qc, R, 1.0, kTol, wa1, wb1, codes, n, kDDb1Flags, kMaxDDb1Response, print) < 0)
      warn_unconverged(state, "the adjoint response of the DDb1 state did not converge; the gradient is not exact");
  } else if (dm_fdd1_inv1(zv, gd, d, P, cs, bond, kTol, axes, R, atomw, pairw, b->aw, codes, n, 1, -1, kMaxResponse,
                          print) < 0) {
    warn_unconverged(state, "the adjoint response of the dd1 fixed point did not converge");
  }
  if (print != 0) {
    double e2b = 0;
    if (ddb1)
      for (int64_t k = 0; k < Nv; ++k) e2b += zx[k] * gx[k];
    else
      for (int64_t k = 0; k < z.L; ++k) e2b += zv[k] * gd[k];
    std::printf("e2b = %11.8lf\n", e2b);
  }
  if (ddb1)
    dm_fbb1p(zx, xv, gb, R, wb1, codes, n);
  else
    dm_tadd1p(gb, zv, d, P, cs, bond, axes, R, atomw, pairw, b->aw, codes, n);
  double* g = gradient;
  for (int64_t k = 0; k < K; ++k) g[k] = 0;
  dm_v0bx(g, R, el, b, n);
  dm_u0bx(g, q, R, el, b, n, 1);
  dm_V00x(g, q, nullptr, R, el, b, n, 1);
  dm_Vm0x(g, q, m, R, el, b, n);
  dm_Vmmx(g, m, R, el, b, n);
  dm_A0x(g, y, s1, R, el, b, n);
  dm_A0x(g, s2, y2, R, el, b, n);
  dm_u0bx(g, y3, R, el, b, n, 0);
  dm_V00x(g, y3, q, R, el, b, n, 0);
  if (ddb1) {
    dm_eb1x(g, gb, R, codes, el, b, n);
    dm_efbx(g, xv, R, codes, el, b, n);
    // Eha, the outer part of Eda and the one-centre multipoles reach the
    // coordinates at fixed x and q2 through the projected blocks alone:
    // their block weights summed, one pass over the pair blocks.
    double* Bb = arena_alloc<double>(Nd + 1);
    std::memset(Bb, 0, static_cast<size_t>(Nd) * sizeof(double));
    dm_eha(nullptr, Bb, blk, wh, codes, n);
    dm_efDDb1(nullptr, nullptr, xv, Bb, blk, R, wd, codes, n);
    dm_uma(psi, Bb, codes, lmul, el, b, n);
    dm_tcDDb1g(g, Bb, blk, xv, R, codes, n);
    dm_efDDb1g(g, xv, blk, R, wd, codes, n);
    dm_embx(g, psi, xv, R, codes, lmul, el, b, n);
    arena_free(Bb);
    dm_ffDDb1g(g, zx, xv, bond, qc, R, wa1, wb1, codes, n, kDDb1Flags);
  } else {
    dm_eb1x(g, gb, R, codes, el, b, n);
    dm_ehbx(g, d, R, codes, el, b, n);
    if (eoa) dm_eodd1g(g, d, cs, P, axes, R, atomw, woa, codes, n);
    dm_efdd1g(g, d, cs, P, q2, axes, R, atomw, wh, wd, codes, n);
    dm_cmdd1g(g, psi, d, cs, P, q2, axes, R, atomw, codes, lmul, el, b, n);
    dm_cmb1g(g, psi, d, axes, R, codes, lmul, el, b, n);
    dm_tadd1g(g, zv, d, cs, P, qc, bond, axes, R, atomw, pairw, b->aw, codes, n);
  }
  if (field != nullptr)
    for (int64_t i = 0; i < N; ++i)
      for (int c = 0; c < 3; ++c) g[3 * i + c] -= field[c] * q[i];
}

// What the step reads of its caller, by the caller's names.
struct Dd1Density {
  double* density;
  const double* R;
  int32_t* codes;
  double* d;
  double* Dq;
  double* cs;
  double* axes;
  int n;
  int32_t norb;
  int flags;
  int print;
};

// The dd1 density matrix into density (or a scratch copy when only printed), in the form flags asks.
void dd1_density(const Dd1Density& st) {
  double* const density = st.density;
  const double* R = st.R;
  int32_t* const codes = st.codes;
  double* const d = st.d;
  double* const Dq = st.Dq;
  double* const cs = st.cs;
  double* const axes = st.axes;
  const int n = st.n;
  const int32_t norb = st.norb;
  const int flags = st.flags;
  const int print = st.print;
  const int64_t nt = int64_t{norb} * (norb + 1) / 2;
  double* Dm = density != nullptr ? density : arena_alloc<double>(nt + 1);
  dm_D1(Dm, d, Dq, cs, axes, R, codes, n);
  for (int64_t k = 0; k < nt; ++k) Dm[k] *= 0.5;
  if ((flags & 8) != 0) dm_DD(Dm, norb, print);
  if (print != 0) {
    std::printf("D:\n");
    prmat(Dm, norb, 0, 6);
  }
  const int form = flags & 3;
  if (form == 2 || form == 3) {
    dm_D3nn(Dm, codes, n, form == 2 ? 1 : 0);
    if (print != 0) {
      std::printf(form == 2 ? "D2:\n" : "D3:\n");
      prmat(Dm, norb, 0, 6);
    }
  }
  if (density == nullptr) arena_free(Dm);
}

// What the step reads of its caller, by the caller's names.
struct EbfqPrint {
  bool ddb1;
  const double* R;
  DmData* b;
  int n;
  int32_t* el;
  int32_t* codes;
  int32_t* lmul;
  int32_t* types;
  double* q;
  double* q2;
  double* m;
  double* xv;
  double* blk;
  double* d;
  double* cs;
  double* P;
  double* Dq;
  double* axes;
  double E0a;
  double E0v;
  double Ev0;
  double Evm;
  double Eb;
  const double* Eoa;
  const double* E2;
  double Er;
  double E;
};

// The printed charges, state, blocks and energy terms.
void ebfq_print(const EbfqPrint& st) {
  const bool ddb1 = st.ddb1;
  const double* R = st.R;
  DmData* const b = st.b;
  const int n = st.n;
  int32_t* const el = st.el;
  int32_t* const codes = st.codes;
  int32_t* const lmul = st.lmul;
  int32_t* const types = st.types;
  double* const q = st.q;
  double* const q2 = st.q2;
  double* const m = st.m;
  double* const xv = st.xv;
  double* const blk = st.blk;
  double* const d = st.d;
  double* const cs = st.cs;
  double* const P = st.P;
  double* const Dq = st.Dq;
  double* const axes = st.axes;
  const double E0a = st.E0a;
  const double E0v = st.E0v;
  const double Ev0 = st.Ev0;
  const double Evm = st.Evm;
  const double Eb = st.Eb;
  const double* Eoa = st.Eoa;
  const double* E2 = st.E2;
  const double Er = st.Er;
  const double E = st.E;
  dm_p_q(nullptr, q, q2, m, lmul, el, types, b, n);
  if (ddb1) {
    dm_b1_pt(xv, R, codes, n, 0, 0x1p-24);
    dm_p_d(blk, codes, n);
  } else {
    dm_ptx(d, cs, codes, n, 0x1p-24);
    dm_p_d(P, codes, n);
    dm_p_d(Dq, codes, n);
    dm_p_bb(d, cs, axes, R, codes, n);
  }
  std::printf(" E0a = %16.10lf\n", E0a);
  std::printf(" E0v = %16.10lf\n", E0v);
  std::printf(" Ev0 = %16.10lf\n", Ev0);
  std::printf(" Evm = %16.10lf\n", Evm);
  std::printf(" Eb  = %16.10lf\n", Eb);
  if (std::fmax(std::fmax(std::fabs(Eoa[0]), std::fabs(Eoa[1])), std::fmax(std::fabs(Eoa[2]), std::fabs(Eoa[3]))) > 0) {
    std::printf(" Eoa = %16.10lf\n", Eoa[0]);
    for (int k = 1; k < 4; ++k) std::printf("     + %16.10lf\n", Eoa[k]);
  }
  std::printf(" Eha = %16.10lf\n", E2[0]);
  std::printf(" Eda = %16.10lf\n", E2[1]);
  if (Er != 0) std::printf(" Er  = %16.10lf\n", Er);
  std::printf(" E   = %16.10lf\n", E);
}

// What the step reads of its caller, by the caller's names.
struct Ddb1Density {
  double* density;
  const double* R;
  int32_t* codes;
  double* xv;
  double* blk;
  int n;
  int32_t norb;
  int flags;
  int print;
};

// The DDb1 density matrix into density, in the form flags asks.
void ddb1_density(const Ddb1Density& st) {
  double* const density = st.density;
  const double* R = st.R;
  int32_t* const codes = st.codes;
  double* const xv = st.xv;
  double* const blk = st.blk;
  const int n = st.n;
  const int32_t norb = st.norb;
  const int flags = st.flags;
  const int print = st.print;
  const int64_t nt = int64_t{norb} * (norb + 1) / 2;
  dm_Db1(density, xv, blk, R, codes, n, 0, 1);
  for (int64_t k = 0; k < nt; ++k) density[k] *= 0.5;
  if (print != 0) {
    std::printf("D:\n");
    prmat(density, norb, 0, 6);
  }
  const int form = flags & 3;
  if (form == 2 || form == 3) {
    dm_D3nn(density, codes, n, form == 2 ? 1 : 0);
    if (print != 0) {
      std::printf(form == 2 ? "D2:\n" : "D3:\n");
      prmat(density, norb, 0, 6);
    }
  }
}

void evaluate(bool ddb1, double* energy, double* gradient, double* dipole, double* hessian, double* dipolex,
              double* density, double* charges, double* pairs, double* multipoles, const double* field,
              const double* R, const int32_t* Z, const int32_t* ranks, int32_t* status, DmData* b, int charge, int n,
              int flags, int print) {
  // Setup: numbering, orbital codes, multipole orders, bond list and types.
  auto* iw = arena_alloc<int32_t>(7 * int64_t{n} + int64_t{n} * n + 1);
  int32_t *el = iw, *types = el + n, *codes = types + n, *lmul = codes + n, *slots = lmul + n, *bonds = slots + 2 * n;
  if (dm_num(el, slots, nullptr, Z, b, n) < 0) stopf(" DM: an atomic number has no element in '$dmdata'\n");
  dm_refuse_coincident(R, n);
  int32_t norb = 0, Nm = 0;
  dm_Lo(codes, &norb, el, b, n);
  dm_L(lmul, &Nm, nullptr, el, b, n);
  dm_kb(bonds, el, R, b->rb, n);
  if (dm_ka(types, Z, bonds, b, n) != 0) {
    if (status != nullptr) *status = kDmUntyped;
    arena_free(iw);
    return;
  }
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t N = n, tn = N * (N + 1) / 2, K = 3 * N, M = Nm;
  if (print != 0 && !ddb1) std::printf(" Na = %d Nt = %d Nd = %d\n", z.n1, z.L, z.h);
  // The DDb1 variables: angles and pair part (Nx), then the blocks (Nd).
  const int64_t Nx = ddb1 ? dm_nt(n, z.n1, 0) : 0, Nd = ddb1 ? z.h : 0, Nv = Nx + Nd;

  // One zeroed block for every double array.
  double *qn, *lh, *qc, *u, *w, *V, *A, *B, *Cv, *h, *y, *dl, *q, *q2, *t1, *t2;
  double *d, *cs, *P, *Dq, *bond, *axes, *atomw, *pairw, *wh, *wd, *woa, *u2, *w2, *V2, *phi, *gd, *zv, *gb;
  double *U1, *Um, *Vm0, *Vmm, *self, *m, *psi, *a1, *y2, *y3, *s1, *s2;
  double *xv, *gx, *zx, *blk, *wa1, *wb1;
  int64_t nself = 0;
  for (int a = 0; a < n; ++a) {
    const int64_t c = (lmul[a] + 1) * (lmul[a] + 1) - 1;
    nself += c * (c + 1) / 2;
  }
  struct Take {
    double** at;
    int64_t size;
  };
  const Take takes[] = {{&qn, N},
                        {&lh, 2 * N},
                        {&qc, N},
                        {&u, N},
                        {&w, N},
                        {&V, tn},
                        {&A, tn},
                        {&B, tn},
                        {&Cv, N * N},
                        {&h, N},
                        {&y, N},
                        {&dl, N},
                        {&q, N},
                        {&q2, N},
                        {&t1, N},
                        {&t2, N},
                        {&d, z.L},
                        {&cs, z.angles},
                        {&P, z.h},
                        {&Dq, z.h},
                        {&bond, z.Lb},
                        {&axes, z.axes},
                        {&atomw, z.weights},
                        {&pairw, z.Lb},
                        {&wh, z.n1},
                        {&wd, 2 * N},
                        {&woa, 2 * N + 6 * int64_t{z.n1}},
                        {&u2, N},
                        {&w2, N},
                        {&V2, tn},
                        {&phi, N},
                        {&gd, z.L},
                        {&zv, z.L},
                        {&gb, z.Lb},
                        {&U1, 3 * N},
                        {&Um, 3 * M},
                        {&Vm0, N * M},
                        {&Vmm, M * (M + 1) / 2},
                        {&self, nself},
                        {&m, M},
                        {&psi, M},
                        {&a1, N},
                        {&y2, N},
                        {&y3, N},
                        {&s1, N},
                        {&s2, N},
                        {&xv, Nv},
                        {&gx, Nv},
                        {&zx, Nv},
                        {&blk, Nd},
                        {&wa1, ddb1 ? N + z.n1 : 0},
                        {&wb1, ddb1 ? z.L : 0}};
  int64_t total = 0;
  for (const Take& k : takes) total += k.size;
  double* block = arena_alloc<double>(total + 1);
  std::memset(block, 0, static_cast<size_t>(total + 1) * sizeof(double));
  {
    double* at = block;
    for (const Take& k : takes) {
      *k.at = at;
      at += k.size;
    }
  }
  int32_t state = kDmGood;

  // Charge model.
  double E0a = 0, E0v = 0;
  dm_e0a(&E0a, el, b, n);
  dm_v0b(&E0v, R, el, b, n);
  dm_qc(qc, el, b, n);
  dm_uq(lh, types, b, n);
  dm_qn(qn, lh, slots, n, charge);
  dm_u0a(u, w, el, b, n);
  dm_una(u, qn, el, b, n);
  dm_u0b(u, R, el, b, n, 0);
  dm_V00(V, R, el, b, n, 0);
  dm_A0(A, R, el, b, n);
  for (int64_t i = 0; i < N; ++i) V[i * (i + 3) / 2] += w[i];
  spmv(t1, V, qn, N);
  for (int64_t i = 0; i < N; ++i) u[i] += t1[i];
  // B = A V A + ws0 A + ws1 I by dense products with contiguous inner
  // loops; B^-1 from its L D L^T factors when B is positive definite, else
  // from the eigen-decomposition (which also reports the negative direction).
  if (N > 0) ebfq_charge_matrix(ChargeMatrix{A, B, Cv, V, h, N, tn, b, n, print, state});
  spmv(t1, A, u, N);
  spmv(y, B, t1, N);
  for (int64_t i = 0; i < N; ++i) y[i] = -y[i];
  spmv(dl, A, y, N);
  for (int64_t i = 0; i < N; ++i) {
    q[i] = qn[i] + dl[i];
    q2[i] = q[i] + qc[i];
  }
  if (print != 0 && ddb1) std::printf(" Na = %d Nt = %lld Nd = %lld\n", z.n1, static_cast<long long>(Nx),
                                      static_cast<long long>(Nd));
  if (print != 0 && N > 0) std::printf(" h=%5.0e,%5.0e\n", h[0], h[N - 1]);
  if (ddb1 && charges != nullptr)
    for (int64_t i = 0; i < N; ++i) charges[i] = q2[i];

  if (ddb1) {
    // The DDb1 state: the functional's minimum from the pi/3 start, and the
    // projected one-centre blocks under the charges q2.
    dm_wa1(wa1, codes, el, b, n);
    dm_wb1(wb1, codes, el, b, n);
    dm_b1(bond, R, codes, el, b, n);
    for (int k = 0; k < z.n1; ++k) xv[k] = kThird;
    dm_t0b1(xv + z.n1, bond, R, codes, n, 0, kThird);
    if (dm_ffDDb1_opt(xv, bond, qc, R, wa1, wb1, 0, kTol, codes, n, kDDb1Flags, kMaxFixed, print) < 0)
      warn_unconverged(state, "the DDb1 optimiser did not converge; the last iterate is kept");
    dm_tcDDb1(blk, xv, q2, R, nullptr, codes, 0, n);
  }

  // The dd1 state.
  if (!ddb1) {
    dm_wa(atomw, codes, el, b, n);
    dm_wb(pairw, codes, el, b, n);
    dm_b1(bond, R, codes, el, b, n);
    dm_x0b1(axes, R, codes, n);
    dm_c0a(cs, z.n1, -0.5);
    dm_t0x(d, bond, codes, n);
    if (dm_fdd1_opt(d, cs, P, bond, qc, axes, kTol, R, atomw, pairw, b->aw, codes, n, kMaxFixed, print) < 0)
      warn_unconverged(state, "the dd1 fixed point did not converge; the last iterate is kept");
    dm_dtdd1(Dq, d, cs, q2, axes, R, codes, n);
  }

  // Energy terms.
  dm_v0a(u2, w2, el, b, n);
  dm_u0b(u2, R, el, b, n, 1);
  dm_V00(V2, R, el, b, n, 1);
  for (int64_t i = 0; i < N; ++i) V2[i * (i + 3) / 2] += w2[i];
  spmv(phi, V2, q, N);
  double Ev0 = 0;
  for (int64_t i = 0; i < N; ++i) {
    Ev0 += u2[i] * q[i] + 0.5 * q[i] * phi[i];
    phi[i] += u2[i];
  }
  dm_u1(U1, R, n);
  double Er = 0;
  if (field != nullptr)
    for (int c = 0; c < 3; ++c)
      for (int64_t i = 0; i < N; ++i) {
        Er += field[c] * U1[c * N + i] * q[i];
        phi[i] += U1[c * N + i] * field[c];
      }
  double Eb = 0;
  dm_wha(wh, codes, el, b, n);
  dm_wea(wd, el, b, n);
  const bool eoa = !ddb1 && dm_woa(woa, codes, el, b, n) != 0;
  double Eoa[4] = {0, 0, 0, 0};
  double E2[2] = {0, 0};
  if (ddb1) {
    dm_efb(&Eb, gx, xv, R, codes, el, b, n);
    dm_ehDDb1(&E2[0], gx, xv, phi, q2, R, wh, codes, n);
    dm_ef0DDb1(&E2[1], gx, xv, phi, q2, R, wd, codes, n);
  } else {
    dm_ehb(&Eb, gd, d, R, codes, el, b, n);
    if (eoa) dm_eodd1(Eoa, gd, d, cs, P, axes, R, atomw, woa, codes, n);
    dm_efdd1(E2, gd, phi, d, cs, P, q2, axes, R, atomw, wh, wd, codes, n);
  }
  dm_um1(Um, lmul, n);
  dm_Vm0(Vm0, R, el, b, n);
  dm_Vmm(Vmm, R, el, b, n);
  dm_vm(self, nullptr, el, b, n);
  dm_vm_add(Vmm, self, lmul, n);
  if (ddb1) {
    dm_qmDDb1(m, xv, q2, R, codes, lmul, el, b, n);
  } else {
    dm_cmdd1(m, d, cs, q2, axes, R, codes, lmul, el, b, n);
    dm_cmb1(m, d, axes, R, codes, lmul, el, b, n);
  }
  double Evm = 0;
  for (int64_t r = 0; r < M; ++r) {
    double s = 0;
    for (int64_t j = 0; j < N; ++j) s += Vm0[j * M + r] * q[j];
    psi[r] = s;
    Evm += 0.5 * m[r] * s;
  }
  for (int64_t r = 0; r < M; ++r) {
    double s = 0;
    for (int64_t c = 0; c < M; ++c) s += packed(Vmm, r, c) * m[c];
    psi[r] += s;
    Evm += 0.5 * m[r] * psi[r];
  }
  for (int64_t j = 0; j < N; ++j)
    for (int64_t r = 0; r < M; ++r) phi[j] += Vm0[j * M + r] * m[r];
  if (field != nullptr)
    for (int c = 0; c < 3; ++c)
      for (int64_t r = 0; r < M; ++r) {
        Er += field[c] * Um[c * M + r] * m[r];
        psi[r] += Um[c * M + r] * field[c];
      }
  if (ddb1) {
    dm_umDDb1(psi, gx, xv, phi, q2, R, codes, lmul, el, b, n);
  } else {
    dm_cmydd1(gd, phi, psi, d, cs, P, q2, axes, R, atomw, codes, lmul, el, b, n);
    dm_cmyb1(gd, psi, axes, R, codes, lmul, el, b, n);
  }
  const double E = E0a + E0v + Ev0 + Evm + Eb + Eoa[0] + Eoa[1] + Eoa[2] + Eoa[3] + E2[0] + E2[1] + Er;
  if (!std::isfinite(E)) stopf(" DM: the energy is not a number; the parameter set gives no finite model\n");

  if (print != 0)
    ebfq_print(EbfqPrint{ddb1, R, b,  n,    el,  codes, lmul, types, q,  q2,  m,  xv, blk, d,
                         cs,   P, Dq, axes, E0a, E0v,   Ev0,  Evm,   Eb, Eoa, E2, Er, E});
  if (energy != nullptr) *energy = E;
  if (dipole != nullptr)
    for (int c = 0; c < 3; ++c) {
      double s = 0;
      for (int64_t i = 0; i < N; ++i) s += U1[c * N + i] * q[i];
      for (int64_t r = 0; r < M; ++r) s += Um[c * M + r] * m[r];
      dipole[c] = s;
    }

  double* gscratch = nullptr;
  if (gradient == nullptr && hessian != nullptr) gradient = gscratch = arena_alloc<double>(K + 1);
  if (gradient != nullptr)
    ebfq_gradient(GradientState{ddb1,  gradient, field, R,   b,     n,   print, eoa,   z,    N,   K,    Nd, Nv, el,
                                codes, lmul,     A,     B,   V,     P,   a1,    atomw, axes, blk, bond, cs, d,  dl,
                                gb,    gd,       gx,    m,   pairw, phi, psi,   q,     q2,   qc,  s1,   s2, u,  wa1,
                                wb1,   wd,       wh,    woa, xv,    y,   y2,    y3,    zv,   zx,  state});
  if (hessian != nullptr) {
    const Hessian_in in{hessian, dipolex, field, R,  el, codes, lmul, b,     n,   z,   M,    q,    q2,    qc,    y,
                        y2,      y3,      s1,    s2, m,  psi,   phi,  d,     cs,  P,   bond, axes, atomw, pairw, wh,
                        wd,      woa,     eoa,   zv, gb, A,     B,    V,     V2,  Vm0, Vmm,  U1,   Um,    print, ddb1,
                        xv,      zx,      wa1,   wb1, Nv};
    if (ebfq_hessian(in) < 0)
      warn_unconverged(state, ddb1
                                  ? "a coordinate response of the DDb1 state did not converge; the Hessian is not exact"
                                  : "a coordinate response of the dd1 fixed point did not converge");
  }
  if (gscratch != nullptr) arena_free(gscratch);
  // The density matrix, when asked for or printed, and the pair values.
  if (ddb1 && density != nullptr) ddb1_density(Ddb1Density{density, R, codes, xv, blk, n, norb, flags, print});
  if (!ddb1 && (density != nullptr || print > 1))
    dd1_density(Dd1Density{density, R, codes, d, Dq, cs, axes, n, norb, flags, print});
  if (pairs != nullptr) {
    if (ddb1)
      dm_ob1(pairs, xv, R, codes, n, 0);
    else
      dm_o1(pairs, d, codes, n);
    if (print != 0 && n > 1) {
      std::printf("b:\n");
      prmat(pairs, n - 1, 0, 6);
    }
  }
  if (multipoles != nullptr) dm_cm(multipoles, q, m, ranks, lmul, n);
  if (status != nullptr) *status = state;
  arena_free(block);
  arena_free(iw);
}

}  // namespace

void dm_EBfQ_1p(double* energy, double* gradient, double* dipole, double* hessian, double* dipolex, double*,
                double* density, double*, double* pairs, double* multipoles, const double* field, const double* R,
                const int32_t* Z, const int32_t* ranks, int32_t* status, DmData* b, int charge, int n, int flags,
                int print) {
  evaluate(false, energy, gradient, dipole, hessian, dipolex, density, nullptr, pairs, multipoles, field, R, Z, ranks,
           status, b, charge, n, flags, print);
}

void dm_EBQ_1p(double* energy, double* gradient, double* dipole, double* hessian, double* dipolex, double*,
               double* density, double* charges, double* pairs, double* multipoles, const double* field,
               const double* R, const int32_t* Z, const int32_t* ranks, int32_t* status, DmData* b, int charge, int n,
               int flags, int print) {
  evaluate(true, energy, gradient, dipole, hessian, dipolex, density, charges, pairs, multipoles, field, R, Z, ranks,
           status, b, charge, n, flags, print);
}

}  // namespace qv
