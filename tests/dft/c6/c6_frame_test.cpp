// The C6 frame: the pair sums over 64-point block pairs against a plain
// double loop over all pairs written from the model definitions (n = 0, 1,
// 64, 65, 129, points with zero amplitude among them), their nuclear
// derivatives against central differences of the quantity they
// differentiate, the response sums against differences of the potential
// (and over turned columns against the full sums, to the bit), the
// molecular C6 coefficient, the four-lane sums against the scalar loop,
// and the distribution print.
#include "dft/c6/c6_frame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dft/c6/c6_models.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

struct Model {
  int type, kernel;
  const char* what;
};
const Model kModels[] = {{1, 0, "model 1"},          {2, 0, "model 2 kernel 0"}, {2, 1, "model 2 kernel 1"},
                         {2, 2, "model 2 kernel 2"}, {2, 8, "model 2 kernel 8"}, {2, 3, "model 2 kernel 3"},
                         {3, 0, "model 3"},          {4, 4, "model 4"}};
constexpr double kA = 4.0;  // damping length

// The three atoms' centres.
constexpr double kCentre[3][3] = {{0, 0, 0}, {2.5, 0.3, -0.4}, {-0.7, 2.1, 1.2}};

// Points on three atoms with quantities in the ranges the models produce;
// every seventh point has a zero amplitude.
struct Points {
  int n, natom = 3;
  std::vector<double> q, x;
  std::vector<int> atom;
};
Points points(int n, int t, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  Points p;
  p.n = n;
  p.q.resize(static_cast<size_t>(n) * t);
  p.x.resize(3L * n);
  p.atom.resize(n);
  for (int i = 0; i < n; ++i) {
    p.atom[i] = i % 3;
    for (int k = 0; k < 3; ++k) p.x[3 * i + k] = kCentre[i % 3][k] + 3.0 * (u(g) - 0.5);
    double* q = p.q.data() + static_cast<size_t>(i) * t;
    const double amp = i % 7 == 3 ? 0.0 : 0.05 + u(g);
    if (t == 1) q[0] = amp;
    if (t == 2) q[0] = amp, q[1] = 0.5 + 2.0 * u(g);
    if (t == 3) q[0] = amp, q[1] = 0.5 + u(g), q[2] = 1.0 + 2.0 * u(g);
    if (t == 4) {
      const double v = 0.05 + 0.3 * u(g);
      q[0] = amp, q[1] = amp * v, q[2] = amp * std::sqrt(v), q[3] = amp * std::pow(v, -0.75);
    }
  }
  return p;
}

