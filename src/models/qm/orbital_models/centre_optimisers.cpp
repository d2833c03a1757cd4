// Optimisers of the orbital-centre functional. The conjugate direction is
// made H-conjugate to the previous one; the line search keeps a bracket of
// two points and steps to the zero of the linear model of the slope, at
// most 1/8 from the bracket's middle. At the iteration limit each optimiser
// says so in one line and the last values stand; a zero curvature along the
// previous direction ends the run naming the iteration.
// Tests: tests/models/qm/orbital_models/centre_optimisers_test.cpp,
// tests/decks/model_energies/orbital_bench_rows.py (print 600-699).
#include "models/qm/orbital_models/centre_optimisers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "models/qm/orbital_models/centre_functional.hpp"
#include "numlib/numerics/diis.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_ops.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {
namespace {

// Tied to the factor 32768 in the two difference checks: 1 / (2 * 2^-16) = 2^15 = 32768. A new
// step needs that factor changed in both places.
constexpr double kStep = 0x1p-16;
// Replaces a negative or tiny curvature in the line search, so the quotient stays finite and keeps
// the downhill sign; the cap then limits the step.
constexpr double kCurvatureFloor = 1e-6;
constexpr double kLineCap = 0.125;
constexpr int kTrials = 12;
// The floor has two uses in the Newton optimiser: it goes to vmaxabs with the eigenvalues, and it
// is the step size at which the iteration ends.
constexpr double kNewtonRadius = 0.0625, kNewtonFloor = 1e-6;

// Filled by position, and every member is a double, so two weights swapped in an initialiser would
// still compile.
struct Weights {
  double we, wf, ws, wc, wr, wq;
};

// An orbital of zero norm is left as it is. By the functional's formula both c~_k and c^_k are
// unchanged when C_k is scaled, so this moves no value of E; it only fixes the scale in which
// gradients and steps are measured.
void normalise(double* C, int n, int norb) {
  for (int k = 0; k < norb; ++k) {
    double* c = C + int64_t{n} * k;
    const double q = dot(c, c, n);
    if (q > 0.0) scale(c, n, 1.0 / std::sqrt(q));
  }
}

// f and the combined gradient g (coefficients, then centres when given).
void evaluate(double* f, double* g, bool centres, const double* F, const double* C, const double* r, const double* R,
              const int32_t* offsets, int natoms, double a, double b, const Weights& w, int norb) {
  // The centre part starts right after the n x norb coefficients. Without centres a null pointer
  // is passed, so g then needs only nm entries.
  const int64_t nm = int64_t{offsets[natoms]} * norb;
  qm_t_fCn(f, g, centres ? g + nm : nullptr, F, C, r, a, b, w.we, w.wf, w.ws, w.wc, w.wr, w.wq, R, offsets, natoms,
           norb);
}

// The combined Hessian product along d.
void product(double* h, const double* d, bool centres, const double* F, const double* C, const double* r,
             const double* R, const int32_t* offsets, int natoms, double a, double b, const Weights& w, int norb) {
  // With the centres fixed both dr and Hr go in as null, so neither d nor h is touched beyond nm.
  const int64_t nm = int64_t{offsets[natoms]} * norb;
  qm_t_fxCn(h, centres ? h + nm : nullptr, F, C, d, r, a, b, w.we, w.wf, w.ws, w.wc, w.wr, w.wq,
            centres ? d + nm : nullptr, R, offsets, natoms, norb);
}

void row(const char* title, const double* v, int n) {
  std::printf("%s\n", title);
  if (n > 0) prmat(v, 1, n, 0);
}

// Reached when the iteration loop runs out, which includes maxit = 0, where nothing has been
// evaluated.
void at_limit(const char* which, int maxit) {
  if (!master) return;
  std::printf(" QM bench: the orbital-centre %s stopped at its limit of %d iterations; the last values stand\n", which,
              maxit);
  std::fflush(stdout);
}

}  // namespace

