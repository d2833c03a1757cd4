// The masked idempotency functional in pair coordinates.
//
// With y the pair coordinates of X (an off-diagonal packed element counted
// twice), H y is the packed L(X); the stationarity condition L(D - I/2) =
// mu I - Z o F at tr D = N is then u = -H^-1 I, v = -H^-1 (Z o F), D = v +
// I/2 - mu u with mu fixed by the trace. Differentiating it along a pair of
// A gives the Jacobian through the same inverse and the operator derivative
// of qm_t_ED1U1; mu's change keeps the trace.
// Tests: tests/models/qm/density_models/masked_idempotency_pairs_test.cpp.
#include "models/qm/density_models/masked_idempotency_pairs.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/density_models/masked_idempotency.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;

// Solves the functional by dense algebra on the m x m pair matrix, with no iteration for the
// density itself. pair_eigen lets the master fill the matrix and gives every process its
// eigenvectors; the density routines apply the inverse through them, and qm_t_EDU_opt2 turns the
// Jacobian of the defect into restricted steps on A. Nothing is kept between calls, so each
// density evaluation rebuilds and diagonalises the matrix. Results land on the master, yet all
// processes must enter the multiplying, broadcasting and diagonalising routines in the same order.
constexpr int kP = kStorePacked;

int64_t pair(int i, int k) { return packed_index(i, k); }

// A pair coordinate is the sum over both positions of an element, so one matrix element is half of
// it; a diagonal element has a single position and stays whole.
double half_unless(bool same) { return same ? 1.0 : 0.5; }

// Off-diagonal packed elements halved: pair coordinates to matrix elements.
void halve_off_diagonal(double* x, int n) {
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < i; ++k) x[packed_size(i) + k] *= 0.5;
}

double largest(const double* x, int64_t m) {
  double g = 0;
  for (int64_t p = 0; p < m; ++p) g = std::fmax(g, std::fabs(x[p]));
  return g;
}

// The identity as a packed vector.
Vec identity(int n) {
  Vec I(packed_size(n), 0.0);
  for (int i = 0; i < n; ++i) I[packed_size(i) + i] = 1;
  return I;
}

// H of the pair operator broadcast and diagonalised on every process.
void pair_eigen(Vec& V, Vec& lam, const double* A, const double* Z, int n, double s) {
  // The master alone fills H, so the broadcast has to precede the diagonalisation that each
  // process runs on its own copy. Eigenvector i then starts at V[m * i] and belongs to lam[i].
  const int m = static_cast<int>(packed_size(n));
  Vec H(packed_size(m));
  if (master) qm_t_ED2U(H.data(), A, Z, n, s);
  mpi_message(H.data(), packed_size(m), kMsgDouble, 0, 'b');
  diagonalize(H.data(), V.data(), lam.data(), m);
}

// D' = Z o D and out = D'^2 - D' on the master.
void idempotency_defect(double* out, const double* D, const double* Z, int n) {
  // Masking comes before squaring, so elements outside the mask do not feed the product. For n = 1
  // and Z = 1, D = 0.8 gives 0.64 - 0.8 = -0.16, while 0 and 1 give 0.
  const int64_t m = packed_size(n);
  Vec Dz(m);
  muln(Dz.data(), Z, D, m);
  mulmm(Dz.data(), Dz.data(), out, n, n, n, 1, 0, kP, kP, kP);
  add(out, Dz.data(), m, -1);
}

}  // namespace

void qm_t_ED2U(double* H, const double* A, const double* Z, int n, double s) {
  const int64_t m = packed_size(n);
  clear(H, packed_size(m), 0);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k <= i; ++k) {
      const int64_t p = pair(i, k);
      for (int l = 0; l < n; ++l) {
        const int64_t c = pair(k, l), e = pair(i, l);
        // The factor for i == l turns a pair coordinate into a matrix element. The one for k == l
        // is there because H is stored as one triangle: entry (p, e) with p != e is reached again
        // from row e, so each visit adds half. With k == l, p and e coincide and there is a single
        // visit.
        const double f = half_unless(k == l) * half_unless(i == l);
        H[packed_index(p, e)] += Z[p] * f * A[c] * Z[e];
        H[packed_index(p, c)] += f * Z[p] * A[e] * Z[c];
      }
      // The shift acts on the elements the mask removes and touches the diagonal of H alone. With
      // the loop above, an off-diagonal pair (i, k) with Z = 1 ends at (A_ii + A_kk) / 2, and with
      // Z = 0 at s / 2, which keeps the masked-out directions invertible for s != 0.
      H[packed_index(p, p)] += s * (1 - Z[p]) * half_unless(i == k);
    }
}

