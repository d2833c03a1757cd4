// Derivatives of the solved a and a1 densities by F (implicit
// differentiation of r(x, F) = 0).
//
// A+ = sum_k v_k v_k^T / |h'_k| over the eigenpairs of X^T X, |h_k| below
// the floor raised to it (G routines 2^-36 max |h|, or 2^-72 when that is
// below 2^-36; the X routine 2^-40 and 2^-80). The operands of the shared
// products and of the diagonalisation are broadcast first, so that any
// number of processes gives the same numbers.
// Tests: tests/models/qm/density_models/solved_derivatives_test.cpp.
#include "models/qm/density_models/solved_derivatives.hpp"

#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/density_models/a1_block_density.hpp"
#include "models/qm/density_models/a1_energy_kernels.hpp"
#include "models/qm/density_models/a1_first_order.hpp"
#include "models/qm/density_models/a1_residual.hpp"
#include "models/qm/density_models/a1_response.hpp"
#include "models/qm/density_models/a1_solver.hpp"
#include "models/qm/density_models/a_block_density.hpp"
#include "models/qm/density_models/a_residual.hpp"
#include "models/qm/density_models/block_solvers.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Differentiates densities whose variables x are fixed by r(x, F) = 0, once backwards for a scalar
// f and once forwards along given changes of F. Both ways form the Jacobian X of r on the master
// and pass it to one shared pseudo-inverse of X^T X. The backward way turns df/dx into multipliers
// lambda and adds their effect to the direct dependence on F; the forward way solves for the
// change of x and pushes it through the density. The variables passed in must already solve r = 0
// at the given F, since these routines do not solve for them. The tests re-solve at displaced F
// and compare with central differences.
constexpr double kStep = 0x1p-12;

// The packed pseudo-inverse Ap (m(m+1)/2) of X^T X, X (m x m) on the master.
void pseudo_inverse(double* Ap, double* X, int m, double small, double scale) {
  const int64_t mm = int64_t{m} * m;
  std::vector<double> XtX(packed_size(m)), V(mm), h(m);
  // The broadcast overwrites X on the other processes, so each must own a full m x m array.
  mpi_message(X, mm, kMsgDouble, 0, 'b');
  multiply(X, X, XtX.data(), m, m, m, 1, 0, kStoreTransposed, kStoreFull, kStorePacked);
  mpi_message(XtX.data(), packed_size(m), kMsgDouble, 0, 'b');
  diagonalize(XtX.data(), V.data(), h.data(), m);
  if (master) {
    // The last eigenvalue is taken as the largest; the absolute values guard against small
    // negative ones from rounding.
    const double top = std::fabs(h[m - 1]);
    // With scale 2^-36 and small 2^-72, top = 1 gives the floor 2^-36 and top = 2^-40 gives 2^-72.
    // These are eigenvalues of X^T X, squares of the singular values of X, so the relative floor
    // cuts in at a singular value ratio of 2^-18.
    const double floor = top < scale ? small : top * scale;
    for (int k = 0; k < m; ++k) {
      // The weight is a square root because V enters the last product twice, which makes 1 / |h|
      // of it. Directions below the floor are kept with the weight of the floor, not dropped.
      const double w = 1 / std::sqrt(std::fabs(h[k]) < floor ? floor : std::fabs(h[k]));
      for (int i = 0; i < m; ++i) V[int64_t{k} * m + i] *= w;
    }
  }
  // The master alone scaled V, so it must go out again before the shared product.
  mpi_message(V.data(), mm, kMsgDouble, 0, 'b');
  multiply(V.data(), V.data(), Ap, m, m, m, 1, 0, kStoreFull, kStoreTransposed, kStorePacked);
}

// Reads a symmetric matrix stored as its lower triangle: (1, 3) is fetched as (3, 1), at
// packed_size(3) + 1.
double packed_at(const double* A, int i, int j) { return i >= j ? A[packed_size(i) + j] : A[packed_size(j) + i]; }

