// MM0 sub-model 8: charge equilibration. The charges minimise
// sum u_i q_i + 1/2 q^T A q, A = V + diag(h), under sum q = Q:
// q = lambda B 1 - B u with B = A^-1 and lambda = (Q + 1.B.u) / (1.B.1).
// B comes from the eigen-decomposition of A (absolute eigenvalues, as the
// parameters are expected to keep A positive definite); a singular A is
// refused. A field F enters as u_i += r_i.F, so the energy holds mu.F and
// the dipole is dE/dF. No nuclear derivatives: gradient and Hessian are 0.
//
// Tests: tests/models/mm/mm0/mm0_model8_test.cpp.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "models/mm/mm0/mm0_charge_matrix.hpp"
#include "models/mm/mm0/mm0_dipole_maps.hpp"
#include "models/mm/mm0/mm0_block.hpp"
#include "models/mm/mm0/mm0_one_atom.hpp"
#include "models/mm/mm0/mm0_request.hpp"
#include "models/mm/mm0/mm0_typing.hpp"
#include "numlib/numerics/jacobi.hpp"
#include "numlib/numerics/matrix_print.hpp"

namespace qv {

void mm0_model8_1p(const Mm0Request& q) {
  const int N = q.n;
  const int64_t P = int64_t{N} * (N + 1) / 2;
  // Work: types, u, h, R (3 x N), A, its copy, eigenvectors, eigenvalues,
  // B, s, charges, kernel.
  int32_t* type = arena_alloc<int32_t>(N > 0 ? N : 1);
  double* u = arena_alloc<double>(2 * int64_t{N} + 3 * int64_t{N} + 3 * P + int64_t{N} * N + 4 * int64_t{N} + 1);
  double* h = u + N;
  double* R = h + N;
  double* A = R + 3 * int64_t{N};
  double* W = A + P;
  double* B = W + P;
  double* C = B + P;
  double* e = C + int64_t{N} * N;
  double* s = e + N;
  double* qc = s + N;
  double* kernel = qc + N;
  mm0_str(type, nullptr, q.z, nullptr, q.block, N);
  double E0 = 0;
  mm_U0r1(&E0, u, h, type, mm0_atom_rows(q.block), N);
  mm0_u0r(R, q.xyz, N);
  if (q.field != nullptr)
    for (int i = 0; i < N; ++i)
      for (int k = 0; k < 3; ++k) u[i] += R[int64_t{k} * N + i] * q.field[k];
  mm0_V00(nullptr, nullptr, nullptr, A, nullptr, q.xyz, type, nullptr, nullptr, q.block, 0, N, 0);
  for (int i = 0; i < N; ++i) A[int64_t{i} * (i + 1) / 2 + i] += h[i];
  if (q.print != 0) {
    std::printf("u,h:\n");
    prmat(u, N, 2, 0);  // u and h lie one after the other: the N x 2 table
    std::printf("V:\n");
    prmat(A, N, 0, 0);
  }
  std::memcpy(W, A, P * sizeof(double));
  jacdiag(W, C, e, N, 0);
  if (q.print != 0) {
    std::printf("v:\n");
    prmat(e, 1, N, 0);
    std::printf("C:\n");
    prmat(C, N, N, 0);
  }
  double big = 0;
  for (int k = 0; k < N; ++k) big = std::fmax(big, std::fabs(e[k]));
  for (int k = 0; k < N; ++k)
    if (std::fabs(e[k]) <= 1e-12 * big || e[k] == 0)
      stopf(" MM0 sub-model 8: the hardness and interaction matrix is singular (eigenvalue %.3e of %d atoms)\n", e[k],
            N);
  // B = sum_k c_k c_k^T / |e_k|, eigenvectors as the rows of C.
  std::memset(B, 0, P * sizeof(double));
  for (int k = 0; k < N; ++k) {
    const double* c = C + int64_t{k} * N;
    const double w = 1.0 / std::fabs(e[k]);
    for (int i = 0; i < N; ++i)
      for (int j = 0; j <= i; ++j) B[int64_t{i} * (i + 1) / 2 + j] += w * c[i] * c[j];
  }
  auto Bij = [&](int i, int j) { return i >= j ? B[int64_t{i} * (i + 1) / 2 + j] : B[int64_t{j} * (j + 1) / 2 + i]; };
  double S1 = 0, Su = 0;
  for (int i = 0; i < N; ++i) {
    s[i] = 0;
    for (int j = 0; j < N; ++j) s[i] += Bij(i, j);
    S1 += s[i];
    Su += u[i] * s[i];
  }
  const double lambda = (q.charge + Su) / S1;
  double total = 0;
  for (int i = 0; i < N; ++i) {
    double bu = 0;
    for (int j = 0; j < N; ++j) bu += Bij(i, j) * u[j];
    qc[i] = lambda * s[i] - bu;
    total += qc[i];
  }
  auto Aij = [&](int i, int j) { return i >= j ? A[int64_t{i} * (i + 1) / 2 + j] : A[int64_t{j} * (j + 1) / 2 + i]; };
  double Eu = 0, Ev = 0;
  for (int i = 0; i < N; ++i) {
    Eu += qc[i] * u[i];
    for (int j = 0; j < N; ++j) Ev += 0.5 * qc[i] * Aij(i, j) * qc[j];
  }
  if (q.print != 0) {
    std::printf("u=%11.8lf\n", lambda);
    std::printf("q=%11.8lf\n", total);
    std::printf("q:\n");
    prmat(qc, N, 1, 0);
    std::printf("E0=%14.8lf\n", E0);
    std::printf("Eu=%14.8lf\n", Eu);
    std::printf("Ev=%14.8lf\n", Ev);
  }
  *q.energy = E0 + Eu + Ev;
  if (q.dipole != nullptr)
    for (int k = 0; k < 3; ++k) {
      double m = 0;
      for (int i = 0; i < N; ++i) m += R[int64_t{k} * N + i] * qc[i];
      q.dipole[k] = m;
    }
  for (int k = 0; k < q.npts; ++k) {
    mm0_v0r(kernel, nullptr, q.points + 3 * int64_t{k}, q.xyz, nullptr, N);
    double v = 0;
    for (int i = 0; i < N; ++i) v += kernel[i] * qc[i];
    q.potentials[k] = v;
  }
  const int64_t K = 3 * int64_t{N};
  if (q.potential_matrix != nullptr)
    std::memset(q.potential_matrix, 0, sizeof(double) * int64_t{q.npts} * (q.npts + 1) / 2);
  if (q.gradient != nullptr) std::memset(q.gradient, 0, sizeof(double) * K);
  if (q.polarisability != nullptr) std::memset(q.polarisability, 0, sizeof(double) * 6);
  if (q.dipole_x != nullptr) std::memset(q.dipole_x, 0, sizeof(double) * 9 * int64_t{N});
  if (q.hessian != nullptr) std::memset(q.hessian, 0, sizeof(double) * K * (K + 1) / 2);
  arena_free(type);
}

}  // namespace qv
