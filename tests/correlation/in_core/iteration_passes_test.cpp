// The passes the in-core drivers share, on a matrix whose spectrum is known
// by construction: H = Q diag(lambda) Q with Q a Householder reflection, so
// its lowest eigenvalue is lambda[0] exactly and its eigenvector the column
// Q e0, whatever the iteration does (and Q T Q, T upper triangular of
// diagonal lambda, non-symmetric of the same spectrum). The one-state DIIS pass of CCSDSD and
// CCSDSD(I) iterates H itself; the doubles pass of CID and CCD the bordered
// form H - H00: the reference row R = column 0, the doubles block A the rest
// (its lowest eigenvalue lambda[0] - H00). The Jacobi iteration of the
// CCSD-family drivers solves a linear system M x = b whose solution is
// chosen first. The pair energies that order the joint check's doubles
// are the doubles terms' diagonal; the closed shell's unit doubles are
// pair-symmetric singlets, each pair once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/in_core/amplitude_jacobi.hpp"
#include "correlation/in_core/diis_ring.hpp"
#include "correlation/in_core/doubles_starts.hpp"
#include "correlation/in_core/doubles_pass.hpp"
#include "correlation/in_core/state_diis.hpp"
#include "correlation/in_core/state_subspace.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr int n = 6;
const double lambda[n] = {-1.0, 0.5, 1.2, 2.0, 3.0, 4.5};

struct Model {
  std::vector<double> H = std::vector<double>(n * n), Q = std::vector<double>(n * n);
  Model() {
    double v[n], vv = 0.0;
    for (int i = 0; i < n; ++i) {
      v[i] = (i == n - 1 ? 1.0 : 0.0) + 0.1 * (i + 1);
      vv += v[i] * v[i];
    }
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) Q[i * n + j] = (i == j ? 1.0 : 0.0) - 2.0 * v[i] * v[j] / vv;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) H[i * n + j] += Q[i * n + k] * lambda[k] * Q[j * n + k];
  }
};

double dot(const double* a, const double* b) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

// Each driver's line: the default " iter=" line with the weights after
// their label, or a line of its own (s_EXCC2) with no weights printed.
TEST(StateDiis, LowestStateOfAKnownSpectrum) {
  memm(nullptr, uint64_t{1} << 20, 0);  // the DIIS equations' scratch
  const Model m;
  auto product = [](const double* a, const double* b) { return dot(a, b); };
  auto sigma = [&](const double* x, double* g) -> const double* {
    for (int i = 0; i < n; ++i) g[i] = dot(&m.H[i * n], x);
    return x;
  };
  // x += r / (shift - H_ii), normalised: the drivers' correction with a
  // fixed denominator.
  auto correct = [&](double* x, const double* r) {
    for (int i = 0; i < n; ++i) x[i] += r[i] / (-1.2 - m.H[i * n + i]);
    const double norm = std::sqrt(dot(x, x));
    for (int i = 0; i < n; ++i) x[i] /= norm;
  };
  struct Row {
    const char* label;
    const char* line;
    const char* printed;  // the start of every pass line
    bool alone;           // the pass lines are all that is printed
  };
  for (const Row r : {Row{"w:", nullptr, " iter=", false}, Row{nullptr, " E=%14.10lf g=%10.8lf\n", " E=", true}}) {
    const StateDiis s{"test", n, 40, 1e-10, r.label, false, product, sigma, correct, r.line};
    std::vector<double> x(n, 0.0), g(n), Xs(5 * n), Rs(5 * n), B(packed_size(5)), w(5);
    // The guess: the unit vector of the lowest diagonal element.
    int low = 0;
    for (int i = 1; i < n; ++i)
      if (m.H[i * n + i] < m.H[low * n + low]) low = i;
    x[low] = 1.0;
    DiisRing ring{Xs.data(), Rs.data(), B.data(), w.data(), n, 5};
    testing::internal::CaptureStdout();
    const double E = state_diis(s, ring, x.data(), g.data());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NEAR(E, lambda[0], 1e-12);
    // The vector is the column Q e0 up to its sign.
    double overlap = 0.0;
    for (int i = 0; i < n; ++i) overlap += m.Q[i * n] * x[i];
    EXPECT_NEAR(std::fabs(overlap), 1.0, 1e-10);
    int lines = 0, pass_lines = 0;
    std::istringstream text(out);
    for (std::string l; std::getline(text, l); ++lines)
      if (l.rfind(r.printed, 0) == 0) ++pass_lines;
    EXPECT_GT(pass_lines, 1) << out;
    EXPECT_EQ(lines == pass_lines, r.alone) << out;
    EXPECT_EQ(out.find("w:") != std::string::npos, r.label != nullptr) << out;
  }
}