// f = tr(W D) + v.x: the Jacobian and g = df/dx by the callbacks (master),
// then G = direct(G) and multipliers(G, lambda).
void gradient(double* G, int m, const std::function<void(double*)>& jacobian, const std::function<void(double*)>& grad,
              const std::function<void(double*)>& direct, const std::function<void(double*, const double*)>& mult) {
  std::vector<double> X(master ? int64_t{m} * m : int64_t{m} * m), g(m), Ap(packed_size(m)), y(m), lambda(m);
  // The callbacks run on the master alone, but all processes must go on into pseudo_inverse for
  // its broadcasts and shared products.
  if (master) {
    jacobian(X.data());
    grad(g.data());
  }
  pseudo_inverse(Ap.data(), X.data(), m, 0x1p-72, 0x1p-36);
  if (!master) return;
  // Since dx = -A+ X^T dr, the change of f through x is g.dx = lambda.dr with lambda = -X A+ g.
  // This loop forms y = -A+ g and the next one X y, so the transposed Jacobian is never inverted
  // by itself.
  for (int i = 0; i < m; ++i) {
    double s = 0;
    for (int j = 0; j < m; ++j) s += packed_at(Ap.data(), i, j) * g[j];
    y[i] = -s;
  }
  for (int i = 0; i < m; ++i) {
    double s = 0;
    // The variable is the slow index of X and the residual the fast one, so lambda has one entry
    // per residual.
    for (int j = 0; j < m; ++j) s += X[int64_t{j} * m + i] * y[j];
    lambda[i] = s;
  }
  direct(G);
  mult(G, lambda.data());
}

// The a1 Jacobian of the mode (Part of both a1 routines).
void a1_jacobian(double* X, const double* c, const double* a, const double* F, const double* q, const int32_t* offsets,
                 int L, double N, int mode, int Nr, int m) {
  // With charges and mode 0 one call fills the whole Jacobian; the other cases build it by one
  // directional derivative per variable.
  if (mode == 0 && q) {
    qm_t_ADXa1n(X, c, a, F, q, offsets, L);
    return;
  }
  // The variables are ordered with the Nr entries of c first and the entries of a after them,
  // hence the split of e at Nr. Resetting e[j] after the call keeps e a unit vector for the next
  // column.
  std::vector<double> e(m, 0.0);
  for (int j = 0; j < m; ++j) {
    e[j] = 1;
    if (q)
      qm_t_ADXa1o(X + int64_t{j} * m, c, a, e.data(), e.data() + Nr, F, q, offsets, L, mode);
    else
      qm_t_ADXa1Qo(X + int64_t{j} * m, c, a, e.data(), e.data() + Nr, F, N, offsets, L, mode);
    e[j] = 0;
  }
}

int a_count(const int32_t* offsets, int L) {
  // The number of unknowns when each atom has its own symmetric block: offsets {0, 4, 5} give 10 +
  // 1 = 11.
  int m = 0;
  for (int i = 0; i < L; ++i) m += (offsets[i + 1] - offsets[i]) * (offsets[i + 1] - offsets[i] + 1) / 2;
  return m;
}

void a1_density(double* D, const double* F, const double* c, const double* a, const double* q, const int32_t* offsets,
                int L, double N) {
  // A non-null q selects the form with given atomic charges; otherwise N sets the condition. The
  // other a1 routines make the same choice, so q and N must be passed consistently to all of them.
  if (q)
    qm_t_Da1N(D, F, q, c, a, offsets, L);
  else
    qm_t_Da1QN(D, F, c, a, offsets, L, N, 1);
}

void print_difference(const double* G, const double* Gn, int n, const char* line) {
  std::vector<double> d(packed_size(n));
  double worst = 0;
  for (int64_t p = 0; p < packed_size(n); ++p) {
    d[p] = G[p] - Gn[p];
    worst = std::fmax(worst, std::fabs(d[p]));
  }
  // line is a printf format and must contain exactly one floating-point conversion, which receives
  // the largest deviation.
  std::printf(line, worst);
  prmat(d.data(), n, 0, 0);
}