// The pair energy at pair factor 1 from the model definitions.
double pair(const Model& m, const double* qi, const double* qj, const double* xi, const double* xj) {
  const double r2 = (xi[0] - xj[0]) * (xi[0] - xj[0]) + (xi[1] - xj[1]) * (xi[1] - xj[1]) +
                    (xi[2] - xj[2]) * (xi[2] - xj[2]);
  const double c = kA * kA;
  if (m.type == 1) return -qi[0] * qj[0] / std::pow(r2 + c, 3);
  if (m.type == 3) {
    const double gi = qi[1] * r2 + qi[2], gj = qj[1] * r2 + qj[2];
    return -1.5 * qi[0] * qj[0] / (gi * gj * (gi + gj));
  }
  if (m.type == 4) {
    const double D = r2 + c, y = c / D, b = -0.75 / (D * D * D);
    return b * ((1 + 3 * y - 8 * y * y) * qi[0] * qj[0] + (y * y - 1.5 * y) * (qi[0] * qj[1] + qi[1] * qj[0]) +
                2.8 * y * y * qi[2] * qj[2] + 3.2 * y * y * qi[3] * qj[3]);
  }
  const double a = qi[1], b = qj[1];
  double K;
  switch (m.kernel) {
    case 0: {
      const double hi = 1 + a * r2, hj = 1 + b * r2;
      K = -1.5 / (hi * hj * (hi + hj));
      break;
    }
    case 1: {
      const double hi = r2 + a, hj = r2 + b;
      K = -1.5 / (hi * hj * (hi + hj));
      break;
    }
    case 2:
      K = -0.75 / std::pow(r2 + 0.5 * (a + b), 3);
      break;
    case 8: {
      const double S = std::cbrt(4.5 * M_PI) / (a + b), y = S * r2;
      // e^-y sum_(k >= 3) y^(k-3)/k! below 1, where the closed form cancels.
      double F = (1 - std::exp(-y) * (1 + y + y * y / 2)) / (y * y * y);
      if (y < 1.0) {
        double term = 1.0 / 6, sum = 0.0;
        for (int k = 3; k < 40; ++k, term *= y / k) sum += term;
        F = std::exp(-y) * sum;
      }
      K = -0.75 * S * S * S * F;
      break;
    }
    default: {
      const double t = 1 / (r2 + c), mm = 0.5 * (a + b), P = a * b;
      K = -0.75 * (std::pow(t, 3) + 3 * (c - mm) * std::pow(t, 4) +
                   (2.8 * c * std::sqrt(P) + 3.2 * std::pow(c, 3.5) * std::pow(P, -0.75) + 2 * mm * c - 8 * c * c) *
                       std::pow(t, 5));
    }
  }
  return qi[0] * qj[0] * K;
}

// E = sum_(i < j) E_ij + (1/2) sum_i E_ii over points with a positive amplitude.
double reference_energy(const Model& m, const double* q, const double* x, int n) {
  const int t = m.type;
  double e = 0.0;
  for (int i = 0; i < n; ++i) {
    if (!(q[i * t] > 0.0)) continue;
    for (int j = i; j < n; ++j) {
      if (!(q[j * t] > 0.0)) continue;
      e += (i == j ? 0.5 : 1.0) * pair(m, q + i * t, q + j * t, x + 3 * i, x + 3 * j);
    }
  }
  return e;
}

double energy_of(const Model& m, const std::vector<double>& u, const std::vector<double>& q, int n) {
  double e = 0;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < (m.type == 1 || m.type == 4 ? m.type : 1); ++k) e += q[i * m.type + k] * u[i * m.type + k];
  return 0.5 * e;
}

class C6Frame : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, 16u << 20, 0); }
};

TEST_F(C6Frame, PairSumsVisitEveryPairOnce) {
  for (const Model& m : kModels)
    for (int n : {0, 1, 64, 65, 129}) {
      const Points p = points(n, m.type, 11 + n);
      std::vector<double> u(static_cast<size_t>(n) * m.type, 0.0);
      c6_E_n2(u.data(), p.q.data(), p.x.data(), n, m.type, m.kernel, kA);
      const double e = energy_of(m, u, p.q, n), ref = reference_energy(m, p.q.data(), p.x.data(), n);
      EXPECT_NEAR(e, ref, 1e-12 * std::fabs(ref) + 1e-300) << m.what << " n " << n;
      // The response form gives the same potential.
      std::vector<double> uv(static_cast<size_t>(n) * m.type, 0.0), aux(static_cast<size_t>(n) * 6, 0.0);
      c6_Ev_n2(uv.data(), aux.data(), p.q.data(), p.x.data(), n, m.type, kA, m.kernel);
      if (m.type != 1) {
        for (size_t k = 0; k < u.size(); ++k) EXPECT_NEAR(uv[k], u[k], 1e-13 * std::fabs(u[k]) + 1e-300) << m.what;
      }
    }
}

