// The AO-basis bench kernels against independent values: the four-index
// transformation against the eight-fold sum it stands for (a slow routine
// over N = 3), identity coefficients, the adjoint identities
// sum P V = sum X R and sum Out X = sum F A, the two-particle terms against
// the Coulomb and exchange energies they differentiate, central differences
// for the coefficient derivatives, and closed forms of the plane rotations.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "correlation/orbital_optimised/ao_kernels.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using I = int64_t;
using Vec = std::vector<double>;

// Entries are uniform in [-1, 1) and advance the caller's generator, so the order of calls fixes
// the data: inserting a draw changes each array drawn after it in that test.
Vec random_vec(I n, std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec v(n);
  for (double& x : v) x = u(rng);
  return v;
}

// A two-electron array with the eight-fold symmetry of (pq|rs).
Vec random_integrals(I n, std::mt19937_64& rng) {
  Vec V = random_vec(n * n * n * n, rng);
  // Row-major position with the last index fastest; for n = 3, (2, 1, 0, 1) is ((2*3 + 1)*3 + 0)*3
  // + 1 = 64.
  auto at = [n](I a, I b, I c, I d) { return ((a * n + b) * n + c) * n + d; };
  // The average goes into a second array because each element reads eight positions of V;
  // averaging in place would mix raw values with ones already averaged and lose the symmetry.
  Vec S(V.size());
  for (I a = 0; a < n; ++a)
    for (I b = 0; b < n; ++b)
      for (I c = 0; c < n; ++c)
        for (I d = 0; d < n; ++d)
          S[at(a, b, c, d)] = (V[at(a, b, c, d)] + V[at(b, a, c, d)] + V[at(a, b, d, c)] + V[at(b, a, d, c)] +
                               V[at(c, d, a, b)] + V[at(d, c, a, b)] + V[at(c, d, b, a)] + V[at(d, c, b, a)]) /
                              8;
  return S;
}

Vec random_symmetric(I n, std::mt19937_64& rng) {
  Vec A = random_vec(n * n, rng);
  // The lower triangle overwrites the upper and the diagonal stays as drawn, so A is symmetric to
  // the last bit.
  for (I p = 0; p < n; ++p)
    for (I q = 0; q < p; ++q) A[q * n + p] = A[p * n + q];
  return A;
}

// The length of a sets the range, so b must hold at least as many elements.
double dot(const Vec& a, const Vec& b) {
  double s = 0.0;
  for (size_t k = 0; k < a.size(); ++k) s += a[k] * b[k];
  return s;
}

// R_ijkl by its definition: sum C4[m,i] C3[p,j] C2[q,k] C1[s,l] V'(m, p, q, s).
double slow_R(const Vec& V, const Vec& C1, const Vec& C2, const Vec& C3, const Vec& C4, I n, I i, I j, I k, I l,
              int flags) {
  // V is row-major in its four basis indices, while the coefficients keep each orbital contiguous:
  // element m of orbital i is at m + n*i.
  auto v = [&](I a, I b, I c, I d) { return V[((a * n + b) * n + c) * n + d]; };
  double s = 0.0;
  for (I m = 0; m < n; ++m)
    for (I p = 0; p < n; ++p)
      for (I q = 0; q < n; ++q)
        for (I t = 0; t < n; ++t) {
          double x;
          // The indices m, p, q, t belong to orbitals i, j, k, l. With kChemists the element is
          // (ij|kl) less (il|kj); without it, (ik|jl) less (il|jk). In both, the subtracted term
          // exchanges the partners of i, and it is dropped unless kAntisymmetrise is set.
          if ((flags & kChemists) != 0)
            x = v(m, p, q, t) - ((flags & kAntisymmetrise) != 0 ? v(m, t, q, p) : 0.0);
          else
            x = v(m, q, p, t) - ((flags & kAntisymmetrise) != 0 ? v(m, t, p, q) : 0.0);
          s += C4[m + n * i] * C3[p + n * j] * C2[q + n * k] * C1[t + n * l] * x;
        }
  return s;
}

