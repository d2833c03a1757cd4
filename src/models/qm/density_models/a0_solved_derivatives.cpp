// Derivatives of the solved a0 density by F.
//
// The reduced conditions B^T r(a, F) = 0 fix the group values; the gradient
// of f = tr(W D) + v.a takes multipliers lambda = B X~ y with X~^T X~ y =
// -B^T df/da, the change of a along H is -B (X~^T X~)^+ X~^T B^T dr/dF.H,
// and the change of the gradient differentiates every one of those steps
// (X~ along H and along the values' change, the multipliers with them).
// The normal matrix is broadcast before the shared diagonalisation, so that
// any number of processes gives the same numbers.
// Tests: tests/models/qm/density_models/a0_solved_derivatives_test.cpp.
#include "models/qm/density_models/a0_solved_derivatives.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/density_models/a0_block_density.hpp"
#include "models/qm/density_models/a0_functional.hpp"
#include "models/qm/density_models/a0_gradients.hpp"
#include "models/qm/density_models/a0_residual.hpp"
#include "models/qm/density_models/block_solvers.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

constexpr int P = kStorePacked;
// A power of two, so scaling the difference quotients adds no rounding: 1 / (2 * 2^-12) = 2048.
// The checks below write that factor out as 2048, 0.5 * 4096 or 4096 * 0.5, so a new step needs
// new factors there too.
constexpr double kStep = 0x1p-12;

// The reduction, X~ and the floored pseudo-inverse of X~^T X~.
struct Reduced {
  // n is the number of functions, k the number of columns of B, that is of reduced unknowns.
  int n = 0, k = 0;
  // B (n x k) and X, which is X~ (k x k), are stored by columns. Ap first holds the packed normal
  // matrix X~^T X~ and is then overwritten by its pseudo-inverse; V ends as the eigenvectors
  // scaled by the inverse roots of the floored eigenvalues. dr is scratch for one column of
  // (dr/da) B.
  std::vector<double> B, X, Ap, V, h, dr;
};

// Every process has to call this, because the products, the broadcast and the diagonalisation are
// shared, while B and X are filled on the master alone. The master's a is replaced by its group
// means on the way, so callers must evaluate anything that depends on a after this call.
Reduced reduce(double* a, const double* F, const double* z, const double* zc, double N, const int32_t* offsets, int L,
               int mode) {
  Reduced s;
  s.n = offsets[L];
  // With null pointers the call serves only to get the column count, which lets every process size
  // its arrays alike before the master fills B.
  s.k = qm_t_Da0_B(nullptr, nullptr, offsets, L, mode);
  const int n = s.n, k = s.k;
  s.B.assign(int64_t{n} * k, 0.0), s.X.assign(int64_t{k} * k, 0.0), s.Ap.assign(packed_size(k), 0.0);
  s.V.assign(int64_t{k} * k, 0.0), s.h.assign(k, 0.0), s.dr.assign(n, 0.0);
  if (master) {
    qm_t_Da0_B(s.B.data(), a, offsets, L, mode);
    // Column j of X~ is B^T times the change of r along column j of B, so the n x n matrix dr/da
    // is never stored.
    for (int j = 0; j < k; ++j) {
      qm_t_ADXa0Q(s.dr.data(), a, s.B.data() + int64_t{j} * n, F, z, zc, N, offsets, L);
      mulmv(s.B.data(), s.dr.data(), s.X.data() + int64_t{j} * k, k, n, -1, 1, 0);
    }
  }
  multiply(s.X.data(), s.X.data(), s.Ap.data(), k, k, k, 1, 0, kStoreTransposed, kStoreFull, P);
  mpi_message(s.Ap.data(), packed_size(k), kMsgDouble, 0, 'b');
  diagonalize(s.Ap.data(), s.V.data(), s.h.data(), k);
  if (master) {
    // Taking the last eigenvalue as the largest relies on diagonalize returning h in ascending
    // order.
    const double top = std::fabs(s.h[k - 1]);
    // The eigenvalues are squares of the singular values of X~, so 2^-36 relative here is 2^-18 on
    // X~ itself. For top = 1 a zero eigenvalue becomes 2^-36 and its column of V is scaled by
    // 2^18; for an all-zero matrix the floor is 2^-72 and the factor 2^36, still finite.
    const double floor = top < 0x1p-36 ? 0x1p-72 : 0x1p-36 * top;
    for (int j = 0; j < k; ++j) {
      // Small eigenvalues are raised to the floor, not dropped, so their directions stay in the
      // inverse with a bounded weight. The absolute value also covers eigenvalues that rounding
      // has made slightly negative.
      const double x = std::fabs(s.h[j]) < floor ? floor : std::fabs(s.h[j]);
      const double f = 1 / std::sqrt(x);
      for (int i = 0; i < k; ++i) s.V[int64_t{j} * k + i] *= f;
    }
  }
  // With column j of V scaled by 1/sqrt(x_j), V V^T is the sum of v_j v_j^T / x_j, the floored
  // inverse. It replaces the normal matrix in Ap, which solve() then reads.
  multiply(s.V.data(), s.V.data(), s.Ap.data(), k, k, k, 1, 0, kStoreFull, kStoreTransposed, P);
  return s;
}

