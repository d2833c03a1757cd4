// The two-spinor density transforms ijD44bb and ijD44bbx, one table of
// checks against independent references:
//   adjoint of ijV44bb:   sum over records of <density, potential> =
//                         Re sum conj(V) D over the large-large and small-
//                         small blocks (j-dependent sets, complex D);
//   spin-free lift:       real component blocks turned into spinor blocks
//                         by Vij_spinor give twice ijD4bb's five-component
//                         arrays, and twice ijD4bbx's derivative arrays when
//                         the spin-dependent blocks are zero;
//   centre derivatives:   ijD44bbx against central differences of the
//                         energy of ijD44bb's density in a Gaussian
//                         potential (closed-form Hermite integrals);
//   translation:          moving both atoms leaves the arrays unchanged;
//   s on one atom:        the spin-dependent parts add nothing;
//   empty list:           the arena is left as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/spinor_transforms.hpp"
#include "integrals/shell_pairs/density_transforms.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/potential_transforms.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// A shell of four coefficient sets: large c1, small c2 = small c1 (1 + 0.1
// i), and for l > 0 the j = l + 1/2 sets c3 = jl c1, c4 = js c2 (l = 0: c3,
// c4 repeat c1, c2).
StagedShell spinor_shell(int l, const std::vector<double>& exps, const std::vector<double>& c1, double small, double jl,
                         double js) {
  StagedShell s;
  std::memset(&s, 0, sizeof s);
  s.l = l;
  s.n = static_cast<int32_t>(exps.size());
  for (size_t i = 0; i < exps.size(); ++i) {
    s.exponent[i] = exps[i];
    s.c[0][i] = c1[i];
    s.c[1][i] = small * c1[i] * (1.0 + 0.1 * static_cast<double>(i));
    s.c[2][i] = l == 0 ? s.c[0][i] : jl * s.c[0][i];
    s.c[3][i] = l == 0 ? s.c[1][i] : js * s.c[1][i];
  }
  return s;
}

class SpinorTransforms : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 27, 0); }
  // jl = js = 1: the spin-free basis (sets 3, 4 equal to 1, 2).
  static void atoms(double jl, double js, AtomicBasisBlock** A, AtomicBasisBlock** B) {
    const std::vector<StagedShell> a = {spinor_shell(0, {3.0, 0.5}, {0.5, 0.6}, 0.3, jl, js),
                                        spinor_shell(1, {1.1, 0.5}, {0.6, 0.5}, 0.4, jl, js),
                                        spinor_shell(2, {0.8}, {1.0}, 0.2, jl, js)};
    const std::vector<StagedShell> b = {spinor_shell(0, {2.0}, {1.0}, -0.2, jl, js),
                                        spinor_shell(1, {0.7, 2.5}, {0.7, 0.4}, 0.5, jl, js),
                                        spinor_shell(2, {0.9}, {1.0}, 0.3, jl, js)};
    *A = atbset(a.data(), static_cast<int>(a.size()), 2);
    atbnorm(*A, 0);
    *B = atbset(b.data(), static_cast<int>(b.size()), 2);
    atbnorm(*B, 0);
  }
  static std::vector<double> random(int64_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> v(n);
    for (double& x : v) x = u(g);
    return v;
  }
};

uint64_t arena_room() {
  uint64_t room = 0;
  memm(&room, 0, 'm');
  return room;
}

const double kSpinA[3] = {0.0, 0.1, 0.2}, kSpinB[3] = {-0.3, 0.6, 1.1};