// Each iteration normalises C, evaluates, builds a direction, and searches along it. The vectors
// are worked on by the master alone, but every process must make the same sequence of evaluate and
// product calls, so each decision to stop is taken on the master and broadcast before anyone
// branches on it.
void qm_t_fCn_opt1(const double* F, double* C, double* r, const double* R, const int32_t* offsets, int natoms, double a,
                   double b, double we, double wf, double ws, double wc, double wr, double wq, double conv, int norb,
                   int flag, int maxit) {
  const Weights w{we, wf, ws, wc, wr, wq};
  const int n = offsets[natoms];
  const bool centres = flag != 0, m0 = master != 0;
  // Combined length: 3 norb entries are added only when the centres move. With n = 10 and norb = 3
  // that is 39 with centres and 30 without.
  const int64_t nm = int64_t{n} * norb, m = nm + (centres ? 3 * int64_t{norb} : 0);
  std::vector<double> G(m), d(m), y(m), Hy(m), Hd(m), Cs(nm), rs(3 * int64_t{norb});
  for (int32_t it = 0; it < maxit; ++it) {
    if (m0) normalise(C, n, norb);
    double f = 0.0;
    evaluate(&f, G.data(), centres, F, C, r, R, offsets, natoms, a, b, w, norb);
    int32_t count = it;
    double gmax = 0.0;
    if (m0) {
      const double gC = rnmax(G.data(), static_cast<int>(nm), n);
      const double gR = centres ? rnmax(G.data() + nm, 3 * norb, 3) : 0.0;
      gmax = std::fmax(gC, gR);
      std::printf("\nIt=%5d: f=%16.12lf g=%13.10lf,%13.10lf\n", it, f, gC, gR);
      std::fflush(stdout);
      if (gmax <= conv) count = -1;
    }
    // The other processes hold no gradient, so they learn of convergence from this message;
    // leaving without it would strand them in the next collective product.
    mpi_message(&count, 1, kMsgInt32, 0, 'b');
    if (count < 0) return;
    // gmax is above conv here, so for conv of zero or more the division is defined. Steepest
    // descent is the whole direction in the first iteration and the starting point in later ones.
    if (m0)
      for (int64_t k = 0; k < m; ++k) d[k] = -G[k] / gmax;
    if (it > 0) {
      // The product is taken at the present C and r, not where y was used, so conjugacy holds for
      // the Hessian of the new point. It costs one more collective product per iteration.
      product(Hy.data(), y.data(), centres, F, C, r, R, offsets, natoms, a, b, w, norb);
      if (m0) {
        const double yHy = dot(y.data(), Hy.data(), m);
        if (yHy == 0.0)
          stopf(" QM bench: orbital-centre optimiser: zero curvature along the previous direction at iteration %d\n",
                it);
        // Removes the part of d that couples to y. With d.Hy = 0.5 and y.Hy = 2 it adds -0.25 y,
        // and the new d.Hy is 0.5 - 0.25 * 2 = 0.
        add(d.data(), y.data(), m, -dot(d.data(), Hy.data(), m) / yHy);
        // The mixed direction is brought back to unit size in the measure used for gmax, so
        // kLineCap limits the same amount of movement in every iteration.
        const double sc = std::fmax(rnmax(d.data(), static_cast<int>(nm), n),
                                    centres ? rnmax(d.data() + nm, 3 * norb, 3) : 0.0);
        scale(d.data(), m, 1.0 / sc);
      }
    }
    // Serves only the first step length; the later trials get their curvature from two slopes.
    product(Hd.data(), d.data(), centres, F, C, r, R, offsets, natoms, a, b, w, norb);
    double lam = 0.0, f0 = f, l1 = 0.0, f1 = 0.0, g1 = 0.0, l2 = 0.0, f2 = 0.0, g2 = 0.0;
    if (m0) {
      const double xg = dot(d.data(), G.data(), m), xy = dot(d.data(), Hd.data(), m);
      // Newton step along the line. With xg = -0.1 and xy = 2 it is 0.05; with xg = -0.5 it would
      // be 0.25 and is cut to 0.125. A positive xg, possible after the conjugation, gives a
      // negative step.
      lam = std::clamp(-xg / std::fmax(xy, kCurvatureFloor), -kLineCap, kLineCap);
      std::printf("xg = %12.8lf\nxy = %12.8lf\n", xg, xy);
      // Every trial is rebuilt from this saved start, so lam is a distance from the start and
      // rounding does not pile up over the trials.
      copy(Cs.data(), C, nm);
      copy(rs.data(), r, 3 * int64_t{norb});
      std::printf(" d = %10.8lf f = %13.10lf g = %11.8lf\n", 0.0, 0.0, xg);
      f0 = f;
      l1 = 0.0;
      f1 = f0;
      g1 = xg;
    }
    // If no trial meets the slope test, C and r stay at the last point evaluated; the lam computed
    // after it is not applied.
    for (int trial = 0; trial < kTrials; ++trial) {
      if (m0) {
        for (int64_t k = 0; k < nm; ++k) C[k] = Cs[k] + lam * d[k];
        if (centres)
          for (int k = 0; k < 3 * norb; ++k) r[k] = rs[k] + lam * d[nm + k];
      }
      evaluate(&f, G.data(), centres, F, C, r, R, offsets, natoms, a, b, w, norb);
      int32_t done = 0;
      if (m0) {
        // Slope of f with respect to lam. G now belongs to the trial point, which is harmless
        // because d is already built and the next iteration evaluates G afresh.
        const double g = dot(d.data(), G.data(), m);
        std::printf(" d = %10.8lf f = %13.10lf g = %11.8lf\n", lam, f - f0, g);
        std::fflush(stdout);
        // The slope has to fall to an eighth of the outer threshold.
        done = std::fabs(g) <= conv / 8.0;
        if (!done) {
          // The trial replaces the higher point of the bracket (after the
          // first trial: point 1 is the start, point 2 the trial).
          if (trial == 0) {
            l2 = lam;
            f2 = f;
            g2 = g;
          } else if (f1 <= f2) {
            l2 = lam;
            f2 = f;
            g2 = g;
          } else {
            l1 = lam;
            f1 = f;
            g1 = g;
          }
          // Slope of the straight line through both points. Should the points coincide with equal
          // slopes, 0/0 gives NaN, and fmax then returns the floor.
          const double c = std::fmax((g2 - g1) / (l2 - l1), kCurvatureFloor);
          // The linear model has the slope (g1 + g2) / 2 at the middle. For l1 = 0, g1 = -0.3, l2
          // = 0.1, g2 = -0.1: c = 2, the middle is 0.05, the shift 0.4 / 4 = 0.1, so lam = 0.15,
          // where -0.3 + 2 * 0.15 = 0.
          lam = 0.5 * (l1 + l2) + std::clamp(-(g1 + g2) / (2.0 * c), -kLineCap, kLineCap);
        }
      }
      mpi_message(&done, 1, kMsgInt32, 0, 'b');
      if (done) break;
    }
    // Kept for the conjugation in the next iteration.
    if (m0) copy(y.data(), d.data(), m);
  }
  at_limit("conjugate-direction optimiser", maxit);
}

