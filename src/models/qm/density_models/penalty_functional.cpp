// The idempotency-penalty functional of a density matrix.
//
// With T = D^2 - D (restricted by the form) the matrix gradient is H + 2w
// (T D + D T - T) and the Hessian along dD 2w (T' D + D T' - T' + T dD + dD
// T), T' the change of T. The block forms write T_IJ = sum over the middle
// atoms M of S(I, J) of D_IM D_MJ - D_IJ (S all atoms, or for form 3 and I
// != J only I and J) and differentiate that sum term by term.
// Tests: tests/models/qm/density_models/penalty_functional_test.cpp.
#include "models/qm/density_models/penalty_functional.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/density_models/block_printers.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/random.hpp"
#include "numlib/numerics/splines.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Evaluates the penalty energy, its gradient and its Hessian products, then uses them in a Newton
// minimiser and a finite-difference check. Two dispatchers choose by k between packed whole-matrix
// code, which every process enters for the shared products, and dense block code run by the master
// alone. The chosen form assigns f and the gradient and the charge term is added afterwards, so
// that order is fixed. The minimiser builds the full Hessian by passing unit vectors through the
// product dispatcher, one packed element at a time. The master takes the step and broadcasts the
// loop state to keep the other processes in the same iteration.
constexpr int P = kStorePacked;

// Off-diagonal packed elements times 2: the per-element derivative.
void per_element(double* G, int n) {
  // A stored element (k, l) stands for D_kl and D_lk together, so its derivative is G_kl + G_lk.
  // Apply this once, after all matrix terms are summed: for n = 2, {1, 3, 5} becomes {1, 6, 5}.
  for (int k = 0; k < n; ++k)
    for (int l = 0; l < k; ++l) G[packed_size(k) + l] *= 2;
}

// Off-diagonal atom blocks of a packed matrix cleared.
void keep_diagonal_blocks(double* T, const int32_t* offsets, int L) {
  // Row r of atom i loses the columns before offsets[i]; what remains up to the diagonal is the
  // atom's own block. With offsets {0, 2, 3}, row 2 loses columns 0 and 1 and keeps T_22.
  for (int i = 0; i < L; ++i)
    for (int r = offsets[i]; r < offsets[i + 1]; ++r)
      for (int c = 0; c < offsets[i]; ++c) T[packed_size(r) + c] = 0;
}

std::vector<double> dense(const double* A, int n) {
  std::vector<double> B(int64_t{n} * n);
  for (int k = 0; k < n; ++k)
    for (int l = 0; l <= k; ++l) B[int64_t{k} * n + l] = B[int64_t{l} * n + k] = A[packed_size(k) + l];
  return B;
}

// Block forms on dense matrices: atom of every function, and whether M is a
// middle atom of the block (I, J).
struct Blocks {
  int n, L;
  std::vector<int> atom;
  bool restricted;
  bool middle(int I, int J, int M) const { return I == J || !restricted || M == I || M == J; }
};

Blocks blocks(const int32_t* offsets, int L, int flag) {
  Blocks b{offsets[L], L, std::vector<int>(offsets[L]), flag != 0};
  for (int i = 0; i < L; ++i)
    for (int k = offsets[i]; k < offsets[i + 1]; ++k) b.atom[k] = i;
  return b;
}

// T = sum over admitted middle functions of A B (dense, both n x n), - C.
std::vector<double> restricted_product(const Blocks& b, const double* A, const double* B, const double* C) {
  const int n = b.n;
  std::vector<double> T(int64_t{n} * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // A null C gives the bare product with nothing subtracted.
      double x = C ? -C[int64_t{i} * n + j] : 0.0;
      for (int m = 0; m < n; ++m)
        if (b.middle(b.atom[i], b.atom[j], b.atom[m])) x += A[int64_t{i} * n + m] * B[int64_t{m} * n + j];
      T[int64_t{i} * n + j] = x;
    }
  return T;
}