TEST_F(C6Frame, PotentialIsTheDerivativeOfTheEnergy) {
  for (const Model& m : kModels) {
    const int n = 9, t = m.type;
    Points p = points(n, t, 5);
    std::vector<double> u(static_cast<size_t>(n) * t, 0.0);
    c6_E_n2(u.data(), p.q.data(), p.x.data(), n, t, m.kernel, kA);
    for (int i = 0; i < n; ++i) {
      if (!(p.q[i * t] > 0.0)) continue;
      for (int k = 0; k < t; ++k) {
        std::vector<double> qq = p.q;
        const double h = 1e-5 * std::fabs(qq[i * t + k]);
        qq[i * t + k] += h;
        const double ep = reference_energy(m, qq.data(), p.x.data(), n);
        qq[i * t + k] -= 2 * h;
        const double em = reference_energy(m, qq.data(), p.x.data(), n);
        EXPECT_NEAR(u[i * t + k], (ep - em) / (2 * h), 1e-7 * std::fabs(u[i * t]) + 1e-12) << m.what << " " << i << k;
      }
    }
  }
}

std::vector<double> moved(const Points& p, int c, double h) {
  std::vector<double> y = p.x;
  for (int i = 0; i < p.n; ++i)
    if (p.atom[i] == c / 3) y[3 * i + c % 3] += h;
  return y;
}

// Gradient, Hessian and the nuclear derivative of the potential, all at fixed q.
TEST_F(C6Frame, NuclearDerivativesAreCentralDifferences) {
  for (const Model& m : kModels) {
    const int n = 70, t = m.type;
    const Points p = points(n, t, 3);
    const long nc = 3L * p.natom;
    std::vector<double> u(n * t, 0.0), g(nc, 0.0), dudR(n * nc * t, 0.0), dudR2(n * nc * t, 0.0),
        hess(nc * (nc + 1) / 2, 0.0);
    c6_Ex_n2(u.data(), g.data(), p.q.data(), p.x.data(), p.atom.data(), n, kA, t, m.kernel);
    c6_Exy_n2(dudR.data(), hess.data(), p.q.data(), p.x.data(), p.atom.data(), n, kA, p.natom, t, m.kernel, nullptr);
    c6_Eux_n2(dudR2.data(), p.q.data(), p.x.data(), p.atom.data(), n, p.natom, kA, t, m.kernel, nullptr);
    double gbig = 0, hbig = 0;
    for (double v : g) gbig = std::max(gbig, std::fabs(v));
    for (double v : hess) hbig = std::max(hbig, std::fabs(v));
    const double h = 1e-4;
    for (long c = 0; c < nc; ++c) {
      const std::vector<double> xp = moved(p, static_cast<int>(c), h), xm = moved(p, static_cast<int>(c), -h);
      const double num = (reference_energy(m, p.q.data(), xp.data(), n) - reference_energy(m, p.q.data(), xm.data(), n)) /
                         (2 * h);
      EXPECT_NEAR(g[c], num, 1e-7 * gbig) << m.what << " coordinate " << c;
      std::vector<double> up(n * t, 0.0), um(n * t, 0.0), gp(nc, 0.0), gm(nc, 0.0);
      c6_Ex_n2(up.data(), gp.data(), p.q.data(), xp.data(), p.atom.data(), n, kA, t, m.kernel);
      c6_Ex_n2(um.data(), gm.data(), p.q.data(), xm.data(), p.atom.data(), n, kA, t, m.kernel);
      for (long r = 0; r < nc; ++r)
        EXPECT_NEAR(hess[r >= c ? r * (r + 1) / 2 + c : c * (c + 1) / 2 + r], (gp[r] - gm[r]) / (2 * h), 1e-6 * hbig)
            << m.what << " " << r << " " << c;
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < t; ++k) {
          // Model 1's gradient form has no screening of zero amplitudes; its potential does.
          if (!(p.q[i * t] > 0.0) && t != 1) continue;
          const double d = dudR[(i * nc + c) * t + k];
          EXPECT_NEAR(d, (up[i * t + k] - um[i * t + k]) / (2 * h), 1e-6 * (std::fabs(d) + 1e-3))
              << m.what << " point " << i << " coordinate " << c;
          EXPECT_NEAR(dudR2[(i * nc + c) * t + k], d, 1e-14 * std::fabs(d)) << m.what;
        }
    }
  }
}

