// MM0 sub-model 1: one-atom energies, charge equilibration under the total
// charge, the one-atom non-linear charge energy and the polarisation of the
// atomic multipoles (the multipole-multipole coupling always on), with no
// bonded many-body terms and no charge transfer matrix.
//
//   q = -B u + (Q + 1.B.u)/(1.B.1) B 1, B = V^-1 from the eigenpairs of V
//   (absolute eigenvalues; a singular V is refused);
//   the reported charges q' = q - B_c w, B_c = B - s s^T / S1 the kernel
//   that keeps the total, w the full charge derivative of the energy.
//
// Tests: tests/models/mm/mm0/mm0_model1_test.cpp (gradient, dipole,
// polarisability, Hessian and dipole derivatives against central
// differences; the total charge).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "models/mm/mm0/mm0_block.hpp"
#include "models/mm/mm0/mm0_charge_matrix.hpp"
#include "models/mm/mm0/mm0_charge_transfer.hpp"
#include "models/mm/mm0/mm0_dipole_maps.hpp"
#include "models/mm/mm0/mm0_multipole_matrices.hpp"
#include "models/mm/mm0/mm0_one_atom.hpp"
#include "models/mm/mm0/mm0_polarisation.hpp"
#include "models/mm/mm0/mm0_request.hpp"
#include "models/mm/mm0/mm0_response_blocks.hpp"
#include "models/mm/mm0/mm0_typing.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

void spmv(double* y, const double* S, const double* x, int n, bool add) {
  for (int r = 0; r < n; ++r) {
    double s = 0;
    for (int c = 0; c < n; ++c) s += S[packed_index(r, c)] * x[c];
    y[r] = add ? y[r] + s : s;
  }
}

}  // namespace