// out (k) = B^T x (+ beta out).
void reduce_vector(const Reduced& s, const double* x, double* out, double beta) {
  mulmv(s.B.data(), x, out, s.k, s.n, -1, 1, beta);
}
// out (n) = B y.
void expand(const Reduced& s, const double* y, double* out) { mulmv(s.B.data(), y, out, s.n, s.k, 1, 1, 0); }
// out (k) = -A+ x.
void solve(const Reduced& s, const double* x, double* out) { mulmv(s.Ap.data(), x, out, s.k, s.k, 0, -1, 0); }

// da = -B A+ X~^T B^T dr/dF.H (master).
void value_change(const Reduced& s, double* da, double* a, const double* F, const double* H, const double* z,
                  const double* zc, double N, const int32_t* offsets, int L) {
  const int n = s.n, k = s.k;
  std::vector<double> dr(n), t(k), u(k), y(k);
  // The change of r along H at fixed a; the steps below find the da that cancels its reduced part
  // in the least-squares sense. The minus sign of the result comes from solve(), so it must not be
  // applied again.
  qm_t_ADZa0Q(dr.data(), a, F, H, z, zc, N, offsets, L);
  reduce_vector(s, dr.data(), t.data(), 0);
  mulmv(s.X.data(), t.data(), u.data(), k, k, -1, 1, 0);
  solve(s, u.data(), y.data());
  expand(s, y.data(), da);
}

// Uses the adjoint route: the part of df that comes through a is (df/da) . da = lambda . (dr/dF
// H), so one solve for lambda serves all elements of F at once. G is written on the master only.
void gradient(double* G, double* a, const double* v, const double* W, const double* F, const double* z,
              const double* zc, double N, const int32_t* offsets, int L, int mode) {
  const int n = offsets[L];
  // Comes first because it puts the group means into a, and the derivative g below has to be taken
  // at those values.
  Reduced s = reduce(a, F, z, zc, N, offsets, L, mode);
  const int k = s.k;
  std::vector<double> g(n), gt(k), y(k), Xy(k), lambda(n);
  if (master) {
    qm_t_GDa0Q(g.data(), a, W, F, z, zc, N, offsets, L, 1);
    reduce_vector(s, g.data(), gt.data(), 0);
    // beta = 1 adds B^T v to the reduced gradient; a null v simply leaves the linear term out.
    if (v) reduce_vector(s, v, gt.data(), 1);
    solve(s, gt.data(), y.data());
    mulmv(s.X.data(), y.data(), Xy.data(), k, k, 1, 1, 0);
    expand(s, Xy.data(), lambda.data());
    // The explicit dependence of D on F at fixed a. The next call supplies the part through a, the
    // derivative of lambda . r by F, on top of it.
    qm_t_PDa0Q(G, W, a, z, zc, offsets, L);
    qm_t_PDDa0Q(G, F, lambda.data(), a, z, zc, N, offsets, L, 1);
  }
}