// The turned columns: each column moves the points along a fixed linear
// field (e_k for the points of an atom, or e_k x r, r the point's offset
// from its atom's centre), so the Hessian over them is the second
// derivative of the energy along the fields and dudR the derivative of the
// potential; the gradient along a field is the per-point gradient (every
// point its own owner) projected on it. Pairs of one atom count here.
TEST_F(C6Frame, TurnedColumnsAreCentralDifferences) {
  for (const Model& m : kModels) {
    const int n = 70, t = m.type;
    const Points p = points(n, t, 3);
    const long nc = 6L * p.natom;
    std::vector<double> off(3L * n);
    std::vector<int> self(n);
    for (int i = 0; i < n; ++i) {
      self[i] = i;
      for (int k = 0; k < 3; ++k) off[3 * i + k] = p.x[3 * i + k] - kCentre[p.atom[i]][k];
    }
    // The field of column c at every point.
    auto field = [&](long c) {
      std::vector<double> v(3L * n, 0.0);
      const int atom = static_cast<int>(c % (3L * p.natom) / 3), k = static_cast<int>(c % 3);
      for (int i = 0; i < n; ++i) {
        if (p.atom[i] != atom) continue;
        const double* r = &off[3 * i];
        const double turn[3][3] = {{0.0, -r[2], r[1]}, {r[2], 0.0, -r[0]}, {-r[1], r[0], 0.0}};
        for (int d = 0; d < 3; ++d) v[3 * i + d] = c < 3L * p.natom ? (d == k ? 1.0 : 0.0) : turn[k][d];
      }
      return v;
    };
    std::vector<std::vector<double>> fields;
    for (long c = 0; c < nc; ++c) fields.push_back(field(c));
    std::vector<double> dudR(n * nc * t, 0.0), dudR2(n * nc * t, 0.0), hess(nc * (nc + 1) / 2, 0.0);
    c6_Exy_n2(dudR.data(), hess.data(), p.q.data(), p.x.data(), p.atom.data(), n, kA, p.natom, t, m.kernel,
              off.data());
    c6_Eux_n2(dudR2.data(), p.q.data(), p.x.data(), p.atom.data(), n, p.natom, kA, t, m.kernel, off.data());
    double hbig = 0;
    for (double v : hess) hbig = std::max(hbig, std::fabs(v));
    const double h = 2.5e-5;
    for (long c = 0; c < nc; ++c) {
      std::vector<double> xp = p.x, xm = p.x;
      for (long k = 0; k < 3L * n; ++k) {
        xp[k] += h * fields[c][k];
        xm[k] -= h * fields[c][k];
      }
      std::vector<double> up(n * t, 0.0), um(n * t, 0.0), gp(3L * n, 0.0), gm(3L * n, 0.0);
      c6_Ex_n2(up.data(), gp.data(), p.q.data(), xp.data(), self.data(), n, kA, t, m.kernel);
      c6_Ex_n2(um.data(), gm.data(), p.q.data(), xm.data(), self.data(), n, kA, t, m.kernel);
      for (long r = 0; r < nc; ++r) {
        double d = 0.0;
        for (long k = 0; k < 3L * n; ++k) d += (gp[k] - gm[k]) * fields[r][k];
        EXPECT_NEAR(hess[r >= c ? r * (r + 1) / 2 + c : c * (c + 1) / 2 + r], d / (2 * h), 1e-6 * hbig)
            << m.what << " " << r << " " << c;
      }
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < t; ++k) {
          if (!(p.q[i * t] > 0.0) && t != 1) continue;
          const double d = dudR[(i * nc + c) * t + k];
          EXPECT_NEAR(d, (up[i * t + k] - um[i * t + k]) / (2 * h), 1e-6 * (std::fabs(d) + 1e-3))
              << m.what << " point " << i << " column " << c;
          EXPECT_NEAR(dudR2[(i * nc + c) * t + k], d, 1e-14 * (std::fabs(d) + 1e-3)) << m.what;
        }
    }
  }
}