// At the pass limit with `open` set: the last E and its residual norm,
// no stop; converged, a zero norm.
TEST(StateDiis, AStateLeftOpen) {
  memm(nullptr, uint64_t{1} << 20, 0);
  const Model m;
  auto product = [](const double* a, const double* b) { return dot(a, b); };
  auto sigma = [&](const double* x, double* g) -> const double* {
    for (int i = 0; i < n; ++i) g[i] = dot(&m.H[i * n], x);
    return x;
  };
  auto correct = [&](double* x, const double* r) {
    for (int i = 0; i < n; ++i) x[i] += r[i] / (-1.2 - m.H[i * n + i]);
    const double norm = std::sqrt(dot(x, x));
    for (int i = 0; i < n; ++i) x[i] /= norm;
  };
  for (const int passes : {2, 40}) {
    double open = -1.0;
    StateDiis s{"test", n, passes, 1e-10, nullptr, false, product, sigma, correct};
    s.quiet = true;
    s.open = &open;
    std::vector<double> x(n, 0.0), g(n), Xs(5 * n), Rs(5 * n), B(packed_size(5)), w(5);
    x[0] = 1.0;
    DiisRing ring{Xs.data(), Rs.data(), B.data(), w.data(), n, 5};
    const double E = state_diis(s, ring, x.data(), g.data());
    // The quotient of the vector the last pass began from.
    if (passes == 2) {
      EXPECT_GT(open, 1e-6);
      EXPECT_GT(E, lambda[0]);
    } else {
      EXPECT_EQ(open, 0.0);
      EXPECT_NEAR(E, lambda[0], 1e-12);
    }
  }
}

// One root of the non-symmetric Q T Q followed from its start: the start
// vector's root, not the lowest, is reached (its eigenvector checked by H
// itself), and the start's weight in it; from a start that two roots of
// the symmetric model share (Q e1 + 0.9 Q e2), its weights 1/1.81 in the
// root followed and 0.81/1.81 in the other.
TEST(StateSubspace, TheRootOfItsStart) {
  const Model m;
  double T[n * n] = {};
  for (int i = 0; i < n; ++i) {
    T[i * n + i] = lambda[i];
    for (int j = i + 1; j < n; ++j) T[i * n + j] = 0.05 * (1 + i + 2 * j) / n;
  }
  std::vector<double> A(n * n, 0.0), QT(n * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) QT[i * n + j] += m.Q[i * n + k] * T[k * n + j];
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) A[i * n + j] += QT[i * n + k] * m.Q[k * n + j];
  auto product = [](const double* a, const double* b) { return dot(a, b); };
  struct Row {
    const std::vector<double>& H;
    int first, second;  // the start: Q e_first, plus 0.9 Q e_second
    double E, held;     // the root reached, the start's weight in it (0: not known)
  };
  for (const Row r :
       {Row{A, 3, -1, lambda[3], 0.0}, Row{m.H, 1, 2, lambda[1], 1.0 / 1.81}, Row{m.H, 2, -1, lambda[2], 1.0}}) {
    auto sigma = [&](const double* x, double* g) -> const double* {
      for (int i = 0; i < n; ++i) g[i] = dot(&r.H[i * n], x);
      return x;
    };
    std::vector<double> D(n), x(n), g(n), Hx(n);
    for (int i = 0; i < n; ++i) {
      D[i] = r.H[i * n + i];
      x[i] = m.Q[i * n + r.first] + (r.second < 0 ? 0.0 : 0.9 * m.Q[i * n + r.second]);
    }
    StateDiis s{"test", n, 40, 1e-10, nullptr, false, product, sigma, {}};
    s.quiet = true;
    double weight[2] = {-1.0, -1.0};
    const double E = state_subspace(s, x.data(), g.data(), D.data(), weight);
    EXPECT_NEAR(E, r.E, 1e-10);
    sigma(x.data(), Hx.data());
    for (int i = 0; i < n; ++i) EXPECT_NEAR(Hx[i], E * x[i], 1e-9) << i;
    EXPECT_NEAR(dot(x.data(), x.data()), 1.0, 1e-12);
    if (r.held > 0.0) {
      EXPECT_NEAR(weight[0], r.held, 1e-9);
    }
    if (r.second >= 0) {
      EXPECT_NEAR(weight[1], 0.81 / 1.81, 1e-9);
    }
    EXPECT_GE(weight[0], weight[1]);
  }
}

// With `open`, the pass limit gives the last pass: its E, x its Ritz
// vector and |H x - E x| left in `open` (the unrestricted CCSDSD states'
// place holder for a state whose E settles above its residual's
// threshold); converged, `open` is zero.
TEST(StateSubspace, OpenAtItsLimitGivesTheLastPass) {
  const Model m;
  auto product = [](const double* a, const double* b) { return dot(a, b); };
  auto sigma = [&](const double* x, double* g) -> const double* {
    for (int i = 0; i < n; ++i) g[i] = dot(&m.H[i * n], x);
    return x;
  };
  for (const int passes : {2, 40}) {
    SCOPED_TRACE(passes);
    std::vector<double> D(n), x(n), g(n), Hx(n);
    for (int i = 0; i < n; ++i) {
      D[i] = m.H[i * n + i];
      x[i] = m.Q[i * n + 1] + 0.9 * m.Q[i * n + 2] + 0.5 * m.Q[i * n + 4];
    }
    StateDiis s{"test", n, passes, 1e-10, nullptr, false, product, sigma, {}};
    s.quiet = true;
    double left = -1.0, weight[2];
    s.open = &left;
    const double E = state_subspace(s, x.data(), g.data(), D.data(), weight);
    ASSERT_TRUE(std::isfinite(E));
    sigma(x.data(), Hx.data());
    EXPECT_NEAR(E, dot(x.data(), Hx.data()), 1e-12);
    double r = 0.0;
    for (int i = 0; i < n; ++i) r += (Hx[i] - E * x[i]) * (Hx[i] - E * x[i]);
    if (passes == 2) {
      EXPECT_GT(left, 1e-3);
      EXPECT_NEAR(left, std::sqrt(r), 1e-12);
    } else {
      EXPECT_EQ(left, 0.0);
      EXPECT_NEAR(E, lambda[1], 1e-10);
    }
  }
}

