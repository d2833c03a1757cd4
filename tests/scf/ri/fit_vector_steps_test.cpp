// The fit-vector steps and the metric forms of the fitted Kohn-Sham models
// against their formulas written out over dense matrices: the dot-product
// triangle, the fit with its Coulomb energy (the closed shell given by its
// alpha half), the potential update, the gradient intermediates; B - b B A B
// and its first-order companion; the derivative transform of 1/phi(V)
// against central differences of 1/phi(V + h X) formed from eigenpairs; and
// the stored three-index projection and Coulomb matrices against the dense
// unscreened integrals (screening 1e-13).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "fitted_fixture.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "runtime/record_store.hpp"
#include "scf/ri/fit_coulomb.hpp"
#include "scf/ri/fit_metric.hpp"
#include "scf/ri/fit_metric_forms.hpp"
#include "scf/ri/fit_vector_steps.hpp"

namespace qv {
namespace {

// Each test fills inputs with fixed sine patterns, stores them as named records, runs one or two
// steps and compares the records read back with dense loops over the copies still in memory.
// Several steps overwrite their input record, so the references are built from the vectors, and a
// record is written again before it serves a second call. Symmetric matrices travel as packed
// lower triangles and are unpacked for the dense formulas. The last test takes its sizes and
// integrals from the fixture; this constant sets the order of the metric-type matrices in the
// others.
constexpr int kSteps = 9;

// The values depend on phase and index alone, so a run is repeatable, and different phases give
// vectors that are not multiples of each other.
std::vector<double> step_waves(double phase, int64_t n) {
  std::vector<double> v(n);
  for (int64_t i = 0; i < n; ++i) v[i] = std::sin(phase + 0.83 * i) + 0.1 * std::cos(2.1 * i);
  return v;
}
// A positive definite packed matrix of order n.
std::vector<double> step_spd(double phase, int64_t n) {
  // Row dominance makes it definite at order 9: a diagonal element is at least 3.0 - 0.3 = 2.7,
  // while the eight others in its row sum to at most 8 * 0.3 = 2.4. A much larger n would lose
  // this guarantee.
  std::vector<double> A(n * (n + 1) / 2);
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j) A[packed(i, j)] = (i == j ? 3.0 + i * 0.1 : 0.0) + 0.3 * std::sin(phase + i + 2 * j);
  return A;
}
// The length is passed in bytes, 8 per double, while read_doubles is called with offsets and
// counts in doubles.
void step_write(const char* name, const std::vector<double>& v) { disk_write(name, 0, v.data(), 8 * int64_t(v.size())); }
// Full product of two full n x n matrices (element (i, j) at i n + j, either order, symmetric inputs).
std::vector<double> step_times(const std::vector<double>& A, const std::vector<double>& B, int64_t n) {
  std::vector<double> C(n * n, 0.0);
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j < n; ++j)
      for (int64_t k = 0; k < n; ++k) C[i * n + j] += A[i * n + k] * B[k * n + j];
  return C;
}
// Largest absolute difference over the length of a; b must hold at least as many values, and an
// empty a gives 0.
double step_worst(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0.0;
  for (size_t k = 0; k < a.size(); ++k) d = std::max(d, std::fabs(a[k] - b[k]));
  return d;
}

