// Density contributions with T1 * T2 products. The restricted kernels hold
// the derivatives with respect to the plain spatial integrals of what the
// spin-orbital kernels hold for the antisymmetrised ones, so on the
// spin-orbital images of closed-shell arrays both contract with the
// matching blocks of one Hamiltonian to the same number; then the
// antisymmetry of the spin-orbital blocks, linearity and the zero singles.
#include <gtest/gtest.h>

#include <cmath>

#include "correlation/amplitude_terms/density_products.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv::test;

class DensityProducts : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
};

double dot(const Vec& x, const Vec& y) {
  double s = 0;
  for (std::size_t k = 0; k < x.size(); ++k) s += x[k] * y[k];
  return s;
}

struct Case {
  I no, nv;
  SpinSystem s;
  Vec z1, t1, z2, t2;  // restricted
};

Case closed_case(I n, I no, unsigned seed) {
  Case c{no, n - no, closed_system(n, no, seed), {}, {}, {}, {}};
  c.z1 = random_vec(c.nv * no, seed + 1);
  c.t1 = random_vec(c.nv * no, seed + 2);
  c.z2 = exchange_symmetric_doubles(no, c.nv, seed + 3);
  c.t2 = exchange_symmetric_doubles(no, c.nv, seed + 4);
  return c;
}

TEST_F(DensityProducts, RestrictedMatchesSpinOrbitalOnClosedShellImages) {
  const Case c = closed_case(6, 2, 61);
  const int no = static_cast<int>(c.no), nv = static_cast<int>(c.nv), so = 2 * no, sv = 2 * nv;
  const Vec Z1 = so_singles(c.z1, no, nv), T1 = so_singles(c.t1, no, nv);
  const Vec Z2 = so_doubles(c.z2, no, nv), T2 = so_doubles(c.t2, no, nv);
  // The spin-orbital images index occupied alpha then beta, as the closed
  // system's spin orbitals do.
  const double f = 0.7;
  Vec Ps(sv * sv * so * so, 0.0), Pr(c.t2.size(), 0.0);
  sci_D1T12(Z1.data(), T1.data(), T2.data(), Ps.data(), f, so, sv);
  rci_D1T12(c.z1.data(), c.t1.data(), c.t2.data(), Pr.data(), f, no, nv);
  const double e1s = dot(Ps, c.s.so_block("vvoo")), e1r = dot(Pr, c.s.r_block("vvoo"));
  EXPECT_NEAR(e1s, e1r, 1e-12 * (1 + std::fabs(e1r)));

  Vec Ds(sv * so, 0.0), Os(sv * so * so * so, 0.0), Vs(sv * sv * sv * so, 0.0);
  Vec Dr(nv * no, 0.0), Or(nv * no * no * no, 0.0), Vr(nv * nv * nv * no, 0.0);
  sci_D2T12(Z2.data(), T1.data(), T2.data(), Ds.data(), Os.data(), Vs.data(), f, so, sv);
  rci_D2T12(c.z2.data(), c.t1.data(), c.t2.data(), Dr.data(), Or.data(), Vr.data(), f, no, nv);
  const double e2r[3] = {dot(Dr, c.s.u_fock("vo", 'a')), dot(Or, c.s.r_block("vooo")), dot(Vr, c.s.r_block("vvvo"))};
  const double e2s[3] = {dot(Ds, c.s.so_fock("vo")), dot(Os, c.s.so_block("vooo")), dot(Vs, c.s.so_block("vvvo"))};
  for (int b = 0; b < 3; ++b) EXPECT_NEAR(e2s[b], e2r[b], 1e-12 * (1 + std::fabs(e2r[b]))) << b;
}

// Antisymmetric spin-orbital inputs give Pvvoo antisymmetric in a, b and in
// i, j, Pvooo(a,i,j,k) antisymmetric in j, k and Pvvvo(a,b,c,i) in a, b; a
// zero T1 adds nothing, and the blocks are linear in f.
TEST_F(DensityProducts, SpinOrbitalSymmetriesAndLinearity) {
  const int no = 3, nv = 4;
  const Vec Z1 = random_vec(nv * no, 71), T1 = random_vec(nv * no, 72), zero(nv * no, 0.0);
  const Vec Z2 = antisymmetric_doubles(no, nv, 73), T2 = antisymmetric_doubles(no, nv, 74);
  Vec P(nv * nv * no * no, 0.0), P2(P.size(), 0.0);
  sci_D1T12(Z1.data(), T1.data(), T2.data(), P.data(), 1.0, no, nv);
  sci_D1T12(Z1.data(), T1.data(), T2.data(), P2.data(), -2.5, no, nv);
  Vec D(nv * no, 0.0), O(nv * no * no * no, 0.0), V(nv * nv * nv * no, 0.0);
  sci_D2T12(Z2.data(), T1.data(), T2.data(), D.data(), O.data(), V.data(), 1.0, no, nv);
  double scale = 0;
  for (double x : P) scale = std::fmax(scale, std::fabs(x));
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a) {
          const double p = P[at4(a, b, i, j, nv, nv, no)];
          EXPECT_NEAR(p, -P[at4(b, a, i, j, nv, nv, no)], 1e-13 * scale);
          EXPECT_NEAR(p, -P[at4(a, b, j, i, nv, nv, no)], 1e-13 * scale);
          EXPECT_NEAR(P2[at4(a, b, i, j, nv, nv, no)], -2.5 * p, 1e-13 * scale);
        }
  for (I k = 0; k < no; ++k)
    for (I j = 0; j < no; ++j)
      for (I i = 0; i < no; ++i)
        for (I a = 0; a < nv; ++a)
          EXPECT_NEAR(O[a + nv * (i + no * (j + no * k))], -O[a + nv * (i + no * (k + no * j))], 1e-12);
  for (I i = 0; i < no; ++i)
    for (I c = 0; c < nv; ++c)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a)
          EXPECT_NEAR(V[a + nv * (b + nv * (c + nv * i))], -V[b + nv * (a + nv * (c + nv * i))], 1e-12);
  Vec Pz(P.size(), 1.5), Dz(D.size(), 1.5), Oz(O.size(), 1.5), Vz(V.size(), 1.5);
  sci_D1T12(Z1.data(), zero.data(), T2.data(), Pz.data(), 1.0, no, nv);
  sci_D2T12(Z2.data(), zero.data(), T2.data(), Dz.data(), Oz.data(), Vz.data(), 1.0, no, nv);
  rci_D2T12(Z2.data(), zero.data(), T2.data(), Dz.data(), Oz.data(), Vz.data(), 1.0, no, nv);
  for (const Vec* x : {&Pz, &Dz, &Oz, &Vz})
    for (double y : *x) EXPECT_EQ(y, 1.5);
}

}  // namespace
}  // namespace qv
