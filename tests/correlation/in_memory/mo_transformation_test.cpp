// The in-memory transformations against the plain four-index sums over the
// full array with random integrals and random orthonormal orbitals of each
// spin (S = 1): every element of the unrestricted integrals and of the
// spin-orbital blocks, with and without a frozen core; E[0] against the
// energy of the determinant, sum_s tr(H Ds) + (tr(J Ds) + tr(Ks Ds)) / 2
// from the Fock builds over all occupied orbitals.
#include "correlation/in_memory/mo_transformation.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "correlation/in_memory/dense_helpers.hpp"
#include "correlation/in_memory/fock_builds.hpp"
#include "correlation/in_memory/random_integrals.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using test::Vec;

// The active space holds m = n - Ncore orbitals of each spin, of which NoA or NoB are occupied.
// Shape{5, 1, 2, 2} thus has m = 4, with two virtuals per spin.
struct Shape {
  int n, Ncore, NoA, NoB;  // NoA, NoB active occupied
  // Names the case in test listings (its bytes, pointers and padding too, vary by build).
  friend void PrintTo(const Shape& s, std::ostream* os) {
    *os << s.n << ',' << s.Ncore << ',' << s.NoA << ',' << s.NoB;
  }
};

// (pq|rs) over the orbitals of C1 (p, q) and C2 (r, s), from the full array.
struct MO {
  int n;
  Vec v;
  double operator()(int p, int q, int r, int s) const { return v[((static_cast<int64_t>(p) * n + q) * n + r) * n + s]; }
};

// Reference transformation that uses no permutational symmetry, so it shares no packing logic with
// the code under test. Orbital p is row p of C, with its n coefficients contiguous.
MO transform(const test::RandomIntegrals& g, const Vec& C1, const Vec& C2) {
  const int n = g.n;
  auto c = [n](const Vec& C, int p, int mu) { return C[static_cast<int64_t>(p) * n + mu]; };
  Vec a(g.full), b(a.size());
  // One index at a time, each pass moving the transformed index to the end.
  for (int pass = 0; pass < 4; ++pass) {
    // Since each pass consumes the leading index and appends the new one, the order goes (mu nu la
    // si), (nu la si p), (la si p q), (si p q r), (p q r s). The first two passes therefore make
    // the pair of C1 and the last two that of C2.
    const Vec& C = pass < 2 ? C1 : C2;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k)
          for (int p = 0; p < n; ++p) {
            double s = 0.0;
            for (int mu = 0; mu < n; ++mu) s += c(C, p, mu) * a[((static_cast<int64_t>(mu) * n + i) * n + j) * n + k];
            b[((static_cast<int64_t>(i) * n + j) * n + k) * n + p] = s;
          }
    // The result of a pass is the input of the next; after the fourth swap it lies in a.
    a.swap(b);
  }
  return {n, a};
}

// Electronic energy without the nuclear term, for orbitals in which the first na and nb rows are
// occupied. The callers include the core in both counts, because the energy under test contains it
// too.
double determinant_energy(const test::RandomIntegrals& g, const Vec& H, const Vec& CA, const Vec& CB, int na, int nb) {
  const int n = g.n;
  const size_t a = H.size();
  Vec DA(a), DB(a), J(a), KA(a), KB(a);
  im_density(DA.data(), CA.data(), n, na);
  im_density(DB.data(), CB.data(), n, nb);
  FJKuM(J.data(), KA.data(), KB.data(), DA.data(), DB.data(), g.list.data(), n);
  // The exchange traces enter with a plus sign, so KA and KB must already carry the minus sign of
  // exchange. The half corrects for each electron pair being counted twice.
  return im_trace(H.data(), DA.data(), n) + im_trace(H.data(), DB.data(), n) +
         0.5 * (im_trace(J.data(), DA.data(), n) + im_trace(KA.data(), DA.data(), n) +
                im_trace(J.data(), DB.data(), n) + im_trace(KB.data(), DB.data(), n));
}

class InMemoryTransformation : public ::testing::TestWithParam<Shape> {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
};