TEST_F(Fitted, DotTriangleFitAndPotential) {
  const int a = 7, b = 3;
  std::vector<double> X, Y;
  for (int j = 0; j < b; ++j) {
    const std::vector<double> x = step_waves(j, a), y = step_waves(10.0 + j, a);
    X.insert(X.end(), x.begin(), x.end());
    Y.insert(Y.end(), y.begin(), y.end());
  }
  step_write("X", X);
  step_write("Y", Y);
  riVmDm("P", "X", "Y", a, b);
  const std::vector<double> P = read_doubles("P", 0, b * (b + 1) / 2);
  for (int r = 0; r < b; ++r)
    for (int s = 0; s <= r; ++s) {
      // X and Y differ, so the order matters: the triangle keeps X_s . Y_r with s <= r. For r = 2,
      // s = 1 this is P[4], the product of X[7..13] with Y[14..20].
      double d = 0.0;
      for (int i = 0; i < a; ++i) d += X[s * a + i] * Y[r * a + i];
      EXPECT_NEAR(P[r * (r + 1) / 2 + s], d, 1e-14) << r << " " << s;
    }

  const std::vector<double> V = step_spd(0.2, kSteps);
  step_write("M", V);
  const std::vector<double> Vf = unpack(V, kSteps);
  auto apply = [&](const std::vector<double>& x) {
    std::vector<double> y(kSteps, 0.0);
    for (int i = 0; i < kSteps; ++i)
      for (int j = 0; j < kSteps; ++j) y[i] += Vf[i * kSteps + j] * x[j];
    return y;
  };
  const std::vector<double> ba = step_waves(0.4, kSteps), bb = step_waves(1.9, kSteps);
  // k = 1: both spins from the alpha half; E = 1/2 (2 b_a) . (2 d_a).
  step_write("b", ba);
  double e1 = 0.0;
  ri_dJ("M", "dA", "dB", "b", &e1, kSteps, 1);
  const std::vector<double> da = apply(ba);
  EXPECT_LT(step_worst(read_doubles("dA", 0, kSteps), da), 1e-13);
  EXPECT_LT(step_worst(read_doubles("dB", 0, kSteps), da), 1e-13);
  // The input record b is replaced by the fit vector of the total density, d_a + d_b = 2 d_a in
  // the closed shell.
  std::vector<double> twice(kSteps);
  for (int i = 0; i < kSteps; ++i) twice[i] = 2.0 * da[i];
  EXPECT_LT(step_worst(read_doubles("b", 0, kSteps), twice), 1e-13);
  double e_ref = 0.0;
  // The factor is 1/2 * 2 * 2: both the projection and the fit vector count two equal spins.
  for (int i = 0; i < kSteps; ++i) e_ref += 2.0 * ba[i] * da[i];
  EXPECT_NEAR(e1, e_ref, 1e-12);
  // k = 2.
  std::vector<double> both = ba;
  both.insert(both.end(), bb.begin(), bb.end());
  // Alpha comes first and beta follows at element kSteps, in one record.
  step_write("b2", both);
  double e2 = 0.0;
  ri_dJ("M", "dA", "dB", "b2", &e2, kSteps, 2);
  const std::vector<double> db = apply(bb);
  double e2_ref = 0.0;
  // The energy belongs to the summed density, so the cross terms b_a . d_b and b_b . d_a are part
  // of it; adding two one-spin energies would miss them.
  for (int i = 0; i < kSteps; ++i) e2_ref += 0.5 * (ba[i] + bb[i]) * (da[i] + db[i]);
  EXPECT_NEAR(e2, e2_ref, 1e-12);
  EXPECT_LT(step_worst(read_doubles("dB", 0, kSteps), db), 1e-13);

  // w_s = u + V w_s, the pair kept behind the first n values.
  const std::vector<double> u = step_waves(3.3, kSteps), wa = step_waves(4.1, kSteps), wb = step_waves(5.7, kSteps);
  step_write("u", u);
  step_write("wa", wa);
  step_write("wb", wb);
  // Room for three vectors of 9 doubles: the step puts V w_a at element 9 and V w_b at element 18.
  // The first 9 are neither set nor checked here.
  disk_alloc("pair", 8 * 3 * kSteps);
  ri_vJ("M", "wa", "wb", "u", "pair", kSteps, 2);
  // Formed from the vectors in memory, since the records wa and wb now hold the updated
  // potentials.
  const std::vector<double> ya = apply(wa), yb = apply(wb);
  const std::vector<double> na = read_doubles("wa", 0, kSteps), nb = read_doubles("wb", 0, kSteps);
  const std::vector<double> pair = read_doubles("pair", kSteps, 2 * kSteps);
  for (int i = 0; i < kSteps; ++i) {
    EXPECT_NEAR(na[i], u[i] + ya[i], 1e-13);
    EXPECT_NEAR(nb[i], u[i] + yb[i], 1e-13);
    EXPECT_NEAR(pair[i], ya[i], 1e-13);
    EXPECT_NEAR(pair[kSteps + i], yb[i], 1e-13);
  }
}