// Each iteration builds the Hessian with one collective product per free parameter, diagonalises
// it, takes the restricted step in the eigenvector basis and maps it back through list to the
// combined vector. Unlike the conjugate optimiser it takes no conv: the size of the step decides
// when to stop.
void qm_t_fCn_opt2(const double* F, double* C, double* r, const double* R, const int32_t* offsets, int natoms, double a,
                   double b, double we, double wf, double ws, double wc, double wr, double wq, int norb, int flag,
                   int maxit) {
  const Weights w{we, wf, ws, wc, wr, wq};
  const int n = offsets[natoms];
  const bool centres = flag != 0, m0 = master != 0;
  const int64_t nm = int64_t{n} * norb, m = nm + 3 * int64_t{norb};
  // One coefficient per orbital is held fixed, because scaling an orbital leaves E unchanged and
  // would give a direction without curvature at a stationary point. With n = 10, norb = 3 and
  // centres, p = 27 + 9 = 36.
  const int p = norb * (n - 1) + (centres ? 3 * norb : 0);
  std::vector<int32_t> list(p);
  std::vector<double> H(m0 ? packed_size(p) : 0), V(m0 ? int64_t{p} * p : 0), h(p), g(p), bt(p), t(p), x(p),
      grad(m), dir(m), col(m);
  for (int32_t it = 0; it < maxit; ++it) {
    if (m0) {
      normalise(C, n, norb);
      // Chosen again in every iteration, since the largest coefficient of an orbital may change
      // after a step.
      qm_t_iCn(list.data(), C, n, norb);
      if (centres)
        for (int k = 0; k < 3 * norb; ++k) list[norb * (n - 1) + k] = static_cast<int32_t>(nm + k);
    }
    double f = 0.0;
    evaluate(&f, grad.data(), centres, F, C, r, R, offsets, natoms, a, b, w, norb);
    if (m0)
      for (int i = 0; i < p; ++i) g[i] = grad[list[i]];
    // All processes run the p products, although only the master sets the unit vector and keeps
    // the result.
    for (int i = 0; i < p; ++i) {
      if (m0) {
        clear(dir.data(), m, 0.0);
        dir[list[i]] = 1.0;
      }
      product(col.data(), dir.data(), centres, F, C, r, R, offsets, natoms, a, b, w, norb);
      // Only the entries q <= i are kept, the triangle that packed storage holds; row i starts at
      // packed_size(i).
      if (m0)
        for (int q = 0; q <= i; ++q) H[packed_size(i) + q] = col[list[q]];
    }
    if (m0) {
      std::printf("\nIt=%2d: f=%16.12lf g=%13.10lf\n", it, f, absmax(g.data(), p));
      std::fflush(stdout);
    }
    diagonalize(H.data(), V.data(), h.data(), p);
    int32_t count = it;
    if (m0) {
      // Takes the gradient into the eigenvector basis, where the step is found; the second mulmv
      // brings that step back to the free parameters.
      mulmv(V.data(), g.data(), bt.data(), p, p, -1, 1.0, 0.0);
      row("g:", bt.data(), p);
      vmaxabs(h.data(), p, kNewtonFloor);
      clear(t.data(), p, 0.0);
      if (p > 0) rstep(t.data(), bt.data(), h.data(), nullptr, nullptr, p, kNewtonRadius);
      mulmv(V.data(), t.data(), x.data(), p, p, 1, 1.0, 0.0);
      row("d:", t.data(), p);
      row("h:", h.data(), p);
      std::printf("C:\n");
      prmat(V.data(), p, p, 0);
      std::fflush(stdout);
      // When the largest change of a free parameter is at most 1e-6 the run ends without adding
      // this last step, so C and r are the point whose f was just printed.
      if (absmax(x.data(), p) <= kNewtonFloor) count = -1;
    }
    mpi_message(&count, 1, kMsgInt32, 0, 'b');
    if (count < 0) return;
    if (m0) {
      // Entries not in list stay 0, so the fixed coefficient of each orbital does not move; the
      // next normalisation rescales it along with the rest.
      clear(dir.data(), m, 0.0);
      for (int i = 0; i < p; ++i) dir[list[i]] = x[i];
      add(C, dir.data(), nm, 1.0);
      if (centres) add(r, dir.data() + nm, 3 * int64_t{norb}, 1.0);
    }
  }
  at_limit("Newton optimiser", maxit);
}