// The degenerate-pair matrix Q diag(-1, 0.5, 0.5, 2, 3, 4.5) Q and the
// non-symmetric Q T Q (T upper triangular of diagonal lambda).
void pair_and_nonsymmetric(const Model& m, std::vector<double>& P, std::vector<double>& A) {
  const double mu[n] = {-1.0, 0.5, 0.5, 2.0, 3.0, 4.5};
  P.assign(n * n, 0.0);
  A.assign(n * n, 0.0);
  std::vector<double> T(n * n, 0.0), QT(n * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) P[i * n + j] += m.Q[i * n + k] * mu[k] * m.Q[j * n + k];
  for (int i = 0; i < n; ++i) {
    T[i * n + i] = lambda[i];
    for (int j = i + 1; j < n; ++j) T[i * n + j] = 0.05 * (1 + i + 2 * j) / n;
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) QT[i * n + j] += m.Q[i * n + k] * T[k * n + j];
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) A[i * n + j] += QT[i * n + k] * m.Q[k * n + j];
}

// States held in the subspace are deflated. A degenerate pair (Q diag(mu)
// Q, mu_1 = mu_2 = 0.5) with Q e1 held: from a start mostly Q e1, the root
// followed is its partner Q e2 (E = 0.5, x orthogonal to Q e1), not a mix
// of the two. The non-symmetric Q T Q with its root of Q e3 held: from
// Q e3 itself another root, an eigenvector of the matrix, is reached.
TEST(StateSubspace, HeldStatesAreNotReachedAgain) {
  const Model m;
  std::vector<double> P, A;
  pair_and_nonsymmetric(m, P, A);
  auto product = [](const double* a, const double* b) { return dot(a, b); };
  for (const bool pair : {true, false}) {
    SCOPED_TRACE(pair ? "degenerate pair" : "non-symmetric");
    const std::vector<double>& H = pair ? P : A;
    auto sigma = [&](const double* x, double* g) -> const double* {
      for (int i = 0; i < n; ++i) g[i] = dot(&H[i * n], x);
      return x;
    };
    std::vector<double> D(n), x(n), g(n), Hx(n);
    for (int i = 0; i < n; ++i) D[i] = H[i * n + i];
    StateDiis s{"test", n, 40, 1e-10, nullptr, false, product, sigma, {}};
    s.quiet = true;
    double weight[2];
    // The held state: Q e1, or the root the start Q e3 leads to.
    for (int i = 0; i < n; ++i) x[i] = m.Q[i * n + (pair ? 1 : 3)];
    double held_E = pair ? 0.5 : state_subspace(s, x.data(), g.data(), D.data(), weight);
    if (!pair) {
      EXPECT_NEAR(held_E, lambda[3], 1e-10);
    }
    const std::vector<FoundState> held{FoundState{held_E, 0.0, 0.0, x}};
    for (int i = 0; i < n; ++i) x[i] = pair ? m.Q[i * n + 1] + 0.3 * m.Q[i * n + 2] : m.Q[i * n + 3];
    const double E = state_subspace(s, x.data(), g.data(), D.data(), weight, &held);
    ASSERT_TRUE(std::isfinite(E));
    sigma(x.data(), Hx.data());
    for (int i = 0; i < n; ++i) EXPECT_NEAR(Hx[i], E * x[i], 1e-9) << i;
    const double o = dot(x.data(), held[0].x.data()) / std::sqrt(dot(held[0].x.data(), held[0].x.data()));
    if (pair) {
      EXPECT_NEAR(E, 0.5, 1e-10);
      EXPECT_NEAR(o, 0.0, 1e-8);
    } else {
      EXPECT_GT(std::abs(E - lambda[3]), 0.1);
      EXPECT_LT(std::abs(o), 0.99);
    }
  }
}

// One joint subspace (lowest_subspace) from a start that holds almost
// nothing of the lowest roots, the unit vector of the last position, reaches
// the lowest three of the degenerate-pair matrix (-1, 0.5, 0.5: both of the
// pair, two independent vectors) and of the non-symmetric Q T Q (-1, 0.5,
// 1.2), each vector an eigenvector of unit norm.
TEST(StateSubspace, LowestRootsOfOneJointSpace) {
  const Model m;
  std::vector<double> P, A;
  pair_and_nonsymmetric(m, P, A);
  auto product = [](const double* a, const double* b) { return dot(a, b); };
  for (const bool pair : {true, false}) {
    SCOPED_TRACE(pair ? "degenerate pair" : "non-symmetric");
    const std::vector<double>& H = pair ? P : A;
    auto sigma = [&](const double* x, double* g) -> const double* {
      for (int i = 0; i < n; ++i) g[i] = dot(&H[i * n], x);
      return x;
    };
    std::vector<double> D(n), Hx(n);
    for (int i = 0; i < n; ++i) D[i] = H[i * n + i];
    StateDiis s{"test", n, 40, 1e-10, nullptr, false, product, sigma, {}};
    s.quiet = true;
    s.diagonal = D.data();
    std::vector<double> start(n, 0.0);
    start[n - 1] = 1.0;
    const std::vector<FoundState> roots = lowest_subspace(s, {start}, 3, 40, 1e-9);
    ASSERT_EQ(roots.size(), 3u);
    const double want[3] = {-1.0, 0.5, pair ? 0.5 : 1.2};
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(roots[k].E, want[k], 1e-8) << k;
      const double* x = roots[k].x.data();
      sigma(x, Hx.data());
      for (int i = 0; i < n; ++i) EXPECT_NEAR(Hx[i], roots[k].E * x[i], 1e-8) << k << " " << i;
      EXPECT_NEAR(dot(x, x), 1.0, 1e-12);
    }
    const double o = dot(roots[1].x.data(), roots[2].x.data());
    if (pair) {
      EXPECT_LT(std::abs(o), 0.5);
    }
  }
}