// Overwrites a with the values solved for this F. A check that has displaced F therefore calls it
// once more with the original F before it returns.
void resolve(double* a, const double* F, const double* z, const double* zc, double N, const int32_t* offsets, int L,
             int mode, double thr) {
  qm_t_DDa0_opt2(a, F, z, zc, nullptr, offsets, N, 0, thr, L, mode, 1024, 0);
}

// Starts from 0, so an empty array gives 0.
double largest(const double* x, int64_t m) {
  double g = 0;
  for (int64_t k = 0; k < m; ++k) g = std::fmax(g, std::fabs(x[k]));
  return g;
}

// Takes two packed matrices of order n; format must hold exactly one floating-point conversion,
// for the largest absolute difference.
void print_difference(const double* X, const double* X1, int n, const char* format) {
  const int64_t np = packed_size(n);
  std::vector<double> d(np);
  for (int64_t p = 0; p < np; ++p) d[p] = X[p] - X1[p];
  std::printf("Dx:\n");
  prmat(X, n, 0, 0);
  std::printf("D1:\n");
  prmat(X1, n, 0, 0);
  std::printf(format, largest(d.data(), np));
  prmat(d.data(), n, 0, 0);
}

}  // namespace

void qm_t_GDDa0(double* G, double* a, const double* v, const double* W, const double* F, const double* z,
                const double* zc, double N, const int32_t* offsets, int L, int mode) {
  gradient(G, a, v, W, F, z, zc, N, offsets, L, mode);
}

void qm_t_GDDa0_1(double* G, double* a, const double* v, const double* W, const double* F, const double* z,
                  const double* zc, double N, const int32_t* offsets, int L, int mode) {
  // Runs the same gradient() as qm_t_GDDa0, so the two give equal results for equal input.
  gradient(G, a, v, W, F, z, zc, N, offsets, L, mode);
}

void qm_t_XDDa0(double* dD, double* da, double* a, const double* H, const double* F, const double* z,
                const double* zc, double N, const int32_t* offsets, int L, int mode) {
  const int n = offsets[L];
  Reduced s = reduce(a, F, z, zc, N, offsets, L, mode);
  // The other processes are needed only inside reduce; they leave here with dD and da untouched.
  if (!master) return;
  std::vector<double> x(n);
  value_change(s, x.data(), a, F, H, z, zc, N, offsets, L);
  if (da)
    for (int i = 0; i < n; ++i) da[i] = x[i];
  // D changes along H in two ways: directly at fixed a, here, and through the change x of the
  // values, in the next call. The total is fixed, so the direct part is taken with N = 0 and the
  // flag 0, in contrast to N and 1 where D itself is built.
  qm_t_Da0QN(dD, H, a, z, zc, offsets, L, 0.0, 0);
  qm_t_Xa0QN(dD, F, a, x.data(), z, zc, offsets, L, N);
}

