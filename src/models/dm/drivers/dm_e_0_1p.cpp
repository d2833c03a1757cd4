// The default DM variant: a polarisable classical model. Charges q = qn + A y
// (qn the integer occupation guess, A the charge-transfer Laplacian) and
// atomic multipoles m minimise
//   u.q + um.m + 1/2 q^T V q + m^T Vm0 q + 1/2 m^T Vmm m + 1/2 ws0 y^T A y + 1/2 ws1 y^T y
// in one linear step, on top of the pair, bond-count and field-square
// terms. The gradient takes every term at the minimum (stationary in y and
// m) with the adjoints of the bond sums s and the neighbour field; the
// Hessian adds the response (y, m)' = -M^-1 E_(y,m)R, one right-hand side
// per coordinate. Derivative matrices here hold one row per coordinate.
// Checked against central differences in tests/models/dm/default_variant_test.cpp.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "models/dm/drivers/dm_a0.hpp"
#include "models/dm/drivers/dm_charges.hpp"
#include "models/dm/drivers/dm_e0b.hpp"
#include "models/dm/drivers/dm_energy_1p.hpp"
#include "models/dm/drivers/dm_kb.hpp"
#include "models/dm/drivers/dm_multipole_terms.hpp"
#include "models/dm/drivers/dm_p_q.hpp"
#include "models/dm/drivers/dm_sites.hpp"
#include "models/dm/drivers/dm_smb.hpp"
#include "models/dm/drivers/dm_v00.hpp"
#include "models/dm/electronic/dm_b1.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "numlib/numerics/factorisation.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using namespace dm_slot;

inline double& packed(double* A, int64_t i, int64_t j) { return i >= j ? A[i * (i + 1) / 2 + j] : A[j * (j + 1) / 2 + i]; }

// Refused before the work: coincident atoms, and exponents combined as
// 2ab/(a+b) whose sum is zero for a pair of elements present.
void check_input(const double* R, const int32_t* el, const DmData* b, int n) {
  dm_refuse_coincident(R, n);
  auto refuse = [&](const char* what, int ei, int ej) {
    stopf(" DM: '$dmdata' %s of elements %d and %d sum to zero (their mean 2ab/(a+b) has no value)\n", what, b->n[ei].z,
          b->n[ej].z);
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      if (i == j) continue;
      const int ei = el[i], ej = el[j];
      if (dm_ua(b, ei)[ua_a] + dm_ua(b, ej)[ua_a] == 0) refuse("ua a", ei, ej);
      if (dm_ua(b, ei)[ua_b] + dm_ua(b, ej)[ua_b] == 0) refuse("ua b", ei, ej);
      if (dm_sa(b, ei)[sa_a] + dm_sa(b, ej)[sa_a] == 0) refuse("sa a", ei, ej);
      for (int l = 1; l <= b->n[ei].lmul; ++l) {
        const double a = dm_va(b, ei)[3 * va_a + l - 1];
        if (a + dm_ua(b, ej)[ua_a] == 0) refuse("va a and ua a", ei, ej);
        for (int k = 1; k <= b->n[ej].lmul; ++k)
          if (a + dm_va(b, ej)[3 * va_a + k - 1] == 0) refuse("va a", ei, ej);
      }
    }
}

// H (packed over r rows) += X Y^T + Y X^T for r x c row-major X, Y.
void add_sym(double* H, const double* X, const double* Y, int64_t r, int64_t c, double s) {
  for (int64_t i = 0; i < r; ++i)
    for (int64_t j = 0; j <= i; ++j) {
      double v = 0;
      for (int64_t k = 0; k < c; ++k) v += X[i * c + k] * Y[j * c + k] + Y[i * c + k] * X[j * c + k];
      H[i * (i + 1) / 2 + j] += s * v;
    }
}