// A sigma that returns c = M x (M = 1 + N, N below the diagonal) with
// g = H M x: the subspace iterates over c with unmap (x = M^-1 c), so the
// root of H followed from the start's c is reached, and x is of unit norm
// with H M x = E M x.
TEST(StateSubspace, OverTheVectorsTheSigmaReturns) {
  const Model m;
  std::vector<double> M(n * n, 0.0);
  for (int i = 0; i < n; ++i) {
    M[i * n + i] = 1.0;
    if (i > 0) M[i * n + i - 1] = 0.1 * i;
  }
  std::vector<double> c(n), D(n), x(n), g(n), Mx(n);
  auto product = [](const double* a, const double* b) { return dot(a, b); };
  auto sigma = [&](const double* y, double* out) -> const double* {
    for (int i = 0; i < n; ++i) c[i] = dot(&M[i * n], y);
    for (int i = 0; i < n; ++i) out[i] = dot(&m.H[i * n], c.data());
    return c.data();
  };
  StateDiis s{"test", n, 40, 1e-10, nullptr, false, product, sigma, {}};
  s.quiet = true;
  s.unmap = [&](const double* cv, double* y) {
    for (int i = 0; i < n; ++i) {
      y[i] = cv[i];
      for (int j = 0; j < i; ++j) y[i] -= M[i * n + j] * y[j];
    }
  };
  for (int i = 0; i < n; ++i) D[i] = m.H[i * n + i];
  // x of the start c = Q e2.
  std::vector<double> q2(n);
  for (int i = 0; i < n; ++i) q2[i] = m.Q[i * n + 2];
  s.unmap(q2.data(), x.data());
  double weight[2];
  const double E = state_subspace(s, x.data(), g.data(), D.data(), weight);
  EXPECT_NEAR(E, lambda[2], 1e-10);
  EXPECT_NEAR(dot(x.data(), x.data()), 1.0, 1e-12);
  sigma(x.data(), g.data());
  for (int i = 0; i < n; ++i) EXPECT_NEAR(g[i], E * c[i], 1e-9) << i;
  EXPECT_NEAR(weight[0], 1.0, 1e-9);
}

// Two elements past the model's six that stand for no configuration (as the
// same-spin doubles' redundant elements): H on them has roots -5 and -4,
// and H on the model's part leaks into them at 1e-12, as rounding does. From
// the model's own vectors, with `physical` taking each correction off the
// two, the joint subspace solved tightly reaches the model's lowest roots
// (-1, 0.5, 1.2) and the one-state iteration the root of its start
// (lambda[2] from Q e2); without it the joint subspace's lowest is -5.
TEST(StateSubspace, CorrectionsStayInTheConfigurationsSpace) {
  constexpr int kL = n + 2;
  const Model m;
  std::vector<double> H(kL * kL, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) H[i * kL + j] = m.H[i * n + j];
  for (int j = 0; j < n; ++j) H[n * kL + j] = H[(n + 1) * kL + j] = 1e-12 * (1 + j);
  H[n * kL + n] = -5.0;
  H[(n + 1) * kL + n + 1] = -4.0;
  auto product = [](const double* a, const double* b) {
    double s = 0.0;
    for (int i = 0; i < kL; ++i) s += a[i] * b[i];
    return s;
  };
  auto sigma = [&](const double* x, double* g) -> const double* {
    for (int i = 0; i < kL; ++i) g[i] = product(&H[i * kL], x);
    return x;
  };
  std::vector<double> D(kL), start(kL, 0.0);
  for (int i = 0; i < kL; ++i) D[i] = H[i * kL + i];
  start[n - 1] = 1.0;
  for (const bool physical : {false, true}) {
    SCOPED_TRACE(physical ? "corrections taken off the two" : "corrections as they are");
    StateDiis s{"test", kL, 40, 1e-10, nullptr, false, product, sigma, {}};
    s.quiet = true;
    s.diagonal = D.data();
    if (physical) s.physical = [](double* y) { y[n] = y[n + 1] = 0.0; };
    const std::vector<FoundState> roots = lowest_subspace(s, {start}, 3, 200, 1e-12);
    ASSERT_EQ(roots.size(), 3u);
    if (!physical) {
      EXPECT_NEAR(roots[0].E, -5.0, 1e-8);
      continue;
    }
    const double want[3] = {-1.0, 0.5, 1.2};
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(roots[k].E, want[k], 1e-8) << k;
      EXPECT_EQ(roots[k].x[n], 0.0) << k;
      EXPECT_EQ(roots[k].x[n + 1], 0.0) << k;
    }
    std::vector<double> x(kL, 0.0), g(kL);
    for (int i = 0; i < n; ++i) x[i] = m.Q[i * n + 2];
    double weight[2];
    EXPECT_NEAR(state_subspace(s, x.data(), g.data(), D.data(), weight), lambda[2], 1e-10);
    EXPECT_EQ(x[n], 0.0);
  }
}