// Differentiates each step of gradient() along H with B held constant. Writing A = X~^T X~, the
// multipliers come from A y = -gt and lambda = B X~ y, hence dy = -A+ (dgt + dA y) and dlambda = B
// (dX~ y + X~ dy).
void qm_t_GxDDa0(double* Gx, double* a, const double* v, const double* W, const double* F, const double* H,
                 const double* z, const double* zc, double N, const int32_t* offsets, int L, int mode) {
  const int n = offsets[L];
  Reduced s = reduce(a, F, z, zc, N, offsets, L, mode);
  if (!master) return;
  const int k = s.k;
  std::vector<double> g(n), gt(k), gtH(k), y(k), u(n), Xy(k), lambda(n), da(n), dgt(k), t(n), t2(n), dXy(k), dAy(k),
      dy(k), w(k), dlambda(n);
  qm_t_GDa0Q(g.data(), a, W, F, z, zc, N, offsets, L, 1);
  reduce_vector(s, g.data(), gt.data(), 0);
  if (v) reduce_vector(s, v, gt.data(), 1);
  // The change of df/da along H at fixed a, kept apart from gt because y must be solved from the
  // undisplaced gradient alone. v is constant and adds nothing here.
  qm_t_GDa0Q(g.data(), a, W, H, z, zc, N, offsets, L, 0);
  reduce_vector(s, g.data(), gtH.data(), 0);
  solve(s, gt.data(), y.data());
  // u = B y is y expanded to the functions, the direction in which dX~ is needed below; it is not
  // lambda, which has X~ applied first.
  expand(s, y.data(), u.data());
  mulmv(s.X.data(), y.data(), Xy.data(), k, k, 1, 1, 0);
  expand(s, Xy.data(), lambda.data());
  value_change(s, da.data(), a, F, H, z, zc, N, offsets, L);
  // The change of df/da through da. Together with gtH it makes up dgt, the whole change of the
  // reduced gradient.
  qm_t_GXa0Q(t.data(), a, da.data(), W, F, z, zc, N, offsets, L);
  for (int j = 0; j < k; ++j) dgt[j] = gtH[j];
  reduce_vector(s, t.data(), dgt.data(), 1);
  // dX~ y is B^T times the change of (dr/da) u, which has one part from H and one from da; t and
  // t2 hold them before they are summed and reduced.
  qm_t_AZXa0Q(t.data(), a, u.data(), F, H, z, zc, N, offsets, L);
  qm_t_AXXa0Q(t2.data(), a, u.data(), da.data(), F, z, zc, N, offsets, L);
  for (int i = 0; i < n; ++i) t[i] += t2[i];
  reduce_vector(s, t.data(), dXy.data(), 0);
  // First half of dA y = X~^T (dX~ y) + dX~^T (X~ y).
  mulmv(s.X.data(), dXy.data(), dAy.data(), k, k, -1, 1, 0);
  // Second half: since lambda = B X~ y, dX~^T (X~ y) is B^T times the change of (dr/da)^T lambda,
  // again along H and along da. The beta of 1 in the reduction adds it to the first half.
  qm_t_AGZa0Q(t.data(), a, lambda.data(), F, H, z, zc, N, offsets, L);
  qm_t_AGXa0Q(t2.data(), a, da.data(), lambda.data(), F, z, zc, N, offsets, L);
  for (int i = 0; i < n; ++i) t[i] += t2[i];
  reduce_vector(s, t.data(), dAy.data(), 1);
  for (int j = 0; j < k; ++j) w[j] = dgt[j] + dAy[j];
  solve(s, w.data(), dy.data());
  // w is reused: it held the right-hand side for dy and now becomes X~ dy + dX~ y, which expands
  // to dlambda.
  mulmv(s.X.data(), dy.data(), w.data(), k, k, 1, 1, 0);
  for (int j = 0; j < k; ++j) w[j] += dXy[j];
  expand(s, w.data(), dlambda.data());
  // The product rule over the two terms of G: the explicit term changes with da, and the
  // multiplier term with H, with dlambda and with da, one call for each.
  qm_t_PXa0Q(Gx, W, a, da.data(), z, zc, offsets, L);
  qm_t_PDDa0Q(Gx, H, lambda.data(), a, z, zc, N, offsets, L, 0);
  qm_t_PDDa0Q(Gx, F, dlambda.data(), a, z, zc, N, offsets, L, 1);
  qm_t_PDXa0Q(Gx, F, lambda.data(), a, da.data(), z, zc, N, offsets, L);
}