// Prints each analytic derivative and, in brackets, its difference from the numerical one. The
// cost is two collective evaluations per variable, 2 (n + 3) norb in all, after the one that gives
// G.
void qm_t_fCn_test1(const double* F, double* C, double* r, const double* R, const int32_t* offsets, int natoms,
                    int norb, double a, double b, double we, double wf, double ws, double wc, double wr, double wq) {
  const Weights w{we, wf, ws, wc, wr, wq};
  const int n = offsets[natoms];
  const int64_t nm = int64_t{n} * norb;
  const bool m0 = master != 0;
  std::vector<double> G(nm + 3 * int64_t{norb}), S(nm + 3 * int64_t{norb});
  double f = 0.0, fp = 0.0, fm = 0.0;
  evaluate(&f, G.data(), true, F, C, r, R, offsets, natoms, a, b, w, norb);
  if (m0) {
    std::printf("f = %14.10lf\n", f);
    std::printf("G:\n");
    prmat(G.data(), n, norb, 0);
    std::printf("g:\n");
    prmat(G.data() + nm, 3, norb, 0);
    std::printf("\n");
  }
  for (int part = 0; part < 2; ++part) {
    double* x = part == 0 ? C : r;
    const int64_t len = part == 0 ? nm : 3 * int64_t{norb};
    const int per = part == 0 ? n : 3;
    for (int64_t k = 0; k < len; ++k) {
      // The saved value is written back afterwards instead of undoing the shift, so C and r end
      // exactly as they came in.
      const double x0 = m0 ? x[k] : 0.0;
      if (m0) x[k] = x0 + kStep;
      // Only the value is wanted, so the centre gradient is left out and S is scratch, even while
      // the centres are being shifted.
      evaluate(&fp, S.data(), false, F, C, r, R, offsets, natoms, a, b, w, norb);
      if (m0) x[k] = x0 - kStep;
      evaluate(&fm, S.data(), false, F, C, r, R, offsets, natoms, a, b, w, norb);
      if (m0) {
        x[k] = x0;
        const double g = G[(part == 0 ? 0 : nm) + k];
        std::printf(" %12.8lf (%11.8lf)", g, g - (fp - fm) * 32768.0);
        if ((k + 1) % per == 0) std::printf("\n");
        std::fflush(stdout);
      }
    }
    if (m0 && part == 0) std::printf("\n");
  }
}

