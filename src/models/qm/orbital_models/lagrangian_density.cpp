// The augmented-Lagrangian density functional, its Hessian product and its
// driver (derivative check or optimisation). Derivatives, before the packed
// gradient form:
//   dE/dP = (H - U) P + P (H - U) - 2 (mu + b n_e) P - a (T P + P T)
//   dE/dC = -(U C + C U) - a (T C + C T),  dE/dU = T,  dE/dmu = n_e.
// Products are collective packed N x N products; scatter, gather, sums and
// printing are the master's.
// Tests: tests/decks/model_energies/orbital_bench_rows.py (the check: every gradient element
// and Hessian column against central differences; the optimisation).
#include "models/qm/orbital_models/lagrangian_density.hpp"

#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/bench_kernels/bench_utilities.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/distributed_multiply.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

constexpr double kStep = 1e-4;      // coefficient step of the check
constexpr double kPenalty = 16.0;   // starting a and b
constexpr double kRadius = 0.03125;  // largest single component of a Newton step
constexpr double kGradient = 1e-8;  // converged P, C gradient norm

// Work matrices, master only (empty elsewhere, so the collective products
// see null operands there).
std::vector<double> work(int N) { return std::vector<double>(master ? packed_size(N) : 0, 0.0); }

void scatter(std::vector<double>& A, const double* x, const int32_t* list, int L) {
  // Only the master holds the matrices and lists, so the other processes pass with null lists.
  // Positions not in the list become zero, which is how the sparsity pattern is imposed on each
  // product.
  if (!master) return;
  clear(A.data(), A.size(), 0.0);
  for (int k = 0; k < L; ++k) A[list[k]] = x[k];
}

// Whether packed position p holds a diagonal element.
bool on_diagonal(int64_t p) {
  // Row r starts at packed position r (r + 1) / 2 and its diagonal is its last element. Example: p
  // = 5 gives r = 2, which starts at 3, and 5 - 3 = 2 marks a diagonal; p = 4 gives 1 and does
  // not. The two loops correct a root that rounding put in a neighbouring row.
  int64_t r = static_cast<int64_t>(std::sqrt(2.0 * p + 0.25) - 0.5);
  while (packed_size(r + 1) <= p) ++r;
  while (packed_size(r) > p) --r;
  return p - packed_size(r) == r;
}

// g = the gathered packed gradient form of G (off-diagonal doubled).
void gather(double* g, const std::vector<double>& G, const int32_t* list, int L) {
  if (!master) return;
  for (int k = 0; k < L; ++k) {
    const int64_t p = list[k];
    // One packed value stands for both (i, j) and (j, i), so changing it moves the energy twice as
    // much as the matrix element of G says.
    g[k] = (on_diagonal(p) ? 1.0 : 2.0) * G[p];
  }
}

// S = beta S + alpha (A B + B A), both symmetric.
void anti(const std::vector<double>& A, const std::vector<double>& B, std::vector<double>& S, int N, double alpha,
          double beta) {
  // The first product applies beta and the second adds to it. Both are needed, since A B alone is
  // not symmetric unless A and B commute.
  multiply(A.data(), B.data(), S.data(), N, N, N, alpha, beta, kStorePacked, kStorePacked, kStorePacked);
  multiply(B.data(), A.data(), S.data(), N, N, N, alpha, 1.0, kStorePacked, kStorePacked, kStorePacked);
}

double norm2(const double* v, int n) { return std::sqrt(dot(v, v, n)); }

}  // namespace

