// Gradients of Jacobian contractions and second derivatives of <H, -K> for
// an a1 block pair against central and second differences of the dense
// block, the rotations moved as R exp(sum theta K) (exponential by its
// series); the closed form of -<I, K_p K_q> (2 on the diagonal, 0 off it);
// the diagonal-block forms against second differences of <H', -K> with one
// set of parameters on both sides and the multipliers of the trace target
// formed densely, and the target derivative against central differences.
#include "models/qm/density_models/a1_block_hessians.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/density_models/dense_blocks.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using dmt::Mat;

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0);
  made = true;
}

struct Pair {
  int na, nb, ca, cb, np;
  Mat Q, Ra, Rb, ea, eb;
};

Pair random_pair(unsigned seed, int na, int nb) {
  std::mt19937 g(seed);
  Pair s{na, nb, na * (na - 1) / 2, nb * (nb - 1) / 2, 0, {}, {}, {}, {}, {}};
  s.np = s.ca + s.cb + na + nb;
  s.Q = dmt::random_matrix(g, na, nb);
  s.Ra = dmt::random_orthogonal(g, na);
  s.Rb = dmt::random_orthogonal(g, nb);
  s.ea = dmt::random_matrix(g, na, 1, 0.4, 1.5);
  s.eb = dmt::random_matrix(g, nb, 1, 0.4, 1.5);
  return s;
}

// -K at the parameters x = (angles of a, angles of b, e_a, e_b) moved from zero.
Mat minus_K(const Pair& s, const std::vector<double>& x) {
  const Mat Ra = dmt::mul(s.Ra, dmt::exp_angles(x.data(), s.na), s.na, s.na, s.na);
  const Mat Rb = dmt::mul(s.Rb, dmt::exp_angles(x.data() + s.ca, s.nb), s.nb, s.nb, s.nb);
  Mat M = dmt::mul(dmt::mul(Ra, s.Q, s.na, s.na, s.nb, true), Rb, s.na, s.nb, s.nb);
  const double* ea = x.data() + s.ca + s.cb;
  const double* eb = ea + s.na;
  for (int j = 0; j < s.nb; ++j)
    for (int i = 0; i < s.na; ++i) M[j * s.na + i] *= -1.0 / (s.ea[i] + ea[i] + s.eb[j] + eb[j]);
  return M;
}

double dot(const Mat& A, const double* B) {
  double v = 0;
  for (size_t p = 0; p < A.size(); ++p) v += A[p] * B[p];
  return v;
}

// A parameter group: its first index in x and its size.
struct Group {
  int first, size;
};

TEST(QmA1BlockHessians, AngleProductsWithTheUnitMatrix) {
  for (int n : {1, 2, 4}) {
    const int c = n * (n - 1) / 2;
    Mat S(size_t(n) * n, 0.0), out(size_t(c) * c + 1, 0.0);
    for (int i = 0; i < n; ++i) S[i * (n + 1)] = 1;
    qm_t_fikkj(out.data(), S.data(), n);
    for (int q = 0; q < c; ++q)
      for (int p = 0; p < c; ++p) EXPECT_EQ(out[q * c + p], p == q ? 2.0 : 0.0) << n << " " << p << " " << q;
    EXPECT_EQ(out[size_t(c) * c], 0.0);
  }
}