// C (r x m) += X (r x k) B (k x m), all row-major.
void mul_add(double* C, const double* X, const double* B, int64_t r, int64_t k, int64_t m, double s) {
  for (int64_t i = 0; i < r; ++i)
    for (int64_t p = 0; p < k; ++p) {
      const double x = s * X[i * k + p];
      if (x == 0) continue;
      for (int64_t j = 0; j < m; ++j) C[i * m + j] += x * B[p * m + j];
    }
}

// A dense L x L array on top of the arena, where none is taken yet.
void dense(double** a, int64_t L) {
  if (*a == nullptr) *a = arena_alloc<double>(L * L > 0 ? L * L : 1);
}

// X := M^-1 X for m vectors of length L, one after another: from the
// factors of M when it is definite, else by its inverse Mi (gv the work).
struct MSolve {
  int64_t L;
  bool definite;
  const double* Mc;
  const double* Mi;
  double* gv;
  void operator()(double* X, int64_t m) const {
    if (L == 0 || m == 0) return;
    if (definite) {
      if (L == 1) {
        for (int64_t k = 0; k < m; ++k) X[k] /= Mc[0];
      } else {
        trislv(Mc, X, X, static_cast<int>(L), static_cast<int>(m));
      }
      return;
    }
    for (int64_t k = 0; k < m; ++k) {
      double* v = X + k * L;
      for (int64_t i = 0; i < L; ++i) {
        double t2 = 0;
        for (int64_t j = 0; j < L; ++j) t2 += Mi[i * L + j] * v[j];
        gv[i] = t2;
      }
      std::memcpy(v, gv, static_cast<size_t>(L) * sizeof(double));
    }
  }
};

// What the step reads of its caller, by the caller's names.
struct E0Hessian {
  double* hessian;
  double* dipolex;
  const double* F;
  const double* R;
  DmData* b;
  int n;
  int64_t N;
  int64_t L;
  int64_t D;
  int nd;
  int32_t Nm;
  int32_t Ns;
  int32_t Ns1;
  int32_t* el;
  int32_t* types;
  int32_t* lsh;
  const double* q;
  const double* m;
  const MSolve& solve;
  double* Af;
  double* GS;
  double* GU;
  double* Gm;
  double* Gq;
  double* Gw;
  double* GwQ;
  double* P1;
  double* P2;
  double* S;
  double* U1;
  double* Um;
  double* V127;
  double* VS;
  double* VSd;
  double* VSx;
  double* Vf;
  double* Zm;
  double* dgs;
  double* dq;
  double* ds;
  double* gs;
  double* pq;
  double* pw;
  double* rhs;
  double* s;
  double* sol;
  double* t;
  double* u0d;
  double* yv;
};