// Evaluates E = tr(H P^2) + mu n_e + b/2 n_e^2 + tr(U T) + a/2 tr(T^2) with n_e = Ne - tr(P^2) and
// T = I - P^2 - C^2. Matrices are rebuilt from the vectors on each call, so the sign changes of U
// below do not reach the caller.
void qm_t_testEDCBU(double a, double b, double* E, double* gP, double* gC, double* gU, double* ne, const double* H,
                    const double* xP, const double* xC, const double* xU, const double* mu, const int32_t* listD,
                    const int32_t* listU, int Ld, int Lu, int N, int Ne) {
  std::vector<double> P = work(N), C = work(N), U = work(N), T = work(N), GP = work(N), GC = work(N);
  scatter(P, xP, listD, Ld);
  scatter(C, xC, listD, Ld);
  scatter(U, xU, listU, Lu);
  // T holds P^2 alone until the energy and the electron count have been taken from it; only then
  // does the next product add C^2.
  multiply(P.data(), P.data(), T.data(), N, N, N, 1.0, 0.0, kStorePacked, kStorePacked, kStorePacked);
  double e = 0.0, n_e = 0.0;
  if (master) {
    e = trace(H, T.data(), N, kStorePacked, kStorePacked);
    n_e = Ne - trace1(T.data(), N, 0);
    e += 0.5 * b * n_e * n_e + n_e * *mu;
  }
  multiply(C.data(), C.data(), T.data(), N, N, N, 1.0, 1.0, kStorePacked, kStorePacked, kStorePacked);
  if (master) {
    scale(T.data(), T.size(), -1.0);
    idenm(T.data(), N, 0, 1.0);
    e += trace(U.data(), T.data(), N, kStorePacked, kStorePacked);
    // U changes role in steps: the energy above needs U, the C gradient needs -U, and adding H
    // afterwards gives the H - U of the P gradient. The order of these lines is therefore fixed.
    scale(U.data(), U.size(), -1.0);
  }
  anti(U, C, GC, N, 1.0, 0.0);
  if (master) add(U.data(), H, U.size(), 1.0);
  anti(U, P, GP, N, 1.0, 0.0);
  // The penalty counts every element of T, whereas the multiplier gradient below keeps just those
  // on listU.
  if (master) e += 0.5 * a * trace(T.data(), T.data(), N, kStorePacked, kStorePacked);
  anti(T, P, GP, N, -a, 1.0);
  anti(T, C, GC, N, -a, 1.0);
  if (master) {
    // From dn_e = -2 tr(P dP), the terms mu n_e and b/2 n_e^2 together give this multiple of P.
    add(GP.data(), P.data(), GP.size(), -2.0 * (b * n_e + *mu));
    gather(gP, GP, listD, Ld);
    gather(gC, GC, listD, Ld);
    gather(gU, T, listU, Lu);
    *E = e;
    *ne = n_e;
  }
}

// Differentiates each term of the gradient along (yP, yC, yU, ymu) by the product rule. It
// recomputes T and n_e from x, so it needs no earlier energy call, and its parts have the same
// layout and off-diagonal doubling as the gradient.
void qm_t_testYDCBU(double a, double b, double* hP, double* hC, double* hU, double* dn, const double* H,
                    const double* xP, const double* xC, const double* xU, const double* mu, const double* yP,
                    const double* yC, const double* yU, const double* ymu, const int32_t* listD, const int32_t* listU,
                    int Ld, int Lu, int N, int Ne) {
  std::vector<double> P = work(N), C = work(N), U = work(N), YP = work(N), YC = work(N), YU = work(N);
  std::vector<double> T = work(N), dT = work(N), HP = work(N), HC = work(N);
  scatter(P, xP, listD, Ld);
  scatter(C, xC, listD, Ld);
  scatter(U, xU, listU, Lu);
  scatter(YP, yP, listD, Ld);
  scatter(YC, yC, listD, Ld);
  scatter(YU, yU, listU, Lu);
  anti(YP, P, dT, N, -1.0, 0.0);
  anti(YC, C, dT, N, -1.0, 1.0);
  // T is built with its sign already reversed: -P^2 first, from which n_e follows by adding the
  // trace, then -C^2 and the identity.
  multiply(P.data(), P.data(), T.data(), N, N, N, -1.0, 0.0, kStorePacked, kStorePacked, kStorePacked);
  double n_e = 0.0, d = 0.0;
  if (master) {
    n_e = Ne + trace1(T.data(), N, 0);
    d = -2.0 * trace(YP.data(), P.data(), N, kStorePacked, kStorePacked);
  }
  multiply(C.data(), C.data(), T.data(), N, N, N, -1.0, 1.0, kStorePacked, kStorePacked, kStorePacked);
  if (master) idenm(T.data(), N, 0, 1.0);
  // The C part uses U itself, so it has to be finished before U is turned into H - U for the P
  // part.
  anti(YC, U, HC, N, -1.0, 0.0);
  anti(YU, C, HC, N, -1.0, 1.0);
  anti(YC, T, HC, N, -a, 1.0);
  anti(dT, C, HC, N, -a, 1.0);
  if (master) {
    scale(U.data(), U.size(), -1.0);
    add(U.data(), H, U.size(), 1.0);
  }
  anti(U, YP, HP, N, 1.0, 0.0);
  anti(YU, P, HP, N, -1.0, 1.0);
  anti(YP, T, HP, N, -a, 1.0);
  anti(dT, P, HP, N, -a, 1.0);
  if (master) {
    add(HP.data(), YP.data(), HP.size(), -2.0 * (*mu + b * n_e));
    // Here the multiplier of P changes, by ymu directly and by b d through the electron count; the
    // line above keeps the multiplier and moves P.
    add(HP.data(), P.data(), HP.size(), -2.0 * (*ymu + b * d));
    gather(hP, HP, listD, Ld);
    gather(hC, HC, listD, Ld);
    gather(hU, dT, listU, Lu);
    *dn = d;
  }
}