// The response sums: the change of the potential along dq (m columns) is the
// directional derivative of the potential; models 2 and 3 add their self
// curvature from c6_Ev_n2.
TEST_F(C6Frame, ResponseIsTheChangeOfThePotential) {
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> ud(-1.0, 1.0);
  for (const Model& m : kModels) {
    const int n = 67, t = m.type, cols = 3;
    const Points p = points(n, t, 7);
    std::vector<double> dq(static_cast<size_t>(n) * cols * t), du(dq.size(), 0.0), aux(n * 6, 0.0), u(n * t, 0.0);
    // Points without amplitude take no part in the energy sums: no change there.
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < cols * t; ++k) dq[static_cast<size_t>(i) * cols * t + k] = p.q[i * t] > 0 ? ud(gen) : 0.0;
    c6_Eu_n2(du.data(), dq.data(), p.q.data(), p.x.data(), n, cols, kA, t, m.kernel, nullptr, 0);
    c6_Ev_n2(u.data(), aux.data(), p.q.data(), p.x.data(), n, t, kA, m.kernel);
    for (int c = 0; c < cols; ++c) {
      const double h = 1e-6;
      std::vector<double> qp = p.q, qm = p.q;
      for (int i = 0; i < n; ++i)
        for (int k = 0; k < t; ++k) {
          qp[i * t + k] += h * dq[(i * cols + c) * t + k];
          qm[i * t + k] -= h * dq[(i * cols + c) * t + k];
        }
      std::vector<double> up(n * t, 0.0), um(n * t, 0.0);
      c6_E_n2(up.data(), qp.data(), p.x.data(), n, t, m.kernel, kA);
      c6_E_n2(um.data(), qm.data(), p.x.data(), n, t, m.kernel, kA);
      for (int i = 0; i < n; ++i) {
        if (!(p.q[i * t] > 0.0)) continue;
        const double* d = &dq[(i * cols + c) * t];
        double y[4];
        for (int k = 0; k < t; ++k) y[k] = du[(i * cols + c) * t + k];
        if (t == 2) {
          const double* s = &aux[3 * i];
          y[0] += s[0] * d[0] + s[1] * d[1];
          y[1] += s[1] * d[0] + s[2] * d[1];
        } else if (t == 3) {
          const double* s = &aux[6 * i];
          const double S[3][3] = {{s[0], s[1], s[3]}, {s[1], s[2], s[4]}, {s[3], s[4], s[5]}};
          for (int a = 0; a < 3; ++a) y[a] += S[a][0] * d[0] + S[a][1] * d[1] + S[a][2] * d[2];
        }
        for (int k = 0; k < t; ++k)
          EXPECT_NEAR(y[k], (up[i * t + k] - um[i * t + k]) / (2 * h), 1e-6 * (std::fabs(y[k]) + std::fabs(y[0])) + 1e-9)
              << m.what << " point " << i << " column " << c << " quantity " << k;
      }
    }
  }
}

