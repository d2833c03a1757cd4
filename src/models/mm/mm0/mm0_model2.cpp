// MM0 sub-model 2: bonded many-body terms, charges with charge transfer
// along the transfer matrix A, the one-atom non-linear charge energy and the
// polarisation of atomic multipoles whose response depends on the charges.
//
//   q = q0 + A x, x minimising the quadratic charge energy:
//   x = -M+ A u(q0), M = A + A V A (pseudo-inverse over eigenvalues > 1e-8,
//   from the Householder eigen-solver);
//   E_pol = p.b/2 + p.Vmm p/2, p = -alpha b, b the field at the multipoles
//   (environment, charges, external), not iterated to self-consistency.
// The reported charges q' = q + A z carry the first-order response z =
// -M+ A phi to the non-quadratic terms (phi = their charge derivative); the
// gradient weights below make the gradient exact although q minimises only
// the quadratic part.
//
// Tests: tests/models/mm/mm0/mm0_model2_test.cpp (gradient and dipole
// against central differences of the energy).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "control/runtime/arena.hpp"
#include "control/runtime/process.hpp"
#include "geometry/model_hessian/neighbour_lists.hpp"
#include "models/mm/mm0/mm0_block.hpp"
#include "models/mm/mm0/mm0_bond_sums.hpp"
#include "models/mm/mm0/mm0_charge_matrix.hpp"
#include "models/mm/mm0/mm0_charge_transfer.hpp"
#include "models/mm/mm0/mm0_dipole_maps.hpp"
#include "models/mm/mm0/mm0_four_body.hpp"
#include "models/mm/mm0/mm0_four_body_charges.hpp"
#include "models/mm/mm0/mm0_multipole_matrices.hpp"
#include "models/mm/mm0/mm0_one_atom.hpp"
#include "models/mm/mm0/mm0_request.hpp"
#include "models/mm/mm0/mm0_response_blocks.hpp"
#include "models/mm/mm0/mm0_three_body.hpp"
#include "models/mm/mm0/mm0_three_body_charges.hpp"
#include "models/mm/mm0/mm0_two_body.hpp"
#include "models/mm/mm0/mm0_typing.hpp"
#include "numlib/numerics/eigen_solver.hpp"