TEST_F(Fitted, GradientIntermediatesOfTwoSpins) {
  const int M = 5, b = 3;
  const std::vector<double> d2 = step_waves(0.1, M), d3a = step_waves(0.9, M), d4a = step_waves(1.7, M);
  const std::vector<double> d3b = step_waves(2.5, M), d4b = step_waves(3.3, M);
  step_write("d2", d2);
  step_write("d3a", d3a);
  step_write("d4a", d4a);
  step_write("d3b", d3b);
  step_write("d4b", d4b);
  // Alpha with K = 3 creates both records; beta with K = 2 adds to them.
  riDJmoo_df("P", "T", "d2", "d3a", "d4a", 3, 1.0, b, M, 0, 0);
  // The closing arguments 1, 1 make this call add to P and T, where the 0, 0 of the alpha call
  // started them afresh.
  riDJmoo_df("P", "T", "d2", "d3b", "d4b", 2, 1.0, b, M, 1, 1);
  const std::vector<double> T = read_doubles("T", 0, M * (M + 1) / 2);
  for (int i = 0; i < M; ++i)
    for (int j = 0; j <= i; ++j) {
      double want = 0.0;
      for (const auto* pr : {&d3a, &d3b}) {
        const std::vector<double>& d3 = *pr;
        const std::vector<double>& d4 = pr == &d3a ? d4a : d4b;
        // The d2 d2 term enters once per spin, so after both calls its weight is -0.5. The bracket
        // holds both orders of i and j, which keeps T symmetric and lets one triangle suffice.
        want += -0.25 * d2[i] * d2[j] - 0.5 * ((d4[i] - d2[i]) * d3[j] + d3[i] * (d4[j] - d2[j]));
      }
      EXPECT_NEAR(T[packed(i, j)], want, 1e-14) << i << " " << j;
    }
  for (int k = 0; k < b; ++k) {
    const std::vector<double> block = read_doubles("P", int64_t{k} * b * M, b * M);
    for (int row = 0; row < b; ++row)
      for (int f = 0; f < M; ++f) {
        // Block k is zero outside its own row k. Rows 0 and 1 hold d4a + d4b, but for k = 2 only
        // d4a remains, because beta was given two orbitals.
        const double want = row != k ? 0.0 : d4a[f] + (k < 2 ? d4b[f] : 0.0);
        EXPECT_NEAR(block[row * M + f], want, 1e-15) << k << " " << row << " " << f;
      }
  }
}

TEST_F(Fitted, MetricMixtures) {
  const int64_t e = kSteps * (kSteps + 1) / 2;
  const std::vector<double> A = step_spd(0.5, kSteps), B = step_spd(1.5, kSteps), P = step_spd(2.5, kSteps), Q = step_spd(3.5, kSteps);
  const std::vector<double> Af = unpack(A, kSteps), Bf = unpack(B, kSteps), Pf = unpack(P, kSteps), Qf = unpack(Q, kSteps);
  const double b = -0.37, c = 1.3;
  // Two triangles of 45 doubles: riUmm leaves its result in the first and the original A in the
  // second, which is checked below at offset e.
  disk_alloc("A", 8 * 2 * e);
  disk_write("A", 0, A.data(), 8 * e);
  step_write("B", B);
  riUmm("A", "B", kSteps, b, c);
  const std::vector<double> BAB = step_times(Bf, step_times(Af, Bf, kSteps), kSteps);
  const std::vector<double> U = unpack(read_doubles("A", 0, e), kSteps);
  std::vector<double> want(kSteps * kSteps);
  for (int64_t k = 0; k < kSteps * kSteps; ++k) want[k] = c * Bf[k] + b * BAB[k];
  EXPECT_LT(step_worst(U, want), 1e-12);
  EXPECT_LT(step_worst(read_doubles("A", e, e), A), 1e-15);
  // b = 0, c = 1 copies B.
  disk_write("A", 0, A.data(), 8 * e);
  riUmm("A", "B", kSteps, 0.0, 1.0);
  EXPECT_LT(step_worst(read_doubles("A", 0, e), B), 1e-15);

  // The first triangle holds the result of the previous call, so A has to be restored before the
  // next step reads it.
  disk_write("A", 0, A.data(), 8 * e);
  step_write("P", P);
  step_write("Q", Q);
  riU1mm("A", "Q", "P", "B", kSteps, b, c);
  std::vector<double> bBAB(kSteps * kSteps);
  for (int64_t k = 0; k < kSteps * kSteps; ++k) bBAB[k] = b * BAB[k];
  EXPECT_LT(step_worst(unpack(read_doubles("A", 0, e), kSteps), bBAB), 1e-12);
  std::vector<double> Pp(kSteps * kSteps);
  // Only half of c B is taken off because the product is later added to its own transpose: the two
  // halves together give the full c B A B term.
  for (int64_t k = 0; k < kSteps * kSteps; ++k) Pp[k] = Pf[k] - 0.5 * c * Bf[k];
  const std::vector<double> Y = step_times(Af, Bf, kSteps), PY = step_times(Pp, Y, kSteps);
  std::vector<double> Qwant(kSteps * kSteps);
  for (int64_t i = 0; i < kSteps; ++i)
    for (int64_t j = 0; j < kSteps; ++j) Qwant[i * kSteps + j] = Qf[i * kSteps + j] - PY[i * kSteps + j] - PY[j * kSteps + i];
  EXPECT_LT(step_worst(unpack(read_doubles("Q", 0, e), kSteps), Qwant), 1e-12);
}

