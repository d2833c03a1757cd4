// Weight contractions of the AM one-electron matrix derivatives against
// central differences of sum_pq W M (both triangles), translation
// invariance, one-atom edge cases; the electronic moments against the
// position matrices; the core-energy gradients against differences.
#include <functional>
#include <random>

#include "models/am/am_elements.hpp"
#include "models/am/integrals/am_basis.hpp"
#include "models/am/integrals/am_gradients.hpp"
#include "models/am/integrals/am_matrices.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv::test {
namespace {

// Three atoms over the doubled basis (6 + 5 functions); the third has an
// explicit core (its core terms enter the potential). With ecp the model's
// ECP switch is on and the third atom carries an s channel instead.
struct Molecule {
  // With the six-function plain basis the atoms take functions 0 to 3, 4 and 5; the doubled basis
  // appends one function for a, none for b and four for c, giving eleven.
  Element a{1, {0.9, 0.6}, {1, 0}, {}, {0.3}};
  Element b{2, {1.3}, {2}};
  Element c{3, {0.7}, {1}, {}, {0.4, 0.5}};
  // These are built before the constructor body runs, so the edits made there to a, b and c count
  // only because the views refer to the elements' own storage.
  AmEl atoms[3] = {a.el(), b.el(), c.el()};
  double R[9] = {0.1, -0.2, 0.3, -0.4, 0.5, 1.1, 0.7, 0.2, -0.6};
  explicit Molecule(bool ecp) {
    if (ecp) {
      c.ecp_s(-1.5, 2, 0.8);
      // The switch sits in each element's own record, so it is set on a and b as well, although
      // they carry no channel.
      for (Element* e : {&a, &b}) amd::set_i(e->b.data(), amd::kEcp, 1);
    } else {
      c.core_s(3.0, -2.0);
    }
  }
};

// One packed element stands for both (p, q) and (q, p), so an off-diagonal product counts twice:
// for n = 2 the sum is W0 M0 + 2 W1 M1 + W2 M2. The weight contractions have to use the same
// factor.
double full_sum(const std::vector<double>& W, const std::vector<double>& M, int n) {
  double e = 0.0;
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) e += W[packed_index(p, q)] * M[packed_index(p, q)];
  return e;
}

// Pairs a matrix builder with the routine that contracts its derivative with W; both must get the
// same scale and centre switch, or the differences test another function.
struct Contraction {
  const char* name;
  std::function<void(double*, const double*, const AmEl*, int, int)> build;  // M, coords, atoms, N, doubled
  std::function<void(const double*, double*, const double*, const AmEl*, int, int)> grad;
};

