// The fragment expansion of the AM reference model: the top order over all
// atoms is the whole molecule's transformed matrices, the weights make the
// core energy exact, scatter then gather returns the weighted fragment, the
// gradient is the central difference of the weighted energy, the reference
// occupations by atomic number are the element blocks'; with a
// functional the grid terms enter each fragment before its basis is
// orthogonalised, and the gradient of every mode with them is the
// difference of its energy.
#include "models/am/scf/am_fragment_expansion.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dft/xc/functional_names.hpp"
#include "models/am/am_elements.hpp"
#include "models/am/integrals/am_matrices.hpp"
#include "models/am/integrals/am_transforms.hpp"
#include "models/am/integrals/am_two_electron.hpp"
#include "models/am/scf/am_grid_terms.hpp"
#include "models/am/scf/am_split_orthogonalisation.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "support/stop_expect.hpp"

namespace qv::test {
namespace {

using Vec = std::vector<double>;

struct Molecule {
  Element a{1, {0.9}, {1}, {-0.5}, {0.3, 0.6}};
  Element b{2, {1.3}, {2}, {-0.9}, {0.5}};
  Element c{3, {0.7, 0.4}, {1, 0}, {-0.2, -0.1}, {0.25}};
  Element d{1, {1.1}, {1}, {-0.4}, {0.35}};
  AmEl atoms[4] = {a.el(), b.el(), c.el(), d.el()};
  double R[12] = {0.1, -0.2, 0.3, -0.4, 0.5, 1.9, 1.7, 0.2, -0.6, -1.2, -1.0, 0.4};
};

int size_of(const AmEl* atoms, int N) {
  int n = 0;
  for (int a = 0; a < N; ++a) n += amd::get_i(atoms[a], amd::kNo) + amd::get_i(atoms[a], amd::kNv);
  return n;
}

TEST_F(AmArena, TopOrderOverAllAtomsIsTheWholeMolecule) {
  Molecule m;
  for (int N : {2, 3, 4}) {
    const int n = size_of(m.atoms, N), no = N == 2 ? 2 : N == 3 ? 6 : 7;
    const int64_t nh = packed_size(n);
    Vec H(nh), V(packed_size(nh)), S(nh), X(int64_t{n} * n), H0(nh), V0(packed_size(nh));
    double E = 0.0, E0 = 0.0;
    am_VSnnnn_1p(&E, H.data(), V.data(), m.R, m.atoms, nullptr, 1e-8, N, N, 4, 0);
    am_Uqq_1p(&E0, m.R, nullptr, m.atoms, N);
    am_Tnn_1p(H0.data(), m.R, m.atoms, N, 1);
    am_Vnn_1p(H0.data(), m.R, m.atoms, N, 1);
    am_Vnnnn_1p(V0.data(), m.R, m.atoms, N, 4);
    am_Snn_1p(S.data(), m.R, m.atoms, N, 1);
    am_S12_1p(X.data(), S.data(), no, n - no);
    am_Vcc(H0.data(), X.data(), n);
    am_Vcccc(V0.data(), X.data(), n);
    EXPECT_NEAR(E, E0, 1e-13) << N;
    double dh = 0.0, dv = 0.0;
    for (int64_t k = 0; k < nh; ++k) dh = std::max(dh, std::fabs(H[k] - H0[k]));
    for (size_t k = 0; k < V.size(); ++k) dv = std::max(dv, std::fabs(V[k] - V0[k]));
    EXPECT_LT(dh, 1e-11) << N;
    EXPECT_LT(dv, 1e-11) << N;
  }
}

// The core energy (atoms' E0 and their pairs' repulsions) is a sum of one-
// and two-atom terms, so every order from 2 gives it exactly and order 1 the
// atoms' E0 alone; absent H and V are not written.
TEST_F(AmArena, TheWeightsMakeTheCoreEnergyExact) {
  Molecule m;
  const double e0[4] = {-0.5, -2.75, -7.25, -0.375};
  Element* el[4] = {&m.a, &m.b, &m.c, &m.d};
  for (int a = 0; a < 4; ++a) amd::set_d(el[a]->b.data(), amd::kE0, e0[a]);
  struct Case {
    int N, order;
  };
  for (const Case c : {Case{1, 2}, Case{3, 1}, Case{3, 2}, Case{4, 1}, Case{4, 2}, Case{4, 3}, Case{4, 4}}) {
    double E = 99.0, whole = 0.0, atoms = 0.0;
    am_VSnnnn_1p(&E, nullptr, nullptr, m.R, m.atoms, nullptr, 1e-8, c.N, c.order, 4, 0);
    am_Uqq_1p(&whole, m.R, nullptr, m.atoms, c.N);
    for (int a = 0; a < c.N; ++a) atoms += e0[a];
    EXPECT_NEAR(E, c.order >= 2 ? whole : atoms, 1e-12) << c.N << " " << c.order;
    if (c.N > 1) {
      EXPECT_GT(std::fabs(whole - atoms), 0.1);  // the repulsions are there
    }
  }
}

// Scatter then gather with the groups of atoms 0 and 2 of three, atom 1
// having no v set and atom 2's o set two shells: the fragment comes back
// times the weight, each element at its own molecular position, and a
// hand-mapped element lands where the index map puts it.
TEST_F(AmArena, ScatterThenGatherReturnsTheWeightedFragment) {
  Element a{1, {0.9}, {1}, {-0.5}, {0.3}};                      // o 1, v 1
  Element b{2, {1.3}, {2}, {-0.9}};                             // o 1, no v set
  Element c{3, {0.7, 0.4}, {1, 0}, {-0.2, -0.1}, {0.25, 0.5}};  // o 4, v 4
  AmEl atoms[3] = {a.el(), b.el(), c.el()};
  const int n = 1 + 1 + 4 + 1 + 0 + 4;  // o sets at 0, 1, 2; v sets at 6, 7 (empty), 7
  // Fragment (0, 2): o groups, then v groups.
  const int offs[4] = {0, 2, 6, 7}, sizes[4] = {1, 4, 1, 4}, nf = 10;
  const int map[nf] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(size_of(atoms, 3), n);
  const int64_t nh = packed_size(n), nhf = packed_size(nf);
  Vec Mf(nhf), Vf(packed_size(nhf)), M(nh, 0.0), V(packed_size(nh), 0.0), Mb(nhf), Vb(packed_size(nhf));
  for (int64_t k = 0; k < nhf; ++k) Mf[k] = 1.0 + std::cos(0.3 + 0.7 * k);
  for (size_t k = 0; k < Vf.size(); ++k) Vf[k] = 1.0 + std::sin(0.1 + 0.37 * k);
  am_addv2(M.data(), Mf.data(), offs, sizes, 4, 0.7);
  am_addv4(V.data(), Vf.data(), offs, sizes, 4, 0.7);
  am_movv2(M.data(), Mb.data(), offs, sizes, 4);
  am_movv4(V.data(), Vb.data(), offs, sizes, 4);
  for (int64_t k = 0; k < nhf; ++k) EXPECT_NEAR(Mb[k], 0.7 * Mf[k], 1e-15) << k;
  for (size_t k = 0; k < Vf.size(); ++k) EXPECT_NEAR(Vb[k], 0.7 * Vf[k], 1e-15) << k;
  auto count = [](const Vec& x) { return std::count_if(x.begin(), x.end(), [](double v) { return v != 0.0; }); };
  EXPECT_EQ(count(M), static_cast<long>(nhf));
  EXPECT_EQ(count(V), static_cast<long>(Vf.size()));
  // (first v of atom 2, o of atom 0 | second o of atom 2, itself).
  const int64_t P = packed_index(6, 0), Q = packed_index(2, 2);
  EXPECT_EQ(V[packed_index(packed_index(map[6], map[0]), packed_index(map[2], map[2]))], 0.7 * Vf[packed_index(P, Q)]);
  EXPECT_EQ(M[packed_index(map[9], map[3])], 0.7 * Mf[packed_index(9, 3)]);
}

// The gradient without a functional against central differences of the
// weighted expansion, over three and four atoms where single atoms and
// pairs carry weights other than 0 and 1: mode 0 (the core energy left out)
// with D2 and D4, with D4 alone, mode 1 (core and shift included) with D2;
// order 1 leaves G as it was.
TEST_F(AmArena, GradientOfTheExpansionIsTheDifference) {
  Molecule m;
  struct Case {
    int N, order, mode;
    bool d2, d4;
  };
  const Case cases[] = {{3, 2, 0, true, true},
                        {3, 2, 1, true, false},
                        {4, 3, 0, false, true},
                        {4, 4, 1, true, false},
                        {4, 2, 0, true, false}};
  for (const Case& c : cases) {
    const int n = size_of(m.atoms, c.N);
    const int64_t nh = packed_size(n), nv = packed_size(nh);
    Vec D2(nh), D4(nv);
    for (int64_t k = 0; k < nh; ++k) D2[k] = 0.2 * std::cos(0.3 + 1.1 * k);
    for (int64_t k = 0; k < nv; ++k) D4[k] = 0.02 * std::cos(0.7 + 0.37 * k);
    auto weighted = [&](const double* R) {
      Vec H(nh), V(nv);
      double E = 0.0, core = 0.0;
      am_VSnnnn_1p(&E, H.data(), c.d4 ? V.data() : nullptr, R, m.atoms, nullptr, 1e-8, c.N, c.order, 4, c.mode);
      if (c.mode == 0) am_Uqq_1p(&core, R, nullptr, m.atoms, c.N);
      double s = c.d2 ? E - core + trace(D2.data(), H.data(), n, kStorePacked, kStorePacked) : 0.0;
      if (c.d4) s += trace4(V.data(), D4.data(), n);
      return s;
    };
    Vec G(3 * c.N, 0.0);
    am_VSxDnnnn_1p(c.d2 ? D2.data() : nullptr, c.d4 ? D4.data() : nullptr, G.data(), m.R, m.atoms, nullptr, 1e-8, c.N,
                   c.order, 4, c.mode);
    const double h = 1e-4;
    double largest = 0.0, sum[3] = {};
    for (int i = 0; i < 3 * c.N; ++i) {
      double R[12];
      std::copy(m.R, m.R + 12, R);
      R[i] += h;
      const double ep = weighted(R);
      R[i] -= 2 * h;
      const double num = (ep - weighted(R)) / (2 * h);
      EXPECT_NEAR(G[i], num, 1e-7 * (1.0 + std::fabs(num))) << c.N << " " << c.order << " " << c.mode << " " << i;
      largest = std::max(largest, std::fabs(num));
      sum[i % 3] += G[i];
    }
    EXPECT_GT(largest, 1e-2) << c.N << " " << c.order;
    for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-9) << c.N << " " << c.order << " " << c.mode;
  }
  Vec G(9, 0.25), D2(packed_size(size_of(m.atoms, 3)), 1.0);
  am_VSxDnnnn_1p(D2.data(), nullptr, G.data(), m.R, m.atoms, nullptr, 1e-8, 3, 1, 4, 0);
  for (double g : G) EXPECT_EQ(g, 0.25);
}

TEST_F(AmArena, AnOrderAboveFourStopsWithOneLine) {
  Molecule m;
  double E = 0.0;
  Vec G(9), D2(packed_size(size_of(m.atoms, 3)), 1.0);
  QV_EXPECT_STOP(am_VSnnnn_1p(&E, nullptr, nullptr, m.R, m.atoms, nullptr, 1e-8, 4, 5, 4, 0), "order 5 is above 4");
  QV_EXPECT_STOP(am_VSxDnnnn_1p(D2.data(), nullptr, G.data(), m.R, m.atoms, nullptr, 1e-8, 3, 5, 4, 0),
                 "order 5 is above 4");
}

// The occupations by atomic number through the slot table of the record
// are those of the element blocks: Li (one s, two p electrons) and He in
// slots 1 and 0; Z without a slot stops naming it.
TEST_F(AmArena, OccupationsByAtomicNumberAreThoseOfTheBlocks) {
  Element he{2, {1.3}, {2}, {-0.9}};
  Element li{3, {0.7, 0.4}, {1, 2}, {-0.2, -0.1}, {0.25}};
  std::vector<unsigned char> rec(amd::element(2), 0);
  for (int z = 0; z <= amd::kMaxZ; ++z) amd::set_i(rec.data(), amd::kSlot + 4 * z, -1);
  amd::set_i(rec.data(), amd::kSlot + 4 * 2, 0);
  amd::set_i(rec.data(), amd::kSlot + 4 * 3, 1);
  std::copy(he.b.begin(), he.b.end(), rec.begin() + amd::element(0));
  std::copy(li.b.begin(), li.b.end(), rec.begin() + amd::element(1));
  const int Z[3] = {3, 2, 3};
  const AmEl atoms[3] = {li.el(), he.el(), li.el()};
  Vec d(9, -1.0), ref(12, -1.0);
  am_d0n(d.data(), Z, rec.data(), 3);
  am_D0n(ref.data(), atoms, 3, 12);
  const double want[9] = {1.0, 2.0 / 3, 2.0 / 3, 2.0 / 3, 2.0, 1.0, 2.0 / 3, 2.0 / 3, 2.0 / 3};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(d[i], ref[i]) << i;
    EXPECT_NEAR(d[i], want[i], 1e-15) << i;
  }
  const int Zh[1] = {1};
  QV_EXPECT_STOP(am_d0n(d.data(), Zh, rec.data(), 1), "element Z=1 is not in am_data");
}

