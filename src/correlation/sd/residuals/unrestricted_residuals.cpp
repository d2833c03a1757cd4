// The unrestricted CID and CCD residuals as fixed lists of contraction
// kernels over the spin blocks, in the spin-orbital form
//   G_abij = <ab||ij> + D_abij t_abij + 1/2 sum_kl <kl||ij> t_abkl
//          + P(ij) P(ab) sum_kc <kb||cj> t_acik + 1/2 sum_cd <ab||cd> t_cdij
//          + the CCD quadratic terms (through vovo, oo, vv and oooo
//            intermediates of K and T) + Ec t_abij,
// each same-spin block gathered without regard to its antisymmetry and
// replaced by (1 - P_ij)(1 - P_ab) / 4 of itself at the end; the ab block is
// t(a alpha, b beta, i alpha, j beta) itself. The multiplier residual is
// the transposed Jacobian of this at T applied to Z, minus <Z|T> K: the
// linear terms on Z and each quadratic term twice (intermediates of T and K
// applied to Z, of T and Z applied to K). A row marked "mirrored" runs for
// the alpha block and then for the beta one with every spin exchanged.
//
// CISD adds the singles residual f_ai + D t_ai + the terms of H on t1 and
// t2, and the doubles terms of t1 (the Fock and three-index integrals).
// The CCSD multiplier residual is built the same way: the linear terms on
// (Z1, Z2), the singles-dressed terms through A = T2 - (2/3) T1 T1 and a
// doubles intermediate U, the two halves of the quadratic doubles and the
// terms of higher order in T1.
//
// Tests: tests/correlation/sd/unrestricted_residuals_test.cpp (against a
// dense spin-orbital residual with unequal alpha and beta counts).
#include "correlation/sd/residuals/unrestricted_residuals.hpp"

#include <utility>

#include "correlation/sd/kernels/kernels.hpp"
#include "runtime/message.hpp"
#include "correlation/sd/records/singles_ops.hpp"
#include "correlation/sd/records/vector_ops.hpp"