// The coordinate Hessian into hessian (dipolex the dipole derivatives): explicit terms at fixed (y, m), the response of
// (y, m), the neighbour field and the bond sums.
void e0_hessian(const E0Hessian& st) {
  double* const hessian = st.hessian;
  double* const dipolex = st.dipolex;
  const double* F = st.F;
  const double* R = st.R;
  DmData* const b = st.b;
  const int n = st.n;
  const int64_t N = st.N;
  const int64_t L = st.L;
  const int64_t D = st.D;
  const int nd = st.nd;
  const int32_t Nm = st.Nm;
  const int32_t Ns = st.Ns;
  const int32_t Ns1 = st.Ns1;
  int32_t* const el = st.el;
  int32_t* const types = st.types;
  int32_t* const lsh = st.lsh;
  const double* q = st.q;
  const double* m = st.m;
  const MSolve& solve = st.solve;
  double* const Af = st.Af;
  double* const GS = st.GS;
  double* const GU = st.GU;
  double* const Gm = st.Gm;
  double* const Gq = st.Gq;
  double* const Gw = st.Gw;
  double* const GwQ = st.GwQ;
  double* const P1 = st.P1;
  double* const P2 = st.P2;
  double* const S = st.S;
  double* const U1 = st.U1;
  double* const Um = st.Um;
  double* const V127 = st.V127;
  double* const VS = st.VS;
  double* const VSd = st.VSd;
  double* const VSx = st.VSx;
  double* const Vf = st.Vf;
  double* const Zm = st.Zm;
  double* const dgs = st.dgs;
  double* const dq = st.dq;
  double* const ds = st.ds;
  double* const gs = st.gs;
  double* const pq = st.pq;
  double* const pw = st.pw;
  double* const rhs = st.rhs;
  double* const s = st.s;
  double* const sol = st.sol;
  double* const t = st.t;
  double* const u0d = st.u0d;
  double* const yv = st.yv;
  double* H = hessian;
  std::memset(H, 0, static_cast<size_t>(D * (D + 1) / 2) * sizeof(double));
  // Explicit terms at fixed (y, m), and the mixed blocks over q and m.
  dm_vmxx(Gm, ds, m, el, b, n);
  dm_e0bxx(H, dgs, s, ds, R, el, b, n);
  dm_v0bxx(H, R, el, b, n);
  dm_u0bsxx(H, Gq, GwQ, dgs, q, pq, s, ds, R, el, b, n);
  for (int64_t k = 0; k < D; ++k)
    for (int64_t i = 0; i < N; ++i) Gq[k * N + i] += GwQ[k * N + i] * q[i] + u0d[k * N + i];
  if (F != nullptr)
    for (int64_t i = 0; i < N; ++i)
      for (int c = 0; c < 3; ++c) Gq[(3 * i + c) * N + i] -= F[c];
  dm_umbsxx(H, Gm, dgs, m, s, ds, R, el, b, n);
  dm_V00xx(H, Gq, nullptr, q, nullptr, R, el, b, n, 1);
  dm_Vm0xx(H, Gq, Gm, q, m, R, el, b, n);
  dm_Vmmxx(H, Gm, m, R, el, b, n);
  // The charge-transfer matrix: q moves with A at fixed y (P2).
  dm_A0xx(H, P1, P2, t, yv, R, el, b, n);
  for (int64_t k = 0; k < D * N; ++k) P1[k] += 0.5 * b->ws[0] * P2[k];
  mul_add(Zm, P2, Vf, D, N, N, 1);
  for (int64_t k = 0; k < D * N; ++k) Gq[k] += Zm[k];
  mul_add(Gm, P2, V127, D, N, Nm, 1);
  for (int64_t k = 0; k < D * N; ++k) Zm[k] = Gq[k] - 0.5 * Zm[k];
  add_sym(H, P2, Zm, D, N, 1);
  // The response of (y, m): one right-hand side per coordinate.
  mul_add(P1, Gq, Af, D, N, N, 1);
  for (int64_t k = 0; k < D; ++k) {
    for (int64_t i = 0; i < N; ++i) rhs[k * L + i] = P1[k * N + i];
    for (int64_t r = 0; r < Nm; ++r) rhs[k * L + N + r] = Gm[k * Nm + r];
  }
  std::memcpy(sol, rhs, static_cast<size_t>(D * L) * sizeof(double));
  solve(sol, D);
  for (int64_t k = 0; k < D * L; ++k) sol[k] = -sol[k];
  for (int64_t k = 0; k < D; ++k)
    for (int64_t i = 0; i < N; ++i) dq[k * N + i] = P2[k * N + i];
  for (int64_t k = 0; k < D; ++k)
    for (int64_t a = 0; a < N; ++a) {
      const double y = sol[k * L + a];
      for (int64_t i = 0; i < N; ++i) dq[k * N + i] += y * Af[a * N + i];
    }
  for (int64_t i = 0; i < D; ++i)
    for (int64_t j = 0; j <= i; ++j) {
      double v = 0;
      for (int64_t k = 0; k < L; ++k) v += sol[i * L + k] * rhs[j * L + k];
      H[i * (i + 1) / 2 + j] += v;
    }
  // The neighbour field and the bond sums.
  dm_smbxx(H, VS, pw, R, el, types, b, n);
  dm_usm(VSx, VSd, pw, Gw, S, GS, lsh, n, nd);
  add_sym(H, GS, VSd, D, Ns, 0.5);
  add_sym(H, GU, Gw, D, Ns1, 0.5);
  dm_sbxx(H, gs, R, el, b, n);
  add_sym(H, ds, dgs, D, N, 1);
  if (dipolex != nullptr) {
    for (int64_t k = 0; k < D; ++k)
      for (int c = 0; c < 3; ++c) {
        double v = 0;
        for (int64_t i = 0; i < N; ++i) v += U1[c * N + i] * dq[k * N + i];
        for (int64_t r = 0; r < Nm; ++r) v += Um[c * Nm + r] * sol[k * L + N + r];
        dipolex[k * 3 + c] = v;
      }
    dm_u1x(dipolex, q, n);
  }
}