// The k-th lowest state over start roots whose states are set by hand:
// root j leads to state (energy, unit vector) of the row, so that the
// answer is known by construction. Ten start roots, k = 2: the guard
// follows roots 0 to 5 (2 + 4), or to 6 when roots 5 and 6 are degenerate.
TEST(KthState, TheKthLowestDistinctState) {
  constexpr int kRoots = 10, kL = 12;
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* what;
    double E[kRoots];   // energy root j leads to (NaN: not converged)
    int state[kRoots];  // its vector, unit vector e_state (two roots, one state)
    bool tie56;         // start roots 5 and 6 degenerate
    int root;           // expected: the k-th lowest state's start root
    int wide;
  } rows[] = {
      {"order kept", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false, 1, 6},
      {"a later root lower", {0, 1, 2, 0.5, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false, 3, 6},
      {"the lowest of two lower ones", {0, 1, 0.7, 0.5, 4, 0.2, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false, 5, 6},
      {"two roots, one state", {0, 1, -1, 3, 4, 5, 6, 7, 8, 9}, {0, 1, 0, 3, 4, 5, 6, 7, 8, 9}, false, 1, 6},
      {"a degenerate partner", {0, 1, 2, 1 - 1e-9, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false, 1, 6},
      {"not converged", {0, 1, 2, nan, 4, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false, 1, 6},
      {"past the guard's count", {0, 1, 2, 3, 4, 5, 0.5, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false, 1, 6},
      {"a degenerate set whole", {0, 1, 2, 3, 4, 5, 0.5, 7, 8, 9}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true, 6, 7},
  };
  auto product = [](const double* a, const double* b) {
    double s = 0.0;
    for (int i = 0; i < kL; ++i) s += a[i] * b[i];
    return s;
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    double e[kRoots];
    for (int j = 0; j < kRoots; ++j) e[j] = j;
    if (r.tie56) e[6] = e[5];
    // A vector of the state s: e_s with a little of e_11, which no state is.
    auto vector_of = [](int state, double* x) {
      for (int i = 0; i < kL; ++i) x[i] = 0.0;
      x[state] = 0.995;
      x[kL - 1] = 0.1;
    };
    std::vector<double> X(kL);
    std::vector<int> followed;
    const auto follow = [&](int j) {
      followed.push_back(j);
      vector_of(r.state[j], X.data());
      return r.E[j];
    };
    vector_of(r.state[1], X.data());
    const KthState kth = kth_state(e, kRoots, 2, r.E[1], X.data(), kL, 1e-6, product, follow);
    EXPECT_EQ(kth.root, r.root);
    EXPECT_EQ(kth.wide, r.wide);
    std::vector<int> expected;
    for (int j = 0; j < r.wide; ++j)
      if (j != 1) expected.push_back(j);
    EXPECT_EQ(followed, expected);
    // X: the state's vector (the one on entry when it stands).
    std::vector<double> want(kL);
    vector_of(r.state[r.root], want.data());
    EXPECT_EQ(X, want);
  }
}

// Two start roots that lead to one state hide a third: root 2 leads to the
// state of root 1 (the k = 2 asked), and from its part orthogonal to the
// states found (those of roots 1 and 0) to state 10 at 0.5, the second
// lowest. Without the second follow the state of root 1 stands.
TEST(KthState, TheStateTwoRootsHide) {
  constexpr int kRoots = 10, kL = 12;
  auto product = [](const double* a, const double* b) {
    double s = 0.0;
    for (int i = 0; i < kL; ++i) s += a[i] * b[i];
    return s;
  };
  auto vector_of = [](int state, double* x) {
    for (int i = 0; i < kL; ++i) x[i] = 0.0;
    x[state] = 0.995;
    x[kL - 1] = 0.1;
  };
  double e[kRoots];
  for (int j = 0; j < kRoots; ++j) e[j] = j;
  const double E[kRoots] = {0, 1, 1, 3, 4, 5, 6, 7, 8, 9};
  const int state[kRoots] = {0, 1, 1, 3, 4, 5, 6, 7, 8, 9};
  std::vector<double> X(kL);
  const auto follow = [&](int j) {
    vector_of(state[j], X.data());
    return E[j];
  };
  std::vector<int> again;
  std::vector<double> off_energies;
  const auto follow_off = [&](int j, const std::vector<FoundState>& off) {
    again.push_back(j);
    for (const FoundState& f : off) off_energies.push_back(f.E);
    vector_of(10, X.data());
    return 0.5;
  };
  vector_of(1, X.data());
  KthState kth = kth_state(e, kRoots, 2, 1.0, X.data(), kL, 1e-6, product, follow, follow_off);
  EXPECT_EQ(kth.root, 2);
  EXPECT_EQ(again, std::vector<int>{2});
  EXPECT_EQ(off_energies, (std::vector<double>{1.0, 0.0}));
  ASSERT_EQ(kth.off.size(), 2u);
  std::vector<double> want(kL);
  vector_of(1, want.data());
  EXPECT_EQ(kth.off[0].x, want);
  vector_of(10, want.data());
  EXPECT_EQ(X, want);

  vector_of(1, X.data());
  kth = kth_state(e, kRoots, 2, 1.0, X.data(), kL, 1e-6, product, follow);
  EXPECT_EQ(kth.root, 1);
  EXPECT_TRUE(kth.off.empty());
  vector_of(1, want.data());
  EXPECT_EQ(X, want);
}

TEST(DoublesPass, QuotientOfTheBorderedMatrix) {
  const Model m;
  const double h00 = m.H[0];
  constexpr int k = n - 1;
  std::vector<double> R(k), A(k * k), T(k, 0.0), G(k);
  for (int i = 0; i < k; ++i) {
    R[i] = m.H[(i + 1) * n];
    for (int j = 0; j < k; ++j) A[i * k + j] = m.H[(i + 1) * n + j + 1] - (i == j ? h00 : 0.0);
  }
  auto product = [](double* a, double* b) {
    double s = 0.0;
    for (int i = 0; i < k; ++i) s += a[i] * b[i];
    return s;
  };
  auto residual = [&](double* g, double* t) {
    for (int i = 0; i < k; ++i) {
      g[i] = R[i];
      for (int j = 0; j < k; ++j) g[i] += A[i * k + j] * t[j];
    }
  };
  // T += G / D with the drivers' sign: D the negative diagonal.
  auto step = [&](double* t, double* g) {
    for (int i = 0; i < k; ++i) t[i] += g[i] / -A[i * k + i];
  };
  const DoublesPass<double*> s{"test",  200,      1e-11,       " E =%12.8lf, T =%12.8lf, G =%12.8lf\n",
                               product, residual, shift_of(k), step};
  testing::internal::CaptureStdout();
  double N = 0.0;
  const double E = doubles_pass(s, R.data(), T.data(), G.data(), &N);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NEAR(E, lambda[0] - h00, 1e-12);
  // (1, T) / sqrt(1 + N) is the eigenvector Q e0 up to its sign.
  double overlap = m.Q[0];
  for (int i = 0; i < k; ++i) overlap += m.Q[(i + 1) * n] * T[i];
  EXPECT_NEAR(std::fabs(overlap) / std::sqrt(1.0 + N), 1.0, 1e-10);
  EXPECT_NE(out.find(" E ="), std::string::npos);
}

// M = H / 10 + diag(1 ... 6) is diagonally dominant, so x += (b - M x) / diag(M)
// converges; b = M x* for a chosen x*, split as the drivers split their
// vectors: two singles (No = 1, Nv = 2) and four doubles.
struct LinearCase {
  int No = 1, Nv = 2;
  int64_t n1 = 2, L = 4;
  std::vector<double> M = std::vector<double>(n * n), b = std::vector<double>(n), g = std::vector<double>(n);
  double* G1() const { return const_cast<double*>(g.data()); }
  double* G2() const { return const_cast<double*>(g.data()) + 2; }
  double s1(const double* x, const double* y) const { return x[0] * y[0] + x[1] * y[1]; }
  double s2(const double* x, const double* y) const {
    double s = 0.0;
    for (int i = 0; i < 4; ++i) s += x[i] * y[i];
    return s;
  }
  void step(double* x1, double* x2) const {
    for (int i = 0; i < n; ++i) (i < 2 ? x1[i] : x2[i - 2]) += g[i] / M[i * n + i];
  }
};

// The same system over spin blocks, as the unrestricted case holds its
// vectors: singles 1 + 1, doubles 2 + 1 + 1 elements.
struct BlockCase {
  const LinearCase& c;
  double* g[5];
  double* const* G1() const { return g; }
  double* const* G2() const { return g + 2; }
  double s1(const double* const* x, const double* const* y) const { return x[0][0] * y[0][0] + x[1][0] * y[1][0]; }
  double s2(const double* const* x, const double* const* y) const {
    double s = 0.0;
    for (int i = 0; i < 2; ++i) s += x[0][i] * y[0][i];
    return s + x[1][0] * y[1][0] + x[2][0] * y[2][0];
  }
  void step(double* const* x1, double* const* x2) const {
    const int block[n] = {0, 1, 2, 2, 3, 4}, at[n] = {0, 0, 0, 1, 0, 0};
    double* const to[5] = {x1[0], x1[1], x2[0], x2[1], x2[2]};
    for (int i = 0; i < n; ++i) to[block[i]][at[i]] += g[block[i]][at[i]] / c.M[i * n + i];
  }
};

// The blocks with a DIIS ring of their own over the whole vector, as the
// unrestricted CCSD extrapolates its five blocks.
struct RingCase : BlockCase {
  DiisRing* ring;
  double* x;
  void extrapolate() const {
    ic_diis_step(*ring, x, g[0], nullptr, false, [](const double* a, const double* b) { return dot(a, b); });
  }
};

TEST(AmplitudeJacobi, SolvesALinearSystemWithAndWithoutDiis) {
  memm(nullptr, uint64_t{1} << 20, 0);  // the DIIS stacks
  const Model m;
  const double solution[n] = {0.3, -0.2, 0.1, 0.05, -0.4, 0.25};
  int passes[4] = {0, 0, 0, 0}, held = 0;
  std::vector<double> last[4];
  // 0: one array, 1: one array with DIIS, 2: spin blocks, 3: spin blocks with a ring.
  for (int form = 0; form < 4; ++form) {
    LinearCase c;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) c.M[i * n + j] = 0.1 * m.H[i * n + j] + (i == j ? i + 1.0 : 0.0);
    for (int i = 0; i < n; ++i) c.b[i] = dot(&c.M[i * n], solution);
    std::vector<double> x(n, 0.0);
    SinglesDoublesDiis diis;
    double* stacks = form == 1 ? sd_diis_open(diis, c.No, c.Nv) : nullptr;
    const JacobiRun run{"test", 100, 1e-12, " v=%14.10lf x=%10.8lf,%10.8lf g=%10.8lf,%10.8lf\n", PassLine::parts};
    auto pass = [&] {
      for (int i = 0; i < n; ++i) c.g[i] = c.b[i] - dot(&c.M[i * n], x.data());
      return dot(c.b.data(), x.data());
    };
    testing::internal::CaptureStdout();
    double v = 0.0;
    if (form < 2) {
      v = amplitude_jacobi(c, run, x.data(), x.data() + 2, form == 1 ? &diis : nullptr, pass);
    } else {
      double* gb = c.G1();
      const BlockCase u{c, {gb, gb + 1, gb + 2, gb + 4, gb + 5}};
      double* const x1[2] = {x.data(), x.data() + 1};
      double* const x2[3] = {x.data() + 2, x.data() + 4, x.data() + 5};
      if (form == 2) {
        v = amplitude_jacobi(u, run, x1, x2, nullptr, pass);
      } else {
        std::vector<double> Xs(6 * n), Rs(6 * n), B(packed_size(6)), w(6);
        DiisRing ring{Xs.data(), Rs.data(), B.data(), w.data(), n, 6};
        const RingCase r{u, &ring, x.data()};
        v = amplitude_jacobi(r, run, x1, x2, nullptr, pass);
        held = ring.n;
      }
    }
    const std::string out = testing::internal::GetCapturedStdout();
    if (stacks) arena_free(stacks);
    // The extrapolation changes where a step starts, not the solution.
    for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], solution[i], 1e-11) << "form " << form << ", x" << i;
    EXPECT_NEAR(v, dot(c.b.data(), solution), 1e-11);
    for (size_t at = out.find(" v="); at != std::string::npos; at = out.find(" v=", at + 1)) ++passes[form];
    last[form] = x;
  }
  // A line a pass, and more than one pass: the steps were taken.
  EXPECT_GT(passes[0], 1);
  EXPECT_GT(passes[1], 1);
  // The ring took a pair before every step but the last pass's (it holds six).
  EXPECT_EQ(held, std::min(passes[3] - 1, 6));
  EXPECT_GT(passes[3], 1);
  // The blocks take the one array's steps in the same order: the same bits.
  EXPECT_EQ(passes[2], passes[0]);
  for (int i = 0; i < n; ++i) EXPECT_EQ(last[2][i], last[0][i]) << i;
}


// The pair energies (pair_energies) are the doubles-doubles diagonal of H:
// sci_H2T2 on each unit same-spin pair (its four signed elements) and
// uci_H2T2ab on each unit alpha-beta double give at that double the
// element pair_energies gives, over integrals of no symmetry but the
// spin-orbital ladders' antisymmetry (three and four occupied, four and
// five virtual orbitals).
TEST(DoublesStarts, PairEnergiesAreTheDiagonalOfTheDoublesTerms) {
  const int o1 = 3, o2 = 4, v1 = 4, v2 = 5;
  uint64_t seed = 12345;
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
  };
  auto block = [&](int64_t size) {
    std::vector<double> b(size);
    for (double& e : b) e = next();
    return b;
  };
  auto fock = [&](int m) {
    std::vector<double> f = block(int64_t{m} * m);
    for (int i = 0; i < m; ++i)
      for (int j = 0; j < i; ++j) f[i + m * j] = f[j + m * i];
    return f;
  };
  // R(p,q,r,s) - R(q,p,r,s) - R(p,q,s,r) + R(q,p,s,r) over one space.
  auto ladder = [&](int m) {
    const std::vector<double> g = block(int64_t{m} * m * m * m);
    std::vector<double> r(g.size());
    auto at = [&](int p, int q, int a, int b) { return p + m * (q + m * (a + m * b)); };
    for (int b = 0; b < m; ++b)
      for (int a = 0; a < m; ++a)
        for (int q = 0; q < m; ++q)
          for (int p = 0; p < m; ++p)
            r[at(p, q, a, b)] = g[at(p, q, a, b)] - g[at(q, p, a, b)] - g[at(p, q, b, a)] + g[at(q, p, b, a)];
    return r;
  };
  {
    SCOPED_TRACE("same spin");
    const int o = o1, v = v1;
    const std::vector<double> Foo = fock(o), Fvv = fock(v), Roooo = ladder(o), Rvvvv = ladder(v),
                              Rvovo = block(int64_t{v} * o * v * o);
    const int64_t Nd = int64_t{v} * v * o * o;
    std::vector<double> d(Nd), T2(Nd), G2(Nd);
    pair_energies({Foo.data(), Foo.data(), Fvv.data(), Fvv.data(), Roooo.data(), Rvvvv.data(), Rvovo.data(),
                   Rvovo.data(), Rvovo.data(), Rvovo.data(), o, o, v, v},
                  d.data());
    auto at = [&](int a, int b, int i, int j) { return a + v * (b + v * (i + o * j)); };
    for (int j = 0; j < o; ++j)
      for (int i = 0; i < j; ++i)
        for (int b = 0; b < v; ++b)
          for (int a = 0; a < b; ++a) {
            std::fill(T2.begin(), T2.end(), 0.0);
            std::fill(G2.begin(), G2.end(), 0.0);
            T2[at(a, b, i, j)] = T2[at(b, a, j, i)] = 1.0;
            T2[at(b, a, i, j)] = T2[at(a, b, j, i)] = -1.0;
            sci_H2T2(G2.data(), T2.data(), Foo.data(), Fvv.data(), Roooo.data(), Rvovo.data(), Rvvvv.data(), o, v);
            EXPECT_NEAR(G2[at(a, b, i, j)], d[at(a, b, i, j)], 1e-13) << a << b << i << j;
          }
  }
  {
    SCOPED_TRACE("alpha-beta");
    const std::vector<double> Fooa = fock(o1), Foob = fock(o2), Fvva = fock(v1), Fvvb = fock(v2),
                              Rooooab = block(int64_t{o1} * o2 * o1 * o2), Rvvvvab = block(int64_t{v1} * v2 * v1 * v2),
                              Rvovoaa = block(int64_t{v1} * o1 * v1 * o1), Rvovobb = block(int64_t{v2} * o2 * v2 * o2),
                              Rvovoab = block(int64_t{v1} * o2 * v1 * o2), Rvovoba = block(int64_t{v2} * o1 * v2 * o1);
    const int64_t Nd = int64_t{v1} * v2 * o1 * o2;
    std::vector<double> d(Nd), T2(Nd), G2(Nd);
    pair_energies({Fooa.data(), Foob.data(), Fvva.data(), Fvvb.data(), Rooooab.data(), Rvvvvab.data(), Rvovoaa.data(),
                   Rvovobb.data(), Rvovoab.data(), Rvovoba.data(), o1, o2, v1, v2},
                  d.data());
    for (int64_t p = 0; p < Nd; ++p) {
      std::fill(T2.begin(), T2.end(), 0.0);
      std::fill(G2.begin(), G2.end(), 0.0);
      T2[p] = 1.0;
      uci_H2T2ab(G2.data(), T2.data(), Fooa.data(), Foob.data(), Fvva.data(), Fvvb.data(), Rooooab.data(),
                 Rvovoaa.data(), Rvovobb.data(), Rvovoab.data(), Rvovoba.data(), Rvvvvab.data(), o1, o2, v1, v2);
      EXPECT_NEAR(G2[p], d[p], 1e-13) << p;
    }
  }
}