// The response sums over turned columns (dense first columns, then 3 per
// atom, zero at a point but for its own atom's) skip those zeros: every
// entry the same to the bit as the full sums over all columns.
TEST_F(C6Frame, TurnedColumnsSkipTheZerosOfOtherAtoms) {
  std::mt19937 gen(23);
  std::uniform_real_distribution<double> ud(-1.0, 1.0);
  for (const Model& m : kModels)
    for (const int dense : {0, 2}) {
      const int n = 67, t = m.type, cols = dense + 9;
      const Points p = points(n, t, 11);
      std::vector<double> dq(static_cast<size_t>(n) * cols * t, 0.0), full(dq.size(), 0.0), skip(dq.size(), 0.0);
      for (int i = 0; i < n; ++i)
        for (int c = 0; c < cols; ++c) {
          if (c >= dense && (c - dense) / 3 != p.atom[i]) continue;
          for (int k = 0; k < t; ++k) dq[(static_cast<size_t>(i) * cols + c) * t + k] = ud(gen);
        }
      c6_Eu_n2(full.data(), dq.data(), p.q.data(), p.x.data(), n, cols, kA, t, m.kernel, nullptr, 0);
      c6_Eu_n2(skip.data(), dq.data(), p.q.data(), p.x.data(), n, cols, kA, t, m.kernel, p.atom.data(), dense);
      int differ = 0, nonzero = 0;
      for (size_t k = 0; k < full.size(); ++k) {
        differ += std::memcmp(&full[k], &skip[k], sizeof(double)) != 0;
        nonzero += full[k] != 0.0;
      }
      EXPECT_EQ(differ, 0) << m.what << " dense " << dense;
      EXPECT_GT(nonzero, static_cast<int>(full.size()) / 2) << m.what;
    }
}

// The molecular C6 coefficient: -(sum q)^2 (model 1), -0.75 (sum q0)^2
// (model 4, model 2 with a kernel other than 0), the double sums of the
// R^-6 coefficients (model 2 kernel 0, model 3); n = 0 gives 0 or leaves it.
TEST_F(C6Frame, MolecularC6Coefficient) {
  for (const Model& m : kModels) {
    const int n = 100, t = m.type;
    const Points p = points(n, t, 9);
    double c6 = 0.0, ref = 0.0, s = 0.0;
    c6_C_n2(&c6, p.q.data(), n, t, m.kernel);
    for (int i = 0; i < n; ++i) s += p.q[i * t];
    if (t == 1) ref = -s * s;
    if (t == 4 || (t == 2 && m.kernel != 0)) ref = -0.75 * s * s;
    if (t == 3 || (t == 2 && m.kernel == 0))
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
          const double a = p.q[i * t], b = p.q[j * t], wi = p.q[i * t + 1], wj = p.q[j * t + 1];
          if (a > 0 && b > 0) ref += -1.5 * a * b / (wi * wj * (wi + wj));
        }
    EXPECT_NEAR(c6, ref, 1e-12 * std::fabs(ref)) << m.what;
    // Two copies far apart: the cross energy times R^6 tends to C6.
    const double R = 3000.0;
    double cross = 0.0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        if (!(p.q[i * t] > 0 && p.q[j * t] > 0)) continue;
        const double xj[3] = {p.x[3 * j], p.x[3 * j + 1], p.x[3 * j + 2] + R};
        cross += pair(m, &p.q[i * t], &p.q[j * t], &p.x[3 * i], xj);
      }
    EXPECT_NEAR(cross * std::pow(R, 6), ref, 2e-3 * std::fabs(ref)) << m.what;
    double empty = 7.0;
    c6_C_n2(&empty, p.q.data(), 0, t, m.kernel);
    EXPECT_EQ(empty, (t == 3 || (t == 2 && m.kernel == 0)) ? 7.0 : 0.0) << m.what;
  }
}