// Each G block entry (column y of group X, row z of group Z) is the
// derivative of <J_y, -K> by parameter z.
TEST(QmA1BlockHessians, GradientsOfJacobianContractions) {
  arena();
  for (auto [na, nb] : {std::pair{3, 4}, {1, 1}, {4, 2}}) {
    const Pair s = random_pair(11 + na * 5 + nb, na, nb);
    const int m = na * nb;
    std::mt19937 g(3 + na);
    const Group grp[4] = {{0, s.ca}, {s.ca, s.cb}, {s.ca + s.cb, na}, {s.ca + s.cb + na, nb}};
    Mat J[4], out[4][4];
    for (int X = 0; X < 4; ++X) {
      J[X] = dmt::random_matrix(g, m, grp[X].size + 1);
      for (int Z = 0; Z < 4; ++Z) out[X][Z].assign(size_t(grp[X].size) * grp[Z].size + 1, 0.0);
    }
    qm_t_Ga1ijn(out[0][0].data(), out[1][0].data(), out[1][1].data(), out[2][0].data(), out[2][1].data(),
                out[3][0].data(), out[3][1].data(), out[2][2].data(), out[3][2].data(), out[3][3].data(), J[0].data(),
                J[1].data(), J[2].data(), J[3].data(), s.Q.data(), s.Ra.data(), s.Rb.data(), s.ea.data(), s.eb.data(),
                na, nb);
    // Blocks formed: the row group never after the column group, KaKb and eaeb not.
    const bool formed[4][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 1, 1}};
    const double h = 1e-5;
    double worst = 0;
    for (int X = 0; X < 4; ++X)
      for (int Z = 0; Z < 4; ++Z) {
        if (!formed[X][Z]) continue;
        for (int y = 0; y < grp[X].size; ++y)
          for (int z = 0; z < grp[Z].size; ++z) {
            std::vector<double> xp(s.np, 0.0), xm(s.np, 0.0);
            xp[grp[Z].first + z] = h;
            xm[grp[Z].first + z] = -h;
            const double* Jy = J[X].data() + size_t(y) * m;
            const double fd = (dot(minus_K(s, xp), Jy) - dot(minus_K(s, xm), Jy)) / (2 * h);
            worst = std::fmax(worst, std::fabs(out[X][Z][y * grp[Z].size + z] - fd));
          }
        EXPECT_EQ(out[X][Z].back(), 0.0) << "written past block " << X << Z;
      }
    EXPECT_LT(worst, 1e-8) << na << " x " << nb;
  }
}

// Y and F together are the Hessian of <H, -K>: second differences.
TEST(QmA1BlockHessians, SecondDerivativesOfTheContraction) {
  arena();
  for (auto [na, nb] : {std::pair{3, 4}, {2, 2}, {1, 3}}) {
    const Pair s = random_pair(41 + na * 7 + nb, na, nb);
    const int m = na * nb;
    std::mt19937 g(9 + nb);
    const Mat H = dmt::random_matrix(g, m, 1);
    const Group grp[4] = {{0, s.ca}, {s.ca, s.cb}, {s.ca + s.cb, na}, {s.ca + s.cb + na, nb}};
    Mat out[4][4];
    for (int X = 0; X < 4; ++X)
      for (int Z = 0; Z < 4; ++Z) out[X][Z].assign(size_t(grp[X].size) * grp[Z].size + 1, 0.0);
    qm_t_Ya1ijn(out[1][0].data(), out[2][0].data(), out[2][1].data(), out[3][0].data(), out[3][1].data(),
                out[2][2].data(), out[3][2].data(), out[3][3].data(), H.data(), s.Q.data(), s.Ra.data(), s.Rb.data(),
                s.ea.data(), s.eb.data(), na, nb);
    qm_t_Fa1ijn(out[0][0].data(), out[1][1].data(), H.data(), s.Q.data(), s.Ra.data(), s.Rb.data(), s.ea.data(),
                s.eb.data(), na, nb);
    const double h = 1e-4;
    auto E = [&](int p, double sp, int q, double sq) {
      std::vector<double> x(s.np, 0.0);
      x[p] += sp;
      x[q] += sq;
      return dot(minus_K(s, x), H.data());
    };
    double worst = 0;
    for (int X = 0; X < 4; ++X)
      for (int Z = 0; Z <= X; ++Z) {
        for (int y = 0; y < grp[X].size; ++y)
          for (int z = 0; z < grp[Z].size; ++z) {
            const int p = grp[X].first + y, q = grp[Z].first + z;
            const double fd = (E(p, h, q, h) - E(p, h, q, -h) - E(p, -h, q, h) + E(p, -h, q, -h)) / (4 * h * h);
            worst = std::fmax(worst, std::fabs(out[X][Z][y * grp[Z].size + z] - fd));
          }
        EXPECT_EQ(out[X][Z].back(), 0.0) << "written past block " << X << Z;
      }
    EXPECT_LT(worst, 2e-6) << na << " x " << nb;
  }
}

Mat symmetric(std::mt19937& g, int n) {
  Mat A = dmt::random_matrix(g, n, n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < j; ++i) A[j * n + i] = A[i * n + j];
  return A;
}