// The closed-shell unit doubles of a swap block: every pair (a,i) <= (b,j)
// once, both t(a,b,i,j) and t(b,a,j,i) set, of norm 1 by the restricted
// product 2 t.u - t~.u (t~ with a, b swapped), in the order of their rank.
TEST(DoublesStarts, ClosedShellUnitDoublesArePairSymmetric) {
  const int64_t o = 2, v = 3, Ns = o * v, Nd = Ns * Ns, L = Ns + Nd;
  std::vector<double> D(L), rank(L);
  auto at = [&](int64_t a, int64_t b, int64_t i, int64_t j) { return Ns + a + v * (b + v * (i + o * j)); };
  for (int64_t p = 0; p < L; ++p) D[p] = 1.0 + 0.01 * static_cast<double>(p);
  for (int64_t j = 0; j < o; ++j)
    for (int64_t i = 0; i < o; ++i)
      for (int64_t b = 0; b < v; ++b)
        for (int64_t a = 0; a < v; ++a) {
          // Symmetric under the pair swap, as pair energies and D are.
          const int64_t lo = std::min(a + v * i, b + v * j), hi = std::max(a + v * i, b + v * j);
          D[at(a, b, i, j)] = 2.0 + 0.01 * static_cast<double>(lo + Ns * hi);
          rank[at(a, b, i, j)] = 5.0 - 0.01 * static_cast<double>(lo + Ns * hi);
        }
  auto product = [&](const double* x, const double* y) {
    double s = 0.0;
    for (int64_t p = 0; p < Ns; ++p) s += x[p] * y[p];
    for (int64_t j = 0; j < o; ++j)
      for (int64_t i = 0; i < o; ++i)
        for (int64_t b = 0; b < v; ++b)
          for (int64_t a = 0; a < v; ++a) s += (2.0 * x[at(a, b, i, j)] - x[at(b, a, i, j)]) * y[at(a, b, i, j)];
    return s;
  };
  // One state of singles alone, far up: it holds no double, its bound takes them all.
  std::vector<double> x(L, 0.0);
  x[0] = 1.0;
  const std::vector<FoundState> found{FoundState{100.0, 1.0, 0.0, x}};
  const std::vector<DoublesBlock> blocks{{Ns, o, v, false, true}};
  const std::vector<std::vector<double>> u = unit_doubles(blocks, D.data(), rank.data(), L, Ns, found, 1000, product);
  ASSERT_EQ(u.size(), static_cast<size_t>(Ns * (Ns + 1) / 2));
  double last = -1.0;
  for (const std::vector<double>& w : u) {
    EXPECT_NEAR(product(w.data(), w.data()), 1.0, 1e-14);
    int set = 0;
    for (int64_t j = 0; j < o; ++j)
      for (int64_t i = 0; i < o; ++i)
        for (int64_t b = 0; b < v; ++b)
          for (int64_t a = 0; a < v; ++a) {
            EXPECT_EQ(w[at(a, b, i, j)], w[at(b, a, j, i)]);
            if (w[at(a, b, i, j)] != 0.0 && a + v * i <= b + v * j) {
              ++set;
              // Ascending in rank: the key is descending in lo + Ns hi.
              const double key =
                  static_cast<double>(std::min(a + v * i, b + v * j) + Ns * std::max(a + v * i, b + v * j));
              if (last >= 0.0) {
                EXPECT_LT(key, last);
              }
              last = key;
            }
          }
    EXPECT_EQ(set, 1);
    for (int64_t p = 0; p < Ns; ++p) EXPECT_EQ(w[p], 0.0);
  }
}

}  // namespace

}  // namespace qv