// out += the derivative terms of <U, T(D)> along both factors: (U D^T)_im
// and (D^T U)_mj over the admitted middle functions, with V in place of D.
void add_factor_terms(const Blocks& b, double* out, const double* U, const double* V, double s) {
  const int n = b.n;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double u = s * U[int64_t{i} * n + j];
      if (u == 0) continue;
      // Admission depends on the block of (i, j), not on the element written, so with the
      // restriction these sums cannot be replaced by ordinary matrix products U D and D U.
      for (int m = 0; m < n; ++m)
        if (b.middle(b.atom[i], b.atom[j], b.atom[m])) {
          out[int64_t{i} * n + m] += u * V[int64_t{j} * n + m];  // U_ij V_jm, V symmetric
          out[int64_t{m} * n + j] += V[int64_t{m} * n + i] * u;  // V_mi U_ij
        }
    }
}

// The symmetric part of the dense M into packed per-element form.
void pack_per_element(double* G, const std::vector<double>& M, int n) {
  for (int k = 0; k < n; ++k)
    for (int l = 0; l <= k; ++l) {
      // The mean takes the symmetric part, and the doubling accounts for the mirrored element:
      // M_kl = 3 and M_lk = 1 store 4, while a diagonal 5 stays 5.
      const double x = 0.5 * (M[int64_t{k} * n + l] + M[int64_t{l} * n + k]);
      G[packed_size(k) + l] = k == l ? x : 2 * x;
    }
}

}  // namespace

// Adds to f and G, so both must already hold the value of the form. A diagonal element of D enters
// the charge of its own atom with slope 1 and has no mirror, so each one on the atom gets the same
// 2 x b. With x = 0.5 and b = 0.2, f gains 0.02 and each of them 0.2.
void qm_t_fqD(double* f, double* G, const double* D, const double* q0, const int32_t* offsets, int L, double x) {
  std::vector<double> q(L);
  qm_t_qD(q.data(), D, offsets, L);
  for (int i = 0; i < L; ++i) {
    const double b = q[i] - q0[i];
    *f += x * b * b;
    for (int k = offsets[i]; k < offsets[i + 1]; ++k) G[packed_size(k) + k] += 2 * x * b;
  }
}

// The charge term is quadratic in D, so its second derivative needs neither D nor q0: the change s
// of the atom's charge goes back to each of its diagonal elements times 2 x.
void qm_t_fxqD(double* X, const double* dD, const int32_t* offsets, int L, double x) {
  for (int i = 0; i < L; ++i) {
    double s = 0;
    for (int j = offsets[i]; j < offsets[i + 1]; ++j) s += dD[packed_size(j) + j];
    for (int k = offsets[i]; k < offsets[i + 1]; ++k) X[packed_size(k) + k] += 2 * x * s;
  }
}

void qm_t_fHD2wN(double* f, double* G, const double* D, const double* H, const int32_t* offsets, int flag, double w,
                 int L) {
  const int n = offsets[L];
  const int64_t c = packed_size(n);
  std::vector<double> T(c);
  if (master) {
    *f = H ? trace(H, D, n, P, P) : 0.0;
    for (int64_t p = 0; p < c; ++p) G[p] = H ? H[p] : 0.0;
  }
  // The scales 1, 0 replace T, while 2 * w, 1 below add to G. All processes must reach the three
  // products in the same order, although the master alone works on the arrays between them.
  multiply(D, D, T.data(), n, n, n, 1, 0, P, P, P);
  if (master) {
    for (int64_t p = 0; p < c; ++p) T[p] -= D[p];
    // Clearing comes after D is subtracted and before both the norm and the gradient, so that f
    // and G are built from the same masked T.
    if (flag) keep_diagonal_blocks(T.data(), offsets, L);
    *f += w * trace(T.data(), T.data(), n, P, P);
    // This is the part from the -D in T. It has to be in G before the two accumulating products.
    for (int64_t p = 0; p < c; ++p) G[p] -= 2 * w * T[p];
  }
  // Both orders are needed: once blocks are cleared T need not commute with D, and T D alone is
  // then not symmetric.
  multiply(T.data(), D, G, n, n, n, 2 * w, 1, P, P, P);
  multiply(D, T.data(), G, n, n, n, 2 * w, 1, P, P, P);
  if (master) per_element(G, n);
}