// What the step reads of its caller, by the caller's names.
struct E0Response {
  double* response;
  const int32_t* ranks;
  int32_t* lmul;
  int n;
  int64_t N;
  int64_t L;
  const MSolve& solve;
  double* Af;
  double* K;
  double* Mi;
  double* C;
};

// K = T M^-1 T^T, T = diag(A, 1): the inverse carried back to charge space, packed into response.
void e0_response(const E0Response& st) {
  double* const response = st.response;
  const int32_t* ranks = st.ranks;
  int32_t* const lmul = st.lmul;
  const int n = st.n;
  const int64_t N = st.N;
  const int64_t L = st.L;
  const MSolve& solve = st.solve;
  double* const Af = st.Af;
  double* K = st.K;
  double* Mi = st.Mi;
  double* C = st.C;
  // K = T M^-1 T^T, T = diag(A, 1): the inverse carried back to charge space.
  dense(&K, L);
  dense(&Mi, L);
  dense(&C, L);
  for (int64_t k = 0; k < L * L; ++k) K[k] = 0;
  for (int64_t k = 0; k < L; ++k) K[k * L + k] = 1;
  solve(K, L);
  for (int64_t i = 0; i < L; ++i)
    for (int64_t j = 0; j < L; ++j) Mi[i * L + j] = K[i * L + j];
  for (int64_t i = 0; i < L; ++i)
    for (int64_t j = 0; j < L; ++j) {
      double v = 0;
      if (i < N && j < N) {
        for (int64_t a = 0; a < N; ++a) {
          double t2 = 0;
          for (int64_t c = 0; c < N; ++c) t2 += Mi[a * L + c] * Af[c * N + j];
          v += Af[i * N + a] * t2;
        }
      } else if (i < N) {
        for (int64_t a = 0; a < N; ++a) v += Af[i * N + a] * Mi[a * L + j];
      } else if (j < N) {
        for (int64_t a = 0; a < N; ++a) v += Mi[i * L + a] * Af[a * N + j];
      } else {
        v = Mi[i * L + j];
      }
      K[i * L + j] = v;
    }
  for (int64_t i = 0; i < L; ++i)
    for (int64_t j = 0; j <= i; ++j) C[i * (i + 1) / 2 + j] = K[i * L + j];
  dm_ccm(response, C, ranks, lmul, n);
}

// What the step reads of its caller, by the caller's names.
struct E0FieldField {
  double* fieldfield;
  int64_t N;
  int64_t L;
  int32_t Nm;
  const MSolve& solve;
  double* Af;
  double* U1;
  double* Um;
};