void qm_t_ED1U1(double* J, const double* X, const double* Z, int n) {
  const int64_t m = packed_size(n);
  clear(J, m * m, 0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const int64_t p = pair(i, j);
      for (int k = 0; k < n; ++k) {
        const int64_t b = pair(i, k), c = pair(j, k);
        // One half converts X[b] or X[c] to a matrix element, the other is the weight of the pair
        // of A. J is a full matrix written by row p alone, so no factor for a double visit is
        // needed as in qm_t_ED2U.
        const double f = half_unless(i == k) * half_unless(j == k);
        // For i == j, b and c are the same column and the two terms add up, which gives the factor
        // 2 of the anticommutator's diagonal; hence the accumulation into a cleared J.
        J[p + c * m] += Z[p] * f * Z[b] * X[b];
        J[p + b * m] += f * Z[p] * Z[c] * X[c];
      }
    }
}

void qm_t_EDU_D_2(double* D, double* mu, const double* F, const double* A, const double* Z, int n, int flag, double N,
                  double s) {
  const int m = static_cast<int>(packed_size(n));
  Vec V(int64_t{m} * m), lam(m), w(m), u(m, 0.0), v(m, 0.0);
  pair_eigen(V, lam, A, Z, n, s);
  if (!master) return;
  // The rest is plain vector work on the master; the other processes were needed for the
  // diagonalisation and leave D and mu untouched.
  const Vec I = identity(n);
  muln(w.data(), Z, F, m);
  for (int i = 0; i < m; ++i) {
    if (lam[i] == 0) continue;  // no information along a null vector
    const double* vi = V.data() + int64_t{m} * i;
    // Sums the inverse over eigenvectors: each adds its projection on the right side, divided by
    // its signed eigenvalue. A plain dot is right here because a packed matrix and the pair
    // coordinates are dual to each other.
    add(u.data(), vi, m, -dot(vi, I.data(), m) / lam[i]);
    add(v.data(), vi, m, -dot(vi, w.data(), m) / lam[i]);
  }
  const double tu = trace1(u.data(), n, 0), tv = trace1(v.data(), n, 0);
  // Solves tr D = n/2 + tv - mu tu = N, so tu must not vanish. For n = 1, Z = 1, A = 1, F = 3, N =
  // 1: H = 2, u = -0.5, v = -1.5, mu = (0.5 - 1.5 - 1) / -0.5 = 4 and D = -1.5 + 2 + 0.5 = 1.
  const double mu_ = (0.5 * n + tv - N) / tu;
  for (int p = 0; p < m; ++p) D[p] = v[p] - mu_ * u[p] + 0.5 * I[p];
  // Still in pair coordinates up to here. Halving leaves the diagonal alone, so the trace fixed
  // above is unchanged.
  halve_off_diagonal(D, n);
  *mu = mu_;
  if (flag) {
    Vec T(m);
    idempotency_defect(T.data(), D, Z, n);
    copy(D, T.data(), m);
  }
}