// H is no argument because a linear term has no second derivative. dD is a symmetric matrix in
// packed form, so a 1 in an off-diagonal element moves D_kl and D_lk together.
void qm_t_fxHD2wN(double* X, const double* dD, const double* D, const int32_t* offsets, int flag, int L, double w) {
  const int n = offsets[L];
  const int64_t c = packed_size(n);
  std::vector<double> T1(c), T2(c);
  multiply(D, D, T1.data(), n, n, n, 1, 0, P, P, P);
  // T2 collects D dD + dD D, the first-order change of D^2; subtracting dD below makes it T'.
  multiply(D, dD, T2.data(), n, n, n, 1, 0, P, P, P);
  multiply(dD, D, T2.data(), n, n, n, 1, 1, P, P, P);
  if (master) {
    for (int64_t p = 0; p < c; ++p) T1[p] -= D[p], T2[p] -= dD[p];
    // The change of T takes the same mask as T, or the products would not match the gradient of
    // form 1.
    if (flag) keep_diagonal_blocks(T1.data(), offsets, L), keep_diagonal_blocks(T2.data(), offsets, L);
    for (int64_t p = 0; p < c; ++p) X[p] = -2 * w * T2[p];
  }
  multiply(T2.data(), D, X, n, n, n, 2 * w, 1, P, P, P);
  multiply(D, T2.data(), X, n, n, n, 2 * w, 1, P, P, P);
  // These two terms hold T fixed and vary the factor D in the gradient; they vanish where D^2 = D.
  multiply(T1.data(), dD, X, n, n, n, 2 * w, 1, P, P, P);
  multiply(dD, T1.data(), X, n, n, n, 2 * w, 1, P, P, P);
  if (master) per_element(X, n);
}

void qm_t_fHD2wn(double* f, double* G, const double* D, const double* H, const int32_t* offsets, int flag, double w,
                 int L) {
  const Blocks b = blocks(offsets, L, flag);
  const int n = b.n;
  const std::vector<double> Dd = dense(D, n);
  const std::vector<double> T = restricted_product(b, Dd.data(), Dd.data(), Dd.data());
  std::vector<double> M(int64_t{n} * n, 0.0);
  *f = H ? trace(H, D, n, P, P) : 0.0;
  double tt = 0;
  // The sum runs over the full square, so an off-diagonal pair counts twice, as in the packed
  // trace of the whole-matrix form. M starts with the -D part of the gradient.
  for (int64_t p = 0; p < int64_t{n} * n; ++p) tt += T[p] * T[p], M[p] = -2 * w * T[p];
  *f += w * tt;
  // The 2 in 2 * w comes from differentiating the square |T|^2.
  add_factor_terms(b, M.data(), T.data(), Dd.data(), 2 * w);
  if (H) {
    const std::vector<double> Hd = dense(H, n);
    for (int64_t p = 0; p < int64_t{n} * n; ++p) M[p] += Hd[p];
  }
  pack_per_element(G, M, n);
}

void qm_t_fxHD2wn(double* X, const double* dD, const double* D, const double*, const int32_t* offsets, int flag,
                  double w, int L) {
  const Blocks b = blocks(offsets, L, flag);
  const int n = b.n;
  const std::vector<double> Dd = dense(D, n), dDd = dense(dD, n);
  const std::vector<double> T = restricted_product(b, Dd.data(), Dd.data(), Dd.data());
  // The product rule gives dD D + D dD - dD. The -dD goes with the first product, and the null in
  // the second keeps it from being subtracted twice.
  std::vector<double> T1 = restricted_product(b, dDd.data(), Dd.data(), dDd.data());
  const std::vector<double> T2 = restricted_product(b, Dd.data(), dDd.data(), nullptr);
  for (int64_t p = 0; p < int64_t{n} * n; ++p) T1[p] += T2[p];  // T'
  std::vector<double> M(int64_t{n} * n, 0.0);
  for (int64_t p = 0; p < int64_t{n} * n; ++p) M[p] = -2 * w * T1[p];
  // The gradient is a product of T and D, so its change has two parts: T' with D here, then T with
  // dD.
  add_factor_terms(b, M.data(), T1.data(), Dd.data(), 2 * w);
  add_factor_terms(b, M.data(), T.data(), dDd.data(), 2 * w);
  pack_per_element(X, M, n);
}