void qm_t_fCn_test2(const double* F, const double* C, const double* D, const double* r, const double* dr,
                    const double* R, double a, double b, double we, double wf, double ws, double wc, double wr,
                    double wq, const int32_t* offsets, int natoms, int norb) {
  const Weights w{we, wf, ws, wc, wr, wq};
  const int n = offsets[natoms];
  const int64_t nm = int64_t{n} * norb, m = nm + 3 * int64_t{norb};
  const bool m0 = master != 0;
  std::vector<double> H(m), d(m), Gp(m), Gm(m), Cp(nm), Cq(nm), rp(3 * int64_t{norb}), rq(3 * int64_t{norb});
  if (m0) {
    copy(d.data(), D, nm);
    copy(d.data() + nm, dr, 3 * int64_t{norb});
    // Coefficients and centres are shifted together, so the check covers the mixed
    // coefficient-centre part of the Hessian too. The shifts go to copies, as C and r are const.
    for (int64_t k = 0; k < nm; ++k) {
      Cp[k] = C[k] + kStep * D[k];
      Cq[k] = C[k] - kStep * D[k];
    }
    for (int k = 0; k < 3 * norb; ++k) {
      rp[k] = r[k] + kStep * dr[k];
      rq[k] = r[k] - kStep * dr[k];
    }
  }
  product(H.data(), d.data(), true, F, C, r, R, offsets, natoms, a, b, w, norb);
  double f = 0.0;
  evaluate(&f, Gp.data(), true, F, Cp.data(), rp.data(), R, offsets, natoms, a, b, w, norb);
  evaluate(&f, Gm.data(), true, F, Cq.data(), rq.data(), R, offsets, natoms, a, b, w, norb);
  // The other processes may leave only here, after the last collective call.
  if (!m0) return;
  for (int64_t k = 0; k < m; ++k) Gp[k] = (Gp[k] - Gm[k]) * 32768.0;
  std::printf("G(X):\n");
  prmat(H.data(), n, norb, 0);
  std::printf("g(X):\n");
  prmat(H.data() + nm, 3, norb, 0);
  std::printf("Gn(X):\n");
  prmat(Gp.data(), n, norb, 0);
  std::printf("gn(X):\n");
  prmat(Gp.data() + nm, 3, norb, 0);
  // From here Gp holds the numerical minus the analytic product.
  for (int64_t k = 0; k < m; ++k) Gp[k] -= H[k];
  std::printf("dG:\n");
  prmat(Gp.data(), n, norb, 0);
  std::printf("dg:\n");
  prmat(Gp.data() + nm, 3, norb, 0);
  std::fflush(stdout);
}

// No coefficient is held fixed and C is not normalised. By the formula of E the Hessian applied to
// C_k alone gives -G_k, so at a stationary point each nonzero orbital adds a zero eigenvalue that
// belongs to its scale and not to the shape of E.
void qm_t_fCn_test3(const double* F, const double* C, const double* r, const double* R, const int32_t* offsets,
                    int natoms, double a, double b, double we, double wf, double ws, double wc, double wr, double wq,
                    int norb) {
  const Weights w{we, wf, ws, wc, wr, wq};
  const int n = offsets[natoms];
  const int v = (n + 3) * norb;
  const bool m0 = master != 0;
  std::vector<double> H(m0 ? packed_size(v) : 0), Z(m0 ? int64_t{v} * v : 0), h(v), dir(v), col(v);
  for (int i = 0; i < v; ++i) {
    if (m0) {
      clear(dir.data(), v, 0.0);
      dir[i] = 1.0;
    }
    product(col.data(), dir.data(), true, F, C, r, R, offsets, natoms, a, b, w, norb);
    if (m0)
      for (int q = 0; q <= i; ++q) H[packed_size(i) + q] = col[q];
  }
  if (m0) {
    std::printf("H:\n");
    prmat(H.data(), v, 0, 0);
  }
  diagonalize(H.data(), Z.data(), h.data(), v);
  if (m0) {
    row("h:", h.data(), v);
    std::printf("Z:\n");
    prmat(Z.data(), v, v, 0);
    std::fflush(stdout);
  }
}

}  // namespace qv