// The spinor matrices (large-large from D[0], small-small from D[1..4] with
// the spin-dependent ones in the order z, x, y) of real component blocks
// D[c] (nfA x nfB each), shell pair by shell pair through Vij_spinor.
std::vector<double> lift(const AtomicBasisBlock* A, const AtomicBasisBlock* B, const std::vector<double>& D) {
  const int nfA = A->nf, nfB = B->nf, nA2 = 2 * nfA, nB2 = 2 * nfB;
  const int64_t nAB = int64_t{nfA} * nfB;
  std::vector<double> X(4 * int64_t{nA2} * nB2, 0.0);
  for (int s = 0; s < B->ns; ++s)
    for (int r = 0; r < A->ns; ++r) {
      const int lr = A->lshell[r], ls = B->lshell[s], hr = 2 * lr + 1, hs = 2 * ls + 1;
      std::vector<double> V(5 * hr * hs), Y(2 * 4 * hr * hs);
      for (int c = 0; c < 5; ++c)
        for (int j = 0; j < hs; ++j)
          for (int i = 0; i < hr; ++i)
            V[c * hr * hs + i + hr * j] = D[c * nAB + (A->fshell[r] + i) + int64_t{nfA} * (B->fshell[s] + j)];
      for (int half = 0; half < 2; ++half) {
        if (half == 0)
          Vij_spinor(Y.data(), V.data(), nullptr, nullptr, nullptr, lr, ls, 1);
        else
          Vij_spinor(Y.data(), V.data() + hr * hs, V.data() + 2 * hr * hs, V.data() + 3 * hr * hs,
                     V.data() + 4 * hr * hs, lr, ls, 1);
        double* to = X.data() + half * 2 * int64_t{nA2} * nB2;
        for (int j = 0; j < 2 * hs; ++j)
          for (int i = 0; i < 2 * hr; ++i)
            for (int z = 0; z < 2; ++z)
              to[2 * ((2 * A->fshell[r] + i) + int64_t{nA2} * (2 * B->fshell[s] + j)) + z] =
                  Y[2 * (i + 2 * hr * j) + z];
      }
    }
  return X;
}

// Integral of the Hermite Gaussian (d/dP)^(t,u,v) exp(-p |r - P|^2) against
// exp(-g |r - C|^2): (d/dP)^(t,u,v) of (pi/(p + g))^(3/2) exp(-m |P - C|^2),
// m = p g/(p + g), by physicists' Hermite polynomials.
double gaussian_term(int t, int u, int v, double p, const double* P, double g, const double* C) {
  const double m = p * g / (p + g), sm = std::sqrt(m);
  const int n[3] = {t, u, v};
  double f = std::pow(M_PI / (p + g), 1.5);
  for (int d = 0; d < 3; ++d) {
    const double x = P[d] - C[d], y = sm * x;
    double h0 = 1.0, h1 = 2.0 * y;
    for (int k = 1; k < n[d]; ++k) {
      const double h2 = 2.0 * y * h1 - 2.0 * k * h0;
      h0 = h1;
      h1 = h2;
    }
    const double h = n[d] == 0 ? 1.0 : h1;
    f *= (n[d] % 2 ? -1.0 : 1.0) * std::pow(sm, n[d]) * h * std::exp(-m * x * x);
  }
  return f;
}

// Sum over records of prefactor times <block slot of density n, Gaussian terms>.
double gaussian_energy(const PrimitivePair* list, int count, const AtomicBasisBlock* A, const AtomicBasisBlock* B,
                       int K, int slot, int n, double g, const double* C) {
  double e = 0.0;
  const int32_t* pos = cartpos_table();
  for (int k = 0; k < count; ++k) {
    const PrimitivePair& r = list[k];
    const double p = A->exps[r.prim_a] + B->exps[r.prim_b];
    const int nH = h3(r.L);
    const double* H = r.density + (int64_t{n} * K + slot) * nH;
    double s = 0.0;
    for (int v = 0; v <= r.L; ++v)
      for (int u = 0; u + v <= r.L; ++u)
        for (int t = 0; t + u + v <= r.L; ++t)
          s += H[pos[t + 23 * u + 529 * v]] * gaussian_term(t, u, v, p, r.centre, g, C);
    e += r.prefactor * s;
  }
  return e;
}

TEST_F(SpinorTransforms, AdjointOfThePotentialTransform) {
  AtomicBasisBlock *A, *B;
  atoms(1.3, 0.7, &A, &B);
  const int ndens = 2;
  const int64_t nn = int64_t{2 * A->nf} * (2 * B->nf);
  const std::vector<double> D = random(4 * nn * ndens, 7);
  PrimitivePair* list;
  int32_t n;
  ijbbset(&list, &n, kSpinA, kSpinB, A, B, 1e-14, 2, ndens, ndens, 1);
  ASSERT_GT(n, 0);
  std::mt19937 g(2);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int k = 0; k < n; ++k)
    for (int t = 0; t < ndens * h3(list[k].L); ++t) list[k].potential[t] = u(g);
  std::vector<double> V(4 * nn * ndens);
  ijD44bb(list, n, kSpinA, kSpinB, A, B, D.data(), ndens);
  ijV44bb(list, n, kSpinA, kSpinB, A, B, V.data(), ndens);
  for (int d = 0; d < ndens; ++d) {
    // Re sum conj(V) D = sum of the products of real parts and of imaginary parts.
    const double lhs = dot(V.data() + 4 * d * nn, D.data() + 4 * d * nn, 4 * nn);
    double rhs = 0.0;
    for (int k = 0; k < n; ++k) {
      const int h = h3(list[k].L);
      rhs += dot(list[k].density + d * h, list[k].potential + d * h, h);
    }
    EXPECT_NEAR(lhs, rhs, 1e-11 * (1.0 + std::fabs(lhs))) << d;
  }
  // An empty list changes nothing and takes no arena.
  const uint64_t room = arena_room();
  ijD44bb(list, 0, kSpinA, kSpinB, A, B, D.data(), ndens);
  ijD44bbx(list, 0, kSpinA, kSpinB, A, B, D.data(), ndens);
  EXPECT_EQ(arena_room(), room);
  arena_free(list);
}