TEST_P(InMemoryTransformation, UnrestrictedIntegrals) {
  const Shape sh = GetParam();
  const int n = sh.n, m = n - sh.Ncore;
  const auto g = test::random_integrals(n, 5u + n);
  const Vec H = test::random_packed(n, 9u + n);
  const Vec CA = test::random_orthogonal(n, 21u), CB = test::random_orthogonal(n, 22u);
  // Number of packed pairs p >= q of active orbitals. For m = 4 it is 10, which makes AA and BB 10
  // x 11 / 2 = 55 elements and AB 10 x 10 = 100.
  const int64_t t = static_cast<int64_t>(m) * (m + 1) / 2;
  Vec fA(t), fB(t), AA(t * (t + 1) / 2), BB(AA.size()), AB(t * t);
  const double Enuc = 0.75;
  // Starting from a nonzero energy shows that the transformation adds to E and does not overwrite
  // it.
  double E = Enuc;
  // The orbital pointers passed on start at the first active orbital; the Ncore core orbitals lie
  // directly before them in the same array.
  const int64_t skip = static_cast<int64_t>(sh.Ncore) * n;
  uRNNNNmem(&E, fA.data(), fB.data(), AA.data(), BB.data(), AB.data(), CA.data() + skip, CB.data() + skip, H.data(),
            g.list.data(), sh.Ncore, m, sh.NoA, sh.NoB, n);
  EXPECT_NEAR(E, Enuc + determinant_energy(g, H, CA, CB, sh.Ncore + sh.NoA, sh.Ncore + sh.NoB), 1e-11);

  const MO aa = transform(g, CA, CA), bb = transform(g, CB, CB), ab = transform(g, CA, CB);
  const int c = sh.Ncore;
  for (int p = 0; p < m; ++p)
    for (int q = 0; q <= p; ++q)
      for (int r = 0; r < m; ++r)
        for (int s = 0; s <= r; ++s) {
          const int64_t pq = packed_index(p, q), rs = packed_index(r, s);
          // Equal spins allow exchange of the two pairs, so AA and BB store just the triangle rs
          // <= pq.
          if (rs <= pq) {
            EXPECT_NEAR(AA[packed_index(pq, rs)], aa(p + c, q + c, r + c, s + c), 1e-12);
            EXPECT_NEAR(BB[packed_index(pq, rs)], bb(p + c, q + c, r + c, s + c), 1e-12);
          }
          // The alpha and beta pairs cannot be exchanged, so all t x t elements are compared. The
          // slow index pq is the beta pair and the fast index rs the alpha pair, hence the swapped
          // arguments of ab, whose first pair is alpha.
          EXPECT_NEAR(AB[pq * t + rs], ab(r + c, s + c, p + c, q + c), 1e-12);
        }
  // Fock matrices: h with the core field plus the active occupied terms.
  for (int p = 0; p < m; ++p)
    for (int q = 0; q <= p; ++q) {
      double xa = 0.0, xb = 0.0;
      for (int mu = 0; mu < n; ++mu)
        for (int nu = 0; nu < n; ++nu) {
          xa += CA[(p + c) * n + mu] * H[packed_index(mu, nu)] * CA[(q + c) * n + nu];
          xb += CB[(p + c) * n + mu] * H[packed_index(mu, nu)] * CB[(q + c) * n + nu];
        }
      // Here e counts from the first core orbital and needs no shift by c, unlike p and q. An
      // alpha electron acts on alpha by Coulomb and exchange, on beta by Coulomb alone.
      for (int e = 0; e < c + sh.NoA; ++e) {
        xa += aa(p + c, q + c, e, e) - aa(p + c, e, e, q + c);
        xb += ab(e, e, p + c, q + c);
      }
      for (int e = 0; e < c + sh.NoB; ++e) {
        xb += bb(p + c, q + c, e, e) - bb(p + c, e, e, q + c);
        xa += ab(p + c, q + c, e, e);
      }
      EXPECT_NEAR(fA[packed_index(p, q)], xa, 1e-11);
      EXPECT_NEAR(fB[packed_index(p, q)], xb, 1e-11);
    }
}

