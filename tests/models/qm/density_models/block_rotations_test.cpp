// Block rotations against independent values: the plane rotation in closed
// form, the angle gradient and Hessian product against finite differences
// of f(R exp(K)) (exponential by its series), f(R) = sum_b <A_b, R_b^T B_b
// R_b> with its gradient B R A^T + B^T R A; qm_cac against R diag(w) R^T.
#include "models/qm/density_models/block_rotations.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/density_models/dense_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv::block_rotations_test {
namespace {

using dmt::Mat;

// The static flag makes the arena once per process, so each test may call this first, in whatever
// order the tests run.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

// The stores of this layout advance at different rates: R takes n^2 elements per block (16 + 1 + 4
// + 9 + 1 = 31) and the angles n(n - 1)/2 (6 + 0 + 1 + 3 + 0 = 10). The blocks of one function
// have an element of R but no angle, which exposes a routine that mixes up the two positions.
const std::vector<int32_t> kOffsets = {0, 4, 5, 7, 10, 11};  // blocks 4, 1, 2, 3, 1

int angle_count(const std::vector<int32_t>& off) {
  int c = 0;
  for (size_t b = 0; b + 1 < off.size(); ++b) c += (off[b + 1] - off[b]) * (off[b + 1] - off[b] - 1) / 2;
  return c;
}

// Exponential by its Taylor series: T holds K^k / k!, built from the previous term, and is added
// up to k = 29. Both matrices start as the identity, the term of order zero. The angles passed
// here are small, so the series converges long before that.
Mat expm(const Mat& K, int n) {
  Mat E(size_t(n) * n, 0.0), T(size_t(n) * n, 0.0);
  for (int i = 0; i < n; ++i) E[i * (n + 1)] = T[i * (n + 1)] = 1;
  for (int k = 1; k < 30; ++k) {
    T = dmt::mul(T, K, n, n, n);
    for (auto& x : T) x /= k;
    for (size_t i = 0; i < E.size(); ++i) E[i] += T[i];
  }
  return E;
}

// A and B are random and not symmetric, so the two terms of the gradient differ and a routine that
// assumes symmetry would show. The function is defined for R that is not orthogonal too, which the
// Hessian test relies on.
struct Quadratic {
  Mat A, B;  // block stores like R
  double value(const Mat& R, const std::vector<int32_t>& off) const {
    double f = 0;
    size_t r = 0;
    for (size_t b = 0; b + 1 < off.size(); ++b) {
      const int n = off[b + 1] - off[b];
      Mat Rb(R.begin() + r, R.begin() + r + n * n), Bb(B.begin() + r, B.begin() + r + n * n);
      const Mat S = dmt::mul(Rb, dmt::mul(Bb, Rb, n, n, n), n, n, n, true);
      for (int i = 0; i < n * n; ++i) f += A[r + i] * S[i];
      r += size_t(n) * n;
    }
    return f;
  }
  Mat gradient(const Mat& R, const std::vector<int32_t>& off) const {
    Mat G(R.size());
    size_t r = 0;
    for (size_t b = 0; b + 1 < off.size(); ++b) {
      const int n = off[b + 1] - off[b];
      Mat Rb(R.begin() + r, R.begin() + r + n * n), Ab(A.begin() + r, A.begin() + r + n * n),
          Bb(B.begin() + r, B.begin() + r + n * n);
      // Varying R in <A, R^T B R> gives one term for each factor R: B R A^T from the transposed
      // one (last flag, A transposed) and B^T R A from the other (first flag, B transposed).
      const Mat g1 = dmt::mul(dmt::mul(Bb, Rb, n, n, n), Ab, n, n, n, false, true);
      const Mat g2 = dmt::mul(dmt::mul(Bb, Rb, n, n, n, true), Ab, n, n, n);
      for (int i = 0; i < n * n; ++i) G[r + i] = g1[i] + g2[i];
      r += size_t(n) * n;
    }
    return G;
  }
};

// R_b exp(K_b(theta)) for every block.
Mat moved(const Mat& R, const std::vector<double>& theta, const std::vector<int32_t>& off) {
  // Offsets r and t walk the store of R and the angle list separately; a block of one function
  // moves r by 1 and t by 0, and its exponential is 1.
  Mat out(R.size());
  size_t r = 0, t = 0;
  for (size_t b = 0; b + 1 < off.size(); ++b) {
    const int n = off[b + 1] - off[b];
    Mat K(size_t(n) * n, 0.0);
    for (int i = 1; i < n; ++i)
      for (int k = 0; k < i; ++k) {
        // Storage is column-major, so this sets K(k, i) = +theta and the next line K(i, k) =
        // -theta, for i > k. The angle of a pair sits at i(i - 1)/2 + k within its block: (2, 1)
        // is angle 2.
        K[i * n + k] = theta[t + i * (i - 1) / 2 + k];
        K[k * n + i] = -theta[t + i * (i - 1) / 2 + k];
      }
    const Mat Rb(R.begin() + r, R.begin() + r + n * n);
    const Mat X = dmt::mul(Rb, expm(K, n), n, n, n);
    std::copy(X.begin(), X.end(), out.begin() + r);
    r += size_t(n) * n;
    t += size_t(n) * (n - 1) / 2;
  }
  return out;
}

TEST(QmBlockRotations, PlaneRotationOfTwoFunctionsInClosedForm) {
  const std::vector<int32_t> off = {0, 2};
  Mat R = {1, 0, 0, 1};
  const double th = 0.3;
  qm_t_carot(R.data(), &th, off.data(), 1);
  // Column-major again: element (1, 0) is -sin and element (0, 1) is +sin, which agrees with
  // exp(K) for K(0, 1) = +theta.
  const Mat want = {std::cos(th), -std::sin(th), std::sin(th), std::cos(th)};
  EXPECT_LT(dmt::max_diff(R, want), 1e-15);
}

TEST(QmBlockRotations, ZeroAnglesLeaveRAndGiveNoDirection) {
  arena();
  std::mt19937 g(3);
  Mat R = dmt::random_block_rotations(g, kOffsets);
  const Mat R0 = R;
  std::vector<double> zero(angle_count(kOffsets), 0.0);
  qm_t_carot(R.data(), zero.data(), kOffsets.data(), 5);
  // Exact equality is intended: cos 0 = 1 and sin 0 = 0 must leave R bit for bit as it was.
  EXPECT_EQ(R, R0);
  // Filled with ones so that an element the routine fails to write, for instance in a block of one
  // function, is seen as a difference from zero.
  Mat dR(R.size(), 1.0);
  qm_t_xca(dR.data(), R.data(), zero.data(), kOffsets.data(), 5);
  EXPECT_EQ(dmt::max_diff(dR, Mat(R.size(), 0.0)), 0.0);
}

TEST(QmBlockRotations, FirstOrderOfCarotIsRTimesK) {
  arena();
  std::mt19937 g(5);
  const Mat R = dmt::random_block_rotations(g, kOffsets);
  const int c = angle_count(kOffsets);
  const Mat a = dmt::random_matrix(g, c, 1);
  const double h = 1e-6;
  std::vector<double> ap(c), am(c);
  for (int i = 0; i < c; ++i) ap[i] = h * a[i], am[i] = -h * a[i];
  Mat Rp = R, Rm = R, dR(R.size());
  qm_t_carot(Rp.data(), ap.data(), kOffsets.data(), 5);
  qm_t_carot(Rm.data(), am.data(), kOffsets.data(), 5);
  qm_t_xca(dR.data(), R.data(), a.data(), kOffsets.data(), 5);
  Mat num(R.size());
  // In the central difference the even orders in h cancel, so this isolates the first-order term R
  // K(a). With h = 1e-6 rounding contributes about 1e-10, well inside the bound of 1e-8.
  for (size_t i = 0; i < R.size(); ++i) num[i] = (Rp[i] - Rm[i]) / (2 * h);
  EXPECT_LT(dmt::max_diff(num, dR), 1e-8);
}

TEST(QmBlockRotations, AngleGradientAndHessianProductAgainstDifferences) {
  arena();
  std::mt19937 g(7);
  const Mat R = dmt::random_block_rotations(g, kOffsets);
  Quadratic f{dmt::random_matrix(g, R.size(), 1), dmt::random_matrix(g, R.size(), 1)};
  const int c = angle_count(kOffsets);
  const Mat G = f.gradient(R, kOffsets);
  std::vector<double> gX(c), hX(c);
  qm_t_gca(gX.data(), G.data(), R.data(), kOffsets.data(), 5);
  // Step s, its dR = R K(s) and the change of the gradient along it.
  const Mat s = dmt::random_matrix(g, c, 1);
  Mat dR(R.size());
  qm_t_xca(dR.data(), R.data(), s.data(), kOffsets.data(), 5);
  Mat Rp = R, Rm = R;
  // A full step, not a small one: for a gradient linear in R, half the difference between R + dR
  // and R - dR is the exact change along dR. These two matrices are no longer orthogonal, which
  // the quadratic form does not mind.
  for (size_t i = 0; i < R.size(); ++i) Rp[i] += dR[i], Rm[i] -= dR[i];
  const Mat Gp = f.gradient(Rp, kOffsets), Gm = f.gradient(Rm, kOffsets);
  Mat dG(R.size());
  for (size_t i = 0; i < R.size(); ++i) dG[i] = 0.5 * (Gp[i] - Gm[i]);  // the gradient is linear in R
  qm_t_gxca(hX.data(), G.data(), dG.data(), R.data(), dR.data(), s.data(), kOffsets.data(), 5);
  // The function along the curve R exp(t K(v)); its derivatives at t = 0 are the references for
  // both the angle gradient and the Hessian product.
  auto phi = [&](const std::vector<double>& v, double t) {
    std::vector<double> th(c);
    for (int i = 0; i < c; ++i) th[i] = t * v[i];
    return f.value(moved(R, th, kOffsets), kOffsets);
  };
  const double h = 1e-3;
  // Five-point second derivative at t = 0 with an error of order h^4. For phi = t^2 it gives (-4 +
  // 16 + 16 - 4) / 12 = 2.
  auto second = [&](const std::vector<double>& v) {
    return (-phi(v, 2 * h) + 16 * phi(v, h) - 30 * phi(v, 0) + 16 * phi(v, -h) - phi(v, -2 * h)) / (12 * h * h);
  };
  for (int p = 0; p < c; ++p) {
    std::vector<double> e(c, 0.0);
    e[p] = 1;
    const double g1 = (phi(e, 1e-5) - phi(e, -1e-5)) / 2e-5;
    EXPECT_NEAR(gX[p], g1, 1e-8 * std::fmax(1, std::fabs(g1))) << "angle " << p;
    std::vector<double> sp(c), sm(c);
    for (int i = 0; i < c; ++i) sp[i] = s[i] + e[i], sm[i] = s[i] - e[i];
    // Polarisation: second(v) is the quadratic form v^T H v, so the difference for s + e and s - e
    // is 4 e^T H s, and a quarter of it is element p of H s. With H = 2, s = 3, e = 1: (32 - 8) /
    // 4 = 6.
    const double hs = (second(sp) - second(sm)) / 4;
    EXPECT_NEAR(hX[p], hs, 1e-6 * std::fmax(1, std::fabs(hs))) << "angle " << p;
  }
}

TEST(QmBlockRotations, PackedBlockMatricesFromRotationsAndLevels) {
  arena();
  std::mt19937 g(11);
  const Mat R = dmt::random_block_rotations(g, kOffsets);
  const Mat w = dmt::random_matrix(g, kOffsets.back(), 1);
  int np = 0;
  for (int b = 0; b < 5; ++b) np += (kOffsets[b + 1] - kOffsets[b]) * (kOffsets[b + 1] - kOffsets[b] + 1) / 2;
  Mat A(np);
  qm_cac(A.data(), R.data(), w.data(), kOffsets.data(), 5);
  size_t r = 0, p = 0;
  for (int b = 0; b < 5; ++b) {
    const int o = kOffsets[b], n = kOffsets[b + 1] - o;
    Mat Rb(R.begin() + r, R.begin() + r + n * n), Wb = Rb;
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < n; ++i) Wb[k * n + i] *= w[o + k];
    const Mat want = dmt::pack(dmt::mul(Wb, Rb, n, n, n, false, true), n);
    EXPECT_LT(dmt::max_diff(Mat(A.begin() + p, A.begin() + p + want.size()), want), 1e-14) << "block " << b;
    r += size_t(n) * n;
    // The packed position moves by n(n + 1)/2 per block while r moves by n^2; a block of 3 takes 6
    // and 9.
    p += want.size();
  }
}

}  // namespace
}  // namespace qv::block_rotations_test