void qm_t_EDU_D1n_2(double* Y, double* J, const double* F, const double* A, const double* Z, int n, int flag, double N,
                    double s) {
  const int m = static_cast<int>(packed_size(n));
  const int64_t mm = int64_t{m} * m;
  Vec V(mm), lam(m), K(packed_size(m)), w(m), u(m), v(m), B(mm), Up(mm), Vp(mm);
  pair_eigen(V, lam, A, Z, n, s);
  const Vec I = identity(n);
  double mu = 0, tu = 0;
  if (master) {
    // Scaling each eigenvector by 1/sqrt|lam| makes V V^T the inverse: an eigenvalue 4 scales by
    // 0.5 and contributes 0.25. A zero eigenvalue blanks its vector, dropping it as qm_t_EDU_D_2
    // does; the two routines agree as long as no eigenvalue is negative.
    for (int i = 0; i < m; ++i) scale(V.data() + int64_t{m} * i, m, lam[i] != 0 ? 1 / std::sqrt(std::fabs(lam[i])) : 0);
  }
  multiply(V.data(), V.data(), K.data(), m, m, m, 1, 0, kStoreFull, kStoreTransposed, kP);
  if (master) {
    muln(w.data(), Z, F, m);
    mulmv(K.data(), I.data(), u.data(), m, m, 0, -1, 0);
    mulmv(K.data(), w.data(), v.data(), m, m, 0, -1, 0);
    tu = trace1(u.data(), n, 0);
    mu = (0.5 * n + trace1(v.data(), n, 0) - N) / tu;
    for (int p = 0; p < m; ++p) Y[p] = v[p] - mu * u[p] + 0.5 * I[p];
    halve_off_diagonal(Y, n);
    // Column q of B is dH/dA_q applied to u. Differentiating H u = -I gives du = -H^-1 (dH u), the
    // product formed next; v follows the same way because its right side does not contain A.
    qm_t_ED1U1(B.data(), u.data(), Z, n);
  }
  multiply(K.data(), B.data(), Up.data(), m, m, m, -1, 0, kP, kStoreFull, kStoreFull);
  // B is reused for v, so this has to wait until the product for u is finished.
  if (master) qm_t_ED1U1(B.data(), v.data(), Z, n);
  multiply(K.data(), B.data(), Vp.data(), m, m, m, -1, 0, kP, kStoreFull, kStoreFull);
  if (!master) return;
  Vec Dz(m), q(m), T(m);
  // Y still holds D at this point; the masked density is taken now because Y may be replaced by
  // the defect at the end.
  muln(Dz.data(), Z, Y, m);
  for (int c = 0; c < m; ++c) {
    double* Jq = J + int64_t{m} * c;
    const double* U1 = Up.data() + int64_t{m} * c;
    const double* V1 = Vp.data() + int64_t{m} * c;
    // The trace of D stays N for any A, so tr dv - mu tr du - dmu tu must be 0, which gives dmu.
    // Without this term the columns would describe a density of changing trace.
    const double dmu = (trace1(V1, n, 0) - mu * trace1(U1, n, 0)) / tu;
    for (int p = 0; p < m; ++p) Jq[p] = V1[p] - mu * U1[p] - dmu * u[p];
    halve_off_diagonal(Jq, n);
    if (flag) {
      muln(q.data(), Z, Jq, m);
      // Product rule: dY = D' q + q D' - q with q the masked change of D. Neither product is
      // symmetric alone, so the second is accumulated on the first before the packed result is
      // used.
      mulmm(Dz.data(), q.data(), T.data(), n, n, n, 1, 0, kP, kP, kP);
      mulmm(q.data(), Dz.data(), T.data(), n, n, n, 1, 1, kP, kP, kP);
      for (int p = 0; p < m; ++p) Jq[p] = T[p] - q[p];
    }
  }
  if (flag) {
    idempotency_defect(T.data(), Y, Z, n);
    copy(Y, T.data(), m);
  }
}

void qm_t_EDU_opt2(double* A, const double* F, const double* Z, int n, int maxit, double N, double s, double tol) {
  const int m = static_cast<int>(packed_size(n));
  const int64_t mm = int64_t{m} * m;
  Vec Y(m), J(mm), Jh(mm), H(packed_size(m)), V(mm), lam(m), raised(m), g(m), gr(m), d(m), x(m);
  int32_t counter = 0;
  while (counter < maxit) {
    qm_t_EDU_D1n_2(Y.data(), J.data(), F, A, Z, n, 1, N, s);
    double ym = 0;
    if (master) {
      copy(Jh.data(), J.data(), mm);  // diagonal rows halved: an off-diagonal pair stands for two elements
      for (int64_t c = 0; c < m; ++c)
        for (int i = 0; i < n; ++i) Jh[c * m + packed_size(i) + i] *= 0.5;
      // With the halved diagonal rows the factor 2 restores weight 1 for diagonal and 2 for
      // off-diagonal elements, so g is the gradient of <Y, Y>/2. The same weights enter H below
      // through Jh and J.
      mulmv(Jh.data(), Y.data(), g.data(), m, m, -1, 2, 0);
      ym = largest(Y.data(), m);
      std::printf("IT=%3d YY=%13.10lf Ym=%13.10lf gm=%13.10lf\n", counter,
                  trace(Y.data(), Y.data(), n, kP, kP), ym, largest(g.data(), m));
      std::printf("Y:\n");
      prmat(Y.data(), n, 0, 0);
      std::printf("G:\n");
      prmat(g.data(), n, 0, 0);
      std::fflush(stdout);
    }
    // A negative counter marks the pass made after convergence, which evaluates and prints the
    // final A without another step.
    if (counter < 0) break;
    multiply(Jh.data(), J.data(), H.data(), m, m, m, 2, 0, kStoreTransposed, kStoreFull, kP);
    mpi_message(H.data(), packed_size(m), kMsgDouble, 0, 'b');
    diagonalize(H.data(), V.data(), lam.data(), m);
    if (master) {
      // The step is built in the eigenbasis, so the gradient is rotated into it. Raising small
      // eigenvalues in a copy leaves lam as computed for the printout.
      for (int i = 0; i < m; ++i) gr[i] = dot(V.data() + int64_t{m} * i, g.data(), m);
      copy(raised.data(), lam.data(), m);
      vmaxabs(raised.data(), m, 0x1p-8);
      rmstep(x.data(), d.data(), gr.data(), raised.data(), V.data(), nullptr, 0.0625, m, m, 1);
      std::printf("g:\n");
      prmat(gr.data(), 1, m, 0);
      std::printf("d:\n");
      prmat(d.data(), 1, m, 0);
      std::printf("h:\n");
      prmat(lam.data(), 1, m, 0);
      std::printf("C:\n");
      prmat(V.data(), m, m, 0);
      // The step comes out in pair coordinates, while A holds matrix elements.
      halve_off_diagonal(x.data(), n);
      add(A, x.data(), m, 1);
      // The step is already added when convergence is noted. At counter 3 this gives -5, the
      // increment makes it -4, and the next pass stops at the check above; even counter 0 ends at
      // -1, still negative.
      if (ym <= tol) counter = -2 - counter;
    }
    // Y and its largest element exist on the master alone, so the other processes learn from this
    // broadcast whether to go on; otherwise they would wait in the next collective call.
    mpi_message(&counter, 1, kMsgInt32, 0, 'b');
    ++counter;
  }
}

