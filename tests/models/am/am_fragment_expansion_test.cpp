// The fragment expansion of the AM reference model: the top order over all
// atoms is the whole molecule's transformed matrices, the weights make the
// core energy exact, scatter then gather returns the weighted fragment, and
// the gradient is the central difference of the weighted energy; with a
// functional the grid terms enter each fragment before its basis is
// orthogonalised, and the gradient of every mode with them is the
// difference of its energy.
#include "models/am/scf/am_fragment_expansion.hpp"

#include <gtest/gtest.h>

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