// The check of a G routine: every stored element of F moved by +-2^-12,
// resolve() called after each move (all processes), value() the master's
// tr(W D) at the moved F.
void gradient_check(const double* G, double* F, int n, const std::function<void()>& resolve,
                    const std::function<double()>& value) {
  if (master) {
    std::printf("D:\n");
    prmat(G, n, 0, 0);
  }
  std::vector<double> Gn(packed_size(n));
  // Every process walks through the elements, because resolve() is collective; F and the values
  // are handled on the master.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const int64_t p = packed_size(i) + j;
      const double keep = master ? F[p] : 0;
      double fp = 0, fm = 0;
      if (master) F[p] = keep + kStep;
      resolve();
      // The value must be taken before F moves on, since it reads both F and the variables just
      // solved for it.
      if (master) fp = value(), F[p] = keep - kStep;
      resolve();
      if (master) {
        fm = value();
        F[p] = keep;
        // 4096 * 0.5 is 1 / (2 * 2^-12). The extra half for i != j is there because a stored
        // element moves F_ij and F_ji together, while G holds the gradient of a single matrix
        // entry.
        Gn[p] = (fp - fm) * 4096 * (i == j ? 0.5 : 0.25);
        std::printf("D(%2d,%2d) = %12.8lf (%12.8lf)\n", j + 1, i + 1, G[p], G[p] - Gn[p]);
      }
    }
  // F is back at its original values, and this last solve brings the caller's variables back to
  // them too.
  resolve();
  if (master) {
    std::printf("Dn:\n");
    prmat(Gn.data(), n, 0, 0);
    print_difference(G, Gn.data(), n, "diff: max = %5.0e\n");
  }
}

}  // namespace

void qm_t_GDDa(double* G, const double* d, const double* v, const double* W, const double* F, const int32_t* offsets,
               int L, double N) {
  // The length of d, and of v when it is given; a null v leaves the trace term alone in f.
  const int m = a_count(offsets, L);
  gradient(
      G, m, [&](double* X) { qm_t_ADXanQ(X, d, F, offsets, L, N); },
      [&](double* g) {
        qm_t_GDaQ(g, d, W, F, offsets, L, N);
        if (v)
          for (int k = 0; k < m; ++k) g[k] += v[k];
      },
      [&](double* P) { qm_t_PDaQ(P, W, d, offsets, L); },
      [&](double* P, const double* lambda) { qm_t_PDDaQ(P, F, lambda, d, offsets, L, N); });
}

void qm_t_GDDa1(double* G, const double* c, const double* a, const double* v, const double* W, const double* F,
                const double* q, const int32_t* offsets, int L, double N, int mode) {
  const int n = offsets[L];
  int32_t Nr = 0;
  // The null first argument asks for the count Nr alone.
  qm_nca(nullptr, &Nr, offsets, L);
  const int m = Nr + n;
  gradient(
      G, m, [&](double* X) { a1_jacobian(X, c, a, F, q, offsets, L, N, mode, Nr, m); },
      [&](double* g) {
        if (q)
          qm_t_GDa1o(g, g + Nr, c, a, W, F, q, offsets, L);
        else
          qm_t_GDa1Qo(g, g + Nr, c, a, W, F, offsets, L, N);
        // v has n entries and acts on the a part; the c part of g is left as it is.
        if (v)
          for (int k = 0; k < n; ++k) g[Nr + k] += v[k];
      },
      [&](double* P) {
        if (q)
          qm_t_PDa1(P, W, c, a, offsets, L);
        else
          qm_t_PDa1Q(P, W, c, a, offsets, L);
      },
      [&](double* P, const double* lambda) {
        if (q)
          qm_t_PDDa1(P, F, lambda, c, a, q, offsets, L, mode);
        else
          qm_t_PDDa1Q(P, F, lambda, c, a, offsets, L, N, mode);
      });
}