// Model 3's four-lane sums against the scalar loop over the same pairs:
// blocks with fewer than four positive points, a multiple of four, zero
// amplitudes inside a diagonal block.
TEST_F(C6Frame, FourLaneSumsMatchTheScalarLoop) {
  for (int n : {3, 8, 13, 64, 100}) {
    Points p = points(n, 3, 21 + n);
    if (n == 8)
      for (int i = 0; i < n; ++i) p.q[3 * i] = 0.1 + i;  // all positive: two full groups
    std::vector<double> u(3 * n, 0.0), us(3 * n, 0.0), g(9, 0.0), gs(9, 0.0), F(3);
    c6_Ex_n2(u.data(), g.data(), p.q.data(), p.x.data(), p.atom.data(), n, 0.0, 3, 0);
    for (int j = 0; j < n; ++j) {
      if (!(p.q[3 * j] > 0)) continue;
      for (int i = 0; i <= j; ++i) {
        if (!(p.q[3 * i] > 0)) continue;
        c6_3_fxij(&us[3 * i], &us[3 * j], F.data(), &p.q[3 * i], &p.q[3 * j], &p.x[3 * i], i == j ? -0.75 : -1.5,
                  &p.x[3 * j]);
        for (int k = 0; k < 3; ++k) {
          gs[3 * p.atom[i] + k] += F[k];
          gs[3 * p.atom[j] + k] -= F[k];
        }
      }
    }
    for (int k = 0; k < 3 * n; ++k) EXPECT_NEAR(u[k], us[k], 1e-13 * (std::fabs(us[k]) + 1)) << n << " " << k;
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(g[k], gs[k], 1e-12) << n << " " << k;
    std::vector<double> ue(3 * n, 0.0);
    c6_E_n2(ue.data(), p.q.data(), p.x.data(), n, 3, 0, 0.0);
    for (int k = 0; k < 3 * n; ++k) EXPECT_NEAR(ue[k], u[k], 1e-14 * (std::fabs(u[k]) + 1));
  }
}

// Points of one atom: the potential fills, the gradient and Hessian stay 0.
TEST_F(C6Frame, OneAtomHasNoNuclearForce) {
  for (const Model& m : kModels) {
    Points p = points(20, m.type, 4);
    for (int& a : p.atom) a = 1;
    std::vector<double> u(20 * m.type, 0.0), g(9, 0.0), dudR(20 * 9 * m.type, 0.0), hess(45, 0.0);
    c6_Ex_n2(u.data(), g.data(), p.q.data(), p.x.data(), p.atom.data(), 20, kA, m.type, m.kernel);
    c6_Exy_n2(dudR.data(), hess.data(), p.q.data(), p.x.data(), p.atom.data(), 20, kA, 3, m.type, m.kernel, nullptr);
    for (double v : g) EXPECT_NEAR(v, 0.0, 1e-14) << m.what;
    for (double v : hess) EXPECT_EQ(v, 0.0) << m.what;
    double big = 0;
    for (double v : u) big = std::max(big, std::fabs(v));
    EXPECT_GT(big, 0.0);
    for (double v : dudR) EXPECT_NEAR(v, 0.0, 1e-12) << m.what;
  }
}

TEST(C6Print, LogarithmicHistogram) {
  // Values 1, 0.9 (same bin), 0.4 and 0.1 with weights; 2 bins per octave.
  const double pairs[] = {1.0, 1.0, 0.5, 0.9, 0.25, 0.4, 0.125, 0.1, 0.0, 5.0};
  testing::internal::CaptureStdout();
  c6_print_p(pairs, 5, 2, 128);
  const std::string out = testing::internal::GetCapturedStdout();
  // Top edge 1, bin j below g 2^(-j/2): 1 and 0.9 in bin 0, 0.4 in bin 2,
  // 0.1 in bin 6; empty bins between them are printed, none beyond.
  const std::string expect = "\n"
                             "    0.1250000000     0.12500000\n"
                             "    0.1767766953     0.00000000\n"
                             "    0.2500000000     0.00000000\n"
                             "    0.3535533906     0.00000000\n"
                             "    0.5000000000     0.25000000\n"
                             "    0.7071067812     0.00000000\n"
                             "    1.0000000000     1.50000000\n"
                             "\n";
  EXPECT_EQ(out, expect);
  testing::internal::CaptureStdout();
  c6_print_p(pairs, 0, 2, 128);
  c6_print_p(pairs + 8, 1, 2, 128);  // weight 0 only: nothing
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // One value at every point (a capped frequency): the top edge may round
  // just below it; all the weight lands in one printed bin all the same.
  for (double v : {16.0, 3.0, 0.7, 1e-3, 5.5, 4.0}) {
    const double same[] = {0.5, v, 0.25, v, 0.25, v};
    testing::internal::CaptureStdout();
    c6_print_p(same, 3, 16, 128);
    std::istringstream lines(testing::internal::GetCapturedStdout());
    double edge = 0.0, content = 0.0, total = 0.0;
    int printed = 0;
    while (lines >> edge >> content) {
      total += content;
      ++printed;
    }
    EXPECT_EQ(printed, 1) << v;
    EXPECT_EQ(total, 1.0) << v;
    EXPECT_NEAR(edge, v, v * 0.05) << v;
  }
  double lo, hi;
  c6_d2max(&lo, &hi, pairs, 5, 0.2);
  EXPECT_EQ(hi, 1.0);
  EXPECT_EQ(lo, 0.4);
  double bins[8];
  c6_d2log(bins, pairs, 8, 5, std::log(2.0) / 2, 1.0, 0.0);
  EXPECT_EQ(bins[0], 1.5);
  EXPECT_EQ(bins[2], 0.25);
  EXPECT_EQ(bins[6], 0.125);
}