// Uses F as H. With iters <= 0 it checks the derivatives and leaves D unchanged; otherwise it
// minimises over P and C for fixed U and mu, and updates those multipliers between the outer
// rounds.
void qm_t_testDCBU(double* D, const double* F, const double* W, int N, int Ne, int iters, int outer) {
  const int64_t nn = packed_size(N);
  std::vector<double> W2 = work(N);
  multiply(W, W, W2.data(), N, N, N, 1.0, 0.0, kStorePacked, kStorePacked, kStorePacked);
  int32_t *listD = nullptr, *listU = nullptr;
  int32_t sizes[2] = {0, 0};
  if (master) {
    sizes[0] = qm_n3_kDtest(&listD, W, 1, static_cast<int>(nn), 0.0);
    sizes[1] = qm_n3_kDtest(&listU, W2.data(), 1, static_cast<int>(nn), 0.0);
    std::printf("\nNN=%5d\nLd=%5d\nLu=%5d\n", static_cast<int>(nn), sizes[0], sizes[1]);
  }
  // The list lengths exist on the master only, yet every process needs them for vector sizes and
  // for loops around collective products.
  mpi_message(sizes, 2, kMsgInt32, 0, 'b');
  // Example: Ld = 3 and Lu = 4 give n = 11, with P at 0-2, C at 3-5, U at 6-9 and mu at 10; n2 = 6
  // is the part the Newton steps vary.
  const int Ld = sizes[0], Lu = sizes[1], n = 2 * Ld + Lu + 1, n2 = 2 * Ld;
  // x and its parts: P, C (D pattern), U (U pattern), mu.
  std::vector<double> x(n, 0.0), g(n, 0.0), y(n, 0.0), gp(n), gm(n), h(n);
  // The electron error n_e is written into the last gradient slot because it is dE/dmu.
  auto evaluate = [&](const double* at, double a, double b, double* E, double* grad) {
    qm_t_testEDCBU(a, b, E, grad, grad + Ld, grad + n2, grad + n2 + Lu, F, at, at + Ld, at + n2, at + n2 + Lu, listD,
                   listU, Ld, Lu, N, Ne);
  };
  auto hessian = [&](const double* at, double a, double b, const double* dir, double* out) {
    qm_t_testYDCBU(a, b, out, out + Ld, out + n2, out + n2 + Lu, F, at, at + Ld, at + n2, at + n2 + Lu, dir,
                   dir + Ld, dir + n2, dir + n2 + Lu, listD, listU, Ld, Lu, N, Ne);
  };
  {
    // Starts from P = D, C = I - D, U = D F D and mu = 0, cut to the patterns. For an idempotent D
    // that loses nothing in the cut, P^2 + C^2 = I, so T vanishes, and U C = 0, so the C gradient
    // vanishes too.
    std::vector<double> FD(master ? int64_t{N} * N : 0), DFD = work(N);
    multiply(F, D, FD.data(), N, N, N, 1.0, 0.0, kStorePacked, kStorePacked, kStoreFull);
    multiply(D, FD.data(), DFD.data(), N, N, N, 1.0, 0.0, kStorePacked, kStoreFull, kStorePacked);
    if (master) {
      for (int k = 0; k < Ld; ++k) {
        const int64_t p = listD[k];
        x[k] = D[p];
        x[Ld + k] = (on_diagonal(p) ? 1.0 : 0.0) - D[p];
      }
      for (int k = 0; k < Lu; ++k) x[n2 + k] = DFD[listU[k]];
    }
  }
  double a = kPenalty, b = kPenalty;
  if (iters <= 0) {
    std::vector<double> Hm(master ? packed_size(n) : 0), V(master ? int64_t{n} * n : 0), ev(n);
    double E = 0.0, Ep = 0.0, Em = 0.0;
    evaluate(x.data(), a, b, &E, g.data());
    for (int k = 0; k < n; ++k) {
      if (master) x[k] += kStep;
      evaluate(x.data(), a, b, &Ep, gp.data());
      if (master) x[k] -= 2.0 * kStep;
      evaluate(x.data(), a, b, &Em, gm.data());
      if (master) {
        // x[k] is put back before the Hessian product, which has to be taken at the centre of the
        // two shifted points; the unit vector makes it column k.
        x[k] += kStep;
        clear(y.data(), n, 0.0);
        y[k] = 1.0;
      }
      hessian(x.data(), a, b, y.data(), h.data());
      if (master) {
        double ymax = 0.0;
        // The factor 5000 is 1 / (2 kStep) for kStep = 1e-4, so the two have to change together.
        for (int i = 0; i < n; ++i) ymax = std::fmax(ymax, std::fabs((gp[i] - gm[i]) * 5000.0 - h[i]));
        // Column k fills row k of the packed triangle up to the diagonal; the symmetric rest is
        // not stored.
        for (int i = 0; i <= k; ++i) Hm[packed_size(k) + i] = h[i];
        std::printf("g(%4d)=%16.12lf (%15.12lf)  ymax=%5.0e\n", k + 1, g[k], g[k] - (Ep - Em) / (2.0 * kStep), ymax);
      }
    }
    if (master) {
      std::printf("H:\n");
      prmat(Hm.data(), n, 0, 5);
    }
    diagonalize(Hm.data(), V.data(), ev.data(), n);
    if (master) {
      std::vector<double> gt(n);
      mulmv(V.data(), g.data(), gt.data(), n, n, -1, 1.0, 0.0);
      std::printf("h:\n");
      prmat(ev.data(), 1, n, 5);
      std::printf("g:\n");
      prmat(gt.data(), 1, n, 5);
      std::printf("T:\n");
      prmat(V.data(), n, n, 5);
      std::fflush(stdout);
    }
  } else {
    std::vector<double> Hm(master ? packed_size(n2) : 0), V(master ? int64_t{n2} * n2 : 0), ev(n2), gt(n2),
        s(n2), dx(n2);
    double E = 0.0, r_ref = 0.0, n_ref = 0.0;
    for (int o = 0; o < outer; ++o) {
      // Multiplier step, using the U and mu parts of g from the last evaluation of the previous
      // round. It is skipped in the first round, when no gradient exists yet.
      if (o > 0 && master) {
        add(x.data() + n2, g.data() + n2, Lu, a);
        x[n - 1] += b * g[n - 1];
        const double r = norm2(g.data() + n2, Lu), ne = std::fabs(g[n - 1]);
        // A penalty doubles unless its residual fell below a quarter of the previous reference.
        // Example: with r_ref = 0.08, r = 0.03 turns a = 16 into 32, while r = 0.01 keeps 16. A
        // zero reference always doubles. a and b are judged separately.
        if (r >= 0.25 * r_ref) a *= 2.0;
        if (ne >= 0.25 * n_ref) b *= 2.0;
        r_ref = r;
        n_ref = ne;
      }
      int32_t stop = 0;
      for (int it = 0; it < iters; ++it) {
        evaluate(x.data(), a, b, &E, g.data());
        double gnorm = 0.0, r = 0.0;
        if (master) {
          gnorm = norm2(g.data(), n2);
          r = norm2(g.data() + n2, Lu);
          // The residuals at the starting point are the reference for the first multiplier update.
          if (o == 0 && it == 0) {
            r_ref = r;
            n_ref = std::fabs(g[n - 1]);
          }
        }
        // One Hessian product for each P and C component; the unit vectors have zero U and mu
        // parts, and those parts of h are not used. Every process runs the loop because the
        // products are collective.
        for (int k = 0; k < n2; ++k) {
          if (master) {
            clear(y.data(), n, 0.0);
            y[k] = 1.0;
          }
          hessian(x.data(), a, b, y.data(), h.data());
          if (master)
            for (int i = 0; i <= k; ++i) Hm[packed_size(k) + i] = h[i];
        }
        diagonalize(Hm.data(), V.data(), ev.data(), n2);
        if (master) {
          mulmv(V.data(), g.data(), gt.data(), n2, n2, -1, 1.0, 0.0);
          rmstep(dx.data(), s.data(), gt.data(), ev.data(), V.data(), nullptr, kRadius, n2, n2, 1);
          std::printf("It=%2d: E=%15.10lf e=%9.6lf n=%9.6lf r=%9.6lf g=%10.8lf d=%10.8lf h=%7.5lf,%8.1lf\n", it, E,
                      x[n - 1], g[n - 1], r, gnorm, norm2(dx.data(), n2), ev[0], ev[n2 - 1]);
          std::fflush(stdout);
          add(x.data(), dx.data(), n2, 1.0);
        }
        // stop was set in the previous pass, so a converged point still gets one more Newton step
        // if iters allows it. The broadcast below lets all processes leave in the same pass;
        // otherwise some would wait in a product.
        if (stop) break;
        // Only the P and C gradient decides here. The residuals T and n_e are left to the outer
        // rounds.
        if (master) stop = gnorm <= kGradient;
        mpi_message(&stop, 1, kMsgInt32, 0, 'b');
      }
    }
    std::vector<double> P = work(N);
    // The density returned is P^2, not P, so it may have elements outside the pattern of listD.
    // With outer = 0 it is the square of the starting P.
    scatter(P, x.data(), listD, Ld);
    multiply(P.data(), P.data(), D, N, N, N, 1.0, 0.0, kStorePacked, kStorePacked, kStorePacked);
  }
  if (master) {
    arena_free(listU);
    arena_free(listD);
  }
}

}  // namespace qv