void qm_t_fHD2w(double* f, double* G, const double* D, const double* H, const double* q0, const int32_t* offsets,
                double w, double x, int k, int L) {
  // For the whole-matrix forms k itself is the flag, so 1 selects the masked T; for the block
  // forms k - 2 is, so 3 becomes the restricted flag 1.
  if (k < 2)
    qm_t_fHD2wN(f, G, D, H, offsets, k, w, L);
  else if (master)
    qm_t_fHD2wn(f, G, D, H, offsets, k - 2, w, L);
  // Must follow the form, which assigns f and G and would wipe out an earlier charge term. q0 is
  // not read unless x > 0.
  if (master && x > 0) qm_t_fqD(f, G, D, q0, offsets, L, x);
}

void qm_t_fxHD2w(double* X, const double* dD, const double* D, const double* H, const double*,
                 const int32_t* offsets, double w, double x, int k, int L) {
  // The whole-matrix product takes L before w and the block product w before L. Swapped arguments
  // would still compile through int and double conversion.
  if (k < 2)
    qm_t_fxHD2wN(X, dD, D, offsets, k, L, w);
  else if (master)
    qm_t_fxHD2wn(X, dD, D, H, offsets, k - 2, w, L);
  if (master && x > 0) qm_t_fxqD(X, dD, offsets, L, x);
}

void qm_t_fHD2w_opt2(double* D, const double* H, const double* q0, const int32_t* offsets, int k, int L, double w,
                     double x, double tol, int maxit) {
  const int n = offsets[L];
  // The unknowns are the packed elements. For n = 10 that is c = 55, so Z holds 3025 numbers, Hp
  // 1540, and one Newton step costs 55 Hessian products.
  const int c = static_cast<int>(packed_size(n));
  const int64_t cc = int64_t{c} * c;
  std::vector<double> Hp(packed_size(c)), Z(cc), h(c), g(c), d(c), G(c), e(c), X(c);
  int32_t state[2] = {0, 0};  // the counter, converged before this iteration
  // The counter lives inside the message, so the broadcast at the end of the loop also sets it on
  // the other processes.
  int32_t& it = state[0];
  while (it < maxit) {
    double f = 0, gmax = 0;
    qm_t_fHD2w(&f, G.data(), D, H, q0, offsets, w, x, k, L);
    if (master) {
      for (double v : G) gmax = std::fmax(gmax, std::fabs(v));
      std::printf("It=%3d: f=%16.12lf g=%13.10lf\n", it, f, gmax);
      std::fflush(stdout);
    }
    // Leaving here, after the evaluation, means that a converged run still prints f and the
    // gradient at the D reached by its last step.
    if (state[1]) break;
    // Row j of Z receives the Hessian applied to the unit vector of element j. Every process goes
    // round this loop because the whole-matrix forms share their products.
    for (int j = 0; j < c; ++j) {
      if (master)
        for (int i = 0; i < c; ++i) e[i] = i == j ? 1.0 : 0.0;
      qm_t_fxHD2w(X.data(), e.data(), D, H, q0, offsets, w, x, k, L);
      if (master)
        for (int i = 0; i < c; ++i) Z[int64_t{j} * c + i] = X[i];
    }
    // Averaging the two triangles removes the rounding asymmetry before one of them is stored.
    if (master)
      for (int i = 0; i < c; ++i)
        for (int j = 0; j <= i; ++j) Hp[packed_size(i) + j] = 0.5 * (Z[int64_t{j} * c + i] + Z[int64_t{i} * c + j]);
    mpi_message(Hp.data(), packed_size(c), kMsgDouble, 0, 'b');
    // Z is reused: from here its row i is the eigenvector of h[i], and the largest eigenvalue is
    // read from h[c - 1].
    diagonalize(Hp.data(), Z.data(), h.data(), c);
    int32_t converged = 0;
    if (master) {
      // The floor is relative for a large spectrum and absolute for a small one: h_max = 100 gives
      // about 1.5e-9, h_max = 0.5 about 1.5e-11. It keeps flat directions from producing huge
      // steps.
      const double floor = h[c - 1] < 1 ? 0x1p-36 : 0x1p-36 * h[c - 1];
      vmaxabs(h.data(), c, floor);
      for (int i = 0; i < c; ++i) {
        double s = 0;
        for (int j = 0; j < c; ++j) s += Z[int64_t{i} * c + j] * G[j];
        g[i] = s;
      }
      // e, until now the unit vector, receives the step in the packed elements; the next iteration
      // refills it completely.
      rmstep(e.data(), d.data(), g.data(), h.data(), Z.data(), nullptr, 0.0625, c, c, 1);
      // gmax belongs to D before this step, and the step is still taken when the test succeeds.
      converged = tol >= gmax;
      if (converged || it == maxit - 1) {
        std::printf("g:\n");
        prmat(g.data(), 1, c, 0);
        std::printf("d:\n");
        prmat(d.data(), 1, c, 0);
        std::printf("h:\n");
        prmat(h.data(), 1, c, 0);
        std::printf("Z:\n");
        prmat(Z.data(), c, c, 0);
      }
      for (int i = 0; i < c; ++i) D[i] += e[i];
      // A converged counter turns to zero or negative, so the loop condition holds for one more
      // pass: convergence at 5 prints a last line with It= -5 and stops. Without convergence the
      // loop ends at maxit with no evaluation of the final D.
      it = converged ? -it : it + 1;
    }
    state[1] = converged;
    mpi_message(state, 2, kMsgInt32, 0, 'b');
  }
}