namespace qv {

namespace {

// The add kernels take their coefficient as a one-element array. The factor near the end of such
// calls acts on the target: 0.0 overwrites the record and 1.0 adds to it. A 0.0 row must therefore
// come before the 1.0 rows on the same scratch record.
const double kOne[1] = {1.0};

// Spin-exchanged names and sizes: the beta image of a mirrored row.
struct Side {
  // Held by value, so exchanging or replacing names in a Side leaves the caller's set alone.
  // u_TH_ccsd relies on this when it puts the Z names into the amplitude fields of a copy.
  UsdRecords r;
  int Noa, Nob, Nva, Nvb;
};

// Exchanges names and sizes, never data, and two applications give the original back. Gab, Wab,
// Vab, Q4ab and Uab have no partner here and stay as they are, so mirrored rows must not use them;
// rows on these records are written out by hand. A new alpha name used in a mirrored row needs its
// own swap, or the beta pass would read or write the alpha record.
Side mirror(const Side& s) {
  Side m = s;
  UsdRecords& r = m.r;
  std::swap(r.eoa, r.eob);
  std::swap(r.eva, r.evb);
  std::swap(r.Waa, r.Wbb);
  std::swap(r.Kaa, r.Kbb);
  std::swap(r.Jaa, r.Jbb);
  std::swap(r.Jab, r.Jba);
  std::swap(r.Kab, r.Kba);
  std::swap(r.Zaa, r.Zbb);
  std::swap(r.Zab, r.Zba);
  std::swap(r.Vaa, r.Vbb);
  std::swap(r.Taa, r.Tbb);
  // After this swap a mirrored row that reads Tab reads Tba in its beta pass. Tba must then
  // already hold the transposed amplitudes, which is why the entry points that need it call
  // usd_tpos before their first such row.
  std::swap(r.Tab, r.Tba);
  std::swap(r.Gaa, r.Gbb);
  std::swap(r.Q4aa, r.Q4bb);
  std::swap(r.Q2aaaa, r.Q2bbbb);
  std::swap(r.Q2aabb, r.Q2bbaa);
  std::swap(r.Q2abab, r.Q2baba);
  std::swap(r.Qoa, r.Qob);
  std::swap(r.Qva, r.Qvb);
  std::swap(r.Fva, r.Fvb);
  std::swap(r.Xaa, r.Xbb);
  std::swap(r.Xab, r.Xba);
  std::swap(r.Yaa, r.Ybb);
  std::swap(r.Yab, r.Yba);
  std::swap(r.T1a, r.T1b);
  std::swap(r.G1a, r.G1b);
  std::swap(r.Aaa, r.Abb);
  std::swap(r.Aab, r.Aba);
  std::swap(r.Q3aa, r.Q3bb);
  std::swap(r.Q3ab, r.Q3ba);
  std::swap(r.Q1a, r.Q1b);
  std::swap(r.Z1a, r.Z1b);
  std::swap(r.Uaa, r.Ubb);
  // The sizes follow the names: with Noa = 5 and Nob = 4 the beta pass sees Noa = 4 and Nob = 5.
  // Inside a row x.Noa is thus the occupied count of whichever spin leads.
  std::swap(m.Noa, m.Nob);
  std::swap(m.Nva, m.Nvb);
  return m;
}

// The alpha pass is complete before the beta pass starts. A row that overwrites its own spin's
// record and a row that adds to the other spin's record therefore have to be two separate calls,
// as in the X T1 rows of singles_dressing.
template <class Row>
void mirrored(const Side& s, Row row) {
  row(s);
  row(mirror(s));
}

using Blocks = UsdBlocks;

// The fields are positional in the order aa, bb, ab, ba, as in the brace lists of the entry
// points; the beta image exchanges the members of each pair.
Blocks swapped(const Blocks& x) { return {x.bb, x.aa, x.ba, x.ab}; }

// Rows 1 to 17 of CID on the amplitudes T (rows 1 and 2, G = K, only when
// init): everything but the final antisymmetrisation.
void linear_doubles(const Side& s, const Blocks& T, int ladder, bool init) {
  const UsdRecords& r = s.r;
  const int Noa = s.Noa, Nob = s.Nob, Nva = s.Nva, Nvb = s.Nvb;
  // The amplitudes come in as an argument because the multiplier equations pass Z here. mirror
  // exchanges only the names inside Side, so T has to be swapped along with it; otherwise alpha
  // amplitudes would meet beta integrals.
  auto row = [&s, &T](auto f) {
    f(s, T);
    f(mirror(s), swapped(T));
  };
  // Callers that have already put K, singles terms or a right-hand side into G pass false, because
  // these rows overwrite all three blocks with their 0.0 factor.
  if (init) {
    row([](const Side& x, const Blocks&) {
      usd_add_vvoo(x.r.Gaa, x.r.Kaa, kOne, 0, 0, 1, 0.0, x.Noa, x.Noa, x.Nva, x.Nva);
    });
    usd_add_vvoo(r.Gab, r.Kab, kOne, 0, 0, 1, 0.0, Noa, Nob, Nva, Nvb);
  }
  row([](const Side& x, const Blocks& t) {
    usd_evvoo(x.r.Gaa, t.aa, x.r.eoa, x.r.eoa, x.r.eva, x.r.eva, 1.0, 1.0, x.Noa, x.Noa, x.Nva, x.Nva, 1);
  });
  usd_evvoo(r.Gab, T.ab, r.eoa, r.eob, r.eva, r.evb, 1.0, 1.0, Noa, Nob, Nva, Nvb, 1);
  // The same-spin sum runs over all k and l and meets each pair twice, hence 0.5. In the ab block
  // k is alpha and l is beta, each pair occurs once, and the factor is 1.0.
  row([](const Side& x, const Blocks& t) { usd_XijklYabkl(x.r.Gaa, x.r.Waa, t.aa, x.Noa, x.Noa, x.Nva, 0.5, x.Nva); });
  usd_XijklYabkl(r.Gab, r.Wab, T.ab, Noa, Nob, Nva, 1.0, Nvb);
  row([](const Side& x, const Blocks& t) {
    // The ring needs all four permutations of P(ij) P(ab), but only one is computed. The final
    // antisymmetrisation makes the other three and divides by 4, so 4 x 1/4 = 1 is left for each.
    // The same reasoning gives the 4.0 in the other same-spin ring rows.
    usd_XacikYcbkj(x.r.Gaa, x.r.Jaa, t.aa, x.Noa, x.Noa, x.Noa, -4.0, 1.0, x.Nva, x.Nva, x.Nva, -1, 1, 1);
  });
  // The beta image of this row is the next one, written out with c and k leading, so that both
  // spins read Kab and T.ab. As no row of this function reads T.ba, CID can run without
  // transposing its amplitudes.
  usd_XacikYbcjk(r.Gaa, r.Kab, T.ab, Noa, Noa, Nob, 4.0, 1.0, Nva, Nva, Nvb, 1, -1, 1);
  usd_XcakiYcbkj(r.Gbb, r.Kab, T.ab, Nob, Nob, Noa, 4.0, 1.0, Nvb, Nvb, Nva, 1, 1, 1);
  // The ab block gets no antisymmetrisation, so every permutation of the ring has its own row with
  // factor 1.0 or -1.0. The last two rows take Nvb before Nva because the summed orbital pair
  // there mixes the two spins.
  usd_XacikYcbkj(r.Gab, r.Kab, T.bb, Noa, Nob, Nob, 1.0, 1.0, Nva, Nvb, Nvb, 1, 1, 1);
  usd_XacikYbcjk(r.Gab, T.ab, r.Jbb, Noa, Nob, Nob, -1.0, 1.0, Nva, Nvb, Nvb, 1, 1, 1);
  usd_XacikYcbkj(r.Gab, T.aa, r.Kab, Noa, Nob, Noa, 1.0, 1.0, Nva, Nvb, Nva, 1, 1, 1);
  usd_XacikYcbkj(r.Gab, r.Jaa, T.ab, Noa, Nob, Noa, -1.0, 1.0, Nva, Nvb, Nva, -1, 1, 1);
  usd_XacikYbcjk(r.Gab, T.ab, r.Jab, Noa, Nob, Nob, -1.0, 1.0, Nvb, Nva, Nva, -1, 1, -1);
  usd_XacikYcbkj(r.Gab, r.Jba, T.ab, Noa, Nob, Noa, -1.0, 1.0, Nvb, Nva, Nvb, -1, -1, -1);
  // With ladder 0 the V records are not touched and G lacks the particle-particle term, which the
  // caller then has to add. As with the kl sum, the factor is 0.5 for equal spins and 1.0 for the
  // ab block.
  if (ladder != 0) {
    row([](const Side& x, const Blocks& t) { usd_XabcdYcdij(x.r.Gaa, x.r.Vaa, t.aa, x.Noa, x.Noa, x.Nva, 0.5, x.Nva, 1); });
    usd_XabcdYcdij(r.Gab, r.Vab, T.ab, Noa, Nob, Nva, 1.0, Nvb, 0);
  }
}

// Rows 2 to 24 of CISD: the singles residual and the doubles terms linear
// in the singles (G1 overwritten first; the doubles G must hold K).
// With init false the caller's G1 and G stay and the terms add to them.
void singles_terms(const Side& s, bool init) {
  const UsdRecords& r = s.r;
  const int Noa = s.Noa, Nob = s.Nob, Nva = s.Nva, Nvb = s.Nvb;
  // With init the Fock block and K replace whatever G1 and G held. The multiplier equations pass
  // false because their G1 and G already carry the right-hand side and the overlap term.
  if (init) {
    mirrored(s, [](const Side& x) { rsd_add_vo(x.r.G1a, x.r.Fva, kOne, 0, 0, 1, 0.0, x.Noa, x.Nva); });
    mirrored(s, [](const Side& x) {
      usd_add_vvoo(x.r.Gaa, x.r.Kaa, kOne, 0, 0, 1, 0.0, x.Noa, x.Noa, x.Nva, x.Nva);
    });
    usd_add_vvoo(r.Gab, r.Kab, kOne, 0, 0, 1, 0.0, Noa, Nob, Nva, Nvb);
  }
  mirrored(s, [](const Side& x) { rsd_evo(x.r.G1a, x.r.T1a, x.r.eoa, x.r.eva, x.Noa, x.Nva, 1.0, 1.0, 1); });
  mirrored(s, [](const Side& x) {
    usd_XabijYbj(x.r.Jaa, x.r.T1a, x.r.G1a, x.Noa, x.Noa, x.Nva, -1.0, 1.0, x.Nva, -1);
  });
  // One record Kab serves both spins: summing over the beta pair b, j gives the alpha singles,
  // summing over the alpha pair a, i gives the beta singles. No Kba is needed for this.
  usd_XabijYbj(r.Kab, r.T1b, r.G1a, Noa, Nob, Nva, 1.0, 1.0, Nvb, 1);
  usd_XabijYai(r.Kab, r.T1a, r.G1b, Noa, Nob, Nva, 1.0, 1.0, Nvb, 1);
  mirrored(s, [](const Side& x) {
    usd_XabijYbj(x.r.Taa, x.r.Fva, x.r.G1a, x.Noa, x.Noa, x.Nva, 1.0, 1.0, x.Nva, 1);
  });
  usd_XabijYbj(r.Tab, r.Fvb, r.G1a, Noa, Nob, Nva, 1.0, 1.0, Nvb, 1);
  usd_XabijYai(r.Tab, r.Fva, r.G1b, Noa, Nob, Nva, 1.0, 1.0, Nvb, 1);
  mirrored(s, [](const Side& x) {
    usd_XbijkYbajk(x.r.Xaa, x.r.Taa, x.r.G1a, x.Noa, x.Noa, x.Nva, -0.5, 1.0, x.Nva);
  });
  // The alpha pass writes G1b from Xab and Tab, the beta pass writes G1a from Xba and Tba. This is
  // the first row of the singles terms that reads the transposed amplitudes, so Tba has to be
  // current before the function is called.
  mirrored(s, [](const Side& x) {
    usd_XbijkYbajk(x.r.Xab, x.r.Tab, x.r.G1b, x.Noa, x.Nob, x.Nva, -1.0, 1.0, x.Nvb);
  });
  mirrored(s, [](const Side& x) {
    usd_XbcajYbcij(x.r.Yaa, x.r.Taa, x.r.G1a, x.Noa, x.Noa, x.Nva, 0.5, 1.0, x.Nva);
  });
  mirrored(s, [](const Side& x) {
    usd_XbcajYbcij(x.r.Yab, x.r.Tab, x.r.G1a, x.Noa, x.Nob, x.Nva, 1.0, 1.0, x.Nvb);
  });
  mirrored(s, [](const Side& x) {
    // A product of two vo records has four permutations in a same-spin block, hence 4.0 against
    // the final division by 4. The ab block needs just the two orderings T1 F and F T1, one row
    // each.
    usd_XaiYbj(x.r.Gaa, x.r.T1a, x.r.Fva, x.Noa, x.Noa, x.Nva, 4.0, 1.0, x.Nva, 1);
  });
  usd_XaiYbj(r.Gab, r.T1a, r.Fvb, Noa, Nob, Nva, 1.0, 1.0, Nvb, 1);
  usd_XaiYbj(r.Gab, r.Fva, r.T1b, Noa, Nob, Nva, 1.0, 1.0, Nvb, 1);
  // Only i and j remain to be exchanged here, since Y is already antisymmetric in its virtual
  // pair. The projection leaves half of one such term, so 2.0 x 1/2 = 1 matches the 1.0 of the ab
  // rows. The -2.0 of the X rows, where a and b are exchanged, comes about in the same way.
  mirrored(s, [](const Side& x) { usd_XabcjYci(x.r.Gaa, x.r.Yaa, x.r.T1a, x.Noa, x.Noa, x.Nva, 2.0, x.Nva); });
  usd_XabcjYci(r.Gab, r.Yab, r.T1a, Noa, Nob, Nva, 1.0, Nvb);
  usd_XbaciYcj(r.Gab, r.Yba, r.T1b, Noa, Nob, Nva, 1.0, Nvb);
  mirrored(s, [](const Side& x) { usd_XakijYbk(x.r.Gaa, x.r.Xaa, x.r.T1a, x.Noa, x.Noa, x.Nva, -2.0, x.Nva); });
  usd_XakijYbk(r.Gab, r.Xab, r.T1b, Noa, Nob, Nva, -1.0, Nvb);
  usd_XbkjiYak(r.Gab, r.Xba, r.T1a, Noa, Nob, Nva, -1.0, Nvb);
}

// Rows 40 to 144 of CCSD: the intermediate doubles A and the terms that
// carry the singles through it.
void singles_dressing(const Side& s) {
  const UsdRecords& r = s.r;
  const int Noa = s.Noa, Nob = s.Nob, Nva = s.Nva, Nvb = s.Nvb;
  // A starts as a copy of T2 and then receives -2/3 of the T1 products. Rebuilding it on every
  // call matters because T2 itself must stay unchanged for the quadratic terms.
  mirrored(s, [](const Side& x) {
    usd_add_vvoo(x.r.Aaa, x.r.Taa, kOne, 0, 0, 1, 0.0, x.Noa, x.Noa, x.Nva, x.Nva);
  });
  // The beta pass fills Aba from Tba, and the T1 row below dresses it likewise, so A needs no
  // transposition of its own as long as Tba is current.
  mirrored(s, [](const Side& x) {
    usd_add_vvoo(x.r.Aab, x.r.Tab, kOne, 0, 0, 1, 0.0, x.Noa, x.Nob, x.Nva, x.Nvb);
  });
  mirrored(s, [](const Side& x) {
    usd_XaiYbj(x.r.Aaa, x.r.T1a, x.r.T1a, x.Noa, x.Noa, x.Nva, -2.0 / 3.0, 1.0, x.Nva, 0);
  });
  mirrored(s, [](const Side& x) {
    usd_XaiYbj(x.r.Aab, x.r.T1a, x.r.T1b, x.Noa, x.Nob, x.Nva, -2.0 / 3.0, 1.0, x.Nvb, 1);
  });
  // Each of Qoa, Qob, Qva and Qvb gets a same-spin part first, with target factor 0.0, and then
  // the ab part added to it. Reversing a pair would wipe out the ab part.
  usd_XabikYabjk(r.Kaa, r.Aaa, r.Qoa, Noa, Noa, Nva, 0.5, 0.0, Nva);
  usd_XabikYabjk(r.Kab, r.Aab, r.Qoa, Noa, Nob, Nva, 1.0, 1.0, Nvb);
  usd_XabikYabjk(r.Kbb, r.Abb, r.Qob, Nob, Nob, Nvb, 0.5, 0.0, Nvb);
  usd_XabkiYabkj(r.Kab, r.Aab, r.Qob, Noa, Nob, Nva, 1.0, 1.0, Nvb);
  usd_XacijYbcij(r.Kaa, r.Aaa, r.Qva, Noa, Noa, Nva, 0.5, 0.0, Nva, 1);
  usd_XacijYbcij(r.Kab, r.Aab, r.Qva, Noa, Nob, Nva, 1.0, 1.0, Nvb, 1);
  usd_XacijYbcij(r.Kbb, r.Abb, r.Qvb, Nob, Nob, Nvb, 0.5, 0.0, Nvb, 1);
  usd_XacijYbcij(r.Kab, r.Aab, r.Qvb, Noa, Nob, Nvb, 1.0, 1.0, Nva, -1);
  usd_XabijYbj(r.Kaa, r.T1a, r.Q1a, Noa, Noa, Nva, 1.0, 0.0, Nva, 1);
  usd_XabijYbj(r.Kab, r.T1b, r.Q1a, Noa, Nob, Nva, 1.0, 1.0, Nvb, 1);
  usd_XabijYbj(r.Kbb, r.T1b, r.Q1b, Nob, Nob, Nvb, 1.0, 0.0, Nvb, 1);
  usd_XabijYai(r.Kab, r.T1a, r.Q1b, Noa, Nob, Nva, 1.0, 1.0, Nvb, 1);
  double sa = 0.0, sb = 0.0;
  rsd_Xii(r.Qoa, &sa, Noa);
  rsd_Xii(r.Qob, &sb, Nob);
  // Each trace holds half of its same-spin contraction and the whole ab one. If K with A gives 4
  // for aa, 8 for bb and 3 for ab, then sa = 2 + 3 = 5, sb = 4 + 3 = 7 and c1 = 6, which is 4/4 +
  // 8/4 + 3: each distinct pair counted once.
  const double c1[1] = {0.5 * (sa + sb)};
  mirrored(s, [&c1](const Side& x) { rsd_add_vo(x.r.G1a, x.r.T1a, c1, 0, 0, 1, 1.0, x.Noa, x.Nva); });
  mirrored(s, [](const Side& x) { rsd_XbaYbi(x.r.G1a, x.r.Qva, x.r.T1a, x.Noa, x.Nva, 1, -1.0); });
  mirrored(s, [](const Side& x) { rsd_XjiYaj(x.r.G1a, x.r.Qoa, x.r.T1a, x.Noa, x.Nva, 1, -1.0, 1.0); });
  // Q1 still holds K T1 here. These four rows have to finish before the next group overwrites Q1
  // with A F.
  usd_XabijYbj(r.Aaa, r.Q1a, r.G1a, Noa, Noa, Nva, 1.0, 1.0, Nva, 1);
  usd_XabijYbj(r.Aab, r.Q1b, r.G1a, Noa, Nob, Nva, 1.0, 1.0, Nvb, 1);
  usd_XabijYbj(r.Abb, r.Q1b, r.G1b, Nob, Nob, Nvb, 1.0, 1.0, Nvb, 1);
  usd_XabijYai(r.Aab, r.Q1a, r.G1b, Noa, Nob, Nva, 1.0, 1.0, Nvb, 1);
  // Q1 now becomes A contracted with the Fock block, and just below Qv and Qo become products of F
  // and T1. All three are used up by the doubles rows that follow, before they are formed again.
  usd_XabijYbj(r.Aaa, r.Fva, r.Q1a, Noa, Noa, Nva, 1.0, 0.0, Nva, 1);
  usd_XabijYbj(r.Aab, r.Fvb, r.Q1a, Noa, Nob, Nva, 1.0, 1.0, Nvb, 1);
  usd_XabijYbj(r.Abb, r.Fvb, r.Q1b, Nob, Nob, Nvb, 1.0, 0.0, Nvb, 1);
  usd_XabijYai(r.Aab, r.Fva, r.Q1b, Noa, Nob, Nva, 1.0, 1.0, Nvb, 1);
  mirrored(s, [](const Side& x) { rsd_XaiYbi(x.r.Qva, x.r.Fva, x.r.T1a, x.Noa, x.Nva, 1.0, 0.0); });
  mirrored(s, [](const Side& x) { rsd_XaiYaj(x.r.Qoa, x.r.Fva, x.r.T1a, x.Noa, x.Nva, 1.0, 0.0); });
  rsd_Xii(r.Qoa, &sa, Noa);
  rsd_Xii(r.Qob, &sb, Nob);
  // The traces of F T1 enter undivided, since each spin's singles sum appears in just one of them:
  // sa = 0.2 and sb = 0.3 give c2 = 0.5 as the weight of A.
  const double c2[1] = {sa + sb};
  mirrored(s, [&c2](const Side& x) {
    usd_add_vvoo(x.r.Gaa, x.r.Aaa, c2, 0, 0, 1, 1.0, x.Noa, x.Noa, x.Nva, x.Nva);
  });
  usd_add_vvoo(r.Gab, r.Aab, c2, 0, 0, 1, 1.0, Noa, Nob, Nva, Nvb);
  usd_XaiYbj(r.Gaa, r.T1a, r.Q1a, Noa, Noa, Nva, 4.0, 1.0, Nva, 1);
  usd_XaiYbj(r.Gbb, r.T1b, r.Q1b, Nob, Nob, Nvb, 4.0, 1.0, Nvb, 1);
  usd_XaiYbj(r.Gab, r.T1a, r.Q1b, Noa, Nob, Nva, 1.0, 1.0, Nvb, 1);
  usd_XaiYbj(r.Gab, r.Q1a, r.T1b, Noa, Nob, Nva, 1.0, 1.0, Nvb, 1);
  mirrored(s, [](const Side& x) { usd_XcbijYca(x.r.Gaa, x.r.Aaa, x.r.Qva, x.Noa, x.Noa, x.Nva, -2.0, x.Nva, 1); });
  usd_XcbijYca(r.Gab, r.Aab, r.Qva, Noa, Nob, Nva, -1.0, Nvb, 1);
  usd_XacijYcb(r.Gab, r.Aab, r.Qvb, Noa, Nob, Nva, -1.0, Nvb, 1);
  mirrored(s, [](const Side& x) { usd_XabkjYki(x.r.Gaa, x.r.Aaa, x.r.Qoa, x.Noa, x.Noa, x.Nva, -2.0, x.Nva); });
  usd_XabkjYki(r.Gab, r.Aab, r.Qoa, Noa, Nob, Nva, -1.0, Nvb);
  usd_XabikYkj(r.Gab, r.Aab, r.Qob, Noa, Nob, Nva, -1.0, Nvb);
  // The vovo records are built from the Y integrals and T1. In Q2abab the virtual pair is alpha
  // and the occupied pair beta, and in Q2baba the reverse, which is why its sizes start with Nob
  // and the singles are T1b.
  mirrored(s, [](const Side& x) {
    usd_XcbajYci(x.r.Q2aaaa, x.r.Yaa, x.r.T1a, x.Noa, x.Noa, x.Nva, x.Nva, x.Nva, 1);
  });
  mirrored(s, [](const Side& x) {
    usd_XcbajYci(x.r.Q2aabb, x.r.Yab, x.r.T1a, x.Noa, x.Nob, x.Nva, x.Nvb, x.Nva, 1);
  });
  mirrored(s, [](const Side& x) {
    usd_XcbajYci(x.r.Q2abab, x.r.Yab, x.r.T1b, x.Nob, x.Nob, x.Nva, x.Nva, x.Nvb, -1);
  });
  // Qv is formed anew from the traces of the Y T1 records, the mixed-spin trace added to the
  // same-spin one. The F T1 content has been used by now, and the signs differ between the two
  // traces because the same-spin one enters with -1.0.
  rsd_Xaibi(r.Q2aaaa, r.Qva, Noa, Nva, -1, -1.0, 0.0);
  rsd_Xaibi(r.Q2abab, r.Qva, Nob, Nva, -1, 1.0, 1.0);
  rsd_Xaibi(r.Q2bbbb, r.Qvb, Nob, Nvb, -1, -1.0, 0.0);
  rsd_Xaibi(r.Q2baba, r.Qvb, Noa, Nvb, -1, 1.0, 1.0);
  mirrored(s, [](const Side& x) { usd_XcbijYca(x.r.Gaa, x.r.Aaa, x.r.Qva, x.Noa, x.Noa, x.Nva, 2.0, x.Nva, 1); });
  usd_XcbijYca(r.Gab, r.Aab, r.Qva, Noa, Nob, Nva, 1.0, Nvb, 1);
  usd_XacijYcb(r.Gab, r.Aab, r.Qvb, Noa, Nob, Nva, 1.0, Nvb, 1);
  mirrored(s, [](const Side& x) {
    usd_XacikYcbkj(x.r.Gaa, x.r.Q2aaaa, x.r.Aaa, x.Noa, x.Noa, x.Noa, 4.0, 1.0, x.Nva, x.Nva, x.Nva, 1, 1, 1);
  });
  mirrored(s, [](const Side& x) {
    usd_XacikYcbkj(x.r.Gaa, x.r.Q2aabb, x.r.Aba, x.Noa, x.Noa, x.Nob, 4.0, 1.0, x.Nva, x.Nva, x.Nvb, 1, 1, 1);
  });
  usd_XacikYcbkj(r.Gab, r.Q2aaaa, r.Aab, Noa, Nob, Noa, 1.0, 1.0, Nva, Nvb, Nva, 1, 1, 1);
  usd_XacikYbcjk(r.Gab, r.Aaa, r.Q2bbaa, Noa, Nob, Noa, 1.0, 1.0, Nva, Nvb, Nva, 1, -1, 1);
  usd_XacikYcbkj(r.Gab, r.Q2aabb, r.Abb, Noa, Nob, Nob, 1.0, 1.0, Nva, Nvb, Nvb, 1, 1, 1);
  usd_XacikYbcjk(r.Gab, r.Aab, r.Q2bbbb, Noa, Nob, Nob, 1.0, 1.0, Nva, Nvb, Nvb, 1, -1, 1);
  usd_XacikYcbkj(r.Gab, r.Q2baba, r.Aab, Noa, Nob, Noa, -1.0, 1.0, Nvb, Nva, Nvb, 1, -1, -1);
  usd_XacikYbcjk(r.Gab, r.Aab, r.Q2abab, Noa, Nob, Nob, -1.0, 1.0, Nvb, Nva, Nva, -1, 1, -1);
  // Q3 is formed at twice the usual pair weights, 1.0 for equal spins and 2.0 for ab instead of
  // 0.5 and 1.0. The rows that carry it into G make up for this with halved factors: 2.0 in place
  // of 4.0, 0.5 in place of 1.0 and -1.0 in place of -2.0.
  mirrored(s, [](const Side& x) { usd_XbcakYbcij(x.r.Q3aa, x.r.Yaa, x.r.Aaa, x.Noa, x.Noa, x.Nva, 1.0, x.Nva); });
  mirrored(s, [](const Side& x) { usd_XbcakYbcij(x.r.Q3ab, x.r.Yab, x.r.Aab, x.Noa, x.Nob, x.Nva, 2.0, x.Nvb); });
  // Q1 is the trace of Q3 over an occupied index, for both spins of that index. It is used up by
  // the four product rows below, before the X A contraction replaces it.
  usd_Xajij(r.Q3aa, r.Q1a, Noa, Noa, Nva, 1.0, 0.0);
  usd_Xajij(r.Q3ab, r.Q1a, Noa, Nob, Nva, 1.0, 1.0);
  usd_Xajij(r.Q3bb, r.Q1b, Nob, Nob, Nvb, 1.0, 0.0);
  usd_Xajij(r.Q3ba, r.Q1b, Nob, Noa, Nvb, 1.0, 1.0);
  usd_XaiYbj(r.Gaa, r.T1a, r.Q1a, Noa, Noa, Nva, 2.0, 1.0, Nva, 1);
  usd_XaiYbj(r.Gbb, r.T1b, r.Q1b, Nob, Nob, Nvb, 2.0, 1.0, Nvb, 1);
  usd_XaiYbj(r.Gab, r.T1a, r.Q1b, Noa, Nob, Nva, 0.5, 1.0, Nvb, 1);
  usd_XaiYbj(r.Gab, r.Q1a, r.T1b, Noa, Nob, Nva, 0.5, 1.0, Nvb, 1);
  mirrored(s, [](const Side& x) { usd_XakijYbk(x.r.Gaa, x.r.Q3aa, x.r.T1a, x.Noa, x.Noa, x.Nva, -1.0, x.Nva); });
  usd_XakijYbk(r.Gab, r.Q3ab, r.T1b, Noa, Nob, Nva, -0.5, Nvb);
  usd_XbkjiYak(r.Gab, r.Q3ba, r.T1a, Noa, Nob, Nva, -0.5, Nvb);
  // Both same-spin rows come first because they overwrite Q1a and Q1b, and the two mixed rows then
  // add across the spins. The weights are doubled as for Q3, so the products with T1 carry -2.0
  // and -0.5.
  usd_XbijkYbajk(r.Xaa, r.Aaa, r.Q1a, Noa, Noa, Nva, 1.0, 0.0, Nva);
  usd_XbijkYbajk(r.Xbb, r.Abb, r.Q1b, Nob, Nob, Nvb, 1.0, 0.0, Nvb);
  usd_XbijkYbajk(r.Xab, r.Aab, r.Q1b, Noa, Nob, Nva, 2.0, 1.0, Nvb);
  usd_XbijkYbajk(r.Xba, r.Aba, r.Q1a, Nob, Noa, Nvb, 2.0, 1.0, Nva);
  usd_XaiYbj(r.Gaa, r.T1a, r.Q1a, Noa, Noa, Nva, -2.0, 1.0, Nva, 1);
  usd_XaiYbj(r.Gbb, r.T1b, r.Q1b, Nob, Nob, Nvb, -2.0, 1.0, Nvb, 1);
  usd_XaiYbj(r.Gab, r.T1a, r.Q1b, Noa, Nob, Nva, -0.5, 1.0, Nvb, 1);
  usd_XaiYbj(r.Gab, r.Q1a, r.T1b, Noa, Nob, Nva, -0.5, 1.0, Nvb, 1);
  // The next row adds to the oo record of the other spin. If the two were merged into one mirrored
  // call, the beta pass would overwrite Qob after the alpha pass had added to it, and that part
  // would be lost.
  mirrored(s, [](const Side& x) { usd_XaikjYak(x.r.Xaa, x.r.T1a, x.r.Qoa, x.Noa, x.Noa, x.Nva, 1.0, 0.0, -1); });
  mirrored(s, [](const Side& x) { usd_XaikjYak(x.r.Xab, x.r.T1a, x.r.Qob, x.Noa, x.Nob, x.Nva, 1.0, 1.0, -1); });
  mirrored(s, [](const Side& x) { usd_XabkjYki(x.r.Gaa, x.r.Aaa, x.r.Qoa, x.Noa, x.Noa, x.Nva, -2.0, x.Nva); });
  usd_XabkjYki(r.Gab, r.Aab, r.Qoa, Noa, Nob, Nva, -1.0, Nvb);
  usd_XabikYkj(r.Gab, r.Aab, r.Qob, Noa, Nob, Nva, -1.0, Nvb);
  mirrored(s, [](const Side& x) { usd_XajklYai(x.r.Q4aa, x.r.Xaa, x.r.T1a, x.Noa, x.Noa, x.Nva, 1.0); });
  // Q4ab gathers T1 on either occupied side: Xab with T1a here, then Xba with T1b. There is no
  // Q4ba, so both orders end in this one record.
  usd_XajklYai(r.Q4ab, r.Xab, r.T1a, Noa, Nob, Nva, 1.0);
  usd_XailkYaj(r.Q4ab, r.Xba, r.T1b, Noa, Nob, Nvb, 1.0);
  mirrored(s, [](const Side& x) { usd_XijklYabkl(x.r.Gaa, x.r.Q4aa, x.r.Aaa, x.Noa, x.Noa, x.Nva, 1.0, x.Nva); });
  usd_XijklYabkl(r.Gab, r.Q4ab, r.Aab, Noa, Nob, Nva, 1.0, Nvb);
  // Q3 is reused for the ring of X with A. Its earlier Y A content has already gone into G, and
  // the first row on each of the four records overwrites.
  usd_XbilkYbalj(r.Q3aa, r.Xaa, r.Aaa, Noa, Noa, Noa, 1.0, 0.0, Nva, Nva);
  usd_XbilkYbalj(r.Q3aa, r.Xba, r.Aba, Noa, Noa, Nob, 1.0, 1.0, Nva, Nvb);
  usd_XbilkYbalj(r.Q3bb, r.Xbb, r.Abb, Nob, Nob, Nob, 1.0, 0.0, Nvb, Nvb);
  usd_XbilkYbalj(r.Q3bb, r.Xab, r.Aab, Nob, Nob, Noa, 1.0, 1.0, Nvb, Nva);
  usd_XbiklYablj(r.Q3ab, r.Xba, r.Aab, Noa, Nob, Noa, 1.0, 0.0, Nva, Nvb);
  usd_XbjlkYabil(r.Q3ab, r.Xab, r.Aaa, Noa, Nob, Noa, -1.0, 1.0, Nva, Nva);
  usd_XbjlkYabil(r.Q3ab, r.Xbb, r.Aab, Noa, Nob, Nob, -1.0, 1.0, Nva, Nvb);
  usd_XbiklYablj(r.Q3ba, r.Xab, r.Aba, Nob, Noa, Nob, 1.0, 0.0, Nvb, Nva);
  usd_XbjlkYabil(r.Q3ba, r.Xba, r.Abb, Nob, Noa, Nob, -1.0, 1.0, Nvb, Nvb);
  usd_XbjlkYabil(r.Q3ba, r.Xaa, r.Aba, Nob, Noa, Noa, -1.0, 1.0, Nvb, Nva);
  mirrored(s, [](const Side& x) { usd_XakijYbk(x.r.Gaa, x.r.Q3aa, x.r.T1a, x.Noa, x.Noa, x.Nva, 4.0, x.Nva); });
  usd_XakijYbk(r.Gab, r.Q3ab, r.T1b, Noa, Nob, Nva, 1.0, Nvb);
  usd_XbkjiYak(r.Gab, r.Q3ba, r.T1a, Noa, Nob, Nva, 1.0, Nvb);
}

// Rows 184 to 200 of CCSD: the terms quadratic and quartic in the singles.
void singles_powers(const Side& s) {
  const UsdRecords& r = s.r;
  const int Noa = s.Noa, Nob = s.Nob, Nva = s.Nva, Nvb = s.Nvb;
  // Q4 now becomes K contracted with two T1. quadratic_doubles leaves its own oooo records in the
  // same place, so this has to run after that function has finished with them.
  mirrored(s, [](const Side& x) {
    usd_XaiYbjZabkl(x.r.Q4aa, x.r.Kaa, x.r.T1a, x.r.T1a, x.Noa, x.Noa, x.Nva, x.Nva);
  });
  usd_XaiYbjZabkl(r.Q4ab, r.Kab, r.T1a, r.T1b, Noa, Nob, Nva, Nvb);
  usd_Xilkl(r.Q4aa, r.Qoa, Noa, Noa, 1.0, 0.0);
  usd_Xilkl(r.Q4ab, r.Qoa, Noa, Nob, 1.0, 1.0);
  usd_Xilkl(r.Q4bb, r.Qob, Nob, Nob, 1.0, 0.0);
  usd_Xlilk(r.Q4ab, r.Qob, Noa, Nob, 1.0, 1.0);
  double sa = 0.0, sb = 0.0;
  rsd_Xii(r.Qoa, &sa, Noa);
  rsd_Xii(r.Qob, &sb, Nob);
  // c4 is K contracted with two T1, summed over both spins. The same-spin row below uses -2 c4
  // because the projection turns t_ai t_bj into half of t_ai t_bj - t_aj t_bi; the ab product has
  // no exchange part and takes -c4.
  double c4 = sa + sb;
  mpi_message(&c4, 1, kMsgDouble, 0, 'b');
  mirrored(s, [c4](const Side& x) {
    usd_XaiYbj(x.r.Gaa, x.r.T1a, x.r.T1a, x.Noa, x.Noa, x.Nva, -2.0 * c4, 1.0, x.Nva, 1);
  });
  usd_XaiYbj(r.Gab, r.T1a, r.T1b, Noa, Nob, Nva, -c4, 1.0, Nvb, 1);
  // Q1 is T1 carried through the oo trace of Q4. Of its products with T1, the same-spin one has
  // factor 8.0 and the ab ones 2.0, the usual ratio of 4 that the final projection removes.
  rsd_XjiYaj(r.Q1a, r.Qoa, r.T1a, Noa, Nva, -1, 1.0, 0.0);
  rsd_XjiYaj(r.Q1b, r.Qob, r.T1b, Nob, Nvb, -1, 1.0, 0.0);
  usd_XaiYbj(r.Gaa, r.Q1a, r.T1a, Noa, Noa, Nva, 8.0, 1.0, Nva, 1);
  usd_XaiYbj(r.Gbb, r.Q1b, r.T1b, Nob, Nob, Nvb, 8.0, 1.0, Nvb, 1);
  usd_XaiYbj(r.Gab, r.Q1a, r.T1b, Noa, Nob, Nva, 2.0, 1.0, Nvb, 1);
  usd_XaiYbj(r.Gab, r.T1a, r.Q1b, Noa, Nob, Nva, 2.0, 1.0, Nvb, 1);
  mirrored(s, [](const Side& x) {
    usd_ZijklXakYbl(x.r.Gaa, x.r.Q4aa, x.r.T1a, x.r.T1a, x.Noa, x.Noa, -2.0, x.Nva, x.Nva);
  });
  usd_ZijklXakYbl(r.Gab, r.Q4ab, r.T1a, r.T1b, Noa, Nob, -2.0, Nva, Nvb);
}

// The multiplier counterpart of singles_dressing: A = T2 - (2/3) T1 T1, the
// doubles intermediate U of (K or Z2) times singles-dressed intermediates,
// added to G and, antisymmetrised, contracted with T1 into G1; the singles
// terms of Z through the vo, oo, vv, vooo, vovo and oooo intermediates.
void left_singles_dressing(const Side& s) {
  const UsdRecords& r = s.r;
  const int Noa = s.Noa, Nob = s.Nob, Nva = s.Nva, Nvb = s.Nvb;
  double sa = 0.0, sb = 0.0;
  mirrored(s, [&](const Side& x) { usd_add_vvoo(x.r.Aaa, x.r.Taa, kOne, 0, 0, 1, 0, x.Noa, x.Noa, x.Nva, x.Nva); });
  mirrored(s, [&](const Side& x) { usd_add_vvoo(x.r.Aab, x.r.Tab, kOne, 0, 0, 1, 0, x.Noa, x.Nob, x.Nva, x.Nvb); });
  mirrored(s,
           [&](const Side& x) { usd_XaiYbj(x.r.Aaa, x.r.T1a, x.r.T1a, x.Noa, x.Noa, x.Nva, -2.0 / 3.0, 1, x.Nva, 0); });
  mirrored(s,
           [&](const Side& x) { usd_XaiYbj(x.r.Aab, x.r.T1a, x.r.T1b, x.Noa, x.Nob, x.Nva, -2.0 / 3.0, 1, x.Nvb, 1); });
  // Q1 is A contracted with Z1. It is held until K takes it into G1 further down; only then may Q1
  // be reused for K T1.
  usd_XabijYbj(r.Aaa, r.Z1a, r.Q1a, Noa, Noa, Nva, 1, 0, Nva, 1);
  usd_XabijYbj(r.Abb, r.Z1b, r.Q1b, Nob, Nob, Nvb, 1, 0, Nvb, 1);
  usd_XabijYbj(r.Aab, r.Z1b, r.Q1a, Noa, Nob, Nva, 1, 1, Nvb, 1);
  usd_XabijYai(r.Aab, r.Z1a, r.Q1b, Noa, Nob, Nva, 1, 1, Nvb, 1);
  // The weights here are 1 and 2, twice those in singles_dressing, and the factors below are
  // halved to match. With contractions 4, 8 and 3 for aa, bb and ab the traces are 4 + 6 = 10 and
  // 8 + 6 = 14, and 0.25 x 24 gives the same 6.
  usd_XabikYabjk(r.Kaa, r.Aaa, r.Qoa, Noa, Noa, Nva, 1, 0, Nva);
  usd_XabikYabjk(r.Kab, r.Aab, r.Qoa, Noa, Nob, Nva, 2, 1, Nvb);
  usd_XabikYabjk(r.Kbb, r.Abb, r.Qob, Nob, Nob, Nvb, 1, 0, Nvb);
  usd_XabkiYabkj(r.Kab, r.Aab, r.Qob, Noa, Nob, Nva, 2, 1, Nvb);
  usd_XacijYbcij(r.Kaa, r.Aaa, r.Qva, Noa, Noa, Nva, 1, 0, Nva, 1);
  usd_XacijYbcij(r.Kab, r.Aab, r.Qva, Noa, Nob, Nva, 2, 1, Nvb, 1);
  usd_XacijYbcij(r.Kbb, r.Abb, r.Qvb, Nob, Nob, Nvb, 1, 0, Nvb, 1);
  usd_XacijYbcij(r.Kab, r.Aab, r.Qvb, Noa, Nob, Nvb, 2, 1, Nva, -1);
  rsd_Xii(r.Qoa, &sa, Noa);
  rsd_Xii(r.Qob, &sb, Nob);
  const double c1[1] = {0.25 * (sa + sb)};
  mirrored(s, [&](const Side& x) { rsd_add_vo(x.r.G1a, x.r.Z1a, c1, 0, 0, 1, 1, x.Noa, x.Nva); });
  mirrored(s, [&](const Side& x) { rsd_XbaYbi(x.r.G1a, x.r.Qva, x.r.Z1a, x.Noa, x.Nva, -1, -0.5); });
  mirrored(s, [&](const Side& x) { rsd_XjiYaj(x.r.G1a, x.r.Qoa, x.r.Z1a, x.Noa, x.Nva, -1, -0.5, 1); });
  usd_XabijYbj(r.Kaa, r.Q1a, r.G1a, Noa, Noa, Nva, 1, 1, Nva, 1);
  usd_XabijYbj(r.Kab, r.Q1b, r.G1a, Noa, Nob, Nva, 1, 1, Nvb, 1);
  usd_XabijYbj(r.Kbb, r.Q1b, r.G1b, Nob, Nob, Nvb, 1, 1, Nvb, 1);
  usd_XabijYai(r.Kab, r.Q1a, r.G1b, Noa, Nob, Nva, 1, 1, Nvb, 1);
  // From here Q1 holds K T1, for the products with Z1 that go into U.
  usd_XabijYbj(r.Kaa, r.T1a, r.Q1a, Noa, Noa, Nva, 1, 0, Nva, 1);
  usd_XabijYbj(r.Kbb, r.T1b, r.Q1b, Nob, Nob, Nvb, 1, 0, Nvb, 1);
  usd_XabijYbj(r.Kab, r.T1b, r.Q1a, Noa, Nob, Nva, 1, 1, Nvb, 1);
  usd_XabijYai(r.Kab, r.T1a, r.Q1b, Noa, Nob, Nva, 1, 1, Nvb, 1);
  mirrored(s, [&](const Side& x) { rsd_XaiYbi(x.r.Qva, x.r.T1a, x.r.Z1a, x.Noa, x.Nva, 1, 0); });
  mirrored(s, [&](const Side& x) { rsd_XaiYaj(x.r.Qoa, x.r.T1a, x.r.Z1a, x.Noa, x.Nva, 1, 0); });
  rsd_Xii(r.Qoa, &sa, Noa);
  rsd_Xii(r.Qob, &sb, Nob);
  const double c2[1] = {sa + sb};
  // This is where U begins: factor 0 overwrites it with c2 K, c2 being the overlap of T1 and Z1.
  // Every later row on U adds, so none of them may move above this one.
  mirrored(s, [&](const Side& x) { usd_add_vvoo(x.r.Uaa, x.r.Kaa, c2, 0, 0, 1, 0, x.Noa, x.Noa, x.Nva, x.Nva); });
  usd_add_vvoo(r.Uab, r.Kab, c2, 0, 0, 1, 0, Noa, Nob, Nva, Nvb);
  usd_XaiYbj(r.Uaa, r.Z1a, r.Q1a, Noa, Noa, Nva, 4, 1, Nva, 1);
  usd_XaiYbj(r.Ubb, r.Z1b, r.Q1b, Nob, Nob, Nvb, 4, 1, Nvb, 1);
  usd_XaiYbj(r.Uab, r.Z1a, r.Q1b, Noa, Nob, Nva, 1, 1, Nvb, 1);
  usd_XaiYbj(r.Uab, r.Q1a, r.Z1b, Noa, Nob, Nva, 1, 1, Nvb, 1);
  mirrored(s, [&](const Side& x) { usd_XcbijYca(x.r.Uaa, x.r.Kaa, x.r.Qva, x.Noa, x.Noa, x.Nva, -2, x.Nva, 1); });
  usd_XcbijYca(r.Uab, r.Kab, r.Qva, Noa, Nob, Nva, -1, Nvb, 1);
  usd_XacijYcb(r.Uab, r.Kab, r.Qvb, Noa, Nob, Nva, -1, Nvb, 1);
  mirrored(s, [&](const Side& x) { usd_XabkjYki(x.r.Uaa, x.r.Kaa, x.r.Qoa, x.Noa, x.Noa, x.Nva, -2, x.Nva); });
  usd_XabkjYki(r.Uab, r.Kab, r.Qoa, Noa, Nob, Nva, -1, Nvb);
  usd_XabikYkj(r.Uab, r.Kab, r.Qob, Noa, Nob, Nva, -1, Nvb);
  mirrored(s, [&](const Side& x) { usd_XabklYabij(x.r.Q4aa, x.r.Zaa, x.r.Aaa, x.Noa, x.Noa, x.Nva, 1, 0, x.Nva); });
  usd_XabklYabij(r.Q4ab, r.Zab, r.Aab, Noa, Nob, Nva, 2, 0, Nvb);
  // These ten rows are those of u_ring_intermediates with Z2 as the first factor, A as the second
  // and f = 1. The Z2 blocks read are aa, bb and ab; the transposed order is taken from Aba alone.
  usd_XacikYcbkj(r.Q2aaaa, r.Zaa, r.Aaa, Noa, Noa, Noa, 1, 0, Nva, Nva, Nva, 1, 1, 1);
  usd_XacikYcbkj(r.Q2aaaa, r.Zab, r.Aba, Noa, Noa, Nob, 1, 1, Nva, Nva, Nvb, 1, 1, 1);
  usd_XacikYcbkj(r.Q2bbbb, r.Zbb, r.Abb, Nob, Nob, Nob, 1, 0, Nvb, Nvb, Nvb, 1, 1, 1);
  usd_XcakiYcbkj(r.Q2bbbb, r.Zab, r.Aab, Nob, Nob, Noa, 1, 1, Nvb, Nvb, Nva, 1, 1, 1);
  usd_XacikYcbkj(r.Q2aabb, r.Zaa, r.Aab, Noa, Nob, Noa, 1, 0, Nva, Nvb, Nva, 1, 1, 1);
  usd_XacikYcbkj(r.Q2aabb, r.Zab, r.Abb, Noa, Nob, Nob, 1, 1, Nva, Nvb, Nvb, 1, 1, 1);
  usd_XacikYcbkj(r.Q2bbaa, r.Zbb, r.Aba, Nob, Noa, Nob, 1, 0, Nvb, Nva, Nvb, 1, 1, 1);
  usd_XcakiYcbkj(r.Q2bbaa, r.Zab, r.Aaa, Nob, Noa, Noa, 1, 1, Nvb, Nva, Nva, 1, 1, 1);
  usd_XcakiYcbkj(r.Q2abab, r.Zab, r.Aab, Nob, Nob, Noa, 1, 0, Nva, Nva, Nvb, -1, -1, 1);
  usd_XacikYcbkj(r.Q2baba, r.Zab, r.Aba, Noa, Noa, Nob, 1, 0, Nvb, Nvb, Nva, -1, -1, 1);
  rsd_Xaiaj(r.Q2aaaa, r.Qoa, Noa, Nva, 1, 1, 0);
  rsd_Xaibi(r.Q2aaaa, r.Qva, Noa, Nva, 1, 1, 0);
  rsd_Xaiaj(r.Q2bbbb, r.Qob, Nob, Nvb, 1, 1, 0);
  rsd_Xaibi(r.Q2bbbb, r.Qvb, Nob, Nvb, 1, 1, 0);
  rsd_Xaiaj(r.Q2abab, r.Qob, Nob, Nva, 1, 1, 1);
  rsd_Xaibi(r.Q2abab, r.Qva, Nob, Nva, 1, 1, 1);
  rsd_Xaiaj(r.Q2baba, r.Qoa, Noa, Nvb, 1, 1, 1);
  rsd_Xaibi(r.Q2baba, r.Qvb, Noa, Nvb, 1, 1, 1);
  rsd_Xii(r.Qoa, &sa, Noa);
  rsd_Xii(r.Qob, &sb, Nob);
  // The Q2 records carry weight 1 instead of the 0.5 of quadratic_doubles, so the traces are twice
  // as large. The factors 0.25 here and -0.5 in the two rows below bring back the usual weights.
  const double c3[1] = {0.25 * (sa + sb)};
  mirrored(s, [&](const Side& x) { rsd_add_vo(x.r.G1a, x.r.Fva, c3, 0, 0, 1, 1, x.Noa, x.Nva); });
  mirrored(s, [&](const Side& x) { rsd_XbaYbi(x.r.G1a, x.r.Qva, x.r.Fva, x.Noa, x.Nva, -1, -0.5); });
  mirrored(s, [&](const Side& x) { rsd_XjiYaj(x.r.G1a, x.r.Qoa, x.r.Fva, x.Noa, x.Nva, -1, -0.5, 1); });
  // The ring intermediates of Z2 and A also meet the Fock block and the X and Y integrals, always
  // ending in G1. This has to be done before Q2, Qo and Qv are refilled for the doubles rows.
  mirrored(s, [&](const Side& x) { usd_XabijYbj(x.r.Q2aaaa, x.r.Fva, x.r.G1a, x.Noa, x.Noa, x.Nva, 1, 1, x.Nva, 1); });
  mirrored(s, [&](const Side& x) { usd_XabijYbj(x.r.Q2aabb, x.r.Fvb, x.r.G1a, x.Noa, x.Nob, x.Nva, 1, 1, x.Nvb, 1); });
  mirrored(s, [&](const Side& x) { usd_XbaciYcb(x.r.Yaa, x.r.Qva, x.r.G1a, x.Noa, x.Nva, x.Nva, 0.5); });
  mirrored(s, [&](const Side& x) { usd_XbaciYcb(x.r.Yba, x.r.Qvb, x.r.G1a, x.Noa, x.Nvb, x.Nva, 0.5); });
  mirrored(s, [&](const Side& x) { usd_XajikYjk(x.r.Xaa, x.r.Qoa, x.r.G1a, x.Noa, x.Noa, x.Nva, -0.5); });
  mirrored(s, [&](const Side& x) { usd_XajikYjk(x.r.Xab, x.r.Qob, x.r.G1a, x.Noa, x.Nob, x.Nva, -0.5); });
  // Equal spins take 0.25, one half for each of two free pair sums. For ab the record already has
  // weight 2, and 0.5 x 2 = 1 counts each mixed pair once.
  mirrored(s, [&](const Side& x) { usd_XajklYijkl(x.r.Xaa, x.r.Q4aa, x.r.G1a, x.Noa, x.Noa, x.Nva, 0.25); });
  usd_XajklYijkl(r.Xab, r.Q4ab, r.G1a, Noa, Nob, Nva, 0.5);
  // The beta singles read the same Q4ab with both index pairs reversed, since there is no ba form
  // of it to mirror into.
  usd_XajklYjilk(r.Xba, r.Q4ab, r.G1b, Nob, Noa, Nvb, 0.5);
  mirrored(
      s, [&](const Side& x) { usd_XabcjYcbij(x.r.Yaa, x.r.Q2aaaa, x.r.G1a, x.Noa, x.Noa, x.Nva, 1, x.Nva, x.Nva, 1); });
  mirrored(
      s, [&](const Side& x) { usd_XabcjYcbij(x.r.Yab, x.r.Q2aabb, x.r.G1a, x.Noa, x.Nob, x.Nva, 1, x.Nvb, x.Nva, 1); });
  mirrored(s, [&](const Side& x) {
    usd_XabcjYcbij(x.r.Yba, x.r.Q2baba, x.r.G1a, x.Noa, x.Noa, x.Nva, -1, x.Nvb, x.Nvb, -1);
  });
  mirrored(s, [&](const Side& x) { usd_XbjikYabjk(x.r.Xaa, x.r.Q2aaaa, x.r.G1a, x.Noa, x.Noa, x.Nva, 1); });
  mirrored(s, [&](const Side& x) { usd_XbjikYabjk(x.r.Xab, x.r.Q2abab, x.r.G1a, x.Noa, x.Nob, x.Nva, 1); });
  mirrored(s, [&](const Side& x) { usd_XbjkiYabjk(x.r.Xba, x.r.Q2aabb, x.r.G1a, x.Noa, x.Nob, x.Nva, -1, x.Nvb); });
  // Q3 and Q1 go through three contents in this part: Y with A, X with A (Q1 only), and then Z2
  // with T1. Each group overwrites with its first rows, so the G1 rows between them have to stay
  // where they are.
  mirrored(s, [&](const Side& x) { usd_XbcakYbcij(x.r.Q3aa, x.r.Yaa, x.r.Aaa, x.Noa, x.Noa, x.Nva, 1, x.Nva); });
  mirrored(s, [&](const Side& x) { usd_XbcakYbcij(x.r.Q3ab, x.r.Yab, x.r.Aab, x.Noa, x.Nob, x.Nva, 2, x.Nvb); });
  usd_Xajij(r.Q3aa, r.Q1a, Noa, Noa, Nva, 1, 0);
  usd_Xajij(r.Q3ab, r.Q1a, Noa, Nob, Nva, 1, 1);
  usd_Xajij(r.Q3bb, r.Q1b, Nob, Nob, Nvb, 1, 0);
  usd_Xajij(r.Q3ba, r.Q1b, Nob, Noa, Nvb, 1, 1);
  usd_XabijYbj(r.Zaa, r.Q1a, r.G1a, Noa, Noa, Nva, 0.5, 1, Nva, 1);
  usd_XabijYbj(r.Zab, r.Q1b, r.G1a, Noa, Nob, Nva, 0.5, 1, Nvb, 1);
  usd_XabijYbj(r.Zbb, r.Q1b, r.G1b, Nob, Nob, Nvb, 0.5, 1, Nvb, 1);
  usd_XabijYai(r.Zab, r.Q1a, r.G1b, Noa, Nob, Nva, 0.5, 1, Nvb, 1);
  mirrored(s, [&](const Side& x) { usd_XbijkYbajk(x.r.Q3aa, x.r.Zaa, x.r.G1a, x.Noa, x.Noa, x.Nva, -0.25, 1, x.Nva); });
  mirrored(s, [&](const Side& x) { usd_XbijkYbajk(x.r.Q3ab, x.r.Zab, x.r.G1b, x.Noa, x.Nob, x.Nva, -0.5, 1, x.Nvb); });
  usd_XbijkYbajk(r.Xaa, r.Aaa, r.Q1a, Noa, Noa, Nva, 1, 0, Nva);
  usd_XbijkYbajk(r.Xbb, r.Abb, r.Q1b, Nob, Nob, Nvb, 1, 0, Nvb);
  usd_XbijkYbajk(r.Xab, r.Aab, r.Q1b, Noa, Nob, Nva, 2, 1, Nvb);
  usd_XbijkYbajk(r.Xba, r.Aba, r.Q1a, Nob, Noa, Nvb, 2, 1, Nva);
  usd_XabijYbj(r.Zaa, r.Q1a, r.G1a, Noa, Noa, Nva, -0.5, 1, Nva, 1);
  usd_XabijYbj(r.Zab, r.Q1b, r.G1a, Noa, Nob, Nva, -0.5, 1, Nvb, 1);
  usd_XabijYbj(r.Zbb, r.Q1b, r.G1b, Nob, Nob, Nvb, -0.5, 1, Nvb, 1);
  usd_XabijYai(r.Zab, r.Q1a, r.G1b, Noa, Nob, Nva, -0.5, 1, Nvb, 1);
  // These Q3 records, Z2 with one T1, and their traces in Q1 stay in use through all the U rows
  // with X and Y below. Neither record may be reused before the last of those rows.
  mirrored(s, [&](const Side& x) { usd_XabijYbk(x.r.Q3aa, x.r.Zaa, x.r.T1a, x.Noa, x.Noa, x.Nva, 1, 0, x.Nva); });
  mirrored(s, [&](const Side& x) { usd_XabijYbk(x.r.Q3ab, x.r.Zab, x.r.T1b, x.Noa, x.Nob, x.Nva, 1, 0, x.Nvb); });
  usd_Xajij(r.Q3aa, r.Q1a, Noa, Noa, Nva, 1, 0);
  usd_Xajij(r.Q3ab, r.Q1a, Noa, Nob, Nva, 1, 1);
  usd_Xajij(r.Q3bb, r.Q1b, Nob, Nob, Nvb, 1, 0);
  usd_Xajij(r.Q3ba, r.Q1b, Nob, Noa, Nvb, 1, 1);
  mirrored(s, [&](const Side& x) { rsd_XaiYbi(x.r.Qva, x.r.T1a, x.r.Fva, x.Noa, x.Nva, 1, 0); });
  mirrored(s, [&](const Side& x) { rsd_XaiYaj(x.r.Qoa, x.r.T1a, x.r.Fva, x.Noa, x.Nva, 1, 0); });
  rsd_Xii(r.Qoa, &sa, Noa);
  rsd_Xii(r.Qob, &sb, Nob);
  const double c4[1] = {sa + sb};
  // The second half of U: Z2 now takes the place K had above, with F T1 in place of T1 Z1. The
  // rows repeat the same pattern with the same factors.
  mirrored(s, [&](const Side& x) { usd_add_vvoo(x.r.Uaa, x.r.Zaa, c4, 0, 0, 1, 1, x.Noa, x.Noa, x.Nva, x.Nva); });
  usd_add_vvoo(r.Uab, r.Zab, c4, 0, 0, 1, 1, Noa, Nob, Nva, Nvb);
  usd_XaiYbj(r.Uaa, r.Fva, r.Q1a, Noa, Noa, Nva, 4, 1, Nva, 1);
  usd_XaiYbj(r.Ubb, r.Fvb, r.Q1b, Nob, Nob, Nvb, 4, 1, Nvb, 1);
  usd_XaiYbj(r.Uab, r.Fva, r.Q1b, Noa, Nob, Nva, 1, 1, Nvb, 1);
  usd_XaiYbj(r.Uab, r.Q1a, r.Fvb, Noa, Nob, Nva, 1, 1, Nvb, 1);
  mirrored(s, [&](const Side& x) { usd_XcbijYca(x.r.Uaa, x.r.Zaa, x.r.Qva, x.Noa, x.Noa, x.Nva, -2, x.Nva, 1); });
  usd_XcbijYca(r.Uab, r.Zab, r.Qva, Noa, Nob, Nva, -1, Nvb, 1);
  usd_XacijYcb(r.Uab, r.Zab, r.Qvb, Noa, Nob, Nva, -1, Nvb, 1);
  mirrored(s, [&](const Side& x) { usd_XabkjYki(x.r.Uaa, x.r.Zaa, x.r.Qoa, x.Noa, x.Noa, x.Nva, -2, x.Nva); });
  usd_XabkjYki(r.Uab, r.Zab, r.Qoa, Noa, Nob, Nva, -1, Nvb);
  usd_XabikYkj(r.Uab, r.Zab, r.Qob, Noa, Nob, Nva, -1, Nvb);
  // The singles that come from tracing Z2 T1 enter U through the X and Y integrals just as
  // amplitudes do in singles_terms, with the same factors: -2 and 2 for equal spins, -1 and 1 for
  // ab.
  usd_XakijYbk(r.Uaa, r.Xaa, r.Q1a, Noa, Noa, Nva, -2, Nva);
  usd_XakijYbk(r.Ubb, r.Xbb, r.Q1b, Nob, Nob, Nvb, -2, Nvb);
  usd_XakijYbk(r.Uab, r.Xab, r.Q1b, Noa, Nob, Nva, -1, Nvb);
  usd_XbkjiYak(r.Uab, r.Xba, r.Q1a, Noa, Nob, Nva, -1, Nvb);
  usd_XabcjYci(r.Uaa, r.Yaa, r.Q1a, Noa, Noa, Nva, 2, Nva);
  usd_XabcjYci(r.Ubb, r.Ybb, r.Q1b, Nob, Nob, Nvb, 2, Nvb);
  usd_XabcjYci(r.Uab, r.Yab, r.Q1a, Noa, Nob, Nva, 1, Nvb);
  usd_XbaciYcj(r.Uab, r.Yba, r.Q1b, Noa, Nob, Nva, 1, Nvb);
  usd_XalikYbkjl(r.Ubb, r.Xbb, r.Q3bb, Nob, Nob, Nob, -4, Nvb, Nvb);
  usd_XalikYbkjl(r.Ubb, r.Xba, r.Q3ba, Nob, Nob, Noa, -4, Nvb, Nvb);
  usd_XalikYbkjl(r.Uaa, r.Xaa, r.Q3aa, Noa, Noa, Noa, -4, Nva, Nva);
  usd_XalikYbkjl(r.Uaa, r.Xab, r.Q3ab, Noa, Noa, Nob, -4, Nva, Nva);
  // The ab block lists each way of placing X and Q3 in the ring separately, with X first or Q3
  // first. The same-spin rows above compute one arrangement with -4 and leave the others to the
  // projection.
  usd_XalikYbkjl(r.Uab, r.Xab, r.Q3bb, Noa, Nob, Nob, -1, Nva, Nvb);
  usd_XalikYbkjl(r.Uab, r.Q3ab, r.Xbb, Noa, Nob, Nob, -1, Nva, Nvb);
  usd_XalikYbkjl(r.Uab, r.Xaa, r.Q3ba, Noa, Nob, Noa, -1, Nva, Nvb);
  usd_XalikYbkjl(r.Uab, r.Q3aa, r.Xba, Noa, Nob, Noa, -1, Nva, Nvb);
  usd_XblkiYaklj(r.Uab, r.Xba, r.Q3ab, Noa, Nob, Nva, 1, Nvb);
  usd_XblkiYaklj(r.Uab, r.Q3ba, r.Xab, Noa, Nob, Nva, 1, Nvb);
  mirrored(s, [&](const Side& x) { usd_XabckYckij(x.r.Uaa, x.r.Yaa, x.r.Q3aa, x.Noa, x.Noa, x.Nva, -1, x.Nva); });
  usd_XabckYckij(r.Uab, r.Yab, r.Q3ab, Noa, Nob, Nva, -1, Nvb);
  usd_XbackYckji(r.Uab, r.Yba, r.Q3ba, Noa, Nob, Nva, -1, Nvb);
  // Qo is overwritten with X T1, so the F T1 rows on U must be complete. Its own use follows a few
  // rows down, after Q4 has been built from the same integrals.
  mirrored(s, [&](const Side& x) { usd_XaikjYak(x.r.Xaa, x.r.T1a, x.r.Qoa, x.Noa, x.Noa, x.Nva, 1, 0, 1); });
  mirrored(s, [&](const Side& x) { usd_XaikjYak(x.r.Xba, x.r.T1b, x.r.Qoa, x.Nob, x.Noa, x.Nvb, 1, 1, 1); });
  mirrored(s, [&](const Side& x) { usd_XajklYai(x.r.Q4aa, x.r.Xaa, x.r.T1a, x.Noa, x.Noa, x.Nva, 1); });
  usd_XajklYai(r.Q4ab, r.Xab, r.T1a, Noa, Nob, Nva, 1);
  usd_XailkYaj(r.Q4ab, r.Xba, r.T1b, Noa, Nob, Nvb, 1);
  mirrored(s, [&](const Side& x) { usd_XklijYabkl(x.r.Uaa, x.r.Q4aa, x.r.Zaa, x.Noa, x.Noa, x.Nva, 1, x.Nva); });
  usd_XklijYabkl(r.Uab, r.Q4ab, r.Zab, Noa, Nob, Nva, 1, Nvb);
  mirrored(s, [&](const Side& x) { usd_XabkjYki(x.r.Uaa, x.r.Zaa, x.r.Qoa, x.Noa, x.Noa, x.Nva, -2, x.Nva); });
  usd_XabkjYki(r.Uab, r.Zab, r.Qoa, Noa, Nob, Nva, -1, Nvb);
  usd_XabikYkj(r.Uab, r.Zab, r.Qob, Noa, Nob, Nva, -1, Nvb);
  // Q2 changes from Z2 A to Y T1. Every G1 row on the old content lies above, and the U rows below
  // read the new one.
  mirrored(s, [&](const Side& x) { usd_XcbajYci(x.r.Q2aaaa, x.r.Yaa, x.r.T1a, x.Noa, x.Noa, x.Nva, x.Nva, x.Nva, 1); });
  mirrored(s, [&](const Side& x) { usd_XcbajYci(x.r.Q2aabb, x.r.Yab, x.r.T1a, x.Noa, x.Nob, x.Nva, x.Nvb, x.Nva, 1); });
  mirrored(s,
           [&](const Side& x) { usd_XcbajYci(x.r.Q2abab, x.r.Yab, x.r.T1b, x.Nob, x.Nob, x.Nva, x.Nva, x.Nvb, -1); });
  rsd_Xaibi(r.Q2aaaa, r.Qva, Noa, Nva, -1, -1, 0);
  rsd_Xaibi(r.Q2abab, r.Qva, Nob, Nva, -1, 1, 1);
  rsd_Xaibi(r.Q2bbbb, r.Qvb, Nob, Nvb, -1, -1, 0);
  rsd_Xaibi(r.Q2baba, r.Qvb, Noa, Nvb, -1, 1, 1);
  mirrored(s, [&](const Side& x) { usd_XcbijYca(x.r.Uaa, x.r.Zaa, x.r.Qva, x.Noa, x.Noa, x.Nva, 2, x.Nva, -1); });
  usd_XcbijYca(r.Uab, r.Zab, r.Qva, Noa, Nob, Nva, 1, Nvb, -1);
  usd_XacijYcb(r.Uab, r.Zab, r.Qvb, Noa, Nob, Nva, 1, Nvb, -1);
  mirrored(s, [&](const Side& x) {
    usd_XcakiYcbkj(x.r.Uaa, x.r.Q2aaaa, x.r.Zaa, x.Noa, x.Noa, x.Noa, 4, 1, x.Nva, x.Nva, x.Nva, 1, 1, 1);
  });
  mirrored(s, [&](const Side& x) {
    usd_XcakiYcbkj(x.r.Uaa, x.r.Q2bbaa, x.r.Zba, x.Noa, x.Noa, x.Nob, 4, 1, x.Nva, x.Nva, x.Nvb, 1, 1, 1);
  });
  usd_XcakiYcbkj(r.Uab, r.Q2aaaa, r.Zab, Noa, Nob, Noa, 1, 1, Nva, Nvb, Nva, 1, 1, 1);
  usd_XcakiYcbkj(r.Uab, r.Zaa, r.Q2aabb, Noa, Nob, Noa, 1, 1, Nva, Nvb, Nva, 1, 1, 1);
  usd_XcakiYcbkj(r.Uab, r.Q2bbaa, r.Zbb, Noa, Nob, Nob, 1, 1, Nva, Nvb, Nvb, 1, 1, 1);
  usd_XcakiYcbkj(r.Uab, r.Zba, r.Q2bbbb, Noa, Nob, Nob, 1, 1, Nva, Nvb, Nvb, 1, 1, 1);
  usd_XcakiYcbkj(r.Uab, r.Q2baba, r.Zab, Noa, Nob, Noa, -1, 1, Nvb, Nva, Nvb, 1, -1, -1);
  usd_XcakiYcbkj(r.Uab, r.Zba, r.Q2abab, Noa, Nob, Nob, -1, 1, Nvb, Nva, Nva, -1, 1, -1);
  // U goes into G as it stands, because the entry point antisymmetrises G at the end.
  mirrored(s, [&](const Side& x) { usd_add_vvoo(x.r.Gaa, x.r.Uaa, kOne, 0, 0, 1, 1, x.Noa, x.Noa, x.Nva, x.Nva); });
  usd_add_vvoo(r.Gab, r.Uab, kOne, 0, 0, 1, 1, Noa, Nob, Nva, Nvb);
  // U is antisymmetrised separately because the rows below contract it straight into G1, which no
  // later step projects. Uab needs no such step.
  mirrored(s, [&](const Side& x) { usd_Xbaji(x.r.Uaa, x.Noa, x.Nva); });
  // The -2/3 is the coefficient of T1 T1 in A. What U holds as a doubles term thus also acts on
  // the singles through the T1 inside A.
  mirrored(
      s, [&](const Side& x) { usd_XabijYbj(x.r.Uaa, x.r.T1a, x.r.G1a, x.Noa, x.Noa, x.Nva, -2.0 / 3.0, 1, x.Nva, 1); });
  usd_XabijYbj(r.Uab, r.T1b, r.G1a, Noa, Nob, Nva, -2.0 / 3.0, 1, Nvb, 1);
  usd_XabijYai(r.Uab, r.T1a, r.G1b, Noa, Nob, Nva, -2.0 / 3.0, 1, Nvb, 1);
}

// One pass of the multiplier terms quadratic and cubic in the singles: the
// oooo intermediate T1 T1 D acting on C.
void singles_powers_pass(const Side& s, const Blocks& D, const Blocks& C) {
  // Writes G1 only and leaves the doubles G alone. Q4, Qo, Q1 and Q3 are all refilled from D and
  // C, so nothing carries over from one pass to the next.
  const UsdRecords& r = s.r;
  const int Noa = s.Noa, Nob = s.Nob, Nva = s.Nva, Nvb = s.Nvb;
  auto row = [&s](const Blocks& b, auto f) {
    f(s, b);
    f(mirror(s), swapped(b));
  };
  double sa = 0.0, sb = 0.0;
  // Q4 is D contracted with two T1, and its partial traces give Qo. Of D only aa, bb and ab are
  // read, so the transposed block is needed for C alone.
  row(D, [](const Side& x, const Blocks& t) {
    usd_XaiYbjZabkl(x.r.Q4aa, t.aa, x.r.T1a, x.r.T1a, x.Noa, x.Noa, x.Nva, x.Nva);
  });
  usd_XaiYbjZabkl(r.Q4ab, D.ab, r.T1a, r.T1b, Noa, Nob, Nva, Nvb);
  usd_Xilkl(r.Q4aa, r.Qoa, Noa, Noa, 1, 0);
  usd_Xilkl(r.Q4ab, r.Qoa, Noa, Nob, 1, 1);
  usd_Xilkl(r.Q4bb, r.Qob, Nob, Nob, 1, 0);
  usd_Xlilk(r.Q4ab, r.Qob, Noa, Nob, 1, 1);
  rsd_Xii(r.Qoa, &sa, Noa);
  rsd_Xii(r.Qob, &sb, Nob);
  const double c7[1] = {sa + sb};
  // Q1 = c7 T1 - 2 Qo T1, built in two steps: the first overwrites and the second adds. It then
  // meets C and is subtracted from G1.
  rsd_XjiYaj(r.Q1a, r.Qoa, r.T1a, Noa, Nva, -1, -2, 0);
  rsd_XjiYaj(r.Q1b, r.Qob, r.T1b, Nob, Nvb, -1, -2, 0);
  rsd_add_vo(r.Q1a, r.T1a, c7, 0, 0, 1, 1, Noa, Nva);
  rsd_add_vo(r.Q1b, r.T1b, c7, 0, 0, 1, 1, Nob, Nvb);
  usd_XabijYbj(C.aa, r.Q1a, r.G1a, Noa, Noa, Nva, -1, 1, Nva, 1);
  usd_XabijYbj(C.bb, r.Q1b, r.G1b, Nob, Nob, Nvb, -1, 1, Nvb, 1);
  usd_XabijYbj(C.ab, r.Q1b, r.G1a, Noa, Nob, Nva, -1, 1, Nvb, 1);
  usd_XabijYai(C.ab, r.Q1a, r.G1b, Noa, Nob, Nva, -1, 1, Nvb, 1);
  // Q1 is reused for 2 C T1, which meets the same Qo. The two aa and bb rows overwrite and the ab
  // rows add the other spin, so their order matters.
  usd_XabijYbj(C.aa, r.T1a, r.Q1a, Noa, Noa, Nva, 2, 0, Nva, 1);
  usd_XabijYbj(C.bb, r.T1b, r.Q1b, Nob, Nob, Nvb, 2, 0, Nvb, 1);
  usd_XabijYbj(C.ab, r.T1b, r.Q1a, Noa, Nob, Nva, 2, 1, Nvb, 1);
  usd_XabijYai(C.ab, r.T1a, r.Q1b, Noa, Nob, Nva, 2, 1, Nvb, 1);
  rsd_XjiYaj(r.G1a, r.Qoa, r.Q1a, Noa, Nva, 1, 1, 1);
  rsd_XjiYaj(r.G1b, r.Qob, r.Q1b, Nob, Nvb, 1, 1, 1);
  row(C, [](const Side& x, const Blocks& c) {
    usd_XabijYbk(x.r.Q3aa, c.aa, x.r.T1a, x.Noa, x.Noa, x.Nva, 1, 0, x.Nva);
  });
  // In the beta pass this reads the ba block of C. With C = K and C = Z in turn, both Kba and Zba
  // have to be filled before the passes run.
  row(C, [](const Side& x, const Blocks& c) {
    usd_XabijYbk(x.r.Q3ab, c.ab, x.r.T1b, x.Noa, x.Nob, x.Nva, 1, 0, x.Nvb);
  });
  mirrored(s, [](const Side& x) { usd_XajklYklij(x.r.Q3aa, x.r.Q4aa, x.r.G1a, x.Noa, x.Noa, x.Nva, -1, 1); });
  usd_XajklYklij(r.Q3ab, r.Q4ab, r.G1a, Noa, Nob, Nva, -2, 1);
  usd_XajklYlkji(r.Q3ba, r.Q4ab, r.G1b, Nob, Noa, Nvb, -2, 1);
}

// The multiplier terms quadratic and cubic in the singles: T1 T1 Z2 acting
// on K, then T1 T1 K on Z2.
void left_singles_powers(const Side& s, const Blocks& K, const Blocks& Z) {
  // The two passes are the two ways of sharing out K and Z2: one of them meets T1 T1 in Q4, the
  // other takes the result. Both add to G1, so either may come first.
  singles_powers_pass(s, Z, K);
  singles_powers_pass(s, K, Z);
}

// Only Gaa and Gbb are projected; the ab block is complete as it is. This has to be the last step
// on G, since the factors 2 and 4 of the same-spin rows are correct only after its division by 4.
void antisymmetrise(const Side& s) {
  mirrored(s, [](const Side& x) { usd_Xbaji(x.r.Gaa, x.Noa, x.Nva); });
}

// Rows 19 to 57 of CCD with the vovo intermediates Q2 = 1/2 sum_ck A_acik
// B_cbkj (and their oo, vv traces), the oooo intermediates Q4 = 1/2 sum_ab
// X_abij Y_abkl, applied to C. CCD itself is (K, T; T, K; T); the multiplier
// equations take (T, K; K, T; Z) and (T, Z; Z, T; K), the two halves of each
// quadratic term.
void quadratic_doubles(const Side& s, const Blocks& A, const Blocks& B, const Blocks& X, const Blocks& Y,
                       const Blocks& C) {
  const UsdRecords& r = s.r;
  const int Noa = s.Noa, Nob = s.Nob, Nva = s.Nva, Nvb = s.Nvb;
  // This refills all six Q2 records, and the trace rows below do the same for Qo and Qv. A second
  // call with other blocks therefore needs no clearing in between.
  sd::u_ring_intermediates(r, A, B, 0.5, Noa, Nob, Nva, Nvb);
  rsd_Xaiaj(r.Q2aaaa, r.Qoa, Noa, Nva, 1, 1.0, 0.0);
  rsd_Xaibi(r.Q2aaaa, r.Qva, Noa, Nva, 1, 1.0, 0.0);
  rsd_Xaiaj(r.Q2bbbb, r.Qob, Nob, Nvb, 1, 1.0, 0.0);
  rsd_Xaibi(r.Q2bbbb, r.Qvb, Nob, Nvb, 1, 1.0, 0.0);
  // The mixed-spin records complete the traces: Q2abab has beta occupied and alpha virtual
  // indices, so it adds to Qob and Qva. Q2aabb and Q2bbaa join different spins and have no such
  // trace.
  rsd_Xaiaj(r.Q2abab, r.Qob, Nob, Nva, 1, 1.0, 1.0);
  rsd_Xaibi(r.Q2abab, r.Qva, Nob, Nva, 1, 1.0, 1.0);
  rsd_Xaiaj(r.Q2baba, r.Qoa, Noa, Nvb, 1, 1.0, 1.0);
  rsd_Xaibi(r.Q2baba, r.Qvb, Noa, Nvb, 1, 1.0, 1.0);
  double sa = 0.0, sb = 0.0;
  rsd_Xii(r.Qoa, &sa, Noa);
  rsd_Xii(r.Qob, &sb, Nob);
  // For A = K and B = T this is the correlation energy. Contractions of 4, 8 and 3 for aa, bb and
  // ab give sa = 2 + 1.5 + 1.5 = 5 and sb = 4 + 3 = 7, so c1 = 6. The rows below add c1 times C,
  // the Ec t term of the residual.
  const double c1[1] = {0.5 * (sa + sb)};
  // C is passed beside the Side for the same reason as in linear_doubles: it may be T, Z or K, and
  // its spin blocks must be swapped together with the names.
  auto row = [&s](const Blocks& b, auto f) {
    f(s, b);
    f(mirror(s), swapped(b));
  };
  row(C, [&c1](const Side& x, const Blocks& c) {
    usd_add_vvoo(x.r.Gaa, c.aa, c1, 0, 0, 1, 1.0, x.Noa, x.Noa, x.Nva, x.Nva);
  });
  usd_add_vvoo(r.Gab, C.ab, c1, 0, 0, 1, 1.0, Noa, Nob, Nva, Nvb);
  row(C, [](const Side& x, const Blocks& c) { usd_XcbijYca(x.r.Gaa, c.aa, x.r.Qva, x.Noa, x.Noa, x.Nva, -2.0, x.Nva, 1); });
  usd_XcbijYca(r.Gab, C.ab, r.Qva, Noa, Nob, Nva, -1.0, Nvb, 1);
  usd_XacijYcb(r.Gab, C.ab, r.Qvb, Noa, Nob, Nva, -1.0, Nvb, 1);
  row(C, [](const Side& x, const Blocks& c) { usd_XabkjYki(x.r.Gaa, c.aa, x.r.Qoa, x.Noa, x.Noa, x.Nva, -2.0, x.Nva); });
  usd_XabkjYki(r.Gab, C.ab, r.Qoa, Noa, Nob, Nva, -1.0, Nvb);
  usd_XabikYkj(r.Gab, C.ab, r.Qob, Noa, Nob, Nva, -1.0, Nvb);
  row(C, [](const Side& x, const Blocks& c) {
    usd_XcakiYcbkj(x.r.Gaa, x.r.Q2aaaa, c.aa, x.Noa, x.Noa, x.Noa, 4.0, 1.0, x.Nva, x.Nva, x.Nva, 1, 1, 1);
  });
  // The alpha pass reads the ba block of C and the beta pass its ab block. Whatever is passed as C
  // needs a current transposed copy.
  row(C, [](const Side& x, const Blocks& c) {
    usd_XcakiYcbkj(x.r.Gaa, x.r.Q2bbaa, c.ba, x.Noa, x.Noa, x.Nob, 4.0, 1.0, x.Nva, x.Nva, x.Nvb, 1, 1, 1);
  });
  usd_XcakiYcbkj(r.Gab, r.Q2aaaa, C.ab, Noa, Nob, Noa, 1.0, 1.0, Nva, Nvb, Nva, 1, 1, 1);
  usd_XcakiYcbkj(r.Gab, C.aa, r.Q2aabb, Noa, Nob, Noa, 1.0, 1.0, Nva, Nvb, Nva, 1, 1, 1);
  usd_XcakiYcbkj(r.Gab, r.Q2bbaa, C.bb, Noa, Nob, Nob, 1.0, 1.0, Nva, Nvb, Nvb, 1, 1, 1);
  usd_XcakiYcbkj(r.Gab, C.ba, r.Q2bbbb, Noa, Nob, Nob, 1.0, 1.0, Nva, Nvb, Nvb, 1, 1, 1);
  usd_XcakiYcbkj(r.Gab, r.Q2baba, C.ab, Noa, Nob, Noa, 1.0, 1.0, Nvb, Nva, Nvb, 1, -1, -1);
  usd_XcakiYcbkj(r.Gab, C.ba, r.Q2abab, Noa, Nob, Nob, 1.0, 1.0, Nvb, Nva, Nva, -1, 1, -1);
  // Q4 is written only after the ring rows and is used at once. X and Y are separate arguments
  // because the multiplier equations exchange the roles of K, T and Z between them.
  usd_XabklYabij(r.Q4aa, X.aa, Y.aa, Noa, Noa, Nva, 0.5, 0.0, Nva);
  usd_XabklYabij(r.Q4bb, X.bb, Y.bb, Nob, Nob, Nvb, 0.5, 0.0, Nvb);
  usd_XabklYabij(r.Q4ab, X.ab, Y.ab, Noa, Nob, Nva, 1.0, 0.0, Nvb);
  usd_XijklYabkl(r.Gaa, r.Q4aa, C.aa, Noa, Noa, Nva, 0.5, Nva);
  usd_XijklYabkl(r.Gbb, r.Q4bb, C.bb, Nob, Nob, Nvb, 0.5, Nvb);
  usd_XijklYabkl(r.Gab, r.Q4ab, C.ab, Noa, Nob, Nva, 1.0, Nvb);
}

}  // namespace

namespace sd {

// Fills the six vovo records with f times the products of A and B, summed over both spins of the
// inner pair. Of A only aa, bb and ab are read, while B is also read as ba, so B needs its
// transposed copy.
void u_ring_intermediates(const UsdRecords& r, const UsdBlocks& A, const UsdBlocks& B, double f, int Noa, int Nob,
                          int Nva, int Nvb) {
  // Four of the records take two rows, one for each spin of the summed pair c, k; the first
  // overwrites and the second adds.
  usd_XacikYcbkj(r.Q2aaaa, A.aa, B.aa, Noa, Noa, Noa, f, 0.0, Nva, Nva, Nva, 1, 1, 1);
  usd_XacikYcbkj(r.Q2aaaa, A.ab, B.ba, Noa, Noa, Nob, f, 1.0, Nva, Nva, Nvb, 1, 1, 1);
  usd_XacikYcbkj(r.Q2bbbb, A.bb, B.bb, Nob, Nob, Nob, f, 0.0, Nvb, Nvb, Nvb, 1, 1, 1);
  usd_XcakiYcbkj(r.Q2bbbb, A.ab, B.ab, Nob, Nob, Noa, f, 1.0, Nvb, Nvb, Nva, 1, 1, 1);
  usd_XacikYcbkj(r.Q2aabb, A.aa, B.ab, Noa, Nob, Noa, f, 0.0, Nva, Nvb, Nva, 1, 1, 1);
  usd_XacikYcbkj(r.Q2aabb, A.ab, B.bb, Noa, Nob, Nob, f, 1.0, Nva, Nvb, Nvb, 1, 1, 1);
  usd_XacikYcbkj(r.Q2bbaa, A.bb, B.ba, Nob, Noa, Nob, f, 0.0, Nvb, Nva, Nvb, 1, 1, 1);
  usd_XcakiYcbkj(r.Q2bbaa, A.ab, B.aa, Nob, Noa, Noa, f, 1.0, Nvb, Nva, Nva, 1, 1, 1);
  // The mixed-spin records get a single row each, since only the ab blocks can join an alpha with
  // a beta index. These rows overwrite.
  usd_XcakiYcbkj(r.Q2abab, A.ab, B.ab, Nob, Nob, Noa, f, 0.0, Nva, Nva, Nvb, -1, -1, 1);
  usd_XacikYcbkj(r.Q2baba, A.ab, B.ba, Noa, Noa, Nob, f, 0.0, Nvb, Nvb, Nva, -1, -1, 1);
}

}  // namespace sd

// CID is linear in T and uses K, W, J and, with the ladder, V. It adds no energy term, and Tba is
// only passed along without being read.
void u_HT_cid(const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, int ladder) {
  const Side s{r, Noa, Nob, Nva, Nvb};
  linear_doubles(s, {r.Taa, r.Tbb, r.Tab, r.Tba}, ladder, true);
  antisymmetrise(s);
}

void u_HT_ccd(const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, int ladder) {
  const Side s{r, Noa, Nob, Nva, Nvb};
  const Blocks T{r.Taa, r.Tbb, r.Tab, r.Tba}, K{r.Kaa, r.Kbb, r.Kab, r.Kba};
  // Needed for the quadratic terms, where T is both the second factor of the rings and the block
  // they act on. Kba is not formed, because K is only a first factor here and its ba block is not
  // read.
  usd_tpos(r.Tba, r.Tab, Noa, Nob, Nva, Nvb, 0.0, 1.0);
  linear_doubles(s, T, ladder, true);
  quadratic_doubles(s, K, T, T, K, T);
  antisymmetrise(s);
}

// G must hold the right-hand side on entry, because every step adds to it. With G = K on entry and
// an overlap of 0.1, the first three additions leave 0.9 K before the terms in Z are added.
void u_TH_ccd(const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, int ladder) {
  const Side s{r, Noa, Nob, Nva, Nvb};
  const Blocks T{r.Taa, r.Tbb, r.Tab, r.Tba}, K{r.Kaa, r.Kbb, r.Kab, r.Kba}, Z{r.Zaa, r.Zbb, r.Zab, r.Zba};
  double d[3] = {0.0, 0.0, 0.0};
  usd_dot_vvoo(r.Zaa, r.Taa, d, 0, 0, 1, Noa, Noa, Nva, Nva);
  usd_dot_vvoo(r.Zbb, r.Tbb, d + 1, 0, 0, 1, Nob, Nob, Nvb, Nvb);
  usd_dot_vvoo(r.Zab, r.Tab, d + 2, 0, 0, 1, Noa, Nob, Nva, Nvb);
  // The same-spin dot products run over all a, b, i, j and count each distinct double excitation
  // four times, hence 0.25; the ab one counts each once. Products of 4, 8 and 3 give an overlap of
  // 1 + 2 + 3 = 6 and c0 = -6.
  const double c0[1] = {-(0.25 * d[0] + 0.25 * d[1] + d[2])};
  usd_add_vvoo(r.Gaa, r.Kaa, c0, 0, 0, 1, 1.0, Noa, Noa, Nva, Nva);
  usd_add_vvoo(r.Gbb, r.Kbb, c0, 0, 0, 1, 1.0, Nob, Nob, Nvb, Nvb);
  usd_add_vvoo(r.Gab, r.Kab, c0, 0, 0, 1, 1.0, Noa, Nob, Nva, Nvb);
  usd_tpos(r.Tba, r.Tab, Noa, Nob, Nva, Nvb, 0.0, 1.0);
  usd_tpos(r.Zba, r.Zab, Noa, Nob, Nva, Nvb, 0.0, 1.0);
  // Unlike in u_HT_ccd, K now serves as second ring factor and as the block acted on, so its
  // transposed copy is needed, as is that of Z.
  usd_tpos(r.Kba, r.Kab, Noa, Nob, Nva, Nvb, 0.0, 1.0);
  linear_doubles(s, Z, ladder, false);
  // Differentiating a term quadratic in T leaves two parts. Here K and T form the intermediates
  // that act on Z; in the next call Z and T form those that act on K.
  quadratic_doubles(s, T, K, K, T, Z);
  quadratic_doubles(s, T, Z, Z, T, K);
  antisymmetrise(s);
}

void u_HT_cisd(const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb) {
  const Side s{r, Noa, Nob, Nva, Nvb};
  // The mirrored X and Y rows of singles_terms read Tba, so this comes first.
  usd_tpos(r.Tba, r.Tab, Noa, Nob, Nva, Nvb, 0.0, 1.0);
  singles_terms(s, true);
  // The ladder is fixed to 1, so the V records are required here. init is false because
  // singles_terms has already placed K in G along with its own doubles terms, which overwriting
  // would lose.
  linear_doubles(s, {r.Taa, r.Tbb, r.Tab, r.Tba}, 1, false);
  antisymmetrise(s);
}

void u_HT_ccsd(const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, int ladder) {
  const Side s{r, Noa, Nob, Nva, Nvb};
  const Blocks T{r.Taa, r.Tbb, r.Tab, r.Tba}, K{r.Kaa, r.Kbb, r.Kab, r.Kba};
  usd_tpos(r.Tba, r.Tab, Noa, Nob, Nva, Nvb, 0.0, 1.0);
  // This has to come first: it overwrites G1 and G with F and K, and every later step adds to
  // them. The steps after it share the scratch records, so they run one after the other and cannot
  // be interleaved.
  singles_terms(s, true);
  linear_doubles(s, T, ladder, false);
  singles_dressing(s);
  // The quadratic terms take T2 itself, not the dressed A; the products of T1 with K are added
  // separately by the functions on either side.
  quadratic_doubles(s, K, T, T, K, T);
  singles_powers(s);
  antisymmetrise(s);
}

void u_TH_ccsd(const UsdRecords& r, int Noa, int Nob, int Nva, int Nvb, int ladder) {
  const Side s{r, Noa, Nob, Nva, Nvb};
  const Blocks T{r.Taa, r.Tbb, r.Tab, r.Tba}, K{r.Kaa, r.Kbb, r.Kab, r.Kba}, Z{r.Zaa, r.Zbb, r.Zab, r.Zba};
  double d1[2] = {0.0, 0.0}, d2[3] = {0.0, 0.0, 0.0};
  // The overlap <Z|T> is taken before any scratch is used. Singles and doubles of both spins go
  // into one number, c0, which scales F in G1 and K in G alike.
  rsd_dot_vo(r.Z1a, r.T1a, d1, 0, 0, 1, Noa, Nva);
  rsd_dot_vo(r.Z1b, r.T1b, d1 + 1, 0, 0, 1, Nob, Nvb);
  usd_dot_vvoo(r.Zaa, r.Taa, d2, 0, 0, 1, Noa, Noa, Nva, Nva);
  usd_dot_vvoo(r.Zbb, r.Tbb, d2 + 1, 0, 0, 1, Nob, Nob, Nvb, Nvb);
  usd_dot_vvoo(r.Zab, r.Tab, d2 + 2, 0, 0, 1, Noa, Nob, Nva, Nvb);
  // rsd_dot_vo gives twice the overlap.
  const double c0[1] = {-(0.5 * d1[0] + 0.5 * d1[1] + 0.25 * d2[0] + 0.25 * d2[1] + d2[2])};
  mirrored(s, [&c0](const Side& x) { rsd_add_vo(x.r.G1a, x.r.Fva, c0, 0, 0, 1, 1.0, x.Noa, x.Nva); });
  mirrored(s, [&c0](const Side& x) { usd_add_vvoo(x.r.Gaa, x.r.Kaa, c0, 0, 0, 1, 1.0, x.Noa, x.Noa, x.Nva, x.Nva); });
  usd_add_vvoo(r.Gab, r.Kab, c0, 0, 0, 1, 1.0, Noa, Nob, Nva, Nvb);
  usd_tpos(r.Tba, r.Tab, Noa, Nob, Nva, Nvb, 0.0, 1.0);
  usd_tpos(r.Zba, r.Zab, Noa, Nob, Nva, Nvb, 0.0, 1.0);
  // All three transposed copies are needed: Tba to build Aba, Zba for the Z terms that read the ba
  // order, and Kba where K is the block acted on.
  usd_tpos(r.Kba, r.Kab, Noa, Nob, Nva, Nvb, 0.0, 1.0);
  // The CISD singles terms with the multipliers in place of the amplitudes.
  Side z = s;
  // All six amplitude names are replaced, the beta and ba ones too, because the mirrored rows
  // reach them through the swaps. G, G1 and the integrals keep their names, so the terms end up in
  // the same residual.
  z.r.T1a = r.Z1a;
  z.r.T1b = r.Z1b;
  z.r.Taa = r.Zaa;
  z.r.Tbb = r.Zbb;
  z.r.Tab = r.Zab;
  z.r.Tba = r.Zba;
  // The part linear in the amplitudes has the same form when transposed, so the CISD rows can be
  // reused with Z in place of T. init is false to keep the right-hand side and the c0 terms.
  singles_terms(z, false);
  linear_doubles(s, Z, ladder, false);
  // This runs on s, not z, since it needs the amplitudes and the multipliers side by side under
  // their own names.
  left_singles_dressing(s);
  quadratic_doubles(s, T, K, K, T, Z);
  quadratic_doubles(s, T, Z, Z, T, K);
  // Adds to G1 alone, so its place relative to the doubles steps does not affect G. It does
  // overwrite Q4, Qo, Q1 and Q3, which no later step reads.
  left_singles_powers(s, K, Z);
  antisymmetrise(s);
}

}  // namespace qv