TEST_F(Fitted, MetricMixtureDerivativesMatchDifferences) {
  // E(V, W) = sum_ij A_ij U_ij with U = c V^-1 + b V^-1 W V^-1 (riUmm on the
  // inverse of V): riU1mm gives dE/dW in A and adds dE/dV to Q, both in the
  // full-matrix sense the metric gradients read; against central differences
  // along a symmetric direction.
  const int64_t n = kSteps, e = n * (n + 1) / 2;
  const double b = -0.8, c = 1.0, h = 1e-5;
  const std::vector<double> V = step_spd(0.3, n), W = step_spd(1.1, n), A = step_spd(2.7, n), X = step_spd(4.2, n);
  // Vm needs one triangle because it is inverted in place, U needs two because riUmm also stores
  // its input there.
  disk_alloc("Vm", 8 * e);
  disk_alloc("U", 8 * 2 * e);
  // Besides returning E, each call leaves V^-1 in Vm, and in U the mixture followed by W; riU1mm
  // reads both records further down.
  auto energy = [&](const std::vector<double>& v, const std::vector<double>& w) {
    step_write("Vm", v);
    riVinv("Vm", "Vm", 0, int(n), 0, 0.0);
    step_write("U", w);
    riUmm("U", "Vm", int(n), b, c);
    const std::vector<double> U = unpack(read_doubles("U", 0, e), n), Af = unpack(A, n);
    double s = 0.0;
    // Summing over the full square counts each off-diagonal pair twice, as the trace of A U
    // requires.
    for (int64_t k = 0; k < n * n; ++k) s += Af[k] * U[k];
    return s;
  };
  // Shifting a packed element moves (i, j) and (j, i) together, so the shifted matrix stays
  // symmetric.
  auto along = [&](const std::vector<double>& M, double t) {
    std::vector<double> out(M);
    for (int64_t k = 0; k < e; ++k) out[k] += t * X[k];
    return out;
  };
  const double dV = (energy(along(V, h), W) - energy(along(V, -h), W)) / (2 * h);
  // E is linear in W, so this difference has no truncation error, only rounding; the one along V
  // has an error of order h squared.
  const double dWn = (energy(V, along(W, h)) - energy(V, along(W, -h))) / (2 * h);
  // Called for its records, not its value: the differences left Vm and U at a displaced point, and
  // the analytic derivatives need them at V and W themselves.
  energy(V, W);
  disk_alloc("A", 8 * e);
  disk_alloc("Q", 8 * e);
  step_write("A", A);
  // riU1mm subtracts its contribution from what Q already holds, so zeros leave dE/dV alone.
  step_write("Q", std::vector<double>(e, 0.0));
  riU1mm("A", "Q", "U", "Vm", int(n), b, c);
  const std::vector<double> GV = unpack(read_doubles("Q", 0, e), n), GW = unpack(read_doubles("A", 0, e), n);
  const std::vector<double> Xf = unpack(X, n);
  double aV = 0.0, aW = 0.0;
  for (int64_t k = 0; k < n * n; ++k) {
    aV += GV[k] * Xf[k];
    aW += GW[k] * Xf[k];
  }
  // The relative part follows the size of the derivative, and the small absolute part keeps the
  // bound usable when it is close to zero.
  EXPECT_NEAR(aV, dV, 1e-7 * std::fabs(dV) + 1e-9);
  EXPECT_NEAR(aW, dWn, 1e-7 * std::fabs(dWn) + 1e-9);
}