void qm_t_GDDa0_test(double* a, const double* v, const double* W, double* F, const double* z, const double* zc,
                     double N, const int32_t* offsets, int L, int mode) {
  const int n = offsets[L];
  const int64_t np = packed_size(n);
  std::vector<double> G(np), Gn(np), D(np);
  constexpr double thr = 0x1p-36;
  // Implicit differentiation holds only where the reduced conditions are met, so the values are
  // solved before the gradient is taken.
  resolve(a, F, z, zc, N, offsets, L, mode, thr);
  qm_t_GDDa0(G.data(), a, v, W, F, z, zc, N, offsets, L, mode);
  if (master) {
    std::printf("D:\n");
    prmat(G.data(), n, 0, 0);
  }
  // f at the current F and a; processes other than the master get 0 and their result is not used.
  auto value = [&] {
    double f = 0;
    if (master) {
      qm_t_Da0QN(D.data(), F, a, z, zc, offsets, L, N, 1);
      f = trace(W, D.data(), n, P, P);
      if (v)
        for (int i = 0; i < n; ++i) f += v[i] * a[i];
    }
    return f;
  };
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      // Packed index of element (j, i) with j <= i: for i = 2, j = 1 it is 3 + 1 = 4.
      const int64_t q = packed_size(i) + j;
      double keep = 0;
      if (master) keep = F[q], F[q] = keep + kStep;
      // Called on every process although only the master has displaced F.
      resolve(a, F, z, zc, N, offsets, L, mode, thr);
      const double fp = value();
      if (master) F[q] = keep - kStep;
      resolve(a, F, z, zc, N, offsets, L, mode, thr);
      const double fm = value();
      if (master) {
        // Restored from the saved value, not by adding the step back, so F returns bit for bit.
        F[q] = keep;
        // The diagonal factor is 4096 * 0.5 = 2048 = 1 / (2 kStep). An off-diagonal packed element
        // stands for both F_ij and F_ji, so its slope is the sum of two equal derivatives and is
        // halved to 1024 to match the full-matrix convention of G.
        Gn[q] = (fp - fm) * 4096 * (i == j ? 0.5 : 0.25);
        std::printf("D(%2d,%2d) = %12.8lf (%12.8lf)\n", j + 1, i + 1, G[q], G[q] - Gn[q]);
      }
    }
  resolve(a, F, z, zc, N, offsets, L, mode, thr);
  if (master) {
    std::printf("Dn:\n");
    prmat(Gn.data(), n, 0, 0);
    for (int64_t p = 0; p < np; ++p) Gn[p] = G[p] - Gn[p];
    std::printf("diff: max = %5.0e\n", largest(Gn.data(), np));
    prmat(Gn.data(), n, 0, 0);
  }
}

void qm_t_XDDa0_test(double* a, const double* H, const double* F, const double* z, const double* zc, double N,
                     const int32_t* offsets, int L, int mode) {
  const int n = offsets[L];
  const int64_t np = packed_size(n);
  constexpr double thr = 0x1p-40;
  std::vector<double> Dx(np), Dp(np), Dm(np), Fx(np);
  if (master) {
    std::printf("Fx:\n");
    prmat(H, n, 0, 0);
  }
  resolve(a, F, z, zc, N, offsets, L, mode, thr);
  // The analytic change is taken at the undisplaced solution, before the loop below moves a.
  qm_t_XDDa0(Dx.data(), nullptr, a, H, F, z, zc, N, offsets, L, mode);
  for (const double sign : {1.0, -1.0}) {
    if (master)
      for (int64_t p = 0; p < np; ++p) Fx[p] = F[p] + sign * kStep * H[p];
    resolve(a, Fx.data(), z, zc, N, offsets, L, mode, thr);
    if (master) qm_t_Da0QN(sign > 0 ? Dp.data() : Dm.data(), Fx.data(), a, z, zc, offsets, L, N, 1);
  }
  if (master) {
    // Dp is overwritten by the central difference. The factor 2048 also multiplies any error left
    // in the solved values, which is why thr matters here.
    for (int64_t p = 0; p < np; ++p) Dp[p] = (Dp[p] - Dm[p]) * 2048;
    print_difference(Dx.data(), Dp.data(), n, "diff: max = %6.0e\n");
  }
  resolve(a, F, z, zc, N, offsets, L, mode, thr);
}