TEST_F(SpinorTransforms, SpinFreeLiftGivesTwiceTheRealTransforms) {
  AtomicBasisBlock *A, *B;
  atoms(1.0, 1.0, &A, &B);
  const int64_t nAB = int64_t{A->nf} * B->nf;
  std::vector<double> D = random(5 * nAB, 5);
  PrimitivePair *sp, *re, *spx, *rex;
  int32_t n, m, nx, mx;
  ijbbset(&sp, &n, kSpinA, kSpinB, A, B, 1e-14, 2, 1, 0, 1);
  ijbbset(&re, &m, kSpinA, kSpinB, A, B, 1e-14, 2, 1, 0, 1);
  ijbbset(&spx, &nx, kSpinA, kSpinB, A, B, 1e-14, 3, 6, 0, 1);
  ijbbset(&rex, &mx, kSpinA, kSpinB, A, B, 1e-14, 3, 6, 0, 1);
  ASSERT_EQ(n, m);
  ASSERT_EQ(nx, mx);
  const std::vector<double> X = lift(A, B, D);
  ijD44bb(sp, n, kSpinA, kSpinB, A, B, X.data(), 1);
  ijD4bb(re, nullptr, kSpinA, kSpinB, A, B, D.data(), m, 5, 1);
  double so = 0.0;
  for (int k = 0; k < n; ++k)
    for (int t = 0; t < h3(sp[k].L); ++t) {
      EXPECT_NEAR(sp[k].density[t], 2.0 * re[k].density[t], 1e-12 * (1.0 + std::fabs(re[k].density[t])));
      so = std::max(so, std::fabs(re[k].density[t]));
    }
  EXPECT_GT(so, 1e-3);
  // Without the spin-dependent blocks the derivatives are twice ijD4bbx's.
  for (int64_t k = 2 * nAB; k < 5 * nAB; ++k) D[k] = 0.0;
  const std::vector<double> X2 = lift(A, B, D);
  ijD44bbx(spx, nx, kSpinA, kSpinB, A, B, X2.data(), 1);
  ijD4bbx(rex, kSpinA, kSpinB, A, B, D.data(), mx, 1, 1);
  for (int k = 0; k < nx; ++k)
    for (int t = 0; t < 6 * h3(spx[k].L); ++t)
      EXPECT_NEAR(spx[k].density[t], 2.0 * rex[k].density[t], 1e-12 * (1.0 + std::fabs(rex[k].density[t])));
  arena_free(rex);
  arena_free(spx);
  arena_free(re);
  arena_free(sp);
}

TEST_F(SpinorTransforms, DerivativesMatchCentralDifferences) {
  AtomicBasisBlock *A, *B;
  atoms(1.3, 0.7, &A, &B);
  const int ndens = 2;
  const int64_t nn = int64_t{2 * A->nf} * (2 * B->nf);
  const std::vector<double> D = random(4 * nn * ndens, 13);
  const double C[3] = {0.4, -0.2, 0.9}, g = 0.6;
  auto energy = [&](const double* RA, const double* RB, int d) {
    PrimitivePair* list;
    int32_t n;
    ijbbset(&list, &n, RA, RB, A, B, 0.0, 2, ndens, 0, 0);
    ijD44bb(list, n, RA, RB, A, B, D.data(), ndens);
    const double e = gaussian_energy(list, n, A, B, 1, 0, d, g, C);
    arena_free(list);
    return e;
  };
  PrimitivePair* list;
  int32_t n;
  ijbbset(&list, &n, kSpinA, kSpinB, A, B, 0.0, 3, 6 * ndens, 0, 0);
  ijD44bbx(list, n, kSpinA, kSpinB, A, B, D.data(), ndens);
  // Central differences at steps h and h/2, extrapolated (error h^4).
  auto central = [&](int q, int d, double h) {
    // Rows: A and B at +h, then at -h.
    double R[2][2][3];
    for (int s = 0; s < 2; ++s)
      for (int x = 0; x < 3; ++x) {
        R[s][0][x] = kSpinA[x];
        R[s][1][x] = kSpinB[x];
      }
    R[0][q / 3][q % 3] += h;
    R[1][q / 3][q % 3] -= h;
    return (energy(R[0][0], R[0][1], d) - energy(R[1][0], R[1][1], d)) / (2.0 * h);
  };
  constexpr double h = 2e-3;
  for (int d = 0; d < ndens; ++d) {
    double largest = 0.0;
    for (int q = 0; q < 6; ++q) {
      const double fd = (4.0 * central(q, d, 0.5 * h) - central(q, d, h)) / 3.0;
      const double an = gaussian_energy(list, n, A, B, 6, q, d, g, C);
      EXPECT_NEAR(an, fd, 1e-9 * (1.0 + std::fabs(fd))) << "density " << d << " coordinate " << q;
      largest = std::max(largest, std::fabs(an));
    }
    EXPECT_GT(largest, 1e-3);
  }
  arena_free(list);
}