// -P^T K P into fieldfield, with P = (U1^T over Um^T): Q = T^T P, -Q^T M^-1 Q.
void e0_fieldfield(const E0FieldField& st) {
  double* const fieldfield = st.fieldfield;
  const int64_t N = st.N;
  const int64_t L = st.L;
  const int32_t Nm = st.Nm;
  const MSolve& solve = st.solve;
  double* const Af = st.Af;
  double* const U1 = st.U1;
  double* const Um = st.Um;
  // -P^T K P with P = (U1^T over Um^T): Q = T^T P, -Q^T M^-1 Q.
  double* Q = arena_alloc<double>(6 * L + 1);
  double* Zq = Q + 3 * L;
  for (int c = 0; c < 3; ++c) {
    for (int64_t i = 0; i < N; ++i) {
      double v = 0;
      for (int64_t a = 0; a < N; ++a) v += Af[i * N + a] * U1[c * N + a];
      Q[c * L + i] = v;
    }
    for (int64_t r = 0; r < Nm; ++r) Q[c * L + N + r] = Um[c * Nm + r];
  }
  std::memcpy(Zq, Q, static_cast<size_t>(3 * L) * sizeof(double));
  solve(Zq, 3);
  for (int a = 0; a < 3; ++a)
    for (int c = 0; c <= a; ++c) {
      double v = 0;
      for (int64_t i = 0; i < L; ++i) v += Q[a * L + i] * Zq[c * L + i];
      fieldfield[a * (a + 1) / 2 + c] = -v;
    }
  arena_free(Q);
}

}  // namespace