class AoKernels : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    // The arena has to be set up before its first reading is taken. TearDown takes the same
    // reading again, so a kernel that keeps an arena block fails the test that called it.
    memm(nullptr, uint64_t{1} << 22, 0);
    memm(&free_at_start, 0, 'm');
  }
  void TearDown() override {
    uint64_t now = 0;
    memm(&now, 0, 'm');
    EXPECT_EQ(now, free_at_start) << "arena blocks left behind";
  }
  uint64_t free_at_start = 0;
};

// Orbital counts per block (C1 .. C4) and N.
constexpr I kN = 3;
// The counts run from C1 to C4 but the result is indexed i, j, k, l from C4 down to C1, so R has
// 2*1*3*2 = 12 elements with l fastest. Unequal counts let a mix-up of two dimensions show, except
// between C1 and C4, which both hold 2.
constexpr I kCount[4] = {2, 3, 1, 2};

TEST_P(AoKernels, FourIndexAgainstDefinitionAdjointAndDerivative) {
  const int flags = GetParam();
  // The seed depends on the flags, so each instance has its own data and repeats it on each run.
  std::mt19937_64 rng(40 + flags);
  const I n = kN, Nl = kCount[0], Nk = kCount[1], Nj = kCount[2], Ni = kCount[3];
  const Vec V = random_integrals(n, rng);
  Vec C[4];
  for (int b = 0; b < 4; ++b) C[b] = random_vec(n * kCount[b], rng);
  const I size = Ni * Nj * Nk * Nl;
  // The fill of 7 must disappear: with a last argument of 0 the kernel overwrites, and any
  // leftover would break the comparison with slow_R.
  Vec R(size, 7.0);
  rnci_Rijkl(R.data(), V.data(), C[0].data(), C[1].data(), C[2].data(), C[3].data(), int(n), int(Nl), int(Nk),
             int(Nj), int(Ni), flags, 0);
  for (I i = 0; i < Ni; ++i)
    for (I j = 0; j < Nj; ++j)
      for (I k = 0; k < Nk; ++k)
        for (I l = 0; l < Nl; ++l)
          EXPECT_NEAR(R[((i * Nj + j) * Nk + k) * Nl + l], slow_R(V, C[0], C[1], C[2], C[3], n, i, j, k, l, flags),
                      1e-12);
  // Accumulating adds the same again.
  Vec R2 = R;
  rnci_Rijkl(R2.data(), V.data(), C[0].data(), C[1].data(), C[2].data(), C[3].data(), int(n), int(Nl), int(Nk),
             int(Nj), int(Ni), flags, 1);
  for (I x = 0; x < size; ++x) EXPECT_NEAR(R2[x], 2 * R[x], 1e-12);

  // sum P V = sum X R for every V of the eight-fold symmetry.
  const Vec X = random_vec(size, rng);
  Vec P(n * n * n * n, 0.0);
  rnci_Pijkl(X.data(), P.data(), C[0].data(), C[1].data(), C[2].data(), C[3].data(), int(n), int(Nl), int(Nk),
             int(Nj), int(Ni), flags);
  EXPECT_NEAR(dot(P, V), dot(X, R), 1e-12);
  // P was built without reference to V, so the same P must also satisfy the identity with a
  // second, independent set of integrals.
  const Vec V2 = random_integrals(n, rng);
  Vec R3(size);
  rnci_Rijkl(R3.data(), V2.data(), C[0].data(), C[1].data(), C[2].data(), C[3].data(), int(n), int(Nl), int(Nk),
             int(Nj), int(Ni), flags, 0);
  EXPECT_NEAR(dot(P, V2), dot(X, R3), 1e-12);

  // dE/dC by central differences of E = sum X R.
  Vec Y[4];
  for (int b = 0; b < 4; ++b) Y[b] = Vec(C[b].size(), 0.0);
  rnci_Yijkl(X.data(), V.data(), C[0].data(), C[1].data(), C[2].data(), C[3].data(), Y[0].data(), Y[1].data(),
             Y[2].data(), Y[3].data(), int(n), int(Nl), int(Nk), int(Nj), int(Ni), flags);
  auto energy = [&](Vec* Cs) {
    Vec Rx(size);
    rnci_Rijkl(Rx.data(), V.data(), Cs[0].data(), Cs[1].data(), Cs[2].data(), Cs[3].data(), int(n), int(Nl),
               int(Nk), int(Nj), int(Ni), flags, 0);
    return dot(X, Rx);
  };
  // R is linear in each single coefficient while the others are held, so the central difference
  // has no truncation error whatever the step. The tolerance of 1e-8 only has to cover rounding,
  // which the division by 2h = 2e-5 magnifies.
  const double h = 1e-5;
  for (int b = 0; b < 4; ++b)
    for (size_t e = 0; e < C[b].size(); ++e) {
      // Fresh copies for each element keep one displacement from leaking into the next.
      Vec Cs[4] = {C[0], C[1], C[2], C[3]};
      Cs[b][e] += h;
      const double up = energy(Cs);
      // The element already stands at +h, so taking off 2h leaves it at -h.
      Cs[b][e] -= 2 * h;
      const double down = energy(Cs);
      EXPECT_NEAR(Y[b][e], (up - down) / (2 * h), 1e-8) << "block " << b + 1 << " element " << e;
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, AoKernels, testing::Values(0, kAntisymmetrise, kChemists, kAntisymmetrise | kChemists));

// Lends the arena set-up and leak check to tests without a parameter; these run through TEST_F and
// must not call GetParam().
class AoKernelsPlain : public AoKernels {};

// Identity coefficients give V itself, (ik|jl), and their antisymmetrised forms.
TEST_F(AoKernelsPlain, IdentityCoefficients) {
  std::mt19937_64 rng(3);
  const I n = 3;
  const Vec V = random_integrals(n, rng);
  Vec U(n * n, 0.0);
  // The identity is its own transpose, so this test cannot tell whether orbitals are stored by row
  // or by column; the random coefficients of the parameterised test do that.
  for (I p = 0; p < n; ++p) U[p * n + p] = 1.0;
  auto v = [&](I a, I b, I c, I d) { return V[((a * n + b) * n + c) * n + d]; };
  for (int flags : {0, 1, 2, 3}) {
    Vec R(n * n * n * n);
    rnci_Rijkl(R.data(), V.data(), U.data(), U.data(), U.data(), U.data(), int(n), int(n), int(n), int(n), int(n),
               flags, 0);
    for (I i = 0; i < n; ++i)
      for (I j = 0; j < n; ++j)
        for (I k = 0; k < n; ++k)
          for (I l = 0; l < n; ++l) {
            const double want = flags == 0   ? v(i, k, j, l)
                                : flags == 1 ? v(i, k, j, l) - v(i, l, j, k)
                                : flags == 2 ? v(i, j, k, l)
                                             : v(i, j, k, l) - v(i, l, k, j);
            EXPECT_DOUBLE_EQ(R[((i * n + j) * n + k) * n + l], want) << "flags " << flags;
          }
  }
  // One weight spreads an eighth of itself over its eight positions.
  Vec X(n * n * n * n, 0.0);
  // The weight sits at (2, 1, 0, 1), and its images under the swaps within each pair and of the
  // two pairs are eight different positions. Each therefore gets 8 / 8 = 1; an element with
  // repeated indices such as (0, 0, 0, 0) would collect several shares in one place.
  X[((2 * n + 1) * n + 0) * n + 1] = 8.0;
  Vec P(X.size(), 0.0);
  rnci_Pijkl(X.data(), P.data(), U.data(), U.data(), U.data(), U.data(), int(n), int(n), int(n), int(n), int(n), 2);
  double total = 0.0;
  for (double x : P) total += x;
  EXPECT_DOUBLE_EQ(total, 8.0);
  EXPECT_DOUBLE_EQ(P[((2 * n + 1) * n + 0) * n + 1], 1.0);
  // The bra and ket pairs exchanged, (1, 0, 2, 1); the next check also has the indices inside both
  // pairs swapped, (0, 1, 1, 2).
  EXPECT_DOUBLE_EQ(P[((1 * n + 0) * n + 2) * n + 1], 1.0);
  EXPECT_DOUBLE_EQ(P[((0 * n + 1) * n + 1) * n + 2], 1.0);
}

// J and K against their two-particle terms: sum D1 J(D2) = sum DJ(D1, D2) V.
TEST_F(AoKernelsPlain, CoulombExchangeAndTheirDensities) {
  std::mt19937_64 rng(5);
  const I n = 4;
  const Vec V = random_integrals(n, rng), D1 = random_symmetric(n, rng), D2 = random_symmetric(n, rng);
  auto v = [&](I a, I b, I c, I d) { return V[((a * n + b) * n + c) * n + d]; };
  Vec J(n * n, 0.0), K(n * n, 0.0);
  rnci_FJ(J.data(), D2.data(), V.data(), int(n), 2.0);
  // The exchange kernel brings its own minus sign: a factor of +1 gives -sum D2 (ik|jl), as the
  // comparison with -k0 below shows.
  rnci_FK(K.data(), D2.data(), V.data(), int(n), 1.0);
  for (I i = 0; i < n; ++i)
    for (I j = 0; j < n; ++j) {
      double j0 = 0.0, k0 = 0.0;
      for (I k = 0; k < n; ++k)
        for (I l = 0; l < n; ++l) {
          j0 += D2[k * n + l] * v(i, j, k, l);
          k0 += D2[k * n + l] * v(i, k, j, l);
        }
      EXPECT_NEAR(J[i * n + j], 2 * j0, 1e-13);
      EXPECT_NEAR(K[i * n + j], -k0, 1e-13);
    }
  Vec PJ(n * n * n * n, 0.0), PK(PJ.size(), 0.0);
  // The factors 2 and 1 repeat those given to rnci_FJ and rnci_FK; the energy identities hold only
  // while each pair of calls uses the same factor.
  rnci_DJ(D1.data(), D2.data(), PJ.data(), int(n), 2.0);
  rnci_DK(D1.data(), D2.data(), PK.data(), int(n), 1.0);
  EXPECT_NEAR(dot(PJ, V), dot(D1, J), 1e-12);
  EXPECT_NEAR(dot(PK, V), dot(D1, K), 1e-12);
  // Symmetric in the two densities.
  Vec PJ2(PJ.size(), 0.0);
  rnci_DJ(D2.data(), D1.data(), PJ2.data(), int(n), 2.0);
  for (size_t x = 0; x < PJ.size(); ++x) EXPECT_NEAR(PJ[x], PJ2[x], 1e-14);
}

// One-index transformation: definition, overwrite and adjoint, derivative.
TEST_F(AoKernelsPlain, OneIndexTransformation) {
  std::mt19937_64 rng(6);
  const I n = 4, nr = 3, nl = 2;
  const Vec F = random_symmetric(n, rng), Cr = random_vec(n * nr, rng), Cl = random_vec(n * nl, rng);
  // Starts at 5 so that a kernel adding to Out, where the final 0 asks it to overwrite, would be
  // caught.
  Vec Out(nl * nr, 5.0);
  rnci_Fij(Out.data(), F.data(), Cr.data(), Cl.data(), int(n), int(nr), int(nl), 0);
  for (I i = 0; i < nl; ++i)
    for (I j = 0; j < nr; ++j) {
      // Element (i, j) is Cl_i^T F Cr_j, with the left orbital as the slow index of Out.
      double s = 0.0;
      for (I p = 0; p < n; ++p)
        for (I q = 0; q < n; ++q) s += Cl[p + n * i] * F[p * n + q] * Cr[q + n * j];
      EXPECT_NEAR(Out[i * nr + j], s, 1e-13);
    }
  const Vec X = random_vec(nl * nr, rng);
  Vec A(n * n, 0.0);
  rnci_Dij(X.data(), A.data(), Cr.data(), Cl.data(), int(n), int(nr), int(nl));
  EXPECT_NEAR(dot(A, F), dot(Out, X), 1e-12);
  // The adjoint identity alone would accept an unsymmetric A, because F is symmetric and hides any
  // antisymmetric part. Symmetry is therefore tested separately, and exactly.
  for (I p = 0; p < n; ++p)
    for (I q = 0; q < n; ++q) EXPECT_EQ(A[p * n + q], A[q * n + p]);
  Vec Yr(n * nr, 0.0), Yl(n * nl, 0.0);
  rnci_Yij(X.data(), F.data(), Cr.data(), Cl.data(), Yr.data(), Yl.data(), int(n), int(nr), int(nl));
  auto energy = [&](const Vec& r, const Vec& l) {
    Vec o(nl * nr);
    rnci_Fij(o.data(), F.data(), r.data(), l.data(), int(n), int(nr), int(nl), 0);
    return dot(o, X);
  };
  // The energy is linear in Cr and in Cl taken one at a time, so here too the differences carry
  // rounding error only.
  const double h = 1e-5;
  for (size_t e = 0; e < Cr.size(); ++e) {
    Vec up = Cr, down = Cr;
    up[e] += h;
    down[e] -= h;
    EXPECT_NEAR(Yr[e], (energy(up, Cl) - energy(down, Cl)) / (2 * h), 1e-9);
  }
  for (size_t e = 0; e < Cl.size(); ++e) {
    Vec up = Cl, down = Cl;
    up[e] += h;
    down[e] -= h;
    EXPECT_NEAR(Yl[e], (energy(Cr, up) - energy(Cr, down)) / (2 * h), 1e-9);
  }
}

// Plane rotations: a right angle swaps, two angles compose in order.
TEST_F(AoKernelsPlain, PlaneRotations) {
  const int n = 3;
  // One buffer holds three orbitals of n elements each: the first is the occupied one, and the two
  // virtual ones start at C.data() + n.
  Vec C = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // One angle per occupied-virtual pair. The cosine of the rounded pi/2 is not exactly zero, hence
  // the tolerances on the swapped orbitals, while the zero angle permits an exact check.
  const double right[2] = {std::acos(-1.0) / 2, 0.0};
  rn_rotvo(C.data(), C.data() + n, right, n, 1, 2);
  EXPECT_NEAR(C[1], 1.0, 1e-15);  // co_0 became cv_0
  EXPECT_NEAR(C[3], -1.0, 1e-15);  // cv_0 became -co_0
  EXPECT_EQ(C[8], 1.0);            // the zero angle leaves cv_1
  Vec D = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  // The first angle turns co_0 into (cos t1, sin t1, 0); the second then mixes that whole vector
  // with cv_1, which gives about (0.731, 0.226, -0.644). In the opposite order D[1] would be sin
  // t1 = 0.296, so these values fix the sequence.
  const double t1 = 0.3, t2 = -0.7, two[2] = {t1, t2};
  rn_rotvo(D.data(), D.data() + n, two, n, 1, 2);
  EXPECT_NEAR(D[0], std::cos(t2) * std::cos(t1), 1e-15);
  EXPECT_NEAR(D[1], std::cos(t2) * std::sin(t1), 1e-15);
  EXPECT_NEAR(D[2], std::sin(t2), 1e-15);
  // Still orthonormal.
  for (int a = 0; a < n; ++a)
    for (int b = 0; b < n; ++b) {
      double s = 0.0;
      for (int m = 0; m < n; ++m) s += D[a * n + m] * D[b * n + m];
      EXPECT_NEAR(s, a == b ? 1.0 : 0.0, 1e-15);
    }
}

}  // namespace
}  // namespace qv