TEST_F(Fitted, RegularisedInverseDerivative) {
  const int64_t e = kSteps * (kSteps + 1) / 2;
  const double x = 0.8;  // phi(l) = (1 - exp(-l/x))/l
  std::vector<double> V = step_spd(0.7, kSteps), X = step_spd(4.4, kSteps);
  for (int64_t k = 0; k < e; ++k) X[k] -= (k % 3 == 0 ? 2.0 : 0.0);  // not definite
  // The eigen record: a triangle slot, eigenvalues, eigenvectors.
  std::vector<double> W = V, Q(kSteps * kSteps), l(kSteps);
  diagm(W.data(), Q.data(), l.data(), kSteps);
  // 45 + 9 + 81 = 135 doubles: eigenvalues start at 45 and eigenvectors at 54. The leading
  // triangle stays zero here.
  std::vector<double> eigen(e + kSteps + kSteps * kSteps, 0.0);
  std::copy(l.begin(), l.end(), eigen.begin() + e);
  std::copy(Q.begin(), Q.end(), eigen.begin() + e + kSteps);
  step_write("eig", eigen);
  step_write("X", X);
  testing::internal::CaptureStdout();
  // The record X is replaced by the derivative, while the vector X keeps the direction for the
  // differences below.
  riXVinv("X", "eig", kSteps, x);
  testing::internal::GetCapturedStdout();
  const std::vector<double> got = unpack(read_doubles("X", 0, e), kSteps);
  // f(V + h X) with f = 1/phi through eigenpairs.
  auto f = [&](double h) {
    std::vector<double> M(e), U(kSteps * kSteps), w(kSteps), F(kSteps * kSteps, 0.0);
    for (int64_t k = 0; k < e; ++k) M[k] = V[k] + h * X[k];
    diagm(M.data(), U.data(), w.data(), kSteps);
    for (int k = 0; k < kSteps; ++k) {
      // expm1 keeps the digits of 1 - exp(-w/x) when w/x is small. The division needs w nonzero,
      // which holds since V is positive definite and h X is tiny. For w = 3, x = 0.8, phi is about
      // 0.9765 / 3 = 0.3255, so 1/phi is about 3.07.
      const double phi = -std::expm1(-w[k] / x) / w[k];
      // Eigenvector k occupies the consecutive elements from k * kSteps on.
      for (int i = 0; i < kSteps; ++i)
        for (int j = 0; j < kSteps; ++j) F[i * kSteps + j] += U[k * kSteps + i] * U[k * kSteps + j] / phi;
    }
    return F;
  };
  // The truncation error goes as h squared, about 1e-8, and rounding is divided by 2 h; this step
  // keeps both below the 1e-7 asked for.
  const double h = 1e-4;
  const std::vector<double> fp = f(h), fm = f(-h);
  std::vector<double> fd(kSteps * kSteps);
  for (int64_t k = 0; k < kSteps * kSteps; ++k) fd[k] = (fp[k] - fm[k]) / (2 * h);
  EXPECT_LT(step_worst(got, fd), 1e-7);
}

// Adds nothing to its base; the separate class gives the test a suite name of its own with the
// same set-up.
class FittedStored : public FittedRecords {};

TEST_F(FittedStored, StoredProjectionsAndCoulombMatrices) {
  const int64_t q = n_ * (n_ + 1) / 2;
  std::vector<double> D(2 * q), c(2 * m_);
  // Two packed matrices in a row, with arbitrary values: the projection is linear in D, so no
  // physical density is needed.
  for (int64_t k = 0; k < 2 * q; ++k) D[k] = std::sin(0.31 * k) * std::exp(-0.001 * k);
  for (int64_t k = 0; k < 2 * m_; ++k) c[k] = std::cos(0.17 * k);
  step_write("D2", D);
  step_write("c2", c);
  riVmnnDnn("IMNN", "VMNN", "D2", "b2", 2);
  riVmnnDm("IMNN", "VMNN", "J2", "c2", 2);
  const std::vector<double> b = read_doubles("b2", 0, 2 * m_), J = read_doubles("J2", 0, 2 * q);
  double bw = 0.0, jw = 0.0;
  for (int s = 0; s < 2; ++s) {
    for (int64_t f = 0; f < m_; ++f) {
      // The sum runs over all (mu, nu), so a packed off-diagonal element of D counts twice and a
      // diagonal one once.
      double want = 0.0;
      for (int64_t mu = 0; mu < n_; ++mu)
        for (int64_t nu = 0; nu < n_; ++nu) want += eri_[(mu * n_ + nu) * m_ + f] * D[s * q + packed(mu, nu)];
      bw = std::max(bw, std::fabs(b[s * m_ + f] - want));
    }
    for (int64_t mu = 0; mu < n_; ++mu)
      for (int64_t nu = 0; nu <= mu; ++nu) {
        double want = 0.0;
        for (int64_t f = 0; f < m_; ++f) want += eri_[(mu * n_ + nu) * m_ + f] * c[s * m_ + f];
        jw = std::max(jw, std::fabs(J[s * q + packed(mu, nu)] - want));
      }
  }
  // The limits are far wider than the screening threshold, since many neglected small integrals
  // can add up in one element.
  EXPECT_LT(bw, 1e-10);
  EXPECT_LT(jw, 1e-10);
}

}  // namespace
}  // namespace qv
