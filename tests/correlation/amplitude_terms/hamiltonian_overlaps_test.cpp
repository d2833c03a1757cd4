// The Hamiltonian terms bilinear in a singles-doubles vector and T1 T2:
// the spin-orbital kernel against <S| X2^+ (H - E0) T1 T2 |0> and
// <D| X1^+ (H - E0) T1 T2 |0> on determinants (only the level-keeping blocks
// join two triples), and with the Fock blocks dropped against the same with
// a Fock matrix that has only its occupied-virtual block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "control/runtime/arena.hpp"
#include "correlation/amplitude_terms/determinant_oracle.hpp"
#include "correlation/amplitude_terms/hamiltonian_overlaps.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"
#include "correlation/amplitude_terms/spin_images.hpp"

namespace qv {
namespace {

using namespace qv::test;

double max_abs(const Vec& x) {
  double m = 0;
  for (double v : x) m = std::max(m, std::fabs(v));
  return m;
}

void check(const SpinSystem& s, bool with_fock, unsigned seed) {
  const DeterminantOracle oracle(s);
  const I no = s.no(), nv = s.nv();
  const Vec x1 = random_vec(nv * no, seed), x2 = antisymmetric_doubles(no, nv, seed + 1),
            t1 = random_vec(nv * no, seed + 2), t2 = antisymmetric_doubles(no, nv, seed + 3);
  const Vec foo = s.so_fock("oo"), fvv = s.so_fock("vv"), oooo = s.so_block("oooo"), vovo = s.so_block("vovo"),
            vvvv = s.so_block("vvvv");
  Vec y1(x1.size(), 0.0), y2(x2.size(), 0.0);
  sci_H12T12(y1.data(), y2.data(), x1.data(), x2.data(), t1.data(), t2.data(), with_fock ? foo.data() : nullptr,
             with_fock ? fvv.data() : nullptr, oooo.data(), vovo.data(), vvvv.data(), int(no), int(nv));
  const State p = oracle.singles(t1, oracle.doubles(t2, {{oracle.reference(), 1.0}}));
  const State hp = oracle.hamiltonian(p);
  Vec w1(y1.size()), w2(y2.size());
  for (I i = 0; i < no; ++i)
    for (I a = 0; a < nv; ++a)
      w1[a + nv * i] = oracle.element(oracle.doubles(x2, oracle.excitation({int(a)}, {int(i)})), p, hp);
  for (I j = 0; j < no; ++j)
    for (I i = 0; i < no; ++i)
      for (I b = 0; b < nv; ++b)
        for (I a = 0; a < nv; ++a)
          w2[at4(a, b, i, j, nv, nv, no)] =
              oracle.element(oracle.singles(x1, oracle.excitation({int(a), int(b)}, {int(i), int(j)})), p, hp);
  ASSERT_GT(max_abs(w1), 1e-1);
  ASSERT_GT(max_abs(w2), 1e-1);
  EXPECT_LT(max_diff(y1, w1), 1e-12 * max_abs(w1));
  EXPECT_LT(max_diff(y2, w2), 1e-12 * max_abs(w2));
}

TEST(HamiltonianOverlaps, SpinOrbitalIsTheDeexcitedHamiltonianOnT1T2) {
  memm(nullptr, uint64_t{1} << 24, 0);
  check(open_system(6, 3, 2, 8000), true, 8001);
}

TEST(HamiltonianOverlaps, NullFockBlocksDropTheirTerms) {
  memm(nullptr, uint64_t{1} << 24, 0);
  SpinSystem s = open_system(6, 3, 2, 8010);
  // Keep only the occupied-virtual Fock elements, which do not join two triples.
  for (int spin = 0; spin < 2; ++spin) {
    const I occupied = spin == 0 ? s.noa : s.nob;
    for (I q = 0; q < s.n; ++q)
      for (I p = 0; p < s.n; ++p)
        if ((p < occupied) == (q < occupied)) s.fock[spin][p + s.n * q] = 0;
  }
  check(s, false, 8011);
}

}  // namespace
}  // namespace qv
