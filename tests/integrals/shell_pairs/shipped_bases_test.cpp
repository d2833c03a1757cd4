// The Coulomb kernels on lists from the shipped library: water in cc-pVDZ
// with its cc-pVDZ-JKFIT fit basis (data/basis.lib). Four-index classes with
// the oxygen d shell against the Obara-Saika evaluation; pair-list blocks
// against the class blocks; the fitted Coulomb energy of a pair density and
// fit coefficients three ways; the whole-atom fit metric against the shell
// blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "coulomb_fixture.hpp"
#include "integrals/shell_pairs/density_transforms.hpp"
#include "integrals/shell_pairs/fit_coulomb.hpp"
#include "integrals/shell_pairs/fit_transforms.hpp"
#include "integrals/shell_pairs/one_centre_coulomb.hpp"
#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "integrals/shell_pairs/pair_list_coulomb.hpp"
#include "integrals/shell_pairs/potential_transforms.hpp"
#include "integrals/shell_pairs/quartet_blocks.hpp"
#include "integrals/shell_pairs/three_index.hpp"
#include "integrals/shell_pairs/two_centre.hpp"
#include "runtime/record_store.hpp"
#include "support/basis_support.hpp"

namespace qv {
namespace {

// Zero, so that screening cannot hide a difference: the comparisons below run at tolerances down
// to 1e-13, and a positive threshold could drop primitive records in one route and keep them in
// the other.
constexpr Threshold kExactShippedBases(0.0);

class ShippedBases : public CoulombTest {
 protected:
  // The base fixture is set up first and the disk is opened before the basis calls. TearDown
  // closes the disk again after each test.
  void SetUp() override {
    CoulombTest::SetUp();
    char path[] = "";
    disk_open(path, -64);
    // The order of the atoms fixes the indices used in the tests: 0 is oxygen, 1 and 2 are the
    // hydrogens, mirror images in x. All lie in the plane z = 0, at an O-H distance of about 2.079
    // in the units of the coordinates.
    MoleculeBlock* m = test_molecule({{8, 0.0, -0.143225816552, 0.0, "cc-pVDZ"},
                                      {1, 1.638036840407, 1.136548822547, 0.0, "cc-pVDZ"},
                                      {1, -1.638036840407, 1.136548822547, 0.0, "cc-pVDZ"}});
    // The captured text is thrown away, which keeps what the library calls print out of the test
    // log.
    testing::internal::CaptureStdout();
    basis = library_basis(m);
    inpbas(QV_DATA_DIR "/basis.lib", "basis2", "Basis2", "Molecule", "Nfit", "n_fit", 0.0, nullptr, 0, 1, 1, -1);
    testing::internal::GetCapturedStdout();
    // "Basis2" must match the name given to inpbas, since the fit basis is fetched by that name.
    fit = rdbas(0, "Basis2", nullptr);
  }
  void TearDown() override { disk_close(); }
  const AtomicBasisBlock* atom(int i) const { return basis->atoms[i]; }
  // Coordinates are packed three per atom, so at(2) points to xyz + 6.
  const double* at(int i) const { return basis->xyz + 3 * i; }
  BasisBlock* basis = nullptr;
  BasisBlock* fit = nullptr;
};

TEST_F(ShippedBases, FourIndexClassesAgainstObaraSaika) {
  // Three of the four cases ask for the oxygen d shell, so without l = 2 the test stops here.
  ASSERT_EQ(atom(0)->lmax, 2);
  struct Case {
    int a, b, c, d, la, lb, lc, ld;
  };
  // Each case gives four atoms, then four l values. The first is (O d, H1 s | O p, H2 s) over
  // three centres; the third puts all four d shells on oxygen, where the distances between centres
  // vanish.
  for (const Case& k : {Case{0, 1, 0, 2, 2, 0, 1, 0}, Case{0, 0, 1, 2, 2, 1, 1, 0}, Case{0, 0, 0, 0, 2, 2, 2, 2},
                        Case{1, 2, 0, 1, 1, 0, 0, 0}}) {
    const ClassList bra = pairs(atom(k.a), atom(k.b), at(k.a), at(k.b), k.la, k.lb);
    const ClassList ket = pairs(atom(k.c), atom(k.d), at(k.c), at(k.d), k.lc, k.ld);
    const int nA = nshell(atom(k.a), k.la), nB = nshell(atom(k.b), k.lb), nC = nshell(atom(k.c), k.lc),
              nD = nshell(atom(k.d), k.ld);
    // Components in one shell quartet: 5 * 1 * 3 * 1 = 15 for the first case, 5^4 = 625 for four d
    // shells.
    const int q = (2 * k.la + 1) * (2 * k.lb + 1) * (2 * k.lc + 1) * (2 * k.ld + 1);
    std::vector<double> out(nA * nB * nC * nD * q);
    VLLLL(out.data(), nullptr, bra.list, ket.list, atom(k.a), atom(k.b), kExactShippedBases, atom(k.c), atom(k.d), bra.n, ket.n,
          k.la, k.lb, k.lc, k.ld);
    for (int d = 0; d < nD; ++d)
      for (int c = 0; c < nC; ++c)
        for (int b = 0; b < nB; ++b)
          for (int a = 0; a < nA; ++a) {
            const auto want = ref::eri(shell(atom(k.a), at(k.a), k.la, a), shell(atom(k.b), at(k.b), k.lb, b),
                                       shell(atom(k.c), at(k.c), k.lc, c), shell(atom(k.d), at(k.d), k.ld, d));
            // Quartets are stored with a fastest and d slowest. With nA = 1, nB = nC = 2 and q =
            // 15, the quartet a = 0, b = 1, c = 1, d = 0 is number 3 and starts at 45. Widening d
            // first keeps the whole product in 64 bits.
            const int64_t base = (((int64_t{d} * nC + c) * nB + b) * nA + a) * q;
            for (int x = 0; x < q; ++x) ASSERT_NEAR(out[base + x], want[x], 1e-11) << k.la << k.lb << k.lc << k.ld;
          }
  }
}

// Shell-pair lists of O-H and H-H: Vaijakl equals the class blocks.
TEST_F(ShippedBases, PairListsAgainstClassBlocks) {
  PrimitivePair** P;
  PrimitivePair** Q;
  int32_t *np, *nq;
  // One list and one record count per shell pair, with the first atom's shell running fastest:
  // pair (sa, sb) sits at sb * ns0 + sa. prodbbij works on the lists set up here, so it comes
  // second.
  setdbbij(&P, &np, atom(0), atom(1), at(0), at(1), 0.0, 0, 1);
  prodbbij(P, atom(0), atom(1), at(0), at(1));
  setdbbij(&Q, &nq, atom(1), atom(2), at(1), at(2), 0.0, 0, 1);
  prodbbij(Q, atom(1), atom(2), at(1), at(2));
  const int ns0 = atom(0)->ns, ns1 = atom(1)->ns;
  for (int sa = 0; sa < ns0; ++sa)
    for (int sc = 0; sc < ns1; ++sc) {
      const int sb = 0, sd = 0;  // the first s shells of the hydrogens
      const int la = atom(0)->lshell[sa], lc = atom(1)->lshell[sc];
      const int nbra = 2 * la + 1, nket = 2 * lc + 1;
      std::vector<double> v(nbra * nket);
      Vaijakl(v.data(), P[sb * ns0 + sa], Q[sd * ns1 + sc], np[sb * ns0 + sa], nq[sd * ns1 + sc], nbra, kExactShippedBases, nket);
      const ClassList bra = pairs(atom(0), atom(1), at(0), at(1), la, 0);
      const ClassList ket = pairs(atom(1), atom(2), at(1), at(2), lc, 0);
      const int nA = nshell(atom(0), la), nB = nshell(atom(1), 0), nC = nshell(atom(1), lc);
      std::vector<double> out(nA * nB * nC * nshell(atom(2), 0) * nbra * nket);
      VLLLL(out.data(), nullptr, bra.list, ket.list, atom(0), atom(1), kExactShippedBases, atom(1), atom(2), bra.n, ket.n, la, 0,
            lc, 0);
      // Turns an atom-wide shell number into its place among the shells of the same l, which is
      // how class blocks count. If the p shells start at 3, shell 4 becomes 1.
      const int a = sa - atom(0)->fsl[la], c = sc - atom(1)->fsl[lc];
      // The quartet index with b = d = 0. For nA = 3, nB = 2, c = 1 and a = 2 it is 1 * 2 * 3 + 2
      // = 8.
      const int64_t base = ((int64_t{c} * nB) * nA + a) * nbra * nket;
      for (int x = 0; x < nbra * nket; ++x) ASSERT_NEAR(v[x], out[base + x], 1e-13) << sa << sc;
    }
}

// (rho_c | rho_D) for the O-H1 pair and the oxygen fit atom: through the fit
// potentials, through the pair potentials, and from the three-index blocks.
TEST_F(ShippedBases, FittedCoulombEnergy) {
  const AtomicBasisBlock* F = fit->atoms[0];
  const AtomicBasisBlock *A = atom(0), *B = atom(1);
  std::vector<double> c(F->nf), D(A->nf * B->nf);
  // Uneven values of both signs in c and D, so that swapped or misplaced functions change the
  // energy.
  for (int i = 0; i < F->nf; ++i) c[i] = std::cos(0.37 * i);
  for (size_t i = 0; i < D.size(); ++i) D[i] = std::sin(0.23 * i + 0.4);
  ClassList p;
  ijbbset(&p.list, &p.n, at(0), at(1), A, B, 0.0, 0, 1, 0, 1);
  ijDbb(p.list, nullptr, at(0), at(1), A, B, D.data(), p.n, 1);
  PrimitivePair *f1, *f2;
  int32_t nfp;
  // No coefficients are passed here: this fit list receives the potential of the pair density from
  // VkDij, and kVb then turns it into one value per fit function. The list built further down
  // carries c instead.
  kDb(&f1, &f2, &nfp, at(0), F, nullptr, 1);
  VkDij(f1, f2, p.list, nfp, p.n, 1, Omega2(0.0), kExactShippedBases);
  std::vector<double> v(F->nf);
  kVb(f1, f2, F, v.data(), 1);
  double left = 0.0;
  for (int i = 0; i < F->nf; ++i) left += c[i] * v[i];
  PrimitivePair *g1, *g2;
  kDb(&g1, &g2, &nfp, at(0), F, c.data(), 1);
  // A fresh pair list for the reverse route, because p already holds the density D.
  ClassList q;
  ijbbset(&q.list, &q.n, at(0), at(1), A, B, 0.0, 0, 1, 0, 1);
  VijDk(q.list, g1, g2, q.n, nfp, 1, Omega2(0.0), kExactShippedBases, 0);
  std::vector<double> M(A->nf * B->nf);
  ijVbb(q.list, nullptr, at(0), at(1), A, B, M.data(), q.n, 1);
  double right = 0.0;
  // M has the layout of D, A's function fastest, so the energy is a plain elementwise sum. The
  // O-H1 pair is counted once, with no factor 2.
  for (size_t i = 0; i < M.size(); ++i) right += D[i] * M[i];
  double three = 0.0;
  for (int lk = 0; lk <= F->lmax; ++lk)
    for (int la = 0; la <= A->lmax; ++la)
      for (int lb = 0; lb <= B->lmax; ++lb) {
        if (nshell(F, lk) == 0) continue;
        ClassList fl;
        setdL(&fl.list, &fl.n, F, at(0), lk, 1);
        prodL(fl.list, fl.n, F, at(0), lk);
        const ClassList pl = pairs(A, B, at(0), at(1), la, lb);
        const int nK = nshell(F, lk), nA = nshell(A, la), nB = nshell(B, lb);
        const int nk = 2 * lk + 1, na = 2 * la + 1, nb = 2 * lb + 1;
        std::vector<double> out(nK * nA * nB * nk * na * nb);
        add_VLLL(out.data(), fl.list, pl.list, F, A, B, at(0), at(1), kExactShippedBases, fl.n, pl.n, lk, la, lb);
        // fshell[fsl[l] + shell] + m gives the function's place in the whole atom, as c and D need
        // it. In the block mk runs fastest, then ma, mb, k, a and b: with nK = 2, nk = 3, na = 5,
        // nb = 1, the element k = 1, ma = 2, mk = 1 of the first shell pair is (5 + 2) * 3 + 1 =
        // 22.
        for (int b = 0; b < nB; ++b)
          for (int a = 0; a < nA; ++a)
            for (int k = 0; k < nK; ++k)
              for (int mb = 0; mb < nb; ++mb)
                for (int ma = 0; ma < na; ++ma)
                  for (int mk = 0; mk < nk; ++mk)
                    three += c[F->fshell[F->fsl[lk] + k] + mk] *
                             D[A->fshell[A->fsl[la] + a] + ma + A->nf * (B->fshell[B->fsl[lb] + b] + mb)] *
                             out[((((b * nA + a) * nK + k) * nb + mb) * na + ma) * nk + mk];
      }
  EXPECT_NEAR(left, three, 1e-11 * std::fabs(three));
  EXPECT_NEAR(right, three, 1e-11 * std::fabs(three));
}

// The fit metric of oxygen with a hydrogen: Vbibj against add_VLL per l pair.
TEST_F(ShippedBases, FitMetricBlocks) {
  const AtomicBasisBlock *F0 = fit->atoms[0], *F1 = fit->atoms[1];
  PrimitivePair *p0, *p1;
  prodb(&p0, at(0), F0);
  prodb(&p1, at(1), F1);
  std::vector<double> V(F0->nf * F1->nf);
  Vbibj(V.data(), p0, p1, F0, F1);
  for (int l1 = 0; l1 <= F0->lmax; ++l1)
    for (int l2 = 0; l2 <= F1->lmax; ++l2) {
      const int n1 = nshell(F0, l1), n2 = nshell(F1, l2), nf1 = 2 * l1 + 1, nf2 = 2 * l2 + 1;
      // A degree without shells has no functions in V, so there is nothing to compare.
      if (n1 == 0 || n2 == 0) continue;
      ClassList a, b;
      setdL(&a.list, &a.n, F0, at(0), l1, 1);
      prodL(a.list, a.n, F0, at(0), l1);
      setdL(&b.list, &b.n, F1, at(1), l2, 1);
      prodL(b.list, b.n, F1, at(1), l2);
      std::vector<double> out(n1 * n2 * nf1 * nf2);
      // Mode 0 with omega 0 is the plain Coulomb operator, and order 0 asks for values without
      // derivative terms, so the index below has no factor for them.
      add_VLL(out.data(), a.list, b.list, F0, F1, 0, Omega2(0.0), a.n, b.n, 0, l1, l2);
      for (int c2 = 0; c2 < n2; ++c2)
        for (int c1 = 0; c1 < n1; ++c1)
          for (int m2 = 0; m2 < nf2; ++m2)
            for (int m1 = 0; m1 < nf1; ++m1) {
              // V is indexed by functions of the whole atoms, F0's fastest, while the block goes
              // by shell pair first. For n1 = 2, nf1 = 3, nf2 = 5, the element c2 = 1, c1 = 0, m2
              // = 3, m1 = 2 is (2 * 5 + 3) * 3 + 2 = 41.
              const int f1 = F0->fshell[F0->fsl[l1] + c1] + m1, f2 = F1->fshell[F1->fsl[l2] + c2] + m2;
              ASSERT_NEAR(V[f2 * F0->nf + f1], out[((c2 * n1 + c1) * nf2 + m2) * nf1 + m1], 1e-12) << l1 << l2;
            }
    }
}

}  // namespace
}  // namespace qv