TEST_F(SpinorTransforms, TranslationAndOneAtom) {
  AtomicBasisBlock *A, *B;
  atoms(1.3, 0.7, &A, &B);
  const int64_t nn = int64_t{2 * A->nf} * (2 * B->nf);
  const std::vector<double> D = random(4 * nn, 17);
  const double shift[3] = {0.7, -1.2, 0.4};
  double A2[3], B2[3];
  for (int x = 0; x < 3; ++x) A2[x] = kSpinA[x] + shift[x], B2[x] = kSpinB[x] + shift[x];
  PrimitivePair *l1, *l2;
  int32_t n1, n2;
  ijbbset(&l1, &n1, kSpinA, kSpinB, A, B, 1e-14, 3, 6, 0, 1);
  ijbbset(&l2, &n2, A2, B2, A, B, 1e-14, 3, 6, 0, 1);
  ASSERT_EQ(n1, n2);
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 0) {
      ijD44bb(l1, n1, kSpinA, kSpinB, A, B, D.data(), 1);
      ijD44bb(l2, n2, A2, B2, A, B, D.data(), 1);
    } else {
      ijD44bbx(l1, n1, kSpinA, kSpinB, A, B, D.data(), 1);
      ijD44bbx(l2, n2, A2, B2, A, B, D.data(), 1);
    }
    for (int k = 0; k < n1; ++k) {
      for (int x = 0; x < 3; ++x) EXPECT_NEAR(l2[k].centre[x], l1[k].centre[x] + shift[x], 1e-14);
      for (int t = 0; t < (pass == 0 ? 1 : 6) * h3(l1[k].L); ++t)
        EXPECT_NEAR(l2[k].density[t], l1[k].density[t], 1e-12 * (1.0 + std::fabs(l1[k].density[t])));
    }
  }
  arena_free(l2);

  // s shells on one atom: grad a x grad b vanishes, so D2..D4 add nothing.
  const std::vector<StagedShell> s = {spinor_shell(0, {3.0, 0.5}, {0.5, 0.6}, 0.3, 1.0, 1.0),
                                      spinor_shell(0, {1.2}, {1.0}, 0.4, 1.0, 1.0)};
  AtomicBasisBlock* S = atbset(s.data(), 2, 2);
  atbnorm(S, 0);
  const int64_t nSS = int64_t{S->nf} * S->nf;
  std::vector<double> R = random(5 * nSS, 19), R0 = R;
  for (int64_t k = 2 * nSS; k < 5 * nSS; ++k) R0[k] = 0.0;
  PrimitivePair *a, *b;
  int32_t na, nb;
  ijbbset(&a, &na, kSpinA, kSpinA, S, S, 1e-14, 2, 1, 0, 1);
  ijbbset(&b, &nb, kSpinA, kSpinA, S, S, 1e-14, 2, 1, 0, 1);
  const std::vector<double> XR = lift(S, S, R), XR0 = lift(S, S, R0);
  ijD44bb(a, na, kSpinA, kSpinA, S, S, XR.data(), 1);
  ijD44bb(b, nb, kSpinA, kSpinA, S, S, XR0.data(), 1);
  for (int k = 0; k < na; ++k)
    for (int t = 0; t < h3(a[k].L); ++t) EXPECT_NEAR(a[k].density[t], b[k].density[t], 1e-13);
  arena_free(a);
  arena_free(l1);
}

}  // namespace
}  // namespace qv