// Diagonal block: W_I = -diag(1 / (2 e)) in the eigenbasis; mu fixes tr(-(M
// d) + 1/2 I + mu W_I) = t; lambda = -<W_I, H> / tr W_I.
TEST(QmA1BlockHessians, DiagonalBlockSecondDerivatives) {
  arena();
  for (int n : {4, 3, 1}) {
    std::mt19937 g(70 + n);
    const int c = n * (n - 1) / 2, np = c + n;
    const Mat F = symmetric(g, n), H = symmetric(g, n), R = dmt::random_orthogonal(g, n);
    const Mat e = dmt::random_matrix(g, n, 1, 0.4, 1.5);
    const double t = 0.3 * n + 0.2;
    const Mat M = dmt::mul(dmt::mul(R, F, n, n, n, true), R, n, n, n);
    double s1 = 0, trD = 0.5 * n, WH = 0;
    for (int i = 0; i < n; ++i) {
      s1 -= 0.5 / e[i];
      trD -= M[i * (n + 1)] * 0.5 / e[i];
      WH -= H[i * (n + 1)] * 0.5 / e[i];
    }
    const double mu = (t - trD) / s1, lambda = -WH / s1;
    Mat Fp = F, Hp = H;
    for (int i = 0; i < n; ++i) {
      Fp[i * (n + 1)] += mu;
      Hp[i * (n + 1)] += lambda;
    }
    // <H', -(R(x)^T F' R(x)) / (e_i + e_j)> with x = (angles, values).
    auto L = [&](const std::vector<double>& x) {
      const Mat Rx = dmt::mul(R, dmt::exp_angles(x.data(), n), n, n, n);
      const Mat Mx = dmt::mul(dmt::mul(Rx, Fp, n, n, n, true), Rx, n, n, n);
      double v = 0;
      for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) v -= Hp[j * n + i] * Mx[j * n + i] / (e[i] + x[c + i] + e[j] + x[c + j]);
      return v;
    };
    Mat KK(size_t(c) * c + 1, 0.0), eK(size_t(n) * c + 1, 0.0), ee(size_t(n) * n + 1, 0.0);
    qm_t_Ya1iin(KK.data(), eK.data(), ee.data(), H.data(), F.data(), R.data(), e.data(), n, t);
    qm_t_Fa1iin(KK.data(), H.data(), F.data(), R.data(), e.data(), n, t);
    const double h = 1e-4;
    double worst = 0;
    for (int p = 0; p < np; ++p)
      for (int q = 0; q <= p; ++q) {
        auto at = [&](double sp, double sq) {
          std::vector<double> x(np, 0.0);
          x[p] += sp;
          x[q] += sq;
          return L(x);
        };
        const double fd = (at(h, h) - at(h, -h) - at(-h, h) + at(-h, -h)) / (4 * h * h);
        const double v = p < c ? KK[p * c + q] : q < c ? eK[(p - c) * c + q] : ee[(p - c) * n + q - c];
        worst = std::fmax(worst, std::fabs(v - fd));
      }
    EXPECT_LT(worst, 2e-6) << n;
    EXPECT_EQ(KK.back(), 0.0);
    EXPECT_EQ(eK.back(), 0.0);
    EXPECT_EQ(ee.back(), 0.0);
  }
}

// u = <W_I, H> / tr W_I with H = H0 + sum x_p JH_p and e moved by its part of x.
TEST(QmA1BlockHessians, TargetDerivativeJacobian) {
  arena();
  const int n = 3, c = 3, m = 9;
  std::mt19937 g(5);
  const Mat H = symmetric(g, n), R = dmt::random_orthogonal(g, n), JH = dmt::random_matrix(g, m, c + n);
  const Mat e = dmt::random_matrix(g, n, 1, 0.4, 1.5);
  auto u = [&](const std::vector<double>& x) {
    double a = 0, s1 = 0;
    for (int i = 0; i < n; ++i) {
      double Hii = H[i * (n + 1)];
      for (int p = 0; p < c + n; ++p) Hii += x[p] * JH[p * m + i * (n + 1)];
      const double w = -0.5 / (e[i] + x[c + i]);
      a += w * Hii;
      s1 += w;
    }
    return a / s1;
  };
  Mat uK(c + 1, 0.0), ue(n + 1, 0.0);
  qm_t_UXa1iin(uK.data(), ue.data(), H.data(), JH.data(), JH.data() + c * m, R.data(), e.data(), n);
  const double h = 1e-5;
  for (int p = 0; p < c + n; ++p) {
    std::vector<double> xp(c + n, 0.0), xm(c + n, 0.0);
    xp[p] = h;
    xm[p] = -h;
    EXPECT_NEAR(p < c ? uK[p] : ue[p - c], (u(xp) - u(xm)) / (2 * h), 1e-9) << p;
  }
  EXPECT_EQ(uK.back(), 0.0);
  EXPECT_EQ(ue.back(), 0.0);
}

}  // namespace
}  // namespace qv