// H holds count packed matrices one after another, and dD receives the results in the same layout.
// One Jacobian and one pseudo-inverse serve all of them, so an extra direction costs a column in
// the products and not another diagonalisation.
void qm_t_XDDa1(double* dD, const double* c, const double* a, const double* H, const double* F, const double* q,
                const int32_t* offsets, int L, double N, int count, int mode) {
  const int n = offsets[L];
  int32_t Nr = 0;
  qm_nca(nullptr, &Nr, offsets, L);
  const int m = Nr + n;
  const int64_t np = packed_size(n);
  std::vector<double> X(int64_t{m} * m), Ap(packed_size(m)), Z(int64_t{m} * count), Y(int64_t{m} * count),
      U(int64_t{m} * count), tmp(np);
  if (master) {
    a1_jacobian(X.data(), c, a, F, q, offsets, L, N, mode, Nr, m);
    // Column k of Z is the change of the residual along H_k at fixed c and a.
    for (int k = 0; k < count; ++k) {
      if (q)
        qm_t_DZa1(Z.data() + int64_t{k} * m, c, a, F, H + k * np, q, offsets, L, mode);
      else
        qm_t_DZa1Q(Z.data() + int64_t{k} * m, c, a, F, H + k * np, offsets, L, N, mode);
    }
  }
  // The floors are lower here than in the gradient routines, so weak directions are damped less.
  pseudo_inverse(Ap.data(), X.data(), m, 0x1p-80, 0x1p-40);
  mpi_message(Z.data(), int64_t{m} * count, kMsgDouble, 0, 'b');
  // Together with the product below this gives U = -A+ X^T Z, the change of the variables that
  // keeps r at zero; the minus sign is the -1 scale there.
  multiply(X.data(), Z.data(), Y.data(), m, m, count, 1, 0, kStoreTransposed, kStoreFull, kStoreFull);
  mpi_message(Y.data(), int64_t{m} * count, kMsgDouble, 0, 'b');
  multiply(Ap.data(), Y.data(), U.data(), m, m, count, -1, 0, kStorePacked, kStoreFull, kStoreFull);
  if (!master) return;
  for (int k = 0; k < count; ++k) {
    double* out = dD + k * np;
    const double* u = U.data() + int64_t{k} * m;
    if (q) {
      // The direct part: the density routine gets H_k in place of F, with no charges here and with
      // N = 0 and a zero flag in the other branch.
      qm_t_Da1N(out, H + k * np, nullptr, c, a, offsets, L);
      qm_t_Xa1No(tmp.data(), F, q, c, a, u, u + Nr, offsets, L);
    } else {
      qm_t_Da1QN(out, H + k * np, c, a, offsets, L, 0.0, 0);
      qm_t_Xa1QNo(tmp.data(), F, c, a, u, u + Nr, N, offsets, L);
    }
    // The part through the change of c and a is added last, because out was just filled with the
    // direct part and tmp is reused for the next direction.
    for (int64_t p = 0; p < np; ++p) out[p] += tmp[p];
  }
}

void qm_t_GDDa_test(double* d, const double* v, const double* W, double* F, const int32_t* offsets, int L, double N) {
  const int n = offsets[L];
  std::vector<double> G(packed_size(n)), D(packed_size(n));
  // The analytic gradient comes first, while d still belongs to the F passed in; the check then
  // re-solves d in place.
  qm_t_GDDa(G.data(), d, v, W, F, offsets, L, N);
  gradient_check(
      G.data(), F, n, [&] { qm_t_DDa_opt2(d, F, offsets, L, 1024, 0, N, 0x1p-36); },
      [&] {
        qm_t_DaQN(D.data(), F, d, nullptr, offsets, L, N, 1);
        return trace(W, D.data(), n, kStorePacked, kStorePacked);
      });
}