void dm_E_0_1p(double* energy, double* gradient, double* dipole, double* hessian, double* dipolex, double* fieldfield,
               double* potential, const double* points, double* charges, double* multipoles, double* response,
               const double* field, const double* R, const int32_t* Z, const int32_t* ranks, int32_t* status,
               DmData* b, int charge, int n, int npoints, int print) {
  // Setup: numbering, sizes, types.
  auto* iw = arena_alloc<int32_t>(6 * int64_t{n} + int64_t{n} * n + 1);
  int32_t *el = iw, *types = el + n, *lmul = types + n, *lsh = lmul + n, *slots = lsh + n, *bonds = slots + 2 * n;
  for (int a = 0; a < n; ++a)
    if (dm_iq(b, Z[a]) < 0) stopf(" DM: atom %d: element %d has no entry in '$dmdata'\n", a + 1, Z[a]);
  dm_num(el, slots, nullptr, Z, b, n);
  check_input(R, el, b, n);
  int32_t Nm = 0, Ns = 0, Ns1 = 0;
  dm_L(lmul, &Nm, nullptr, el, b, n);
  dm_Ls(lsh, &Ns, &Ns1, el, b, n);
  dm_kb(bonds, el, R, b->rb, n);
  if (dm_ka(types, Z, bonds, b, n) != 0) stopf(" DM: the atoms listed with '!' have no typing pattern in '$dmdata'\n");
  const int64_t N = n, L = N + Nm, D = hessian != nullptr ? 3 * N : 0, tn = N * (N + 1) / 2;
  int64_t nself = 0;
  for (int a = 0; a < n; ++a) {
    const int64_t c = (lmul[a] + 1) * (lmul[a] + 1) - 1;
    nself += c * (c + 1) / 2;
  }

  // One zeroed block for every double array.
  double *qc, *lh, *qn, *s, *gs, *ds, *dgs, *S, *U, *GS, *GU, *w, *wd, *pw, *Gw, *u, *wdiag, *u0d, *A, *mu0, *U1, *Um;
  double *Dself, *Pself, *V, *V127, *W, *M, *Mc, *C, *h, *Mi, *K, *Af, *Vf, *AV, *f, *x, *gv, *yv, *t, *VS, *pq, *G;
  double *Gq, *Gm, *GwQ, *P1, *P2, *Zm, *rhs, *sol, *dq, *VSx, *VSd;
  struct Take {
    double** at;
    int64_t size;
  };
  const Take takes[] = {
      {&qc, N}, {&lh, 2 * N}, {&qn, N}, {&s, N}, {&gs, N}, {&ds, D * N}, {&dgs, D * N}, {&S, Ns}, {&U, Ns1},
      {&GS, D * Ns}, {&GU, D * Ns1}, {&w, Ns1}, {&wd, D * Ns1}, {&pw, Ns1}, {&Gw, D * Ns1}, {&u, N}, {&wdiag, N},
      {&u0d, D * N}, {&A, tn}, {&mu0, Nm}, {&U1, 3 * N}, {&Um, 3 * int64_t{Nm}}, {&Dself, nself}, {&Pself, nself},
      {&V, tn}, {&V127, N * Nm}, {&W, int64_t{Nm} * (Nm + 1) / 2}, {&M, L * (L + 1) / 2}, {&Mc, L * (L + 1) / 2},
      {&h, L}, {&Af, N * N}, {&Vf, N * N}, {&AV, N * N}, {&f, L}, {&x, L},
      {&gv, L}, {&yv, L}, {&t, N}, {&VS, Ns}, {&pq, N}, {&G, 3 * N}, {&Gq, D * N}, {&Gm, D * Nm}, {&GwQ, D * N},
      {&P1, D * N}, {&P2, D * N}, {&Zm, D * N}, {&rhs, D * L}, {&sol, D * L}, {&dq, D * N}, {&VSx, Ns},
      {&VSd, D * Ns}};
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
  // The dense L x L arrays only where they are needed (the eigen-decomposition,
  // the response output), taken on top of the block.
  C = Mi = K = nullptr;
  const double* F = field;
  const int nd = static_cast<int>(D);

  // Reference charges from the occupation guess.
  dm_qc(qc, el, b, n);
  dm_uq(lh, types, b, n);
  dm_qn(qn, lh, slots, n, charge);

  // Bond sums and the neighbour field with its invariants w = |S|^2 + U.
  dm_sb(s, D > 0 ? ds : nullptr, R, el, b, n);
  dm_smb(S, U, D > 0 ? GS : nullptr, D > 0 ? GU : nullptr, R, el, types, b, n);
  dm_ssm(w, wd, S, GS, lsh, n, nd);
  for (int k = 0; k < Ns1; ++k) w[k] += U[k];
  for (int64_t k = 0; k < D * Ns1; ++k) wd[k] += GU[k];

  // Energy terms of the geometry alone.
  double E = 0;
  dm_e0a(&E, el, b, n);
  dm_v0b(&E, R, el, b, n);
  dm_e0b(&E, gs, s, R, el, b, n);
  dm_Ess(&E, pw, gs, Gw, dgs, w, s, wd, ds, el, b, n, nd);

  // Site vectors and matrices; the field shifts the linear terms.
  dm_u0a(u, wdiag, el, b, n);
  dm_u0bs(u, wdiag, s, R, el, b, n);
  dm_u0ss(u, u0d, w, wd, el, b, n, nd);
  dm_A0(A, R, el, b, n);
  dm_umbs(mu0, s, R, el, b, n);
  dm_u1(U1, R, n);
  dm_um1(Um, lmul, n);
  if (F != nullptr) {
    for (int64_t i = 0; i < N; ++i)
      for (int c = 0; c < 3; ++c) u[i] += U1[c * N + i] * F[c];
    for (int64_t r = 0; r < Nm; ++r)
      for (int c = 0; c < 3; ++c) mu0[r] += Um[c * Nm + r] * F[c];
  }
  dm_vm(Dself, s, el, b, n);
  dm_V00(V, R, el, b, n, 1);
  for (int64_t i = 0; i < N; ++i) V[i * (i + 3) / 2] += wdiag[i];
  dm_Vm0(V127, R, el, b, n);
  dm_Vmm(W, R, el, b, n);
  dm_vm_add(W, Dself, lmul, n);

  // The response matrix over (y, m): A V A + ws0 A + ws1 I, Vm0 A, Vmm.
  for (int64_t i = 0; i < N; ++i)
    for (int64_t j = 0; j < N; ++j) {
      Af[i * N + j] = packed(A, i, j);
      Vf[i * N + j] = packed(V, i, j);
    }
  // A V A + ws0 A + ws1 I by products with contiguous inner loops.
  mul_add(AV, Af, Vf, N, N, N, 1);
  {
    double* AVA = arena_alloc<double>(N * N + N * Nm + 1);
    double* AW = AVA + N * N;
    std::memset(AVA, 0, static_cast<size_t>(N * N + N * Nm) * sizeof(double));
    mul_add(AVA, AV, Af, N, N, N, 1);
    for (int64_t i = 0; i < N; ++i)
      for (int64_t j = 0; j <= i; ++j)
        M[i * (i + 1) / 2 + j] = AVA[i * N + j] + b->ws[0] * Af[i * N + j] + (i == j ? b->ws[1] : 0);
    // (Vm0^T A)^T = A V127 (A symmetric): n x Nm, contiguous in the multipoles.
    mul_add(AW, Af, V127, N, N, Nm, 1);
    for (int64_t r = 0; r < Nm; ++r) {
      const int64_t row = N + r;
      for (int64_t c = 0; c < N; ++c) M[row * (row + 1) / 2 + c] = AW[c * Nm + r];
      for (int64_t c = 0; c <= r; ++c) M[row * (row + 1) / 2 + N + c] = W[r * (r + 1) / 2 + c];
    }
    arena_free(AVA);
  }
  // M^-1 from its L D L^T factors when M is positive definite; otherwise
  // from the eigen-decomposition, which also reports the negative direction.
  std::memcpy(Mc, M, static_cast<size_t>(L * (L + 1) / 2) * sizeof(double));
  bool definite = true;
  if (L > 1) tridec(Mc, static_cast<int>(L));
  for (int64_t k = 0; k < L && definite; ++k) definite = Mc[k * (k + 3) / 2] > 0 && std::isfinite(Mc[k * (k + 3) / 2]);
  if (!definite) {
    dense(&C, L);
    dense(&Mi, L);
    std::memcpy(Mc, M, static_cast<size_t>(L * (L + 1) / 2) * sizeof(double));
    jacdiag(Mc, C, h, static_cast<int>(L), 0);
    if (print != 0 && h[0] < 0) {
      std::printf("A:\n");
      prmat(A, n, 0, 5);
      std::printf("V:\n");
      prmat(V, n, 0, 5);
      std::printf("H:\n");
      prmat(M, static_cast<int>(L), 0, 5);
      std::printf("h:\n");
      prmat(h, 1, static_cast<int>(L), 5);
      std::printf("C:\n");
      prmat(C, static_cast<int>(L), static_cast<int>(L), 5);
    }
    for (int64_t i = 0; i < L; ++i)
      for (int64_t j = 0; j < L; ++j) {
        double v = 0;
        for (int64_t k = 0; k < L; ++k) v += C[k * L + i] * C[k * L + j] / h[k];
        Mi[i * L + j] = v;
      }
  }
  if (status != nullptr) *status = !definite && L > 0 && h[0] < 0 ? kDmUnconverged : kDmGood;
  const MSolve solve{L, definite, Mc, Mi, gv};

  // The minimum: f = (u + V qn, um + Vm0 qn); with z = M^-1 (A f_q, f_m) the
  // shift y = -z, q = qn - A z_q, m = -z_m.
  for (int64_t i = 0; i < N; ++i) {
    double v = u[i];
    for (int64_t j = 0; j < N; ++j) v += Vf[i * N + j] * qn[j];
    f[i] = v;
  }
  for (int64_t r = 0; r < Nm; ++r) {
    double v = mu0[r];
    for (int64_t a = 0; a < N; ++a) v += V127[a * Nm + r] * qn[a];
    f[N + r] = v;
  }
  for (int64_t i = 0; i < N; ++i) {
    double v = 0;
    for (int64_t j = 0; j < N; ++j) v += Af[i * N + j] * f[j];
    yv[i] = v;
  }
  for (int64_t r = 0; r < Nm; ++r) yv[N + r] = f[N + r];
  solve(yv, 1);
  for (int64_t i = 0; i < L; ++i) yv[i] = -yv[i];
  for (int64_t i = 0; i < N; ++i) {
    double v = qn[i];
    for (int64_t j = 0; j < N; ++j) v += Af[i * N + j] * yv[j];
    x[i] = v;
  }
  for (int64_t r = 0; r < Nm; ++r) x[N + r] = yv[N + r];
  const double* q = x;
  const double* m = x + N;
  for (int64_t i = 0; i < L; ++i) E += 0.5 * f[i] * x[i];
  for (int64_t i = 0; i < N; ++i) E += 0.5 * u[i] * qn[i];

  // The charge-space weight t = u + V q + Vm0^T m + ws0 y / 2.
  for (int64_t i = 0; i < N; ++i) {
    double v = u[i] + 0.5 * b->ws[0] * yv[i];
    for (int64_t j = 0; j < N; ++j) v += Vf[i * N + j] * q[j];
    for (int64_t r = 0; r < Nm; ++r) v += V127[i * Nm + r] * m[r];
    t[i] = v;
  }
  // Adjoints of the neighbour field, the site terms and the self terms.
  dm_u0ssy(pw, q, el, b, n);
  dm_usm(VS, nullptr, pw, nullptr, S, nullptr, lsh, n, 0);
  for (int64_t i = 0; i < N; ++i) pq[i] = 0.5 * q[i] * q[i];
  dm_vm_mul(Pself, m, lmul, n);
  dm_vmy(gs, Pself, el, b, n);

  if (!std::isfinite(E)) stopf(" DM: the energy is not a number; the parameter set gives no finite model\n");
  if (print != 0) {
    std::printf("E = %15.8lf\n", E);
    dm_p_q(s, qn, q, m, lmul, el, types, b, n);
  }

  // Outputs.
  *energy = E;
  if (charges != nullptr)
    for (int64_t i = 0; i < N; ++i) charges[i] = b->me == -1 ? -qn[i] : qc[i] + q[i];
  if (multipoles != nullptr) dm_cm(multipoles, q, m, ranks, lmul, n);
  if (response != nullptr) e0_response(E0Response{response, ranks, lmul, n, N, L, solve, Af, K, Mi, C});
  if (potential != nullptr && npoints > 0) dm_vrn(potential, points, R, q, m, lmul, n, npoints);
  if (dipole != nullptr)
    for (int c = 0; c < 3; ++c) {
      double v = 0;
      for (int64_t i = 0; i < N; ++i) v += U1[c * N + i] * q[i];
      for (int64_t r = 0; r < Nm; ++r) v += Um[c * Nm + r] * m[r];
      dipole[c] = v;
    }
  if (fieldfield != nullptr) e0_fieldfield(E0FieldField{fieldfield, N, L, Nm, solve, Af, U1, Um});

  // Gradient: every term at the minimum.
  if (gradient != nullptr || hessian != nullptr) {
    dm_e0bx(G, s, R, el, b, n);
    dm_v0bx(G, R, el, b, n);
    dm_u0bsx(G, gs, q, pq, s, R, el, b, n);
    dm_umbsx(G, gs, m, s, R, el, b, n);
    dm_V00x(G, q, nullptr, R, el, b, n, 1);
    dm_Vm0x(G, q, m, R, el, b, n);
    dm_Vmmx(G, m, R, el, b, n);
    dm_A0x(G, t, yv, R, el, b, n);
    dm_smbx(G, VS, pw, R, el, types, b, n);
    dm_sbx(G, gs, R, el, b, n);
    if (F != nullptr)
      for (int64_t i = 0; i < N; ++i)
        for (int c = 0; c < 3; ++c) G[3 * i + c] -= F[c] * q[i];
    if (gradient != nullptr) std::memcpy(gradient, G, static_cast<size_t>(3 * N) * sizeof(double));
  }

  if (hessian != nullptr)
    e0_hessian(E0Hessian{hessian, dipolex, F,  R,   b,  n,  N,  L,  D,   nd,  Nm, Ns,  Ns1, el,  types, lsh, q,
                         m,       solve,   Af, GS,  GU, Gm, Gq, Gw, GwQ, P1,  P2, S,   U1,  Um,  V127,  VS,  VSd,
                         VSx,     Vf,      Zm, dgs, dq, ds, gs, pq, pw,  rhs, s,  sol, t,   u0d, yv});
  arena_free(iw);
}

}  // namespace qv