void qm_t_fHD2w_test(double* D, const double* H, const double* q0, const int32_t* offsets, int k, int L, double w,
                     double x) {
  const int n = offsets[L];
  const int c = static_cast<int>(packed_size(n));
  std::vector<double> G(c), Gp(c), Gm(c), e(c), X(c);
  // The displacement stays in D after the return; the test does not put the caller's values back.
  if (master)
    for (int i = 0; i < c; ++i) D[i] += 0.125 * (frand48(0) - 0.5);
  double f = 0, fp = 0, fm = 0;
  qm_t_fHD2w(&f, G.data(), D, H, q0, offsets, w, x, k, L);
  if (master) {
    std::printf("f = %12.8lf\n", f);
    std::printf("G:\n");
    prmat(G.data(), n, 0, 0);
  }
  constexpr double kStep = 0x1p-16;
  for (int j = 0; j < c; ++j) {
    const double keep = master ? D[j] : 0;
    if (master) D[j] = keep + kStep;
    qm_t_fHD2w(&fp, Gp.data(), D, H, q0, offsets, w, x, k, L);
    if (master) D[j] = keep - kStep;
    qm_t_fHD2w(&fm, Gm.data(), D, H, q0, offsets, w, x, k, L);
    if (master) {
      // D is restored before the Hessian product, which is thus taken at the centre of the two
      // displaced gradients.
      D[j] = keep;
      for (int i = 0; i < c; ++i) e[i] = i == j ? 1.0 : 0.0;
    }
    qm_t_fxHD2w(X.data(), e.data(), D, H, q0, offsets, w, x, k, L);
    if (!master) continue;
    // 32768 is 1 / (2 * 2^-16). Moving a packed element moves both mirrored entries, so the
    // difference compares with G directly, without a factor for off-diagonal elements.
    std::printf("g(%4d) = %12.8lf (%12.8lf)  h =", j + 1, G[j], G[j] - (fp - fm) * 32768);
    for (int i = 0; i < c; ++i) std::printf(" %12.8lf", X[i]);
    // The text before the first product is 42 characters wide, so the deviations line up under the
    // values.
    std::printf("\n%42s", "");
    for (int i = 0; i < c; ++i) std::printf(" %12.8lf", X[i] - (Gp[i] - Gm[i]) * 32768);
    std::printf("\n");
  }
}

}  // namespace qv
