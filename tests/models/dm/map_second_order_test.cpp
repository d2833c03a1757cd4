// Second-order forms of the dd1 map: every form against central
// differences of the first-order form it differentiates, the atomic stage
// re-solved at every moved state and the pair axes re-projected after every
// move of a coordinate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_fdd1.hpp"
#include "models/dm/dd1/dm_fdd1_inv2.hpp"
#include "models/dm/dd1/dm_t0x.hpp"
#include "models/dm/dd1/dm_tadd1.hpp"
#include "models/dm/dd1/dm_tdd1.hpp"
#include "models/dm/density_optimisation/dm_fdd1_opt.hpp"
#include "models/dm/dm_fixture.hpp"
#include "models/dm/electronic/dm_b1.hpp"

namespace qv {
namespace {

// Tests the second-order derivatives of the dd1 map in its layers: the atomic stage that solves
// for angles and blocks, the pair update that uses them, and the map that chains both. State
// supplies a seeded five-atom molecule with a solve for the atomic stage and a joint move of
// positions and axes; Update adds free blocks and angles, so the pair update can be differentiated
// without a solve. The derivative tests evaluate one analytic form, then rebuild its lower-order
// counterpart at displaced states in a lambda. The check-routine tests parse captured text and
// compare both the values and the number of matches.
bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol * (1 + std::fabs(b)); }

// Step of the first differences. For values of order one the truncation is of order kH^2 = 1e-8
// and the rounding near 1e-16 / 1e-4 = 1e-12, both below the 1e-6 tolerance.
constexpr double kH = 1e-4;

class DmMapSecondOrder : public ::testing::Test {
 protected:
  void SetUp() override { test::dm_arena(); }
};

// A molecule of one- and four-orbital atoms with a solved atomic stage.
struct State {
  // The nonzero codes give n1 = 3 angles and h = 3 * 10 + 2 * 1 = 32 block entries. The five atoms
  // form ten pairs, three of them between four-orbital atoms, so L = 10 + 3 * 3 = 19; with 15
  // coordinates a packed Hessian has 120 entries.
  std::vector<int32_t> codes = {1, 0, 1, 1, 0};
  std::vector<double> xyz = {0.0, 0.0, 0.0, 1.1, 0.3, -0.2, -0.4, 1.4, 0.5, 0.9, 2.1, -0.7, -1.3, -0.6, 0.9};
  int n = 5;
  DmDd1Sizes z;
  // The inputs split by layer: target, one value per atom, belongs to the atomic stage; bond,
  // pairw and consts belong to the pair update; atomw is passed to both.
  std::vector<double> d, axes, bond, pairw, atomw, consts = {1.3, 1.1, 0.9}, target = {4.0, 1.0, 4.3, 3.8, 0.9};
  // y, yP and yphi are fixed weights over the pair variables, the block entries and the angles.
  // They contract a vector output to one number, so its second derivative over the coordinates is
  // a single Hessian.
  std::vector<double> y, yP, yphi, dbond;
  State() {
    z = dm_dd1_sizes(codes.data(), n);
    axes.resize(z.axes);
    dm_x0b1(axes.data(), xyz.data(), codes.data(), n);
    std::mt19937 g(43);
    std::uniform_real_distribution<double> u(0.05, 0.3), s(-1, 1);
    test::add_random_pairs(d, codes, n, g, u);
    for (int k = 0; k < z.Lb; ++k) {
      bond.push_back(2.3 + 0.1 * k);
      pairw.push_back(0.8 + 0.05 * k);
    }
    atomw.assign(n, 0.3);
    for (int m = 0; m < z.n1; ++m) atomw.insert(atomw.end(), {0.3, -0.5, std::sqrt(0.75)});
    for (int k = 0; k < z.L; ++k) y.push_back(s(g));
    for (int k = 0; k < z.h; ++k) yP.push_back(s(g));
    for (int k = 0; k < z.n1; ++k) yphi.push_back(s(g));
    // Row c of dbond is the assumed change of all Lb bond values with coordinate c. It is random
    // and unrelated to xyz; the tests that use it shift bond by the same rows, which keeps both
    // sides of the comparison consistent.
    for (int k = 0; k < 3 * n * z.Lb; ++k) dbond.push_back(0.2 * s(g));
  }
  // The atomic stage solved at positions x (axes ax) from the usual start.
  void solve(std::vector<double>& ang, std::vector<double>& P, const std::vector<double>& x,
             const std::vector<double>& ax) const {
    // Angles and P are reset each time, so a solve does not depend on what the buffers held. It
    // reads this object's d, and x and ax must belong together, as moved makes them.
    ang.resize(2 * z.n1);
    P.assign(z.h, 0.0);
    dm_c0a(ang.data(), z.n1, -0.5);
    dm_atdd1(ang.data(), P.data(), d.data(), target.data(), ax.data(), x.data(), atomw.data(), codes.data(), n);
  }
  // Positions and axes with coordinate c moved by t.
  void moved(std::vector<double>& x, std::vector<double>& ax, int c, double t) const {
    // The projection starts from the stored axes each time, so the two sides of a difference are
    // single moves by t and -t from one reference and not a chain of moves.
    x = xyz;
    ax = axes;
    x[c] += t;
    dm_x1b1(ax.data(), x.data(), codes.data(), n);
  }
};

// Hessians against second differences of the contraction, the axes
// re-projected from the unmoved ones (the construction the Hessians follow).
TEST_F(DmMapSecondOrder, AtomicStageHessian) {
  // The scalar is yP contracted with the solved blocks plus yphi times the solved angles. Its
  // Hessian has to include how the solution shifts when the atoms move, because value solves anew
  // at each displaced geometry.
  const State m;
  const int N = 3 * m.n;
  std::vector<double> ang, P;
  m.solve(ang, P, m.xyz, m.axes);
  std::vector<double> H(N * (N + 1) / 2, 0.0);
  dm_atdd1h(H.data(), m.yphi.data(), m.yP.data(), ang.data(), P.data(), m.d.data(), m.target.data(), m.axes.data(),
            m.xyz.data(), m.atomw.data(), m.codes.data(), m.n);
  // Entries 0, 2, 5 and 9 of a packed four-orbital block are its diagonal and have weight one; the
  // other six appear twice in the full symmetric matrix and have weight two. The weights add up to
  // 16 elements.
  const double f[10] = {1, 2, 1, 2, 2, 1, 2, 2, 2, 1};
  auto value = [&](const std::vector<double>& x) {
    std::vector<double> ax = m.axes, a, p;
    dm_x1b1(ax.data(), x.data(), m.codes.data(), m.n);
    m.solve(a, p, x, ax);
    double v = 0;
    // o walks through the packed blocks by 1 or 10, and k through the angles, which exist for
    // four-orbital atoms only. The atoms start at o = 0, 10, 11, 21 and 31.
    for (int at = 0, o = 0, k = 0; at < m.n; ++at) {
      if (m.codes[at] == 0) {
        v += m.yP[o] * p[o];
        o += 1;
        continue;
      }
      for (int e = 0; e < 10; ++e) v += f[e] * m.yP[o + e] * p[o + e];
      // a holds each angle as a pair, x part first, and atan2 turns it back into the angle. The
      // differences are valid only while no angle crosses the jump at plus or minus pi between the
      // displaced states.
      v += m.yphi[k] * std::atan2(a[2 * k + 1], a[2 * k]);
      o += 10;
      ++k;
    }
    return v;
  };
  // Ten times kH, because the second difference divides by 4 h2^2 = 4e-6: an error of 1e-12 in
  // value becomes 2.5e-7, below the tolerance of 1e-5, while with kH it would become 2.5e-5.
  constexpr double h2 = 1e-3;
  double hmax = 0;
  for (int c = 0; c < N; ++c)
    for (int q = 0; q <= c; ++q) {
      double e[4];
      // Bit 0 of t sets the sign for c, bit 1 the sign for q. On the diagonal c = q the two moves
      // add or cancel, which gives shifts of 2 h2, 0, 0 and -2 h2 and still a plain second
      // difference.
      for (int t = 0; t < 4; ++t) {
        std::vector<double> x = m.xyz;
        x[c] += (t & 1) ? -h2 : h2;
        x[q] += (t & 2) ? -h2 : h2;
        e[t] = value(x);
      }
      const double fd = (e[0] - e[1] - e[2] + e[3]) / (4 * h2 * h2), hv = H[c * (c + 1) / 2 + q];
      hmax = std::fmax(hmax, std::fabs(hv));
      EXPECT_TRUE(near(hv, fd, 1e-5)) << c << "," << q << ": " << hv << " fd " << fd;
    }
  EXPECT_GT(hmax, 1e-2);
}

TEST_F(DmMapSecondOrder, BondValueGradientOverTheCoordinates) {
  const State m;
  const int N = 3 * m.n, Lb = m.z.Lb;
  std::vector<double> ang, P;
  m.solve(ang, P, m.xyz, m.axes);
  // Two cases: null in place of dbond holds the bond values fixed, otherwise they change with the
  // coordinates through dbond.
  for (const bool bonds : {false, true}) {
    // The fill of 7 makes the test require that dm_tadd1px writes its output and does not add to
    // it, since a leftover 7 would break the comparison.
    std::vector<double> Q(N * Lb, 7.0);
    dm_tadd1px(Q.data(), m.y.data(), m.d.data(), P.data(), ang.data(), m.bond.data(), bonds ? m.dbond.data() : nullptr,
               m.axes.data(), m.xyz.data(), m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
    // Repeats the whole chain at the displaced geometry: move, solve, shift the bond values, then
    // take the derivative over them. Without the solve the difference would leave out the response
    // of angles and blocks that Q has to contain.
    auto q = [&](int c, double t) {
      std::vector<double> x, ax, a, p, b = m.bond, out(Lb);
      m.moved(x, ax, c, t);
      m.solve(a, p, x, ax);
      if (bonds)
        for (int k = 0; k < Lb; ++k) b[k] += t * m.dbond[c * Lb + k];
      dm_tadd1p(out.data(), m.y.data(), m.d.data(), p.data(), a.data(), b.data(), ax.data(), x.data(), m.atomw.data(),
                m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
      return out;
    };
    for (int c = 0; c < N; ++c) {
      const std::vector<double> qp = q(c, kH), qm = q(c, -kH);
      for (int k = 0; k < Lb; ++k)
        EXPECT_TRUE(near(Q[c * Lb + k], (qp[k] - qm[k]) / (2 * kH), 1e-6)) << bonds << " " << c << "," << k;
    }
  }
}

// The pair update at a free state (d, F, angles) moved along (dd, dF, dphi).
struct Update : State {
  // F takes the place of the solved blocks and phi that of the solved angles, neither tied to d.
  // The State constructor has already run when Update's body starts, so z and d are set; the
  // angles are 1.8, 2.0 and 2.2.
  std::vector<double> F, phi, dd, dF, dphi;
  Update() {
    std::mt19937 g(47);
    std::uniform_real_distribution<double> u(0.05, 0.3), s(-1, 1);
    for (int k = 0; k < z.h; ++k) {
      F.push_back(u(g));
      dF.push_back(s(g));
    }
    for (int k = 0; k < z.L; ++k) dd.push_back(s(g));
    for (int k = 0; k < z.n1; ++k) {
      phi.push_back(1.8 + 0.2 * k);
      dphi.push_back(s(g));
    }
  }
  // The three outputs of dm_tydd1 (pair, block, angle parts) at t along the direction.
  std::vector<double> adjoint(double t, bool with_d, bool with_phi) const {
    // out is one array with the pair part at 0 to 18, the block part at 19 to 50 and the angle
    // part at 51 to 53. The angles move as phi and are converted by dm_csa afterwards, so the
    // numbers in a still describe one angle per atom. F moves in every form.
    std::vector<double> dv = d, Fv = F, p = phi, a(2 * z.n1), out(z.L + z.h + z.n1, 0.0);
    for (int k = 0; k < z.L; ++k) dv[k] += with_d ? t * dd[k] : 0;
    for (int k = 0; k < z.h; ++k) Fv[k] += t * dF[k];
    for (int k = 0; k < z.n1; ++k) p[k] += with_phi ? t * dphi[k] : 0;
    dm_csa(a.data(), p.data(), z.n1);
    double* o = out.data();
    dm_tydd1(o, o + z.L, o + z.L + z.h, y.data(), dv.data(), Fv.data(), a.data(), bond.data(), axes.data(), xyz.data(),
             atomw.data(), pairw.data(), consts.data(), codes.data(), n);
    return out;
  }
};

TEST_F(DmMapSecondOrder, ChangeOfThePairUpdateAdjoint) {
  const Update m;
  std::vector<double> ang(2 * m.z.n1);
  dm_csa(ang.data(), m.phi.data(), m.z.n1);
  // Form 0 moves everything, form 1 passes null for dd and form 2 null for dphi. A null direction
  // has to act as a zero one, which adjoint reproduces by leaving that input unmoved.
  for (const int form : {0, 1, 2}) {
    const bool wd = form != 1, wp = form != 2;
    std::vector<double> out(m.z.L + m.z.h + m.z.n1, 0.0);
    double* o = out.data();
    dm_tyxdd1(o, o + m.z.L, o + m.z.L + m.z.h, wd ? m.dd.data() : nullptr, m.dF.data(), wp ? m.dphi.data() : nullptr,
              m.y.data(), m.d.data(), m.F.data(), ang.data(), m.bond.data(), m.axes.data(), m.xyz.data(),
              m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
    const std::vector<double> ap = m.adjoint(kH, wd, wp), am = m.adjoint(-kH, wd, wp);
    for (size_t k = 0; k < out.size(); ++k)
      EXPECT_TRUE(near(out[k], (ap[k] - am[k]) / (2 * kH), 1e-6)) << form << " " << k << ": " << out[k];
  }
}

TEST_F(DmMapSecondOrder, ChangeOfTheMapAdjointAlongThePairVariables) {
  const State m;
  const int L = m.z.L, k = 2;
  std::mt19937 g(7);
  std::uniform_real_distribution<double> s(-1, 1);
  std::vector<double> v(k * L), w(k * L, 0.0), ang, P;
  for (double& x : v) x = s(g);
  m.solve(ang, P, m.xyz, m.axes);
  dm_tayxdd1(w.data(), m.y.data(), v.data(), m.d.data(), P.data(), ang.data(), m.target.data(), m.bond.data(),
             m.axes.data(), m.xyz.data(), m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n, k);
  auto adjoint = [&](int c, double t) {
    // A copy of the state carries the changed d, since solve reads the member d. Positions and
    // axes stay as they are, so the angles and blocks respond to d alone.
    State q = m;
    for (int e = 0; e < L; ++e) q.d[e] += t * v[c * L + e];
    std::vector<double> a, p, out(L);
    q.solve(a, p, q.xyz, q.axes);
    dm_taydd1(out.data(), q.y.data(), q.d.data(), p.data(), a.data(), q.bond.data(), q.axes.data(), q.xyz.data(),
              q.atomw.data(), q.pairw.data(), q.consts.data(), q.codes.data(), q.n);
    return out;
  };
  for (int c = 0; c < k; ++c) {
    const std::vector<double> wp = adjoint(c, kH), wm = adjoint(c, -kH);
    for (int e = 0; e < L; ++e)
      EXPECT_TRUE(near(w[c * L + e], (wp[e] - wm[e]) / (2 * kH), 1e-6)) << c << "," << e << ": " << w[c * L + e];
  }
  // The second derivative is symmetric: v_1 . w_0 = v_0 . w_1.
  double a01 = 0, a10 = 0;
  // This check involves no finite step, hence the much tighter limit of 1e-10.
  for (int e = 0; e < L; ++e) {
    a01 += v[L + e] * w[e];
    a10 += v[e] * w[L + e];
  }
  EXPECT_NEAR(a01, a10, 1e-10);
}

// The coordinate derivatives of the pair update's adjoint products against
// central differences of dm_tydd1 at fixed d, F, angles and bond values, the
// own blocks moving with the atoms (their first-order part drops out).
TEST_F(DmMapSecondOrder, CoordinateDerivativesOfThePairUpdateAdjoint) {
  const Update m;
  const int N = 3 * m.n, L = m.z.L, h = m.z.h, n1 = m.z.n1;
  std::vector<double> ang(2 * n1);
  dm_csa(ang.data(), m.phi.data(), n1);
  std::vector<double> gdx(N * L, 0.0), gFx(N * h, 0.0), gpx(N * n1, 0.0);
  dm_tydd1x(gdx.data(), gFx.data(), gpx.data(), m.y.data(), m.d.data(), m.F.data(), ang.data(), m.bond.data(),
            m.axes.data(), m.xyz.data(), m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
  auto adjoint = [&](int c, double t) {
    std::vector<double> x, ax, out(L + h + n1, 0.0);
    m.moved(x, ax, c, t);
    double* o = out.data();
    dm_tydd1(o, o + L, o + L + h, m.y.data(), m.d.data(), m.F.data(), ang.data(), m.bond.data(), ax.data(), x.data(),
             m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
    return out;
  };
  double big = 0;
  for (int c = 0; c < N; ++c) {
    const std::vector<double> ap = adjoint(c, kH), am = adjoint(c, -kH);
    for (int k = 0; k < L + h + n1; ++k) {
      // Finds the analytic value for position k of the joined output: k = 20 is entry 20 - 19 = 1
      // in row c of gFx, and k = 52 is entry 52 - 51 = 1 in row c of gpx.
      const double an = k < L ? gdx[c * L + k] : k < L + h ? gFx[c * h + k - L] : gpx[c * n1 + k - L - h];
      big = std::fmax(big, std::fabs(an));
      EXPECT_TRUE(near(an, (ap[k] - am[k]) / (2 * kH), 1e-6))
          << c << "," << k << ": " << an << " fd " << (ap[k] - am[k]) / (2 * kH);
    }
  }
  EXPECT_GT(big, 1e-2);
}

// Unlike in the pair update alone, the blocks and angles here depend on the coordinates. The
// displaced adjoint therefore begins with a solve, and dm_taydd1x gets target, which the pair
// update's own derivative does not take.
TEST_F(DmMapSecondOrder, CoordinateDerivativesOfTheMapAdjoint) {
  const State m;
  const int N = 3 * m.n, L = m.z.L, Lb = m.z.Lb;
  std::vector<double> ang, P;
  m.solve(ang, P, m.xyz, m.axes);
  for (const bool bonds : {false, true}) {
    std::vector<double> W(N * L, 0.0);
    dm_taydd1x(W.data(), m.y.data(), m.d.data(), P.data(), ang.data(), m.target.data(), m.bond.data(),
               bonds ? m.dbond.data() : nullptr, m.axes.data(), m.xyz.data(), m.atomw.data(), m.pairw.data(),
               m.consts.data(), m.codes.data(), m.n);
    auto adjoint = [&](int c, double t) {
      std::vector<double> x, ax, a, p, b = m.bond, out(L);
      m.moved(x, ax, c, t);
      m.solve(a, p, x, ax);
      if (bonds)
        for (int k = 0; k < Lb; ++k) b[k] += t * m.dbond[c * Lb + k];
      dm_taydd1(out.data(), m.y.data(), m.d.data(), p.data(), a.data(), b.data(), ax.data(), x.data(), m.atomw.data(),
                m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
      return out;
    };
    for (int c = 0; c < N; ++c) {
      const std::vector<double> wp = adjoint(c, kH), wm = adjoint(c, -kH);
      for (int k = 0; k < L; ++k)
        EXPECT_TRUE(near(W[c * L + k], (wp[k] - wm[k]) / (2 * kH), 1e-6))
            << bonds << " " << c << "," << k << ": " << W[c * L + k] << " fd " << (wp[k] - wm[k]) / (2 * kH);
    }
  }
}

// The coordinate Hessian of w . T of the pair update against second
// differences at fixed d, F, angles and bond values, the axes re-projected
// from the unmoved ones and the own blocks moving with the atoms.
TEST_F(DmMapSecondOrder, CoordinateHessianOfThePairUpdate) {
  // F and the angles keep their values while the atoms move, so value contains no solve and the
  // Hessian covers just the direct dependence of T on positions and axes.
  const Update m;
  const int N = 3 * m.n, L = m.z.L;
  std::vector<double> ang(2 * m.z.n1);
  dm_csa(ang.data(), m.phi.data(), m.z.n1);
  std::vector<double> H(N * (N + 1) / 2, 0.0);
  dm_tdd1h(H.data(), m.y.data(), m.d.data(), m.F.data(), ang.data(), m.bond.data(), m.axes.data(), m.xyz.data(),
           m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
  auto value = [&](const std::vector<double>& x) {
    std::vector<double> ax = m.axes, T(L);
    // ax starts as a copy of the unmoved axes on each call; axes carried over from the previous
    // point would make the value depend on the order of evaluation and spoil the second
    // difference.
    dm_x1b1(ax.data(), x.data(), m.codes.data(), m.n);
    dm_tdd1(T.data(), m.d.data(), m.F.data(), ang.data(), m.bond.data(), ax.data(), x.data(), m.atomw.data(),
            m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
    double v = 0;
    for (int k = 0; k < L; ++k) v += m.y[k] * T[k];
    return v;
  };
  constexpr double h2 = 1e-3;
  double hmax = 0;
  for (int c = 0; c < N; ++c)
    for (int q = 0; q <= c; ++q) {
      double e[4];
      for (int t = 0; t < 4; ++t) {
        std::vector<double> x = m.xyz;
        x[c] += (t & 1) ? -h2 : h2;
        x[q] += (t & 2) ? -h2 : h2;
        e[t] = value(x);
      }
      // The index c (c + 1) / 2 + q addresses the packed lower triangle: c = 3, q = 1 gives 7, and
      // the last entry, c = q = 14, gives 119.
      const double fd = (e[0] - e[1] - e[2] + e[3]) / (4 * h2 * h2), hv = H[c * (c + 1) / 2 + q];
      hmax = std::fmax(hmax, std::fabs(hv));
      EXPECT_TRUE(near(hv, fd, 1e-5)) << c << "," << q << ": " << hv << " fd " << fd;
    }
  EXPECT_GT(hmax, 1e-2);
}

// The coordinate Hessian of y . T of the map against second differences of
// the re-solved map, the axes re-projected from the unmoved ones.
TEST_F(DmMapSecondOrder, CoordinateHessianOfTheMap) {
  const State m;
  const int N = 3 * m.n, L = m.z.L;
  std::vector<double> ang, P;
  m.solve(ang, P, m.xyz, m.axes);
  std::vector<double> H(N * (N + 1) / 2, 0.0);
  dm_tadd1h(H.data(), m.y.data(), m.d.data(), ang.data(), P.data(), m.target.data(), m.bond.data(), m.axes.data(),
            m.xyz.data(), m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
  // No call to solve is needed here: dm_tadd1 receives the starting angles, an empty P and target,
  // and carries out the atomic stage itself before the pair update.
  auto value = [&](const std::vector<double>& x) {
    std::vector<double> ax = m.axes, a(2 * m.z.n1), p(m.z.h), T(L);
    dm_x1b1(ax.data(), x.data(), m.codes.data(), m.n);
    dm_c0a(a.data(), m.z.n1, -0.5);
    dm_tadd1(T.data(), p.data(), a.data(), m.d.data(), m.target.data(), m.bond.data(), ax.data(), x.data(),
             m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
    double v = 0;
    for (int k = 0; k < L; ++k) v += m.y[k] * T[k];
    return v;
  };
  constexpr double h2 = 1e-3;
  double hmax = 0;
  for (int c = 0; c < N; ++c)
    for (int q = 0; q <= c; ++q) {
      double e[4];
      for (int t = 0; t < 4; ++t) {
        std::vector<double> x = m.xyz;
        x[c] += (t & 1) ? -h2 : h2;
        x[q] += (t & 2) ? -h2 : h2;
        e[t] = value(x);
      }
      const double fd = (e[0] - e[1] - e[2] + e[3]) / (4 * h2 * h2), hv = H[c * (c + 1) / 2 + q];
      hmax = std::fmax(hmax, std::fabs(hv));
      EXPECT_TRUE(near(hv, fd, 1e-5)) << c << "," << q << ": " << hv << " fd " << fd;
    }
  EXPECT_GT(hmax, 1e-2);
}

// The direct response solver: the residual of (I - J) X = Q, and the
// iterative solver's solution to 1e-10, both modes.
TEST_F(DmMapSecondOrder, DirectResponseSolver) {
  const State m;
  const int L = m.z.L, k = 2;
  std::vector<double> ang, P;
  m.solve(ang, P, m.xyz, m.axes);
  std::vector<double> Q(k * L);
  std::mt19937 g(3);
  std::uniform_real_distribution<double> s(-1, 1);
  for (double& v : Q) v = s(g);
  // Mode 1 solves with the derivative J of the map, applied by dm_taxdd1; mode -1 solves with its
  // transpose, applied by dm_taydd1. Both solvers get the same two right-hand sides of 19 numbers.
  for (const int mode : {1, -1}) {
    std::vector<double> X(k * L), Xi(k * L, 0.0), JX(L);
    dm_fdd1_inv2(X.data(), Q.data(), m.d.data(), P.data(), ang.data(), m.bond.data(), m.axes.data(), m.xyz.data(),
                 m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n, k, mode, 0);
    // The iterative solver runs under capture and its text is dropped; the capture ends before the
    // assertion, so a failure message is still seen. A nonzero return ends the test, since Xi
    // could then not serve as a reference.
    testing::internal::CaptureStdout();
    const int rc = dm_fdd1_inv1(Xi.data(), Q.data(), m.d.data(), P.data(), ang.data(), m.bond.data(), 0x1p-40,
                                m.axes.data(), m.xyz.data(), m.atomw.data(), m.pairw.data(), m.consts.data(),
                                m.codes.data(), m.n, k, mode, 256, 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(rc, 0);
    // The product with J is recomputed by the first-order routine, so the residual test stands on
    // its own and does not rely on the iterative solution.
    for (int c = 0; c < k; ++c) {
      if (mode >= 0)
        dm_taxdd1(JX.data(), nullptr, nullptr, X.data() + c * L, m.d.data(), P.data(), ang.data(), m.bond.data(),
                  m.axes.data(), m.xyz.data(), m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n, 1);
      else
        dm_taydd1(JX.data(), X.data() + c * L, m.d.data(), P.data(), ang.data(), m.bond.data(), m.axes.data(),
                  m.xyz.data(), m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
      for (int e = 0; e < L; ++e) {
        EXPECT_NEAR(X[c * L + e] - JX[e], Q[c * L + e], 1e-12) << mode << " " << c << "," << e;
        EXPECT_NEAR(X[c * L + e], Xi[c * L + e], 1e-10) << mode << " " << c << "," << e;
      }
    }
  }
}

// The check routines of the pair update print small differences: every
// "max=" of dm_tydd1x_test and every difference in parentheses of
// dm_tdd1h_test.
TEST_F(DmMapSecondOrder, PairUpdateCheckRoutines) {
  const Update m;
  std::vector<double> ang(2 * m.z.n1);
  dm_csa(ang.data(), m.phi.data(), m.z.n1);
  testing::internal::CaptureStdout();
  dm_tydd1x_test(m.y.data(), m.d.data(), ang.data(), m.bond.data(), m.axes.data(), m.xyz.data(), m.atomw.data(),
                 m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
  const std::string a = testing::internal::GetCapturedStdout();
  // Each match has to hold three numbers separated by commas, and 3 n = 15 matches are required,
  // so missing lines fail as well as large values.
  const std::regex mx("max=([-0-9.e+]+),([-0-9.e+]+),([-0-9.e+]+)");
  int lines = 0;
  for (auto it = std::sregex_iterator(a.begin(), a.end(), mx); it != std::sregex_iterator(); ++it, ++lines)
    for (int g = 1; g <= 3; ++g) EXPECT_LT(std::stod((*it)[g].str()), 1e-7) << (*it)[0].str();
  EXPECT_EQ(lines, 3 * m.n);
  testing::internal::CaptureStdout();
  dm_tdd1h_test(m.y.data(), m.d.data(), m.F.data(), ang.data(), m.bond.data(), m.axes.data(), m.xyz.data(),
                m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
  const std::string b = testing::internal::GetCapturedStdout();
  // Reads the bracketed difference from text such as "= 0.2500 ( 0.0000)"; the pattern takes fixed
  // notation, without exponents.
  const std::regex df("= +[-0-9.]+ \\(\\s*([-0-9.]+)\\)");
  lines = 0;
  for (auto it = std::sregex_iterator(b.begin(), b.end(), df); it != std::sregex_iterator(); ++it, ++lines)
    EXPECT_LT(std::fabs(std::stod((*it)[1].str())), 1e-5) << (*it)[0].str();
  const int N = 3 * m.n;
  EXPECT_EQ(lines, N * (N + 1) / 2);
}

// The remaining check routines of the pair update print small maxima.
TEST_F(DmMapSecondOrder, PairUpdateFirstOrderCheckRoutines) {
  const Update m;
  std::vector<double> ang(2 * m.z.n1);
  dm_csa(ang.data(), m.phi.data(), m.z.n1);
  // mx1 wants a line end straight after its number, so an entry with three values counts for mx3
  // alone.
  const std::regex mx3("max=([-0-9.e+]+),([-0-9.e+]+),([-0-9.e+]+)"), mx1("max=([-0-9.e+]+)\n");
  auto check3 = [&](const std::string& out, double tol, int count) {
    int k = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), mx3); it != std::sregex_iterator(); ++it, ++k)
      for (int g = 1; g <= 3; ++g) EXPECT_LT(std::stod((*it)[g].str()), tol) << (*it)[0].str();
    EXPECT_EQ(k, count);
  };
  auto check1 = [&](const std::string& out, double tol, int count) {
    int k = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), mx1); it != std::sregex_iterator(); ++it, ++k)
      EXPECT_LT(std::stod((*it)[1].str()), tol) << (*it)[0].str();
    EXPECT_EQ(k, count);
  };
  // S = 19 + 32 + 3 = 54, the length of the joined pair, block and angle parts.
  const int N = 3 * m.n, L = m.z.L, S = L + m.z.h + m.z.n1;
  testing::internal::CaptureStdout();
  dm_tydd1_test(m.d.data(), ang.data(), m.bond.data(), m.axes.data(), m.xyz.data(), m.atomw.data(), m.pairw.data(),
                m.consts.data(), m.codes.data(), m.n);
  check3(testing::internal::GetCapturedStdout(), 1e-12, L);
  testing::internal::CaptureStdout();
  dm_tyxdd1_test(m.y.data(), m.d.data(), ang.data(), m.bond.data(), m.axes.data(), m.xyz.data(), m.atomw.data(),
                 m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
  check3(testing::internal::GetCapturedStdout(), 1e-6, S);
  testing::internal::CaptureStdout();
  dm_tydd1b_test(m.y.data(), m.d.data(), m.F.data(), ang.data(), m.bond.data(), m.axes.data(), m.xyz.data(),
                 m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
  check3(testing::internal::GetCapturedStdout(), 1e-6, m.z.Lb);
  testing::internal::CaptureStdout();
  dm_tdd1x_test(m.d.data(), ang.data(), m.bond.data(), m.axes.data(), m.xyz.data(), m.atomw.data(), m.pairw.data(),
                m.consts.data(), m.codes.data(), m.n);
  check1(testing::internal::GetCapturedStdout(), 1e-6, N + L);
  testing::internal::CaptureStdout();
  dm_tdd1px_test(m.y.data(), m.d.data(), m.F.data(), ang.data(), m.bond.data(), m.axes.data(), m.xyz.data(),
                 m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
  check1(testing::internal::GetCapturedStdout(), 1e-6, N);
}

// The check routines of the map's forms print small differences; the
// re-solved atomic stage (to 2^-32) limits those over a re-solve near 1e-6.
TEST_F(DmMapSecondOrder, MapCheckRoutines) {
  const State m;
  std::vector<double> ang, P;
  m.solve(ang, P, m.xyz, m.axes);
  // The second number is optional: "max=1e-7,2e-7" is one match with both values tested. df has a
  // single group, so its matches have size 2 and the size test below keeps the second comparison
  // off.
  const std::regex mx("max=([-0-9.e+]+)(,([-0-9.e+]+))?"), df("= +[-0-9.]+ \\(\\s*([-0-9.]+)\\)");
  auto count = [&](const std::string& out, const std::regex& r, double tol) {
    int k = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), r); it != std::sregex_iterator(); ++it, ++k) {
      EXPECT_LT(std::fabs(std::stod((*it)[1].str())), tol) << (*it)[0].str();
      if ((*it).size() > 3 && (*it)[3].matched) {
        EXPECT_LT(std::stod((*it)[3].str()), tol) << (*it)[0].str();
      }
    }
    return k;
  };
  const int N = 3 * m.n, L = m.z.L;
  testing::internal::CaptureStdout();
  dm_atxdd1_test(ang.data(), P.data(), m.d.data(), m.bond.data(), m.target.data(), m.axes.data(), m.xyz.data(),
                 m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
  // The limit of 2e-5 leaves room for the re-solve: an error of 2^-32 = 2.3e-10 divided by a
  // difference width of 2e-4, for example, is already 1.2e-6.
  EXPECT_EQ(count(testing::internal::GetCapturedStdout(), mx, 2e-5), 2 * L);
  testing::internal::CaptureStdout();
  dm_atdd1x_test(ang.data(), P.data(), m.d.data(), m.target.data(), m.axes.data(), m.xyz.data(), m.atomw.data(),
                 m.codes.data(), m.n);
  EXPECT_EQ(count(testing::internal::GetCapturedStdout(), mx, 2e-5), 2 * N);
  testing::internal::CaptureStdout();
  dm_atdd1g_test(m.yphi.data(), m.yP.data(), ang.data(), P.data(), m.d.data(), m.target.data(), m.axes.data(),
                 m.xyz.data(), m.atomw.data(), m.codes.data(), m.n);
  EXPECT_EQ(count(testing::internal::GetCapturedStdout(), df, 1e-5), N);
  testing::internal::CaptureStdout();
  dm_atdd1h_test(m.yphi.data(), m.yP.data(), ang.data(), P.data(), m.d.data(), m.target.data(), m.axes.data(),
                 m.xyz.data(), m.atomw.data(), m.codes.data(), m.n);
  EXPECT_EQ(count(testing::internal::GetCapturedStdout(), df, 1e-5), N * (N + 1) / 2);
  testing::internal::CaptureStdout();
  dm_tadd1g_test(m.d.data(), ang.data(), P.data(), m.target.data(), m.bond.data(), m.axes.data(), m.xyz.data(),
                 m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
  EXPECT_EQ(count(testing::internal::GetCapturedStdout(), mx, 1e-12), L);
  testing::internal::CaptureStdout();
  dm_tayxdd1_test(m.y.data(), m.d.data(), P.data(), ang.data(), m.target.data(), m.bond.data(), m.axes.data(),
                  m.xyz.data(), m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
  EXPECT_EQ(count(testing::internal::GetCapturedStdout(), mx, 2e-5), L);
  std::vector<double> v(L), dP(m.z.h), dphi(m.z.n1);
  for (int k = 0; k < L; ++k) v[k] = std::sin(1.0 + k);
  for (int k = 0; k < m.z.h; ++k) dP[k] = std::cos(2.0 + k);
  for (int k = 0; k < m.z.n1; ++k) dphi[k] = 0.5 + k;
  testing::internal::CaptureStdout();
  dm_txbdd1_test(m.d.data(), v.data(), dP.data(), dphi.data(), P.data(), ang.data(), m.bond.data(), m.axes.data(),
                 m.xyz.data(), m.atomw.data(), m.pairw.data(), m.consts.data(), m.codes.data(), m.n);
  EXPECT_EQ(count(testing::internal::GetCapturedStdout(), mx, 1e-6), 1);
}

// The bond-value checks of the map on a molecule of the test set, its bond
// values from dm_b1.
TEST_F(DmMapSecondOrder, BondValueCheckRoutines) {
  DmData* b = test::dm_fixture_block();
  ASSERT_NE(b, nullptr);
  const std::vector<int32_t> Z = {6, 1, 6, 8, 1};
  const std::vector<double> xyz = {0.0, 0.0, 0.0, 1.1, 0.3, -0.2, -0.4, 1.4, 0.5, 0.9, 2.1, -0.7, -1.3, -0.6, 0.9};
  const int n = 5, N = 15;
  // The element indices come first, then the orbital codes read from the block, then the sizes;
  // each step needs the one before. The coordinates equal those of State, but codes, weights and
  // bond values come from the parameter set.
  std::vector<int32_t> el(n), codes(n);
  for (int a = 0; a < n; ++a) {
    el[a] = dm_iq(b, Z[a]);
    codes[a] = b->n[el[a]].lorb;
  }
  const DmDd1Sizes z = dm_dd1_sizes(codes.data(), n);
  std::vector<double> axes(z.axes), bond(z.Lb), pairw(z.Lb), atomw(z.weights), d, y;
  dm_x0b1(axes.data(), xyz.data(), codes.data(), n);
  dm_b1(bond.data(), xyz.data(), codes.data(), el.data(), b, n);
  dm_wb(pairw.data(), codes.data(), el.data(), b, n);
  dm_wa(atomw.data(), codes.data(), el.data(), b, n);
  std::mt19937 g(31);
  std::uniform_real_distribution<double> u(0.05, 0.3), s(-1, 1);
  test::add_random_pairs(d, codes, n, g, u);
  for (int k = 0; k < z.L; ++k) y.push_back(s(g));
  const std::vector<double> target = {4.0, 1.0, 4.3, 5.8, 0.9};
  std::vector<double> ang(2 * z.n1), P(z.h);
  dm_c0a(ang.data(), z.n1, -0.5);
  dm_atdd1(ang.data(), P.data(), d.data(), target.data(), axes.data(), xyz.data(), atomw.data(), codes.data(), n);
  std::vector<double> dbond(N * z.Lb);
  // dm_b1x fills the same N rows of Lb values that State draws at random, here computed from the
  // coordinates and the parameter block.
  dm_b1x(dbond.data(), xyz.data(), codes.data(), el.data(), b, n);
  const std::regex mx("max=([-0-9.e+]+)(,([-0-9.e+]+))?"), df("= +[-0-9.]+ \\(\\s*([-0-9.]+)\\)");
  auto count = [&](const std::string& out, const std::regex& r, double tol) {
    int k = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), r); it != std::sregex_iterator(); ++it, ++k) {
      EXPECT_LT(std::fabs(std::stod((*it)[1].str())), tol) << (*it)[0].str();
      if ((*it).size() > 3 && (*it)[3].matched) {
        EXPECT_LT(std::stod((*it)[3].str()), tol) << (*it)[0].str();
      }
    }
    return k;
  };
  // At the fixed point: its coordinate response and the derivatives of w . d.
  {
    // Both routines get the same copies, so what the first leaves in them is the input of the
    // second; the originals remain as solved for the loop over the modes.
    std::vector<double> ds = d, Ps = P, as = ang;
    testing::internal::CaptureStdout();
    dm_tadd1x_test2(ds.data(), Ps.data(), as.data(), target.data(), bond.data(), dbond.data(), axes.data(), xyz.data(),
                    atomw.data(), pairw.data(), b->aw, codes.data(), n);
    EXPECT_EQ(count(testing::internal::GetCapturedStdout(), mx, 1e-5), N);
    testing::internal::CaptureStdout();
    dm_tadd1h2_test(y.data(), ds.data(), as.data(), Ps.data(), target.data(), bond.data(), axes.data(), xyz.data(),
                    atomw.data(), pairw.data(), b->aw, codes.data(), el.data(), b, n);
    const std::string h2 = testing::internal::GetCapturedStdout();
    // N (N - 1) / 2 = 105 and 2 N = 30 make 135 differences, that is the 120 entries of a packed
    // triangle and 15 more.
    EXPECT_EQ(count(h2, df, 1e-4), 2 * N + N * (N - 1) / 2);
  }
  // Mode 0 passes null for the bond derivatives in the first check and mode 1 passes dbond; the
  // three checks after it receive the parameter block and the mode instead of dbond.
  for (const int mode : {0, 1}) {
    testing::internal::CaptureStdout();
    dm_tadd1x_test(d.data(), ang.data(), P.data(), bond.data(), mode ? dbond.data() : nullptr, target.data(),
                   axes.data(), xyz.data(), atomw.data(), pairw.data(), b->aw, codes.data(), n, mode);
    EXPECT_EQ(count(testing::internal::GetCapturedStdout(), mx, 2e-5), 2 * N) << mode;
    testing::internal::CaptureStdout();
    dm_tadd1h_test(y.data(), d.data(), ang.data(), P.data(), target.data(), bond.data(), axes.data(), xyz.data(),
                   atomw.data(), pairw.data(), b->aw, codes.data(), el.data(), b, n, mode);
    const std::string h = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count(h, df, 1e-4), 2 * N + N * (N - 1) / 2) << mode;
    testing::internal::CaptureStdout();
    dm_taydd1x_test(y.data(), d.data(), P.data(), ang.data(), target.data(), bond.data(), axes.data(), xyz.data(),
                    atomw.data(), pairw.data(), b->aw, codes.data(), el.data(), b, n, mode);
    EXPECT_EQ(count(testing::internal::GetCapturedStdout(), mx, 2e-5), N) << mode;
    testing::internal::CaptureStdout();
    dm_tadd1px_test(y.data(), d.data(), P.data(), ang.data(), target.data(), bond.data(), axes.data(), xyz.data(),
                    atomw.data(), pairw.data(), b->aw, codes.data(), el.data(), b, n, mode);
    EXPECT_EQ(count(testing::internal::GetCapturedStdout(), mx, 2e-5), N) << mode;
  }
}

}  // namespace
}  // namespace qv