FunctionalDescriptor pbe() {
  FunctionalDescriptor f{};
  f.rho_floor = kRhoFloor;
  f.zero[0] = 0x1p-17;  // the program's small-density thresholds for PBE
  f.zero[1] = 0x1p-14;
  xcname(&f, "PBE");
  return f;
}

// Two hydrogens of the molecule above (v sets s + p and s).
struct Pair {
  Molecule m;
  AmEl atoms[2] = {m.atoms[0], m.atoms[3]};
  double R[6] = {0.1, -0.2, 0.3, 1.2, 0.2, 1.1};
  int no = 2, n = 2 + 4 + 1;
};

constexpr double kTol = 1e-2;  // a small grid; the identities hold on any

TEST_F(AmArena, GridTermsEnterThePairBeforeItsBasisIsOrthogonalised) {
  Pair p;
  const FunctionalDescriptor f = pbe();
  const int n = p.n;
  const int64_t nh = packed_size(n);
  Vec H(nh), V(packed_size(nh)), S(nh), X(int64_t{n} * n), H0(nh, 0.0), V0(packed_size(nh), 0.0);
  double E = 0.0, E0 = 0.0;
  am_VSnnnn_1p(&E, H.data(), V.data(), p.R, p.atoms, &f, kTol, 2, 2, 4, 0);
  am_Uqq_1p(&E0, p.R, nullptr, p.atoms, 2);
  am_Tnn_1p(H0.data(), p.R, p.atoms, 2, 1);
  am_Vnn_1p(H0.data(), p.R, p.atoms, 2, 1);
  am_Vnnnn_1p(V0.data(), p.R, p.atoms, 2, 4);
  const double Ecore = E0;
  am_V_df_1p(&E0, H0.data(), V0.data(), p.R, p.atoms, &f, kTol, 2);
  am_Snn_1p(S.data(), p.R, p.atoms, 2, 1);
  am_S12_1p(X.data(), S.data(), p.no, n - p.no);
  am_Vcc(H0.data(), X.data(), n);
  am_Vcccc(V0.data(), X.data(), n);
  EXPECT_NEAR(E, E0, 1e-12);
  EXPECT_GT(std::fabs(E - Ecore), 0.02);  // the grid's energy constant is there
  double dh = 0.0, dv = 0.0;
  for (int64_t k = 0; k < nh; ++k) dh = std::max(dh, std::fabs(H[k] - H0[k]));
  for (size_t k = 0; k < V.size(); ++k) dv = std::max(dv, std::fabs(V[k] - V0[k]));
  EXPECT_LT(dh, 1e-11);
  EXPECT_LT(dv, 1e-11);
  // Mode -1 adds the untransformed grid terms to what is there.
  Vec Hd(nh, 1.0), Hg(nh, 1.0);
  double Ed = 2.0, Eg = 2.0;
  am_VSnnnn_1p(&Ed, Hd.data(), nullptr, p.R, p.atoms, &f, kTol, 2, 2, 4, -1);
  am_V_df_1p(&Eg, Hg.data(), nullptr, p.R, p.atoms, &f, kTol, 2);
  EXPECT_NEAR(Ed, Eg, 1e-12);
  for (int64_t k = 0; k < nh; ++k) EXPECT_NEAR(Hd[k], Hg[k], 1e-12) << k;
}