void qm_t_GxDDa0_test(double* a, const double* v, const double* W, const double* F, const double* H,
                      const double* z, const double* zc, double N, const int32_t* offsets, int L, int mode) {
  const int n = offsets[L];
  const int64_t np = packed_size(n);
  constexpr double thr = 0x1p-40;
  std::vector<double> Gx(np), Gp(np), Gm(np), Fx(np);
  resolve(a, F, z, zc, N, offsets, L, mode, thr);
  qm_t_GxDDa0(Gx.data(), a, v, W, F, H, z, zc, N, offsets, L, mode);
  for (const double sign : {1.0, -1.0}) {
    if (master)
      for (int64_t p = 0; p < np; ++p) Fx[p] = F[p] + sign * kStep * H[p];
    resolve(a, Fx.data(), z, zc, N, offsets, L, mode, thr);
    // The gradient is shared work, so every process calls it; Gp and Gm are filled on the master
    // only.
    qm_t_GDDa0_1(sign > 0 ? Gp.data() : Gm.data(), a, v, W, Fx.data(), z, zc, N, offsets, L, mode);
  }
  if (master) {
    for (int64_t p = 0; p < np; ++p) Gp[p] = (Gp[p] - Gm[p]) * 2048;
    print_difference(Gx.data(), Gp.data(), n, "diff: max = %6.0e\n");
  }
  resolve(a, F, z, zc, N, offsets, L, mode, thr);
}

namespace {

// "y: max = " and the n x 3 table of y, y1 and their difference.
void print_columns(const char* tag, const double* y, const double* y1, int n) {
  // Three columns of length n, stored one after the other.
  std::vector<double> t(3 * int64_t{n});
  double worst = 0;
  for (int i = 0; i < n; ++i) {
    t[i] = y[i], t[n + i] = y1[i], t[2 * n + i] = y[i] - y1[i];
    worst = std::fmax(worst, std::fabs(y[i] - y1[i]));
  }
  std::printf("%s: max = %6.0e\n", tag, worst);
  std::printf("%s:\n", tag);
  prmat(t.data(), n, 3, 0);
}

// Columns of M1 by direct(e_i, out) and of M2 by transposed(e_i, out);
// prints both and M1 - M2^T after its largest entry.
template <class Direct, class Transposed>
void transpose_check(int n, const Direct& direct, const Transposed& transposed) {
  const int64_t nn = int64_t{n} * n;
  std::vector<double> M1(nn), M2(nn), Dm(nn), e(n, 0.0);
  // Applying a linear map to unit vectors gives its columns; e is reset after each turn so that
  // exactly one entry is 1.
  for (int i = 0; i < n; ++i) {
    e[i] = 1;
    direct(e.data(), M1.data() + int64_t{i} * n);
    transposed(e.data(), M2.data() + int64_t{i} * n);
    e[i] = 0;
  }
  double worst = 0;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // M1(i, j) against M2(j, i). No difference step is involved, so for a true transpose pair
      // only rounding remains.
      Dm[int64_t{j} * n + i] = M1[int64_t{j} * n + i] - M2[int64_t{i} * n + j];
      worst = std::fmax(worst, std::fabs(Dm[int64_t{j} * n + i]));
    }
  std::printf("G:\n");
  prmat(M1.data(), n, n, 0);
  std::printf("G:\n");
  prmat(M2.data(), n, n, 0);
  std::printf("max=%5.0e\n", worst);
  prmat(Dm.data(), n, n, 0);
}

}  // namespace

void qm_t_GDa0Q_test(const double* a, const double* W, const double* F, const double* z, const double* zc, double N,
                     const int32_t* offsets, int L) {
  const int n = offsets[L];
  const int64_t np = packed_size(n);
  // x is a working copy, so the caller's a stays as it was.
  std::vector<double> g(n), x(a, a + n), D(np), t(3 * int64_t{n});
  qm_t_GDa0Q(g.data(), a, W, F, z, zc, N, offsets, L, 1);
  // a is displaced without solving again: g is the partial derivative at fixed F, unlike the
  // gradient in qm_t_GDDa0_test.
  auto value = [&] {
    qm_t_Da0QN(D.data(), F, x.data(), z, zc, offsets, L, N, 1);
    return trace(W, D.data(), n, P, P);
  };
  for (int i = 0; i < n; ++i) {
    x[i] = a[i] + kStep;
    const double fp = value();
    x[i] = a[i] - kStep;
    const double fm = value();
    x[i] = a[i];
    const double num = (fp - fm) * 0.5 * 4096;
    std::printf("fa(%3d) = %13.10lf (%13.10lf)\n", i + 1, g[i], g[i] - num);
    t[i] = g[i], t[n + i] = num, t[2 * n + i] = g[i] - num;
  }
  std::printf("g,gn,d:\n");
  prmat(t.data(), n, 3, 0);
}