TEST_F(AmArena, WeightContractionsMatchDifferences) {
  const std::vector<Contraction> cases = {
      {"S", am_Snn_1p, am_SxDnn_1p},
      {"T", am_Tnn_1p, am_TxDnn_1p},
      {"V",
       [](double* M, const double* R, const AmEl* at, int N, int d) {
         // am_Vnn_1p adds to M, so without this the second build of a difference would still
         // contain the first.
         std::fill(M, M + packed_size(am::basis_size(at, N, d)), 0.0);
         am_Vnn_1p(M, R, at, N, d);
       },
       am_VxDnn_1p},
      {"F0 all", [](double* M, const double* R, const AmEl* at, int N, int d) { am_F0nn_1p(M, R, at, 1, N, d, 0.7); },
       [](const double* W, double* g, const double* R, const AmEl* at, int N, int d) {
         // The scale comes before the doubled flag here but after it in am_F0nn_1p; a swap would
         // still compile, since both are plain numbers.
         am_F0xDnn_1p(W, g, R, at, 1, N, 0.7, d);
       }},
      {"F0 two-centre",
       [](double* M, const double* R, const AmEl* at, int N, int d) { am_F0nn_1p(M, R, at, 0, N, d, 1.0); },
       [](const double* W, double* g, const double* R, const AmEl* at, int N, int d) {
         am_F0xDnn_1p(W, g, R, at, 0, N, 1.0, d);
       }},
  };
  std::mt19937 gen(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (bool ecp : {false, true})
    for (int doubled : {0, 1}) {
      Molecule m(ecp);
      const int n = am::basis_size(m.atoms, 3, doubled);
      std::vector<double> W(packed_size(n)), M(packed_size(n));
      for (auto& w : W) w = u(gen);
      for (const auto& c : cases) {
        // The contractions add to g, so it starts at zero for each case.
        double g[9] = {};
        c.grad(W.data(), g, m.R, m.atoms, 3, doubled);
        const double h = 1e-4;
        double sum[3] = {}, big = 0.0;
        for (int i = 0; i < 9; ++i) {
          double R[9];
          std::copy(m.R, m.R + 9, R);
          R[i] += h;
          c.build(M.data(), R, m.atoms, 3, doubled);
          const double ep = full_sum(W, M, n);
          // R[i] already holds +h, so taking off 2h lands on -h; the fresh copy of R for each i
          // keeps rounding residue out of the next coordinate.
          R[i] -= 2 * h;
          c.build(M.data(), R, m.atoms, 3, doubled);
          const double em = full_sum(W, M, n);
          EXPECT_NEAR(g[i], (ep - em) / (2 * h), 2e-7)
              << c.name << " ecp " << ecp << " doubled " << doubled << " " << i;
          // Entries 0, 3 and 6 are the x components of the three atoms, and so on; moving all
          // atoms together changes nothing, so each sum must vanish.
          sum[i % 3] += g[i];
          big = std::max(big, std::abs(g[i]));
        }
        for (double s : sum) EXPECT_NEAR(s, 0.0, 1e-12) << c.name;
        // Keeps the comparison from passing merely because every gradient is zero.
        EXPECT_GT(big, 1e-2) << c.name;
        // One atom: nothing is added.
        double g1[3] = {0.25, 0.25, 0.25};
        // The nonzero start shows that the routine neither adds a one-centre term nor clears its
        // output.
        c.grad(W.data(), g1, m.R, m.atoms, 1, doubled);
        for (double v : g1) EXPECT_NEAR(v, 0.25, 1e-15) << c.name;
      }
    }
}

TEST_F(AmArena, ElectronicMomentsFollowThePositionMatrices) {
  Molecule m(false);
  for (int doubled : {0, 1}) {
    const int n = am::basis_size(m.atoms, 3, doubled);
    const int64_t np = packed_size(n);
    std::vector<double> W(np), X(3 * np);
    std::mt19937 gen(4);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (auto& w : W) w = u(gen);
    double mom[9] = {};
    am_SrDnn_1p(W.data(), mom, m.R, m.atoms, 3, doubled, 1);
    am_Srnn_1p(X.data(), m.R, m.atoms, 3, doubled);
    for (int x = 0; x < 3; ++x) {
      // X holds the x, y and z matrices one after another, np elements each; the moments carry the
      // electrons' negative charge, hence the minus sign below.
      const std::vector<double> Xx(X.begin() + x * np, X.begin() + (x + 1) * np);
      EXPECT_NEAR(mom[x], -full_sum(W, Xx, n), 1e-13) << x;
    }
    // Second moments of a single atom placed anywhere: xx = <x^2> by the
    // moments about it shifted (an s function at A: xx = A_x^2 + 1/(4a)).
    const Element s(1, {0.8}, {1});
    const AmEl one[1] = {s.el()};
    const double A[3] = {0.3, -0.7, 1.2};
    double W1[1] = {1.0}, q[9] = {};
    am_SrDnn_1p(W1, q, A, one, 1, 0, 0);
    // With a = 0.8 the width term is 0.3125, so xx is -(0.09 + 0.3125) = -0.4025. The mixed xz
    // moment has no width term and is -0.36.
    EXPECT_NEAR(q[3], -(A[0] * A[0] + 0.25 / 0.8), 1e-14);
    EXPECT_NEAR(q[7], -(A[0] * A[2]), 1e-14);
  }
  // allBlocks = 0 over the plain basis: the one-atom blocks only.
  const int n = 6;
  // The weights between different atoms are nonzero too, so any such block entering the result
  // would show up against the sum over atoms.
  std::vector<double> W(packed_size(n), 0.0);
  for (int q = 0; q < n; ++q)
    for (int p = 0; p <= q; ++p) W[packed_index(q, p)] = 0.1 * (p + 1) + 0.05 * q;
  double part[9] = {}, sum[9] = {};
  am_SrDnn_1p(W.data(), part, m.R, m.atoms, 3, 0, 0);
  const int first[3] = {0, 4, 5}, size[3] = {4, 1, 1};
  for (int a = 0; a < 3; ++a) {
    std::vector<double> Wa(packed_size(size[a]));
    for (int q = 0; q < size[a]; ++q)
      for (int p = 0; p <= q; ++p) Wa[packed_index(q, p)] = W[packed_index(first[a] + q, first[a] + p)];
    // Each call adds to sum, which collects the three atoms' moments from their own diagonal
    // blocks.
    am_SrDnn_1p(Wa.data(), sum, m.R + 3 * a, m.atoms + a, 1, 0, 1);
  }
  for (int c = 0; c < 9; ++c) EXPECT_NEAR(part[c], sum[c], 1e-14) << c;
}

TEST_F(AmArena, CoreEnergyGradientsMatchDifferences) {
  Molecule m(false);
  const double F[3] = {0.02, -0.01, 0.03};
  double g[9], mom[9];
  // g and mom are overwritten, so they need no start values; passing mom also brings the field
  // into the gradient, matching the energies below, which include F.
  am_Uxqq_1p(g, mom, m.R, F, m.atoms, 3);
  const double h = 1e-5;
  for (int i = 0; i < 9; ++i) {
    double R[9], ep, em;
    std::copy(m.R, m.R + 9, R);
    R[i] += h;
    am_Uqq_1p(&ep, R, F, m.atoms, 3);
    R[i] -= 2 * h;
    am_Uqq_1p(&em, R, F, m.atoms, 3);
    EXPECT_NEAR(g[i], (ep - em) / (2 * h), 1e-8) << i;
  }
  // Nuclear moments: Z = 1, 2, 1.
  const double Z[3] = {1, 2, 1};
  double want[9] = {};
  for (int a = 0; a < 3; ++a) {
    const double* r = m.R + 3 * a;
    // The order is x, y, z, xx, yy, zz, xy, xz, yz, as for the electronic moments, but with
    // positive sign.
    const double v[9] = {r[0],        r[1],        r[2],        r[0] * r[0], r[1] * r[1],
                         r[2] * r[2], r[0] * r[1], r[0] * r[2], r[1] * r[2]};
    for (int c = 0; c < 9; ++c) want[c] += Z[a] * v[c];
  }
  for (int c = 0; c < 9; ++c) EXPECT_NEAR(mom[c], want[c], 1e-15);
  // Without moments the field has no effect; one atom gives zero.
  double g0[9], gf[9];
  am_Uxqq_1p(g0, nullptr, m.R, nullptr, m.atoms, 3);
  am_Uxqq_1p(gf, nullptr, m.R, F, m.atoms, 3);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(g0[i], gf[i]);
  double g1[3] = {1, 1, 1};
  am_Uxqq_1p(g1, nullptr, m.R, F, m.atoms, 1);
  // The start value 1 is replaced by zero: this routine overwrites where the matrix contractions
  // add.
  for (double v : g1) EXPECT_EQ(v, 0.0);
  // The reference-density pair energies.
  double gv[9] = {};
  am_V0xqq_1p(gv, m.R, m.atoms, 3, 0.6);
  for (int i = 0; i < 9; ++i) {
    // am_V0qq_1p subtracts from the value it is given, unlike am_Uqq_1p, so both energies must
    // start at zero.
    double R[9], ep = 0.0, em = 0.0;
    std::copy(m.R, m.R + 9, R);
    R[i] += h;
    am_V0qq_1p(&ep, R, m.atoms, 3, 0.6);
    R[i] -= 2 * h;
    am_V0qq_1p(&em, R, m.atoms, 3, 0.6);
    EXPECT_NEAR(gv[i], (ep - em) / (2 * h), 1e-8) << i;
  }
}

}  // namespace
}  // namespace qv::test
