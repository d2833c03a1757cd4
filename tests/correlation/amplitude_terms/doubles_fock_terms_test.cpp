// Fock-only and matrix-product doubles terms against the full doubles
// kernels (proven against textbook forms) with zero integrals, the
// matrix-product form against the loop form on inputs with the restricted
// symmetries, and the non-orthogonal Fock operator against its matrix
// formula written as plain sums.
#include <gtest/gtest.h>

#include "correlation/amplitude_terms/doubles_fock_terms.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace qv::test;

// Sets up the arena anew before each test and lets a test read how much of it is free. A kernel
// that takes scratch space must hand all of it back, so the tests that check this read the figure
// before the call and expect exactly the same one after it.
class DoublesFockTerms : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 24, 0); }
  static uint64_t free_space() {
    uint64_t m = 0;
    // In 'm' mode the answer comes back through the pointer, so m is the free amount, not an
    // address.
    memm(&m, 0, 'm');
    return m;
  }
};

// Zero integrals leave only the foo and fvv contributions in sci_H2T2, which is what sci_F2T2 must
// add. Both start from copies of the same random g0, so a kernel that overwrote its output instead
// of adding to it would fail too.
TEST_F(DoublesFockTerms, SpinOrbitalIsFockPartOfFullTerm) {
  const SpinSystem s = open_system(4, 2, 1, 1700);
  const I no = s.no(), nv = s.nv();
  const Vec foo = s.so_fock("oo"), fvv = s.so_fock("vv");
  const Vec z4o(no * no * no * no, 0.0), zvovo(nv * no * nv * no, 0.0), z4v(nv * nv * nv * nv, 0.0);
  const Vec t2 = antisymmetric_doubles(no, nv, 1), g0 = random_vec(nv * nv * no * no, 2);
  Vec a(g0), b(g0);
  sci_F2T2(a.data(), t2.data(), foo.data(), fvv.data(), no, nv);
  sci_H2T2(b.data(), t2.data(), foo.data(), fvv.data(), z4o.data(), zvovo.data(), z4v.data(), no, nv);
  EXPECT_LT(max_diff(a, b), 1e-13);
}

// The factor scales the added term: 1.0 must match the full kernel, -1.0 on the same array must
// take that term off again, and 0.0 must leave the output as it was.
TEST_F(DoublesFockTerms, RestrictedFactors) {
  const SpinSystem s = closed_system(5, 2, 1800);
  const I no = s.noa, nv = s.nva();
  const Vec foo = s.u_fock("oo", 'a'), fvv = s.u_fock("vv", 'a');
  const Vec z4o(no * no * no * no, 0.0), zvovo(nv * no * nv * no, 0.0), z4v(nv * nv * nv * nv, 0.0);
  // Plain random amplitudes, without exchange symmetry, so the agreement does not rest on any
  // symmetry of t2.
  const Vec t2 = random_vec(nv * nv * no * no, 3), g0 = random_vec(t2.size(), 4);
  Vec a(g0), b(g0), c(g0);
  rci_F2T2(a.data(), t2.data(), foo.data(), fvv.data(), 1.0, no, nv);
  // zvovo is passed for both the vovo and the vvoo integrals, which have the same number of
  // elements.
  rci_H2T2(b.data(), t2.data(), foo.data(), fvv.data(), z4o.data(), zvovo.data(), zvovo.data(), z4v.data(), no, nv);
  EXPECT_LT(max_diff(a, b), 1e-13);
  // a already holds g0 plus the term, and the subtraction can leave rounding error, hence a
  // tolerance here but exact equality for the zero factor.
  rci_F2T2(a.data(), t2.data(), foo.data(), fvv.data(), -1.0, no, nv);
  EXPECT_LT(max_diff(a, g0), 1e-13);
  rci_F2T2(c.data(), t2.data(), foo.data(), fvv.data(), 0.0, no, nv);
  EXPECT_EQ(c, g0);
}

TEST_F(DoublesFockTerms, NonOrthogonalFockOperator) {
  const I no = 3, nv = 4;
  // Fvv and Svv without symmetry: the products' operand order is fixed.
  const Vec foo = symmetric_matrix(no, 5), fvv = random_vec(nv * nv, 6), svv = random_vec(nv * nv, 7);
  const Vec t2 = random_vec(nv * nv * no * no, 8), g0 = random_vec(t2.size(), 9);
  const uint64_t before = free_space();
  Vec g(g0);
  rci_F2T2_n(g.data(), t2.data(), foo.data(), fvv.data(), svv.data(), no, nv);
  EXPECT_EQ(free_space(), before);
  // First index fastest: with nv = 4 and no = 3, t(1,2,1,2) is element 1 + 4 * (2 + 4 * (1 + 3 *
  // 2)) = 121.
  auto t = [&](I a, I b, I i, I j) { return t2[at4(a, b, i, j, nv, nv, no)]; };
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a) {
          // For each pair ij, x is the (a,b) element of S R S + F T S + S T F, where T is the
          // virtual-by-virtual block of t2 for that pair. The right-hand factors are read as
          // (d,b), not (b,d); with unsymmetric matrices a transposed factor would give another
          // result.
          double x = 0;
          for (I c = 0; c < nv; ++c)
            for (I d = 0; d < nv; ++d) {
              // R is the occupied part, minus the sum over k of foo(k,i) T_kj + foo(k,j) T_ik. It
              // is formed before the overlaps are applied, so it gets S on both sides, while each
              // fvv term gets S on one side only.
              double r = 0;
              for (I k = 0; k < no; ++k) r -= foo[k + no * i] * t(c, d, k, j) + foo[k + no * j] * t(c, d, i, k);
              x += svv[a + nv * c] * r * svv[d + nv * b] + fvv[a + nv * c] * t(c, d, i, j) * svv[d + nv * b] +
                   svv[a + nv * c] * t(c, d, i, j) * fvv[d + nv * b];
            }
          const I p = at4(a, b, i, j, nv, nv, no);
          EXPECT_NEAR(g[p], g0[p] + x, 1e-12);
        }
  // A unit overlap and a symmetric Fvv give the orthogonal operator.
  const Vec fsym = symmetric_matrix(nv, 14);
  Vec unit(nv * nv, 0.0), u(g0), r(g0);
  // Stride nv + 1 walks the diagonal: elements 0, 5, 10 and 15 for nv = 4.
  for (I a = 0; a < nv; ++a) unit[a * (nv + 1)] = 1;
  rci_F2T2_n(u.data(), t2.data(), foo.data(), fsym.data(), unit.data(), no, nv);
  rci_F2T2(r.data(), t2.data(), foo.data(), fsym.data(), 1.0, no, nv);
  EXPECT_LT(max_diff(u, r), 1e-12);
}