void qm_t_AZXa0Q_test(const double* a, const double* d, const double* F, const double* H, const double* z,
                      const double* zc, double N, const int32_t* offsets, int L) {
  const int n = offsets[L];
  const int64_t np = packed_size(n);
  std::vector<double> y(n), rp(n), rm(n), Fx(np);
  qm_t_AZXa0Q(y.data(), a, d, F, H, z, zc, N, offsets, L);
  // Only F moves and a stays fixed, so the quotient of the two first changes along d isolates the
  // mixed term.
  for (int64_t p = 0; p < np; ++p) Fx[p] = F[p] + kStep * H[p];
  qm_t_ADXa0Q(rp.data(), a, d, Fx.data(), z, zc, N, offsets, L);
  for (int64_t p = 0; p < np; ++p) Fx[p] = F[p] - kStep * H[p];
  qm_t_ADXa0Q(rm.data(), a, d, Fx.data(), z, zc, N, offsets, L);
  for (int i = 0; i < n; ++i) rp[i] = (rp[i] - rm[i]) * 2048;
  print_columns("y", y.data(), rp.data(), n);
}

void qm_t_AXXa0Q_test(const double* a, const double* d1, const double* d2, const double* F, const double* z,
                      const double* zc, double N, const int32_t* offsets, int L) {
  const int n = offsets[L];
  std::vector<double> y(n), rp(n), rm(n), x(n);
  qm_t_AXXa0Q(y.data(), a, d1, d2, F, z, zc, N, offsets, L);
  // a moves along d2 while the first change is taken along d1; the quotient is the second change
  // of r along both.
  for (int i = 0; i < n; ++i) x[i] = a[i] + kStep * d2[i];
  qm_t_ADXa0Q(rp.data(), x.data(), d1, F, z, zc, N, offsets, L);
  for (int i = 0; i < n; ++i) x[i] = a[i] - kStep * d2[i];
  qm_t_ADXa0Q(rm.data(), x.data(), d1, F, z, zc, N, offsets, L);
  for (int i = 0; i < n; ++i) rp[i] = (rp[i] - rm[i]) * 2048;
  print_columns("y", y.data(), rp.data(), n);
}

void qm_t_AGZa0Q_test(const double* a, const double* F, const double* H, const double* z, const double* zc, double N,
                      const int32_t* offsets, int L) {
  // For unit vectors e, the first map builds the change along H of dr/da column by column, and the
  // second its transpose, with e in the place of lambda.
  transpose_check(
      offsets[L], [&](const double* e, double* out) { qm_t_AZXa0Q(out, a, e, F, H, z, zc, N, offsets, L); },
      [&](const double* e, double* out) { qm_t_AGZa0Q(out, a, e, F, H, z, zc, N, offsets, L); });
}

void qm_t_AGXa0Q_test(const double* a, const double* d1, const double* F, const double* z, const double* zc, double N,
                      const int32_t* offsets, int L) {
  // With d1 fixed, the second change of r is linear in its other direction, so it has a matrix;
  // the product with lambda = e must give the transpose of that matrix.
  transpose_check(
      offsets[L], [&](const double* e, double* out) { qm_t_AXXa0Q(out, a, d1, e, F, z, zc, N, offsets, L); },
      [&](const double* e, double* out) { qm_t_AGXa0Q(out, a, d1, e, F, z, zc, N, offsets, L); });
}

}  // namespace qv