// The expansion's gradient with a functional, two atoms and order 2 (the
// pair alone), moving along the bond (the grid's axes do not turn): mode 0
// with D2 and D4 and with D2 alone (the fragment's grid terms are of second
// order either way) and with D4 alone (V alone taken), mode 1 with D2,
// mode -1 with D2 and D4.
TEST_F(AmArena, GradientWithTheGridTermsIsTheDifference) {
  Pair p;
  const FunctionalDescriptor f = pbe();
  const int n = p.n;
  const int64_t nh = packed_size(n), nv = packed_size(nh);
  Vec D2(nh), D4(nv);
  for (int64_t k = 0; k < nh; ++k) D2[k] = 0.2 * std::cos(0.3 + 1.1 * k);
  for (int64_t k = 0; k < nv; ++k) D4[k] = 0.02 * std::cos(0.7 + 0.37 * k);
  struct Case {
    int mode;
    bool d4;
    bool d2 = true;
  };
  double u[3], len = 0.0;
  for (int a = 0; a < 3; ++a) {
    u[a] = p.R[3 + a] - p.R[a];
    len += u[a] * u[a];
  }
  for (double& x : u) x /= std::sqrt(len);
  // The matrices at the displaced geometries, once per mode: the cases of
  // one mode weight the same E, H and V.
  struct Terms {
    double E = 0.0, Ecore = 0.0;
    Vec H, V;
  };
  auto terms = [&](int mode, double t) {
    double R[6];
    for (int a = 0; a < 6; ++a) R[a] = p.R[a] + (a >= 3 ? t * u[a - 3] : 0.0);
    Terms m;
    m.H.assign(nh, 0.0);
    m.V.assign(nv, 0.0);
    am_VSnnnn_1p(&m.E, m.H.data(), m.V.data(), R, p.atoms, &f, kTol, 2, 2, 4, mode);
    if (mode == 0) am_Uqq_1p(&m.Ecore, R, nullptr, p.atoms, 2);
    return m;
  };
  const double h = 1e-4;
  int shown = 99;
  Terms plus, minus;
  for (const Case c : {Case{0, true}, Case{0, false}, Case{0, true, false}, Case{1, false}, Case{-1, true}}) {
    if (c.mode != shown) {
      plus = terms(c.mode, h);
      minus = terms(c.mode, -h);
      shown = c.mode;
    }
    auto weighted = [&](const Terms& m) {
      // Without D2 the caller takes V alone (E and H unused).
      double s = c.d2 ? m.E - m.Ecore : 0.0;
      for (int i = 0; i < n && c.d2; ++i)
        for (int k = 0; k < n; ++k) s += D2[packed_index(i, k)] * m.H[packed_index(i, k)];
      if (c.d4) s += trace4(m.V.data(), D4.data(), n);
      return s;
    };
    Vec G(6, 0.0);
    am_VSxDnnnn_1p(c.d2 ? D2.data() : nullptr, c.d4 ? D4.data() : nullptr, G.data(), p.R, p.atoms, &f, kTol, 2, 2, 4, c.mode);
    const double num = (weighted(plus) - weighted(minus)) / (2 * h);
    EXPECT_NEAR(G[3] * u[0] + G[4] * u[1] + G[5] * u[2], num, 1e-6 * (1.0 + std::fabs(num)))
        << c.mode << " " << c.d4;
    EXPECT_GT(std::fabs(num), 1e-3);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(G[a] + G[3 + a], 0.0, 1e-6) << c.mode << " " << a;
  }
}

}  // namespace
}  // namespace qv::test