// Runs both forms over several shapes, down to a single occupied orbital, and checks that the
// matrix-product form leaves the arena as it found it.
TEST_F(DoublesFockTerms, MatrixProductFormEqualsLoops) {
  for (const auto& [n, no] : {std::pair<I, I>{6, 2}, {5, 3}, {2, 1}}) {
    const SpinSystem s = closed_system(n, no, 1900);
    const I nv = s.nva();
    const Vec foo = s.u_fock("oo", 'a'), fvv = s.u_fock("vv", 'a'), roooo = s.r_block("oooo"),
              rvovo = s.r_block("vovo"), rvvoo = s.r_block("vvoo"), rvvvv = s.r_block("vvvv");
    // t(a,b,i,j) = t(b,a,j,i) holds here, the symmetry under which the two forms are compared; g0
    // lacks it, as it is only added to.
    const Vec t2 = exchange_symmetric_doubles(no, nv, 10), g0 = random_vec(t2.size(), 11);
    const uint64_t before = free_space();
    Vec a(g0), b(g0);
    rci_H2T2_mm(a.data(), t2.data(), foo.data(), fvv.data(), roooo.data(), rvovo.data(), rvvoo.data(), rvvvv.data(),
                no, nv);
    EXPECT_EQ(free_space(), before);
    rci_H2T2(b.data(), t2.data(), foo.data(), fvv.data(), roooo.data(), rvovo.data(), rvvoo.data(), rvvvv.data(), no,
             nv);
    EXPECT_LT(max_diff(a, b), 1e-12);
  }
}

// With the same-spin amplitudes zero, the mixed output of the full kernel depends on tab alone,
// and uci_H2T2ab must reproduce it without the same-spin oooo and vvvv blocks or vvooab.
TEST_F(DoublesFockTerms, UnrestrictedMixedBlockAlone) {
  const SpinSystem s = open_system(5, 3, 2, 2000);
  const I oa = s.noa, ob = s.nob, va = s.nva(), vb = s.nvb();
  const Vec fooa = s.u_fock("oo", 'a'), foob = s.u_fock("oo", 'b'), fvva = s.u_fock("vv", 'a'),
            fvvb = s.u_fock("vv", 'b');
  const Vec oaa = s.u_block("oooo", "aa"), obb = s.u_block("oooo", "bb"), oab = s.u_block("oooo", "ab"),
            vaa = s.u_block("vovo", "aa"), vbb = s.u_block("vovo", "bb"), vab = s.u_block("vovo", "ab"),
            vba = s.u_block("vovo", "ba"), vvooab = s.u_block("vvoo", "ab"), waa = s.u_block("vvvv", "aa"),
            wbb = s.u_block("vvvv", "bb"), wab = s.u_block("vvvv", "ab");
  const Vec tab = random_vec(va * vb * oa * ob, 12), g0 = random_vec(tab.size(), 13);
  const Vec taa(va * va * oa * oa, 0.0), tbb(vb * vb * ob * ob, 0.0);
  // gaa and gbb only give the full kernel somewhere to write; their contents are not compared.
  Vec gaa(taa.size(), 0.0), gbb(tbb.size(), 0.0), full(g0), alone(g0);
  uci_H2T2(gaa.data(), gbb.data(), full.data(), taa.data(), tbb.data(), tab.data(), fooa.data(), foob.data(),
           fvva.data(), fvvb.data(), oaa.data(), obb.data(), oab.data(), vaa.data(), vbb.data(), vab.data(),
           vba.data(), vvooab.data(), waa.data(), wbb.data(), wab.data(), oa, ob, va, vb);
  uci_H2T2ab(alone.data(), tab.data(), fooa.data(), foob.data(), fvva.data(), fvvb.data(), oab.data(), vaa.data(),
             vbb.data(), vab.data(), vba.data(), wab.data(), oa, ob, va, vb);
  EXPECT_LT(max_diff(alone, full), 1e-13);
  // With no alpha occupied orbitals the mixed block is empty, so the call must return without
  // reading the null Fock pointers, even though ob, va and vb are passed unchanged, and must leave
  // the output bit for bit the same.
  Vec same(g0);
  uci_H2T2ab(same.data(), tab.data(), nullptr, nullptr, nullptr, nullptr, oab.data(), vaa.data(), vbb.data(),
             vab.data(), vba.data(), wab.data(), 0, ob, va, vb);
  EXPECT_EQ(same, g0);
}

}  // namespace
}  // namespace qv