TEST_F(C6Frame, FrameChecksPrintSmallDifferences) {
  for (const Model& m : {kModels[0], kModels[1], kModels[6], kModels[7]}) {
    Points p = points(10, m.type, 8);
    // Every amplitude positive: model 1's potential screens zero amplitudes,
    // its nuclear derivative does not.
    for (int i = 0; i < p.n; ++i) p.q[i * m.type] = 0.2 + 0.1 * i;
    testing::internal::CaptureStdout();
    c6_Ex_n2_test(p.q.data(), p.x.data(), p.atom.data(), p.n, p.natom, m.type, kA, m.kernel);
    c6_Eux_n2_test(p.q.data(), p.x.data(), p.atom.data(), p.n, p.natom, m.type, kA, m.kernel);
    c6_Exy_n2_test(p.q.data(), p.x.data(), p.atom.data(), p.n, p.natom, m.type, kA, m.kernel);
    const std::string out = testing::internal::GetCapturedStdout();
    int found = 0;
    for (size_t at = out.find("Ex("); at != std::string::npos; at = out.find("Ex(", at + 1), ++found) {
      const size_t open = out.find('(', out.find('=', at));
      EXPECT_LT(std::fabs(std::stod(out.substr(open + 1))), 1e-8) << m.what << "\n" << out;
    }
    EXPECT_EQ(found, 9);
    for (size_t at = out.find("u("); at != std::string::npos; at = out.find("u(", at + 1)) {
      const size_t open = out.find('(', at + 5);
      EXPECT_LT(std::fabs(std::stod(out.substr(open + 1))), 1e-8) << m.what << "\n" << out;
    }
    for (size_t at = out.find("max="); at != std::string::npos; at = out.find("max=", at + 1))
      EXPECT_LT(std::stod(out.substr(at + 4)), 1e-8) << m.what << "\n" << out;
    // c6_vvi with the potential (1e6, 1e5, 2e5): differences relative to that scale.
    const double pd[4] = {0.12, 0.05, -0.08, 0.03}, par[5] = {0.0093, 5.9, 0, 4.0, 1.3853985113968192};
    testing::internal::CaptureStdout();
    c6_vvi_test(pd, par, m.type, 1);
    const std::string vv = testing::internal::GetCapturedStdout();
    const size_t at = vv.find("max="), first = vv.find('\n') + 1;
    ASSERT_NE(at, std::string::npos) << vv;
    double big = 0;
    std::istringstream matrix(vv.substr(first, at - first));
    for (double v; matrix >> v;) big = std::max(big, std::fabs(v));
    EXPECT_LT(std::stod(vv.substr(at + 4)), 1e-6 * big) << m.what << "\n" << vv;
  }
}

}  // namespace
}  // namespace qv