void mm0_model1_1p(const Mm0Request& q) {
  const int N = q.n;
  const unsigned char* blk = q.block;
  const double* rows = mm0_atom_rows(blk);
  int32_t* t = arena_alloc<int32_t>(3 * int64_t{N} + 1);
  int32_t* s = t + N;
  int32_t* l = s + N;
  mm0_str(t, s, q.z, q.labels, blk, N);
  int M = 0, Pm = 0;
  mm0_lm(l, &M, &Pm, t, rows, N);
  const int64_t P = int64_t{N} * (N + 1) / 2, PM = int64_t{M} * (M + 1) / 2;
  // The sum of the takes below, term by term (u to dqF, R; V to Wv, C; Dm to tm; Vm0, Vmm; al to Wb).
  const int64_t total = 16 * int64_t{N} + 5 * P + int64_t{N} * N + 8 * int64_t{M} + int64_t{N} * M + PM +
                        4 * int64_t{Pm} + 1;
  double* u = arena_alloc<double>(total);
  std::memset(u, 0, sizeof(double) * total);
  double* cur = u + N;
  auto take = [&](int64_t n) {
    double* p = cur;
    cur += n;
    return p;
  };
  double *h = take(N), *sv = take(N), *qc = take(N), *w = take(N), *dq2 = take(N), *qp = take(N), *Wh = take(N);
  double *e = take(N), *tmp = take(N), *dqF = take(3 * int64_t{N});
  double *V = take(P), *B = take(P), *W = take(P), *H2 = take(P), *Wv = take(P), *C = take(int64_t{N} * N);
  double *R = take(3 * int64_t{N}), *Dm = take(3 * int64_t{M});
  double *b = take(M), *p = take(M), *c = take(M), *d = take(M), *tm = take(M);
  double *Vm0 = take(int64_t{N} * M), *Vmm = take(PM), *al = take(Pm), *al1 = take(Pm), *al2 = take(Pm),
         *Wb = take(Pm);
  double E = 0;
  const bool coords = q.hessian != nullptr || q.dipole_x != nullptr;
  double* g = q.gradient != nullptr ? q.gradient : coords ? arena_alloc<double>(3 * int64_t{N}) : nullptr;
  if (g != nullptr) std::memset(g, 0, sizeof(double) * 3 * int64_t{N});
  double* Hs = q.hessian;
  if (Hs != nullptr) std::memset(Hs, 0, sizeof(double) * 3 * int64_t{N} * (3 * int64_t{N} + 1) / 2);
  mm0_E0r1(&E, t, rows, N);
  mm0_Q0r1(tmp, u, h, t, s, rows, N);  // the reference charges are not used
  mm0_A00(nullptr, nullptr, nullptr, nullptr, u, h, nullptr, nullptr, nullptr, nullptr, q.xyz, t, q.bonds,
          q.bond_orders, nullptr, blk, q.width, N, 0, 0);
  mm0_V00(nullptr, nullptr, nullptr, V, nullptr, q.xyz, t, q.bonds, q.bond_orders, blk, q.width, N, 0);
  for (int i = 0; i < N; ++i) V[packed_index(i, i)] += h[i];
  mm0_u0r(R, q.xyz, N);
  mm0_umr(Dm, l, M, N);
  if (q.field != nullptr) {
    for (int i = 0; i < N; ++i)
      for (int k = 0; k < 3; ++k) u[i] += R[int64_t{k} * N + i] * q.field[k];
    for (int m = 0; m < M; ++m)
      for (int k = 0; k < 3; ++k) b[m] += Dm[int64_t{k} * M + m] * q.field[k];
  }
  // B = V^-1 over the absolute eigenvalues; a zero eigenvalue is refused.
  std::memcpy(W, V, sizeof(double) * P);
  jacdiag(W, C, e, N, 0);
  double big = 0;
  for (int k = 0; k < N; ++k) big = std::fmax(big, std::fabs(e[k]));
  for (int k = 0; k < N; ++k)
    if (std::fabs(e[k]) <= 1e-12 * big || e[k] == 0)
      stopf(" MM0 sub-model 1: the hardness and interaction matrix is singular (eigenvalue %.3e of %d atoms)\n", e[k],
            N);
  for (int k = 0; k < N; ++k) {
    const double* v = C + int64_t{k} * N;
    for (int i = 0; i < N; ++i)
      for (int j = 0; j <= i; ++j) B[packed_index(i, j)] += v[i] * v[j] / std::fabs(e[k]);
  }
  double S1 = 0, sum = 0;
  for (int i = 0; i < N; ++i) {
    sv[i] = 0;
    for (int j = 0; j < N; ++j) sv[i] += B[packed_index(i, j)];
    S1 += sv[i];
  }
  spmv(qc, B, u, N, false);
  for (int i = 0; i < N; ++i) {
    qc[i] = -qc[i];
    sum += qc[i];
  }
  for (int i = 0; i < N; ++i) qc[i] += (q.charge - sum) / S1 * sv[i];
  for (int i = 0; i < N; ++i)
    for (int j = 0; j <= i; ++j) B[packed_index(i, j)] -= sv[i] * sv[j] / S1;
  // Charge energy; w the potential at q.
  E += dotseq(qc, u, N);
  spmv(w, V, qc, N, false);
  E += 0.5 * dotseq(qc, w, N);
  for (int i = 0; i < N; ++i) w[i] += u[i];
  const bool second = q.polarisability != nullptr || coords;
  if (second) std::memcpy(H2, V, sizeof(double) * P);
  mm0_Eq(&E, w, second ? H2 : nullptr, qc, t, rows, N);
  mm0_hmm(nullptr, nullptr, nullptr, nullptr, al, al1, second ? al2 : nullptr, qc, nullptr, q.xyz, t, l, blk, N, 0);
  mm0_Vmo(nullptr, nullptr, nullptr, b, nullptr, q.xyz, t, l, q.bonds, q.bond_orders, blk, q.width, N);
  mm0_Vm0(nullptr, nullptr, nullptr, nullptr, Vm0, nullptr, nullptr, q.xyz, t, l, blk, N);
  mm0_Vmm(nullptr, nullptr, nullptr, Vmm, nullptr, q.xyz, t, l, blk, N);
  for (int j = 0; j < N; ++j)
    for (int m = 0; m < M; ++m) b[m] += Vm0[int64_t{j} * M + m] * qc[j];
  mm0_hmmul(al, b, nullptr, p, l, N, -1.0, 0.0, 1, 1);
  E += 0.5 * dotseq(p, b, M);
  spmv(c, Vmm, p, M, false);
  E += 0.5 * dotseq(p, c, M);
  mm0_hmmul(al, c, nullptr, tm, l, N, 1.0, 0.0, 1, 1);
  for (int m = 0; m < M; ++m) d[m] = p[m] - tm[m];
  for (int j = 0; j < N; ++j) w[j] += dotseq(Vm0 + int64_t{j} * M, d, M);
  mm0_hmmul(Wb, b, b, nullptr, l, N, -0.5, 0.0, -1, -1);
  mm0_hmmul(Wb, b, c, nullptr, l, N, -1.0, 1.0, -1, -1);
  mm0_hmmul(al1, Wb, nullptr, w, l, N, 1.0, 1.0, 0, 0);
  if (second) {
    mm0_hmmul(al2, Wb, nullptr, tmp, l, N, 1.0, 0.0, 0, 0);
    for (int i = 0; i < N; ++i) H2[packed_index(i, i)] += tmp[i];
  }
  if (g != nullptr) {
    mm0_Vmo(g, Hs, nullptr, nullptr, d, q.xyz, t, l, q.bonds, q.bond_orders, blk, q.width, N);
    mm0_hmm(g, Hs, nullptr, nullptr, Wb, nullptr, nullptr, qc, nullptr, q.xyz, t, l, blk, N, 0);
    double* Wq = arena_alloc<double>(int64_t{N} * M + PM + 1);
    for (int j = 0; j < N; ++j)
      for (int m = 0; m < M; ++m) Wq[int64_t{j} * M + m] = qc[j] * d[m];
    mm0_Vm0(g, Hs, nullptr, nullptr, Wq, nullptr, nullptr, q.xyz, t, l, blk, N);
    for (int r = 0; r < M; ++r)
      for (int k = 0; k <= r; ++k) Wq[packed_index(r, k)] = p[r] * p[k];
    mm0_Vmm(g, Hs, nullptr, Wq, nullptr, q.xyz, t, l, blk, N);
    arena_free(Wq);
  }
  // Reported charges: the first-order correction keeps the total.
  spmv(dq2, B, w, N, false);
  for (int i = 0; i < N; ++i) {
    dq2[i] = -dq2[i];
    qp[i] = qc[i] + dq2[i];
  }
  if (g != nullptr) {
    for (int i = 0; i < N; ++i)
      for (int j = 0; j <= i; ++j) Wv[packed_index(i, j)] = qc[i] * qc[j] + (dq2[i] * qc[j] + qc[i] * dq2[j]);
    for (int i = 0; i < N; ++i) Wh[i] = 0.5 * Wv[packed_index(i, i)];
    mm0_A00(g, Hs, nullptr, nullptr, qp, Wh, nullptr, nullptr, nullptr, nullptr, q.xyz, t, q.bonds,
            q.bond_orders, nullptr, blk, q.width, N, 0, 0);
    mm0_V00(g, Hs, nullptr, Wv, nullptr, q.xyz, t, q.bonds, q.bond_orders, blk, q.width, N, 0);
    if (q.field != nullptr) mm0_ux0r(g, qp, q.field, N);
  }
  *q.energy = E;
  if (q.dipole != nullptr)
    for (int k = 0; k < 3; ++k) q.dipole[k] = dotseq(R + int64_t{k} * N, qp, N) + dotseq(Dm + int64_t{k} * M, d, M);
  if (second) {
    // The multipole part (no transfer matrix: A and its inverse zero), then
    // the charges' flow per unit field through the constrained kernel.
    double* zeros = arena_alloc<double>(2 * P + int64_t{N} * N + 12 * int64_t{N} + 1);
    std::memset(zeros, 0, sizeof(double) * 2 * P);
    double* keep = zeros + 2 * P;
    double pol[6];
    mm0_polarisation_response(pol, H2, al, al1, b, c, Vm0, Vmm, Dm, R, zeros, zeros + P, l, N, M, true, keep);
    const double* H2d = keep;
    const double* phiF = keep + int64_t{N} * N + 9 * N;
    double* phi = arena_alloc<double>(3 * int64_t{N});
    for (int k = 0; k < 3; ++k) {
      spmv(dqF + k * N, B, R + int64_t{k} * N, N, false);
      for (int i = 0; i < N; ++i) dqF[k * N + i] = -dqF[k * N + i];
      for (int j = 0; j < N; ++j) {
        double s2 = 0;
        for (int i = 0; i < N; ++i) s2 += H2d[int64_t{j} * N + i] * dqF[k * N + i];
        phi[k * N + j] = phiF[k * N + j] + R[int64_t{k} * N + j] + 0.5 * s2;
      }
    }
    for (int k = 0; k < 3 && q.polarisability != nullptr; ++k)
      for (int m = 0; m <= k; ++m)
        q.polarisability[k * (k + 1) / 2 + m] =
            pol[k * (k + 1) / 2 + m] + dotseq(dqF + k * N, phi + m * N, N) + dotseq(dqF + m * N, phi + k * N, N);
    if (coords) {
      // The charge flow and the potential per unit field of this sub-model
      // in the slots of dq_F and phi_F.
      std::memcpy(keep + int64_t{N} * N + 6 * N, dqF, sizeof(double) * 3 * N);
      std::memcpy(keep + int64_t{N} * N + 9 * N, phi, sizeof(double) * 3 * N);
      Mm0CoordinateTerms ct{q,  t,   l,       nullptr, nullptr, 0,       nullptr, N,       M,  true,    al,  al1,
                            Wb, b,   c,       p,       d,       qc,      qp,      u,       zeros, zeros, dq2, zeros,
                            zeros, zeros, Wv, Wh,    zeros,   V,       zeros,   Vm0,     Vmm, Dm,      R,   keep, B};
      mm0_coordinate_second_derivatives(ct);
    }
    arena_free(zeros);
  }
  if (q.print != 0) {
    std::printf("y:\n");
    prmat(u, N, 1, 8);
    std::printf("V:\n");
    prmat(V, N, 0, 8);
    std::printf("a:\n");
    prmat(e, 1, N, 8);
    std::printf("A:\n");
    prmat(B, N, 0, 8);
    std::printf("q:\n");
    prmat(qc, 1, N, 8);
    std::printf("o:\n");
    prmat(qp, 1, N, 8);
  }
  arena_free(t);
}

}  // namespace qv
