// The second-order pair energy on a random five-atom molecule (4, 1, 1, 4,
// 1 functions; hybrids from the coupling functional, groups from the
// builder, group orbitals of a random Fock matrix with their occupied and
// virtual spaces turned into each other a little): the canonical form's
// E2 against the sum over all virtual-occupied pairs of its canonical
// orbitals formed densely over the basis; Q, G and Y against central
// differences of that E2; it is unchanged by rotations within the occupied
// orbitals; a zero gap is skipped and counted. The first-order changes of
// Q, G and Y of the canonical form against central differences along a
// random change of F, C and U together; a rotation within the occupied
// orbitals changes neither Q nor G and turns Y with it; the printed check
// reports only small deviations, one line per element.
#include "models/qm/hybrid/second_order_energy.hpp"
#include "models/qm/hybrid/second_order_changes.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "models/qm/hybrid/group_terms.hpp"
#include "models/qm/hybrid/hybrid_transforms.hpp"
#include "models/qm/hybrid/orbital_groups.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv::second_order_energy_test {
namespace {

using Vec = std::vector<double>;
const std::vector<int32_t> kOff{0, 4, 5, 6, 10, 11};
constexpr int kN = 5, kNf = 11, kOcc = 5;

struct Store {
  std::vector<Vec> b;
  std::vector<double*> p;
  explicit Store(const std::vector<int>& sizes) : b(sizes.size()), p(sizes.size()) {
    for (size_t i = 0; i < sizes.size(); ++i) b[i].assign(sizes[i], 0.0), p[i] = b[i].data();
  }
  Store(const Store& o) : b(o.b), p(o.b.size()) {
    for (size_t i = 0; i < b.size(); ++i) p[i] = b[i].data();
  }
  Store& operator=(const Store&) = delete;
};

class QmSecondOrderEnergy : public testing::Test {
 protected:
  void SetUp() override {
    static bool made = false;
    if (!made) memm(nullptr, uint64_t{16} << 20, 0);
    made = true;
    std::mt19937 g(6);
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    F.resize(packed_size(kNf));
    for (double& x : F) x = u(g);
    for (int i = 0; i < kNf; ++i) F[packed_index(i, i)] = -1.0 + 0.2 * i;
    testing::internal::CaptureStdout();
    qm_cHaa_1p(C.p.data(), F.data(), kOff.data(), kN, 4, 128, 0x1p-20, 0);
    members.resize(kNf), goff.resize(kNf + 1), occ.resize(kNf + 1);
    G = qm_kca_1p(members.data(), goff.data(), occ.data(), kOff.data(), F.data(), C.p.data(), 0.5, 0.015625, 1, 16, kN,
                  kOcc, 0);
    testing::internal::GetCapturedStdout();
    map.resize(2 * kNf);
    i2list(map.data(), members.data(), goff.data(), G);
    std::vector<int> sq, vec, pk;
    for (int k = 0; k < G; ++k) {
      const int m = goff[k + 1] - goff[k];
      sq.push_back(m * m), vec.push_back(m), pk.push_back(m * (m + 1) / 2);
    }
    U = std::make_unique<Store>(sq), e = std::make_unique<Store>(vec), Y = std::make_unique<Store>(sq);
    Store Fg(pk), D(pk);
    qm_HBm_1p(Fg.p.data(), F.data(), C.p.data(), kOff.data(), map.data(), kN);
    qm_E0m_1p(nullptr, D.p.data(), Fg.p.data(), U->p.data(), e->p.data(), goff.data(), occ.data(), G);
    // Mix the groups' orbitals a little so that the same-group couplings do not vanish.
    for (int k = 0; k < G; ++k) {
      const int m = goff[k + 1] - goff[k], o = occ[k];
      if (o == 0 || o == m) continue;
      const double c = std::cos(0.2), s = std::sin(0.2);
      for (int r = 0; r < m; ++r) {
        const double x = U->b[k][r + (o - 1) * m], y = U->b[k][r + o * m];
        U->b[k][r + (o - 1) * m] = c * x - s * y, U->b[k][r + o * m] = s * x + c * y;
      }
    }
  }
  // E2 (and Q, G, Y) of the canonical form at (F, Cb, Ub).
  double e2(const Vec& Fm, const Store& Cb, const Store& Ub, Vec* Q = nullptr, Store* Gb = nullptr,
            Store* Yb = nullptr) const {
    Store Gl(C), Yl(*Y);
    Vec Ql(packed_size(kNf));
    double E2 = 0.0;
    qm_E2mmBCe_1p(&E2, Ql.data(), Fm.data(), Gl.p.data(), Cb.p.data(), Yl.p.data(), Ub.p.data(), kOff.data(),
                  map.data(), members.data(), goff.data(), occ.data(), kN, G);
    if (Q) *Q = Ql;
    if (Gb)
      for (int i = 0; i < kN; ++i) Gb->b[i] = Gl.b[i];
    if (Yb)
      for (int k = 0; k < G; ++k) Yb->b[k] = Yl.b[k];
    return E2;
  }
  Vec F;
  Store C{{16, 1, 1, 16, 1}};
  std::vector<int32_t> members, goff, occ, map;
  int G = 0;
  std::unique_ptr<Store> U, e, Y;
};

TEST_F(QmSecondOrderEnergy, AgainstTheDenseSum) {
  // Orbitals over the basis: column p of group k is sum_r U(r, p) hybrid(members[r]).
  auto atom_of = [](int h) {
    int a = 0;
    while (kOff[a + 1] <= h) ++a;
    return a;
  };
  struct Orb {
    Vec c;
    double e;
    bool occupied;
  };
  // Canonical within the occupied and the virtual orbitals of each group.
  Store Uc(*U), ec(*e);
  {
    std::vector<int> pk;
    for (int k = 0; k < G; ++k) pk.push_back((goff[k + 1] - goff[k]) * (goff[k + 1] - goff[k] + 1) / 2);
    Store Fg(pk);
    qm_HBm_1p(Fg.p.data(), F.data(), C.p.data(), kOff.data(), map.data(), kN);
    qm_em_1p(Uc.p.data(), ec.p.data(), Fg.p.data(), nullptr, goff.data(), occ.data(), G, 1);
  }
  std::vector<Orb> orbs;
  for (int k = 0; k < G; ++k) {
    const int m = goff[k + 1] - goff[k];
    for (int p = 0; p < m; ++p) {
      Vec c(kNf, 0.0);
      for (int r = 0; r < m; ++r) {
        const int h = members[goff[k] + r], a = atom_of(h), na = kOff[a + 1] - kOff[a], col = h - kOff[a];
        for (int mu = 0; mu < na; ++mu) c[kOff[a] + mu] += Uc.b[k][r + p * m] * C.b[a][mu + col * na];
      }
      orbs.push_back({c, 0.0, p < occ[k]});
    }
  }
  auto fock = [&](const Vec& x, const Vec& y) {
    double s = 0.0;
    for (int r = 0; r < kNf; ++r)
      for (int c = 0; c < kNf; ++c) s += x[r] * F[packed_index(r, c)] * y[c];
    return s;
  };
  for (Orb& o : orbs) o.e = fock(o.c, o.c);
  double want = 0.0;
  for (const Orb& a : orbs)
    for (const Orb& i : orbs)
      if (!a.occupied && i.occupied) want -= 2.0 * fock(a.c, i.c) * fock(a.c, i.c) / (a.e - i.e);
  const double got = e2(F, C, *U);
  EXPECT_LT(want, -1e-3);
  EXPECT_NEAR(got, want, 1e-13 * std::fabs(want));
}

TEST_F(QmSecondOrderEnergy, DerivativesAgainstDifferences) {
  Vec Q;
  Store Gb(C), Yb(*Y);
  e2(F, C, *U, &Q, &Gb, &Yb);
  const double h = 1e-5;
  // dE2 = sum over both triangles Q dF: an off-diagonal packed entry counts twice.
  for (int64_t k = 0; k < packed_size(kNf); k += 3) {
    Vec Fp(F), Fm(F);
    Fp[k] += h, Fm[k] -= h;
    const double d = (e2(Fp, C, *U) - e2(Fm, C, *U)) / (2 * h);
    const bool diag = [&] {
      for (int i = 0; i < kNf; ++i)
        if (packed_index(i, i) == k) return true;
      return false;
    }();
    EXPECT_NEAR((diag ? 1.0 : 2.0) * Q[k], d, 1e-8) << k;
  }
  // G = dE2/dC / 2, Y = dE2/dU / 2, element by element.
  for (int i = 0; i < kN; ++i)
    for (size_t k = 0; k < C.b[i].size(); ++k) {
      Store Cp(C), Cm(C);
      Cp.b[i][k] += h, Cm.b[i][k] -= h;
      EXPECT_NEAR(2.0 * Gb.b[i][k], (e2(F, Cp, *U) - e2(F, Cm, *U)) / (2 * h), 1e-8) << i << " " << k;
    }
  double ymax = 0.0;
  for (int g = 0; g < G; ++g)
    for (size_t k = 0; k < U->b[g].size(); ++k) {
      Store Up(*U), Um(*U);
      Up.b[g][k] += h, Um.b[g][k] -= h;
      EXPECT_NEAR(2.0 * Yb.b[g][k], (e2(F, C, Up) - e2(F, C, Um)) / (2 * h), 1e-8) << g << " " << k;
      ymax = std::max(ymax, std::fabs(Yb.b[g][k]));
    }
  EXPECT_GT(ymax, 1e-3);
}

TEST_F(QmSecondOrderEnergy, CanonicalFormAndZeroGaps) {
  std::vector<int> sq;
  for (int k = 0; k < G; ++k) sq.push_back((goff[k + 1] - goff[k]) * (goff[k + 1] - goff[k]));
  Store Gc(C), Y1(sq), Y2(sq), Ur(*U);
  Vec Q1(packed_size(kNf)), Q2(Q1.size());
  double E1 = 0.0, E2 = 0.0;
  qm_E2mmBCe_1p(&E1, Q1.data(), F.data(), Gc.p.data(), C.p.data(), Y1.p.data(), U->p.data(), kOff.data(), map.data(),
                members.data(), goff.data(), occ.data(), kN, G);
  // Turn the first two occupied orbitals of every group that has them.
  int turned = 0;
  for (int k = 0; k < G; ++k) {
    const int m = goff[k + 1] - goff[k];
    if (occ[k] < 2) continue;
    ++turned;
    const double c = std::cos(0.7), s = std::sin(0.7);
    for (int r = 0; r < m; ++r) {
      const double x = Ur.b[k][r], y = Ur.b[k][r + m];
      Ur.b[k][r] = c * x - s * y, Ur.b[k][r + m] = s * x + c * y;
    }
  }
  ASSERT_GT(turned, 0);
  qm_E2mmBCe_1p(&E2, Q2.data(), F.data(), Gc.p.data(), C.p.data(), Y2.p.data(), Ur.p.data(), kOff.data(), map.data(),
                members.data(), goff.data(), occ.data(), kN, G);
  EXPECT_NEAR(E2, E1, 1e-13);
  for (size_t k = 0; k < Q1.size(); ++k) EXPECT_NEAR(Q2[k], Q1[k], 1e-12);
  // Equal energies of a coupled pair: skipped and counted, the rest summed.
  Store ez(*e), Gz(C), Yz(sq);
  int k0 = 0;
  while (occ[k0] == 0) ++k0;
  int k1 = 0;
  while (goff[k1 + 1] - goff[k1] == occ[k1]) ++k1;
  ez.b[k1][occ[k1]] = ez.b[k0][0];
  double Ez = 0.0;
  Vec Qz(Q1.size());
  const int skipped =
      qm_E2mmBC_1p(&Ez, Qz.data(), F.data(), Gz.p.data(), C.p.data(), Yz.p.data(), U->p.data(), ez.p.data(),
                   kOff.data(), map.data(), members.data(), goff.data(), occ.data(), kN, G);
  EXPECT_EQ(skipped, 1);
  EXPECT_TRUE(std::isfinite(Ez));
}

TEST_F(QmSecondOrderEnergy, ChangesAgainstDifferences) {
  std::mt19937 g(17);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec Fx(F.size());
  for (double& x : Fx) x = u(g);
  Store Cx(C), Ux(*U);
  for (Vec& b : Cx.b)
    for (double& x : b) x = u(g);
  for (Vec& b : Ux.b)
    for (double& x : b) x = u(g);
  auto changes = [&](const Vec& fx, const Store& cx, const Store& ux, Vec& Qx, Store& Gx, Store& Yx) {
    qm_E2mmBCex_1p(Qx.data(), fx.data(), F.data(), Gx.p.data(), cx.p.data(), C.p.data(), Yx.p.data(), ux.p.data(),
                   U->p.data(), kOff.data(), map.data(), members.data(), goff.data(), occ.data(), kN, G);
  };
  Vec Qx(F.size());
  Store Gx(C), Yx(*Y);
  changes(Fx, Cx, Ux, Qx, Gx, Yx);
  const double h = 1e-5;
  auto moved = [&](double s, Vec& Q, Store& Gb, Store& Yb) {
    Vec Fm(F);
    Store Cm(C), Um(*U);
    for (size_t k = 0; k < F.size(); ++k) Fm[k] += s * Fx[k];
    for (int i = 0; i < kN; ++i)
      for (size_t k = 0; k < Cm.b[i].size(); ++k) Cm.b[i][k] += s * Cx.b[i][k];
    for (int k = 0; k < G; ++k)
      for (size_t l = 0; l < Um.b[k].size(); ++l) Um.b[k][l] += s * Ux.b[k][l];
    e2(Fm, Cm, Um, &Q, &Gb, &Yb);
  };
  Vec Qp, Qm;
  Store Gp(C), Gm(C), Yp(*Y), Ym(*Y);
  moved(h, Qp, Gp, Yp);
  moved(-h, Qm, Gm, Ym);
  double qmax = 0.0;
  for (size_t k = 0; k < Qx.size(); ++k) {
    EXPECT_NEAR(Qx[k], (Qp[k] - Qm[k]) / (2 * h), 1e-7) << k;
    qmax = std::max(qmax, std::fabs(Qx[k]));
  }
  EXPECT_GT(qmax, 1e-3);
  for (int i = 0; i < kN; ++i)
    for (size_t k = 0; k < Gx.b[i].size(); ++k)
      EXPECT_NEAR(Gx.b[i][k], (Gp.b[i][k] - Gm.b[i][k]) / (2 * h), 1e-7) << i << " " << k;
  for (int k = 0; k < G; ++k)
    for (size_t l = 0; l < Yx.b[k].size(); ++l)
      EXPECT_NEAR(Yx.b[k][l], (Yp.b[k][l] - Ym.b[k][l]) / (2 * h), 1e-7) << k << " " << l;
  // Ux = U K, K turning the first two occupied orbitals of each group into each other.
  Store Uk(*U);
  std::vector<std::pair<int, int>> turned;
  for (int k = 0; k < G; ++k) {
    const int m = goff[k + 1] - goff[k];
    std::fill(Uk.b[k].begin(), Uk.b[k].end(), 0.0);
    if (occ[k] < 2) continue;
    turned.push_back({k, m});
    for (int r = 0; r < m; ++r) Uk.b[k][r + m] = U->b[k][r], Uk.b[k][r] = -U->b[k][r + m];
  }
  ASSERT_FALSE(turned.empty());
  Vec Fz(F.size(), 0.0), Qk(F.size());
  Store Cz(C), Gk(C), Yk(*Y), Yb(*Y);
  for (Vec& b : Cz.b) std::fill(b.begin(), b.end(), 0.0);
  changes(Fz, Cz, Uk, Qk, Gk, Yk);
  Vec Q0;
  e2(F, C, *U, &Q0, nullptr, &Yb);
  for (double x : Qk) EXPECT_NEAR(x, 0.0, 1e-12);
  for (const Vec& b : Gk.b)
    for (double x : b) EXPECT_NEAR(x, 0.0, 1e-12);
  for (int k = 0; k < G; ++k) {
    const int m = goff[k + 1] - goff[k];
    for (int r = 0; r < m; ++r)
      for (int c = 0; c < m; ++c) {
        double want = 0.0;  // (Y K)(r, c): K(0, 1) = 1, K(1, 0) = -1
        if (occ[k] >= 2 && c == 0) want = -Yb.b[k][r + m];
        if (occ[k] >= 2 && c == 1) want = Yb.b[k][r];
        EXPECT_NEAR(Yk.b[k][r + c * m], want, 1e-11) << k;
      }
  }
}

TEST_F(QmSecondOrderEnergy, PrintedCheckReportsSmallDeviations) {
  testing::internal::CaptureStdout();
  qm_E2mmBCe_test1(F.data(), C.p.data(), U->p.data(), kOff.data(), map.data(), members.data(), goff.data(),
                   occ.data(), kN, G);
  const std::string out = testing::internal::GetCapturedStdout();
  int64_t M = 0, S = 0;
  for (const Vec& b : C.b) M += static_cast<int64_t>(b.size());
  for (const Vec& b : U->b) S += static_cast<int64_t>(b.size());
  const int64_t lines = M + S + packed_size(kNf);
  int64_t maxes = 0, checks = 0;
  for (size_t at = out.find("max="); at != std::string::npos; at = out.find("max=", at + 1), ++maxes)
    EXPECT_LT(std::stod(out.substr(at + 4, 6)), 1e-6);
  for (const char* tag : {"\nU(", "\nY(", "\nD("})
    for (size_t at = out.find(tag); at != std::string::npos; at = out.find(tag, at + 1), ++checks) {
      const size_t open = out.find('(', out.find('=', at));
      EXPECT_LT(std::fabs(std::stod(out.substr(open + 1, 14))), 1e-7) << out.substr(at + 1, 40);
    }
  EXPECT_EQ(maxes, 3 * lines);
  EXPECT_EQ(checks, lines);
}

}  // namespace
}  // namespace qv::second_order_energy_test