TEST_P(InMemoryTransformation, SpinOrbitalBlocks) {
  const Shape sh = GetParam();
  const int n = sh.n, m = n - sh.Ncore, c = sh.Ncore;
  // Spin orbitals count both spins together: Shape{4, 0, 2, 1} has No = 3, NvA = 2 and Nv = 8 - 3
  // = 5.
  const int NoA = sh.NoA, NoB = sh.NoB, No = NoA + NoB, NvA = m - NoA, Nv = 2 * m - No;
  // Antisymmetric pairs exclude equal indices, so No = 3 gives 3 pairs and Nv = 5 gives 10, while
  // an occupied-virtual pair is unrestricted and gives 15.
  const int64_t Poo = No * (No - 1) / 2, Pvv = Nv * (Nv - 1) / 2, nov = No * Nv;
  const auto g = test::random_integrals(n, 15u + n);
  const Vec H = test::random_packed(n, 19u + n);
  const Vec CA = test::random_orthogonal(n, 31u), CB = test::random_orthogonal(n, 32u);
  Vec Foo(No * (No + 1) / 2), Fvv(Nv * (Nv + 1) / 2), Fov(nov), oooo(Poo * (Poo + 1) / 2), oovv(Poo * Pvv),
      ovov(nov * (nov + 1) / 2), vvvv(Pvv * (Pvv + 1) / 2), ooov(Poo * nov), ovvv(Pvv * nov);
  double E = 0.0;
  const int64_t skip = static_cast<int64_t>(c) * n;
  sRNNNNmem(&E, Foo.data(), Fvv.data(), Fov.data(), oooo.data(), oovv.data(), ovov.data(), vvvv.data(), ooov.data(),
            ovvv.data(), CA.data() + skip, CB.data() + skip, H.data(), g.list.data(), c, NoA, NoB, n);
  EXPECT_NEAR(E, determinant_energy(g, H, CA, CB, c + NoA, c + NoB), 1e-11);

  // The mixed integrals are needed in both orders, since the first pair of a spin-orbital integral
  // may have either spin.
  const MO aa = transform(g, CA, CA), bb = transform(g, CB, CB), ab = transform(g, CA, CB), ba = transform(g, CB, CA);
  // Spin orbitals: (spin, orbital of the full numbering).
  struct SO {
    int spin, p;
  };
  // Alpha comes before beta in the occupied and in the virtual numbering. The orbital number
  // returned includes the core.
  auto occ = [&](int i) { return i < NoA ? SO{0, c + i} : SO{1, c + i - NoA}; };
  // With Shape{4, 0, 2, 1}, a = 2 is the first beta virtual and maps to orbital 0 + 1 + 2 - 2 = 1,
  // an orbital that is occupied for alpha.
  auto vir = [&](int a) { return a < NvA ? SO{0, c + NoA + a} : SO{1, c + NoB + a - NvA}; };
  // Integral (pq|rs) over spin orbitals; it vanishes unless both orbitals of each electron have
  // the same spin.
  auto G = [&](SO p, SO q, SO r, SO s) {
    if (p.spin != q.spin || r.spin != s.spin) return 0.0;
    const MO& x = p.spin == 0 ? (r.spin == 0 ? aa : ab) : (r.spin == 0 ? ba : bb);
    return x(p.p, q.p, r.p, s.p);
  };
  // Antisymmetrized integral <pq||rs> = (pr|qs) - (ps|qr), built from the charge-density order
  // used by G.
  auto anti = [&](SO p, SO q, SO r, SO s) { return G(p, r, q, s) - G(p, s, q, r); };
  for (int j = 1; j < No; ++j)
    for (int i = 0; i < j; ++i) {
      for (int l = 1; l < No; ++l)
        for (int k = 0; k < l; ++k)
          if (im_pair(k, l) <= im_pair(i, j)) {
            EXPECT_NEAR(oooo[packed_index(im_pair(i, j), im_pair(k, l))], anti(occ(i), occ(j), occ(k), occ(l)), 1e-12);
          }
      for (int b = 1; b < Nv; ++b)
        for (int a = 0; a < b; ++a)
          EXPECT_NEAR(oovv[im_pair(i, j) * Pvv + im_pair(a, b)], anti(occ(i), occ(j), vir(a), vir(b)), 1e-12);
    }
  for (int i = 0; i < No; ++i)
    for (int a = 0; a < Nv; ++a) {
      // An occupied-virtual pair is one compound index with the virtual running fastest. The ovov
      // block is symmetric in two such indices and is packed as a triangle; ooov and ovvv use X as
      // their row.
      const int64_t X = i * Nv + a;
      for (int j = 0; j < No; ++j)
        for (int b = 0; b < Nv; ++b)
          if (j * Nv + b <= X) {
            EXPECT_NEAR(ovov[packed_index(X, j * Nv + b)],
                        G(vir(a), occ(i), occ(j), vir(b)) - G(vir(a), vir(b), occ(i), occ(j)), 1e-12);
          }
      for (int k = 1; k < No; ++k)
        for (int j = 0; j < k; ++j)
          EXPECT_NEAR(ooov[X * Poo + im_pair(j, k)],
                      G(occ(j), vir(a), occ(k), occ(i)) - G(occ(k), vir(a), occ(j), occ(i)), 1e-12);
      for (int cc = 1; cc < Nv; ++cc)
        for (int b = 0; b < cc; ++b)
          EXPECT_NEAR(ovvv[X * Pvv + im_pair(b, cc)],
                      G(vir(a), vir(b), occ(i), vir(cc)) - G(vir(a), vir(cc), occ(i), vir(b)), 1e-12);
    }
  for (int b = 1; b < Nv; ++b)
    for (int a = 0; a < b; ++a)
      for (int d = 1; d < Nv; ++d)
        for (int cc = 0; cc < d; ++cc)
          if (im_pair(cc, d) <= im_pair(a, b)) {
            EXPECT_NEAR(vvvv[packed_index(im_pair(a, b), im_pair(cc, d))], anti(vir(a), vir(b), vir(cc), vir(d)),
                        1e-12);
          }
  // Fock: h (with the core) + sum over every occupied k, core included.
  auto fock = [&](SO p, SO q) {
    if (p.spin != q.spin) return 0.0;
    const Vec& C = p.spin == 0 ? CA : CB;
    double f = 0.0;
    for (int mu = 0; mu < n; ++mu)
      for (int nu = 0; nu < n; ++nu) f += C[p.p * n + mu] * H[packed_index(mu, nu)] * C[q.p * n + nu];
    // With k on both sides, anti gives (pq|kk) - (pk|kq). For k of the other spin G makes the
    // second term zero, so Coulomb alone remains.
    for (int k = 0; k < c + NoA; ++k) f += anti(p, SO{0, k}, q, SO{0, k});
    for (int k = 0; k < c + NoB; ++k) f += anti(p, SO{1, k}, q, SO{1, k});
    return f;
  };
  for (int i = 0; i < No; ++i) {
    for (int j = 0; j <= i; ++j) EXPECT_NEAR(Foo[packed_index(i, j)], fock(occ(i), occ(j)), 1e-11);
    // The orbitals are random and solve no Hartree-Fock equations, so the occupied-virtual block
    // is not zero and is compared in full.
    for (int a = 0; a < Nv; ++a) EXPECT_NEAR(Fov[i * Nv + a], fock(occ(i), vir(a)), 1e-11);
  }
  for (int a = 0; a < Nv; ++a)
    for (int b = 0; b <= a; ++b) EXPECT_NEAR(Fvv[packed_index(a, b)], fock(vir(a), vir(b)), 1e-11);
}

// The shapes cover an open shell without core, a closed shell with core, and one alpha electron
// above a core. In the last, No = 1 leaves Poo = 0, so oooo, oovv and ooov are empty.
INSTANTIATE_TEST_SUITE_P(Shapes, InMemoryTransformation,
                         ::testing::Values(Shape{4, 0, 2, 1}, Shape{5, 1, 2, 2}, Shape{4, 1, 1, 0}));

}  // namespace
}  // namespace qv