void qm_t_GDaQ_test(double* d, const double* W, const double* F, const int32_t* offsets, int L, double N) {
  const int n = offsets[L], m = a_count(offsets, L);
  // table holds two columns of m numbers, the analytic derivatives first and the numerical ones
  // after them.
  std::vector<double> g(m), gn(m), D(packed_size(n)), table(2 * int64_t{m});
  qm_t_GDaQ(g.data(), d, W, F, offsets, L, N);
  auto value = [&] {
    qm_t_DaQN(D.data(), F, d, nullptr, offsets, L, N, 1);
    return trace(W, D.data(), n, kStorePacked, kStorePacked);
  };
  // F stays fixed and nothing is re-solved, so this tests the partial derivative by d alone. Each
  // d[i] is a single variable, which makes the factor 0.5 * 4096 = 2048 for all of them.
  for (int i = 0; i < m; ++i) {
    const double keep = d[i];
    d[i] = keep + kStep;
    const double fp = value();
    d[i] = keep - kStep;
    const double fm = value();
    d[i] = keep;
    gn[i] = (fp - fm) * 0.5 * 4096;
    std::printf("fa(%3d) = %13.10lf (%13.10lf)\n", i + 1, g[i], g[i] - gn[i]);
    table[i] = g[i], table[m + i] = gn[i];
  }
  std::printf("g,gn:\n");
  prmat(table.data(), m, 2, 0);
}

void qm_t_GDDa1_test(double* c, double* a, const double* v, const double* W, double* F, const double* q,
                     const int32_t* offsets, int L, double N, int mode) {
  const int n = offsets[L];
  std::vector<double> G(packed_size(n)), D(packed_size(n));
  // As in the test above, c and a have to match F here, before the solver starts moving them.
  qm_t_GDDa1(G.data(), c, a, v, W, F, q, offsets, L, N, mode);
  gradient_check(
      G.data(), F, n, [&] { qm_t_DDa1_opt2(c, a, F, q, offsets, L, N, 0, 0x1p-36, mode, 1024, 0); },
      [&] {
        a1_density(D.data(), F, c, a, q, offsets, L, N);
        return trace(W, D.data(), n, kStorePacked, kStorePacked);
      });
}

void qm_t_XDDa1_test(double* c, double* a, const double* H, const double* F, const double* q, const int32_t* offsets,
                     int L, double N, int mode) {
  const int n = offsets[L];
  const int64_t np = packed_size(n);
  std::vector<double> Dx(np), Fx(np), Dp(np), Dm(np), D1(np);
  // Computed before the loop, because the solves below change c and a.
  qm_t_XDDa1(Dx.data(), c, a, H, F, q, offsets, L, N, 1, mode);
  for (int side = 0; side < 2; ++side) {
    // F moves as a whole along H, so two solves are enough to check this one direction, against
    // two for each element in the gradient tests.
    if (master)
      for (int64_t p = 0; p < np; ++p) Fx[p] = F[p] + (side == 0 ? kStep : -kStep) * H[p];
    // The solver gets 2^-40 here, tighter than the 2^-36 of the gradient tests. All processes take
    // part, while the density is formed on the master.
    qm_t_DDa1_opt2(c, a, Fx.data(), q, offsets, L, N, 0, 0x1p-40, mode, 1024, 0);
    if (master) a1_density(side == 0 ? Dp.data() : Dm.data(), Fx.data(), c, a, q, offsets, L, N);
  }
  // Solving once more at the unmoved F leaves the caller with c and a that belong to it.
  qm_t_DDa1_opt2(c, a, F, q, offsets, L, N, 0, 0x1p-40, mode, 1024, 0);
  if (!master) return;
  // 2048 is 1 / (2 * 2^-12), the central difference for steps of 2^-12 to either side.
  for (int64_t p = 0; p < np; ++p) D1[p] = (Dp[p] - Dm[p]) * 2048;
  std::printf("Dx:\n");
  prmat(Dx.data(), n, 0, 0);
  std::printf("D1:\n");
  prmat(D1.data(), n, 0, 0);
  print_difference(Dx.data(), D1.data(), n, "diff: max = %6.0e\n");
}

}  // namespace qv