namespace qv {

namespace {

int64_t pk(int r, int c) { return r >= c ? int64_t{r} * (r + 1) / 2 + c : int64_t{c} * (c + 1) / 2 + r; }

// y = S x for a packed symmetric S of order n (y overwritten or added to).
void spmv(double* y, const double* S, const double* x, int n, bool add) {
  for (int r = 0; r < n; ++r) {
    double s = 0;
    for (int c = 0; c < n; ++c) s += S[pk(r, c)] * x[c];
    y[r] = add ? y[r] + s : s;
  }
}

double dot(const double* a, const double* b, int64_t n) {
  double s = 0;
  for (int64_t k = 0; k < n; ++k) s += a[k] * b[k];
  return s;
}

}  // namespace

void mm0_model2_1p(const Mm0Request& q) {
  if (q.hessian != nullptr || q.dipole_x != nullptr || q.polarisability != nullptr || q.potential_matrix != nullptr)
    not_available("the second derivatives of MM0 sub-model 2 (Hessian, dipole derivatives, polarisability, "
                  "potential response)");
  const int N = q.n;
  const unsigned char* blk = q.block;
  const double* rows = mm0_atom_rows(blk);
  const Mm0Header* hd = mm0_header(blk);
  // Set-up: types, sub-indices, orders, neighbour rows, bond sums.
  int32_t* t = arena_alloc<int32_t>(3 * int64_t{N} + 1);
  int32_t* s = t + N;
  int32_t* l = s + N;
  mm0_str(t, s, q.z, q.labels, blk, N);
  int M = 0, Pm = 0;
  mm0_lm(l, &M, &Pm, t, rows, N);
  Mm0View view;
  mm0_view(&view, blk);
  const int W = mm0_Krr(nullptr, nullptr, q.bonds, q.bond_orders, q.xyz, t, &view.data, 0, q.width, N);
  int32_t* nb = arena_alloc<int32_t>(2 * int64_t{N} * (W > 0 ? W : 1));
  int32_t* codes = nb + int64_t{N} * (W > 0 ? W : 1);
  if (W > 0) mm0_Krr(nb, codes, q.bonds, q.bond_orders, q.xyz, t, &view.data, W, q.width, N);
  const int64_t P = int64_t{N} * (N + 1) / 2, PM = int64_t{M} * (M + 1) / 2;
  // Dense work: K q0 u h phi x dq qq z dq2 qp up Vdq2 tmp (14 N), A V Mm Mp Wv X (6 P), C (N N), e (N),
  // R (3N), D (3M), b p c d tmp2 (5M), Vm0 (N M), Vmm (PM), alpha alpha' W (3 Pm), kernels (N + M).
  const int64_t total = 14 * int64_t{N} + 6 * P + int64_t{N} * N + N + 3 * int64_t{N} + 3 * int64_t{M} +
                        5 * int64_t{M} + int64_t{N} * M + PM + 3 * int64_t{Pm} + N + M + 1;
  double* K = arena_alloc<double>(total);
  std::memset(K, 0, sizeof(double) * total);
  double* cur = K + N;
  auto take = [&](int64_t n) {
    double* p = cur;
    cur += n;
    return p;
  };
  double *q0 = take(N), *u = take(N), *h = take(N), *phi = take(N), *x = take(N), *dq = take(N), *qq = take(N);
  double *z = take(N), *dq2 = take(N), *qp = take(N), *up = take(N), *Vdq2 = take(N), *tmp = take(N);
  double *A = take(P), *V = take(P), *Mm = take(P), *Mp = take(P), *Wv = take(P), *X = take(P);
  double *C = take(int64_t{N} * N), *ev = take(N), *R = take(3 * int64_t{N}), *Dm = take(3 * int64_t{M});
  double *b = take(M), *p = take(M), *c = take(M), *d = take(M), *tm = take(M);
  double *Vm0 = take(int64_t{N} * M), *Vmm = take(PM), *al = take(Pm), *al1 = take(Pm), *Wb = take(Pm);
  double *K0 = take(N), *Km = take(M);
  mm_coK(K, t, q.bonds, q.bond_orders, blk, q.width, N);
  double E = 0;
  double* g = q.gradient;
  if (g != nullptr) std::memset(g, 0, sizeof(double) * 3 * int64_t{N});
  // Bonded and many-body energy.
  mm0_E0r1(&E, t, rows, N);
  mm0_E0r2(&E, g, nullptr, q.xyz, t, q.bonds, q.bond_orders, blk, q.width, N);
  mm0_E0r3(&E, g, nullptr, q.xyz, t, nb, codes, blk, W, N);
  mm0_E0r4(&E, g, nullptr, q.xyz, t, nb, codes, blk, W, N);
  // Charge model.
  mm0_Q0r1(q0, u, h, t, s, rows, N);
  mm0_A00(nullptr, nullptr, A, q0, u, h, nullptr, nullptr, nullptr, nullptr, q.xyz, t, q.bonds, q.bond_orders, K, blk,
          q.width, N, 0, 0);
  mm0_U0r3(nullptr, nullptr, nullptr, u, nullptr, nullptr, q.xyz, t, nb, codes, blk, W, N, 0, 0);
  mm0_Q0r3(nullptr, nullptr, nullptr, q0, nullptr, q.xyz, t, nb, codes, K, blk, W, N);
  mm0_U0r4(nullptr, nullptr, nullptr, u, nullptr, q.xyz, t, nb, codes, blk, W, N);
  mm0_V00(nullptr, nullptr, nullptr, V, nullptr, q.xyz, t, q.bonds, q.bond_orders, blk, q.width, N, 0);
  mm0_U0r3(nullptr, nullptr, nullptr, h, nullptr, nullptr, q.xyz, t, nb, codes, blk, W, N, 0, 1);
  for (int i = 0; i < N; ++i) V[pk(i, i)] += h[i];
  mm0_u0r(R, q.xyz, N);
  mm0_umr(Dm, l, M, N);
  if (q.field != nullptr) {
    for (int i = 0; i < N; ++i)
      for (int k = 0; k < 3; ++k) u[i] += R[int64_t{k} * N + i] * q.field[k];
    for (int m = 0; m < M; ++m)
      for (int k = 0; k < 3; ++k) b[m] += Dm[int64_t{k} * M + m] * q.field[k];
  }
  mm0_Vmo(nullptr, nullptr, nullptr, b, nullptr, q.xyz, t, l, q.bonds, q.bond_orders, blk, q.width, N);
  mm0_Vm0(nullptr, nullptr, nullptr, nullptr, Vm0, nullptr, nullptr, q.xyz, t, l, blk, N);
  if (hd->vmm >= 1) mm0_Vmm(nullptr, nullptr, nullptr, Vmm, nullptr, q.xyz, t, l, blk, N);
  // Reference-charge energy: q0.u + q0 V q0 / 2; u becomes the potential at q0.
  E += 0.5 * dot(q0, u, N);
  spmv(u, V, q0, N, true);
  E += 0.5 * dot(q0, u, N);
  // Charge transfer through the pseudo-inverse of M = A + A V A.
  // M = A + (A V) A over dense copies (C holds A V until the eigenvectors
  // overwrite it); its eigen-decomposition by Householder reduction.
  {
    double* Af = arena_alloc<double>(2 * int64_t{N} * N + 1);
    double* Vf = Af + int64_t{N} * N;
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < N; ++j) {
        Af[int64_t{i} * N + j] = A[pk(i, j)];
        Vf[int64_t{i} * N + j] = V[pk(i, j)];
      }
    std::memset(C, 0, sizeof(double) * N * N);
    for (int i = 0; i < N; ++i)
      for (int m = 0; m < N; ++m) {
        const double a = Af[int64_t{i} * N + m];
        if (a == 0) continue;
        const double* vm = Vf + int64_t{m} * N;
        double* ci = C + int64_t{i} * N;
        for (int k = 0; k < N; ++k) ci[k] += a * vm[k];
      }
    for (int i = 0; i < N; ++i) {
      const double* ci = C + int64_t{i} * N;
      for (int j = 0; j <= i; ++j) {
        const double* aj = Af + int64_t{j} * N;  // A symmetric: column j is row j
        double sum = 0;
        for (int k = 0; k < N; ++k) sum += ci[k] * aj[k];
        Mm[pk(i, j)] = A[pk(i, j)] + sum;
      }
    }
    arena_free(Af);
  }
  diagm(Mm, C, ev, N);
  for (int k = 0; k < N; ++k) {
    if (ev[k] <= 1e-8) continue;
    const double* v = C + int64_t{k} * N;
    for (int i = 0; i < N; ++i)
      for (int j = 0; j <= i; ++j) Mp[pk(i, j)] += v[i] * v[j] / ev[k];
  }
  auto transfer = [&](double* out_x, double* out_dq, const double* w) {  // x = -M+ A w, dq = A x
    spmv(tmp, A, w, N, false);
    spmv(out_x, Mp, tmp, N, false);
    for (int i = 0; i < N; ++i) out_x[i] = -out_x[i];
    spmv(out_dq, A, out_x, N, false);
  };
  transfer(x, dq, u);
  E += 0.5 * dot(dq, u, N);
  spmv(u, V, dq, N, true);
  for (int i = 0; i < N; ++i) qq[i] = q0[i] + dq[i];
  // One-atom charge energy and the multipoles.
  mm0_Eq(&E, phi, nullptr, qq, t, rows, N);
  mm0_hmm(nullptr, nullptr, nullptr, nullptr, al, al1, nullptr, qq, nullptr, q.xyz, t, l, blk, N, 0);
  for (int j = 0; j < N; ++j)
    for (int m = 0; m < M; ++m) b[m] += Vm0[int64_t{j} * M + m] * qq[j];
  mm0_hmmul(al, b, nullptr, p, l, N, -1.0, 0.0, 1, 1);
  E += 0.5 * dot(p, b, M);
  if (hd->vmm >= 1) spmv(c, Vmm, p, M, false);
  E += 0.5 * dot(p, c, M);
  mm0_hmmul(al, c, nullptr, tm, l, N, 1.0, 0.0, 1, 1);
  for (int m = 0; m < M; ++m) d[m] = p[m] - tm[m];
  for (int j = 0; j < N; ++j) phi[j] += dot(Vm0 + int64_t{j} * M, d, M);
  // W_i = -b b^T/2 - (b c^T + c b^T)/2 per atom; phi_i += alpha'_i : W_i.
  mm0_hmmul(Wb, b, b, nullptr, l, N, -0.5, 0.0, -1, -1);
  mm0_hmmul(Wb, b, c, nullptr, l, N, -1.0, 1.0, -1, -1);
  mm0_hmmul(al1, Wb, nullptr, phi, l, N, 1.0, 1.0, 0, 0);
  // Reported charges: the first-order response to the non-quadratic terms.
  transfer(z, dq2, phi);
  for (int i = 0; i < N; ++i) qp[i] = qq[i] + dq2[i];
  *q.energy = E;
  if (q.dipole != nullptr)
    for (int k = 0; k < 3; ++k)
      q.dipole[k] = dot(R + int64_t{k} * N, qp, N) + dot(Dm + int64_t{k} * M, d, M);
  if (q.multipoles != nullptr) mm_cqm(q.multipoles, qp, d, l, N);
  for (int k = 0; k < q.npts; ++k) {
    mm0_v0r(K0, Km, q.points + 3 * int64_t{k}, q.xyz, l, N);
    q.potentials[k] = dot(K0, qp, N) + dot(Km, d, M);
  }
  if (q.c6 != nullptr) mm0_c6(q.c6, t, blk, N);
  if (g != nullptr) {
    // Multipole terms at fixed charges: through b (environment and charges),
    // the response blocks and Vmm.
    mm0_Vmo(g, nullptr, nullptr, nullptr, d, q.xyz, t, l, q.bonds, q.bond_orders, blk, q.width, N);
    mm0_hmm(g, nullptr, nullptr, nullptr, Wb, nullptr, nullptr, qq, nullptr, q.xyz, t, l, blk, N, 0);
    double* Wq = arena_alloc<double>(int64_t{N} * M + PM + 1);
    for (int j = 0; j < N; ++j)
      for (int m = 0; m < M; ++m) Wq[int64_t{j} * M + m] = qq[j] * d[m];
    mm0_Vm0(g, nullptr, nullptr, nullptr, Wq, nullptr, nullptr, q.xyz, t, l, blk, N);
    if (hd->vmm >= 1) {
      double* Wp = Wq;
      for (int r = 0; r < M; ++r)
        for (int cc = 0; cc <= r; ++cc) Wp[pk(r, cc)] = p[r] * p[cc];
      mm0_Vmm(g, nullptr, nullptr, Wp, nullptr, q.xyz, t, l, blk, N);
    }
    arena_free(Wq);
    // Charge-model terms: u' = u + phi + V dq2 on the reference charges.
    spmv(Vdq2, V, dq2, N, false);
    for (int i = 0; i < N; ++i) up[i] = u[i] + phi[i] + Vdq2[i];
    auto sym = [&](double* S, const double* a, const double* bb, double w) {  // S += w sym(a b^T)
      for (int i = 0; i < N; ++i)
        for (int j = 0; j <= i; ++j) S[pk(i, j)] += 0.5 * w * (a[i] * bb[j] + bb[i] * a[j]);
    };
    sym(X, u, z, 1);
    sym(X, x, phi, 1);
    sym(X, x, u, 1);
    sym(X, x, z, 1);
    sym(X, x, Vdq2, 1);
    sym(X, x, x, 0.5);
    sym(Wv, qq, qq, 1);
    sym(Wv, dq2, qq, 2);
    for (int i = 0; i < N; ++i) tmp[i] = 0.5 * Wv[pk(i, i)];
    mm0_A00(g, nullptr, X, up, qp, tmp, nullptr, nullptr, nullptr, nullptr, q.xyz, t, q.bonds, q.bond_orders, K, blk,
            q.width, N, 0, 0);
    mm0_U0r3(g, nullptr, qp, nullptr, nullptr, nullptr, q.xyz, t, nb, codes, blk, W, N, 0, 0);
    mm0_Q0r3(g, nullptr, up, nullptr, nullptr, q.xyz, t, nb, codes, K, blk, W, N);
    mm0_U0r4(g, nullptr, qp, nullptr, nullptr, q.xyz, t, nb, codes, blk, W, N);
    mm0_V00(g, nullptr, nullptr, Wv, nullptr, q.xyz, t, q.bonds, q.bond_orders, blk, q.width, N, 0);
    mm0_U0r3(g, nullptr, tmp, nullptr, nullptr, nullptr, q.xyz, t, nb, codes, blk, W, N, 0, 1);
    if (q.field != nullptr) mm0_ux0r(g, qp, q.field, N);
  }
  if (q.print != 0) {
    std::printf(" E=%13.10lf\n", E);
    mm_prn(stdout, qp, d, t, l, blk, N);
  }
  arena_free(t);
}

}  // namespace qv