void qm_t_EDU_D_2_test(const double* F, const double* A, const double* Z, int n, int flag, double N, double s) {
  constexpr double kStep = 0x1p-12;
  const int m = static_cast<int>(packed_size(n));
  // Copies m elements of A on every process, so A must point to that many values everywhere,
  // though the master's count.
  Vec Y(m), J(int64_t{m} * m), Ap(A, A + m), Yp(m), Ym(m), diff(m);
  double mu = 0;
  qm_t_EDU_D1n_2(Y.data(), J.data(), F, A, Z, n, flag, N, s);
  if (master) {
    std::printf(flag ? "Y:\n" : "D:\n");
    prmat(Y.data(), n, 0, 0);
  }
  for (int i = 0; i < n; ++i)
    for (int k = 0; k <= i; ++k) {
      const int64_t q = pair(i, k);
      if (master) Ap[q] = A[q] + kStep;
      qm_t_EDU_D_2(Yp.data(), &mu, F, Ap.data(), Z, n, flag, N, s);
      if (master) Ap[q] = A[q] - kStep;
      qm_t_EDU_D_2(Ym.data(), &mu, F, Ap.data(), Z, n, flag, N, s);
      if (!master) continue;
      Ap[q] = A[q];
      // 1/(2h) = 2048 and 1/(4h) = 1024 for h = 2^-12; changing one off-diagonal packed element
      // moves two positions of A, hence the further half.
      const double f = i == k ? 2048 : 1024;
      const double* Jq = J.data() + int64_t{m} * q;
      std::printf("D1: ");
      for (int p = 0; p < m; ++p) {
        diff[p] = Jq[p] - (Yp[p] - Ym[p]) * f;
        std::printf(" %12.8lf", Jq[p]);
      }
      std::printf("\nmax = %5.0e\n  : ", largest(diff.data(), m));
      for (int p = 0; p < m; ++p) std::printf(" %12.8lf", diff[p]);
      std::printf("\n");
    }
}

void qm_t_EDU_test2(const double* A, const double* Z, int n, double s) {
  const int m = static_cast<int>(packed_size(n));
  Vec M(int64_t{m} * m), e(m, 0.0), Mp(packed_size(m)), H(packed_size(m));
  for (int i = 0; i < n; ++i)
    for (int k = 0; k <= i; ++k) {
      const int64_t q = pair(i, k);
      // The matrix with 1/2 at both positions has pair coordinate 1, so L of it is column q of H.
      if (master) e[q] = half_unless(i == k);
      qm_t_ED1U(M.data() + int64_t{m} * q, e.data(), A, Z, n, s);
      if (master) e[q] = 0;
    }
  if (!master) return;
  // Symmetry is measured on the full matrix first, since packing keeps one triangle and would hide
  // a difference.
  double asymm = 0;
  for (int p = 0; p < m; ++p)
    for (int q = 0; q < m; ++q) asymm = std::fmax(asymm, std::fabs(M[p + int64_t{q} * m] - M[q + int64_t{p} * m]));
  std::printf("asymm = %5.0e\n", asymm);
  submat(Mp.data(), M.data(), m, m, kP, 0, 0, m, m, 0);
  std::printf("H:\n");
  prmat(Mp.data(), m, 0, 0);
  qm_t_ED2U(H.data(), A, Z, n, s);
  std::printf("H:\n");
  prmat(H.data(), m, 0, 0);
  for (int64_t p = 0; p < packed_size(m); ++p) H[p] -= Mp[p];
  std::printf("max = %5.0e:\n", largest(H.data(), packed_size(m)));
  prmat(H.data(), m, 0, 0);
}

}  // namespace qv
