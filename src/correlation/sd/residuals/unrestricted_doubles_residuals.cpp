// The unrestricted CID and CCD residuals as fixed lists of contraction
// kernels over the spin blocks, in the spin-orbital form
//   G_abij = <ab||ij> + D_abij t_abij + 1/2 sum_kl <kl||ij> t_abkl
//          + P(ij) P(ab) sum_kc <kb||cj> t_acik + 1/2 sum_cd <ab||cd> t_cdij
//          + the CCD quadratic terms (through vovo, oo, vv and oooo
//            intermediates of K and T) + Ec t_abij,
// each same-spin block gathered without regard to its antisymmetry and
// replaced by (1 - P_ij)(1 - P_ab) / 4 of itself at the end; the ab block is
// t(a alpha, b beta, i alpha, j beta) itself. A row marked "mirrored" runs
// for the alpha block and then for the beta one with every spin exchanged.
//
// Tests: tests/correlation/sd/unrestricted_residuals_test.cpp (against a
// dense spin-orbital residual with unequal alpha and beta counts).
#include "correlation/sd/residuals/unrestricted_doubles_residuals.hpp"

#include <utility>

#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/records.hpp"

namespace qv {

namespace {

const double kOne[1] = {1.0};

// Spin-exchanged names and sizes: the beta image of a mirrored row.
struct Side {
  UsdDoubles r;
  int Noa, Nob, Nva, Nvb;
};

Side mirror(const Side& s) {
  Side m = s;
  UsdDoubles& r = m.r;
  std::swap(r.eoa, r.eob);
  std::swap(r.eva, r.evb);
  std::swap(r.Waa, r.Wbb);
  std::swap(r.Kaa, r.Kbb);
  std::swap(r.Jaa, r.Jbb);
  std::swap(r.Jab, r.Jba);
  std::swap(r.Vaa, r.Vbb);
  std::swap(r.Taa, r.Tbb);
  std::swap(r.Tab, r.Tba);
  std::swap(r.Gaa, r.Gbb);
  std::swap(r.Q4aa, r.Q4bb);
  std::swap(r.Q2aaaa, r.Q2bbbb);
  std::swap(r.Q2aabb, r.Q2bbaa);
  std::swap(r.Q2abab, r.Q2baba);
  std::swap(r.Qoa, r.Qob);
  std::swap(r.Qva, r.Qvb);
  std::swap(m.Noa, m.Nob);
  std::swap(m.Nva, m.Nvb);
  return m;
}

template <class Row>
void mirrored(const Side& s, Row row) {
  row(s);
  row(mirror(s));
}

// Rows 1 to 17 of CID: everything but the final antisymmetrisation.
void linear_doubles(const Side& s, int ladder) {
  const UsdDoubles& r = s.r;
  const int Noa = s.Noa, Nob = s.Nob, Nva = s.Nva, Nvb = s.Nvb;
  mirrored(s, [](const Side& x) {
    usd_add_vvoo(x.r.Gaa, x.r.Kaa, kOne, 0, 0, 1, 0.0, x.Noa, x.Noa, x.Nva, x.Nva);
  });
  usd_add_vvoo(r.Gab, r.Kab, kOne, 0, 0, 1, 0.0, Noa, Nob, Nva, Nvb);
  mirrored(s, [](const Side& x) {
    usd_evvoo(x.r.Gaa, x.r.Taa, x.r.eoa, x.r.eoa, x.r.eva, x.r.eva, 1.0, 1.0, x.Noa, x.Noa, x.Nva, x.Nva, 1);
  });
  usd_evvoo(r.Gab, r.Tab, r.eoa, r.eob, r.eva, r.evb, 1.0, 1.0, Noa, Nob, Nva, Nvb, 1);
  mirrored(s, [](const Side& x) { usd_XijklYabkl(x.r.Gaa, x.r.Waa, x.r.Taa, x.Noa, x.Noa, x.Nva, 0.5, x.Nva); });
  usd_XijklYabkl(r.Gab, r.Wab, r.Tab, Noa, Nob, Nva, 1.0, Nvb);
  mirrored(s, [](const Side& x) {
    usd_XacikYcbkj(x.r.Gaa, x.r.Jaa, x.r.Taa, x.Noa, x.Noa, x.Noa, -4.0, 1.0, x.Nva, x.Nva, x.Nva, -1, 1, 1);
  });
  usd_XacikYbcjk(r.Gaa, r.Kab, r.Tab, Noa, Noa, Nob, 4.0, 1.0, Nva, Nva, Nvb, 1, -1, 1);
  usd_XcakiYcbkj(r.Gbb, r.Kab, r.Tab, Nob, Nob, Noa, 4.0, 1.0, Nvb, Nvb, Nva, 1, 1, 1);
  usd_XacikYcbkj(r.Gab, r.Kab, r.Tbb, Noa, Nob, Nob, 1.0, 1.0, Nva, Nvb, Nvb, 1, 1, 1);
  usd_XacikYbcjk(r.Gab, r.Tab, r.Jbb, Noa, Nob, Nob, -1.0, 1.0, Nva, Nvb, Nvb, 1, 1, 1);
  usd_XacikYcbkj(r.Gab, r.Taa, r.Kab, Noa, Nob, Noa, 1.0, 1.0, Nva, Nvb, Nva, 1, 1, 1);
  usd_XacikYcbkj(r.Gab, r.Jaa, r.Tab, Noa, Nob, Noa, -1.0, 1.0, Nva, Nvb, Nva, -1, 1, 1);
  usd_XacikYbcjk(r.Gab, r.Tab, r.Jab, Noa, Nob, Nob, -1.0, 1.0, Nvb, Nva, Nva, -1, 1, -1);
  usd_XacikYcbkj(r.Gab, r.Jba, r.Tab, Noa, Nob, Noa, -1.0, 1.0, Nvb, Nva, Nvb, -1, -1, -1);
  if (ladder != 0) {
    mirrored(s, [](const Side& x) { usd_XabcdYcdij(x.r.Gaa, x.r.Vaa, x.r.Taa, x.Noa, x.Noa, x.Nva, 0.5, x.Nva, 1); });
    usd_XabcdYcdij(r.Gab, r.Vab, r.Tab, Noa, Nob, Nva, 1.0, Nvb, 0);
  }
}

void antisymmetrise(const Side& s) {
  mirrored(s, [](const Side& x) { usd_Xbaji(x.r.Gaa, x.Noa, x.Nva); });
}

// Rows 19 to 57 of CCD: the intermediates of K and T and the quadratic terms.
void quadratic_doubles(const Side& s) {
  const UsdDoubles& r = s.r;
  const int Noa = s.Noa, Nob = s.Nob, Nva = s.Nva, Nvb = s.Nvb;
  usd_XacikYcbkj(r.Q2aaaa, r.Kaa, r.Taa, Noa, Noa, Noa, 0.5, 0.0, Nva, Nva, Nva, 1, 1, 1);
  usd_XacikYcbkj(r.Q2aaaa, r.Kab, r.Tba, Noa, Noa, Nob, 0.5, 1.0, Nva, Nva, Nvb, 1, 1, 1);
  usd_XacikYcbkj(r.Q2bbbb, r.Kbb, r.Tbb, Nob, Nob, Nob, 0.5, 0.0, Nvb, Nvb, Nvb, 1, 1, 1);
  usd_XcakiYcbkj(r.Q2bbbb, r.Kab, r.Tab, Nob, Nob, Noa, 0.5, 1.0, Nvb, Nvb, Nva, 1, 1, 1);
  usd_XacikYcbkj(r.Q2aabb, r.Kaa, r.Tab, Noa, Nob, Noa, 0.5, 0.0, Nva, Nvb, Nva, 1, 1, 1);
  usd_XacikYcbkj(r.Q2aabb, r.Kab, r.Tbb, Noa, Nob, Nob, 0.5, 1.0, Nva, Nvb, Nvb, 1, 1, 1);
  usd_XacikYcbkj(r.Q2bbaa, r.Kbb, r.Tba, Nob, Noa, Nob, 0.5, 0.0, Nvb, Nva, Nvb, 1, 1, 1);
  usd_XcakiYcbkj(r.Q2bbaa, r.Kab, r.Taa, Nob, Noa, Noa, 0.5, 1.0, Nvb, Nva, Nva, 1, 1, 1);
  usd_XcakiYcbkj(r.Q2abab, r.Kab, r.Tab, Nob, Nob, Noa, 0.5, 0.0, Nva, Nva, Nvb, -1, -1, 1);
  usd_XacikYcbkj(r.Q2baba, r.Kab, r.Tba, Noa, Noa, Nob, 0.5, 0.0, Nvb, Nvb, Nva, -1, -1, 1);
  rsd_Xaiaj(r.Q2aaaa, r.Qoa, Noa, Nva, 1, 1.0, 0.0);
  rsd_Xaibi(r.Q2aaaa, r.Qva, Noa, Nva, 1, 1.0, 0.0);
  rsd_Xaiaj(r.Q2bbbb, r.Qob, Nob, Nvb, 1, 1.0, 0.0);
  rsd_Xaibi(r.Q2bbbb, r.Qvb, Nob, Nvb, 1, 1.0, 0.0);
  rsd_Xaiaj(r.Q2abab, r.Qob, Nob, Nva, 1, 1.0, 1.0);
  rsd_Xaibi(r.Q2abab, r.Qva, Nob, Nva, 1, 1.0, 1.0);
  rsd_Xaiaj(r.Q2baba, r.Qoa, Noa, Nvb, 1, 1.0, 1.0);
  rsd_Xaibi(r.Q2baba, r.Qvb, Noa, Nvb, 1, 1.0, 1.0);
  double sa = 0.0, sb = 0.0;
  rsd_Xii(r.Qoa, &sa, Noa);
  rsd_Xii(r.Qob, &sb, Nob);
  const double c1[1] = {0.5 * (sa + sb)};
  mirrored(s, [&c1](const Side& x) {
    usd_add_vvoo(x.r.Gaa, x.r.Taa, c1, 0, 0, 1, 1.0, x.Noa, x.Noa, x.Nva, x.Nva);
  });
  usd_add_vvoo(r.Gab, r.Tab, c1, 0, 0, 1, 1.0, Noa, Nob, Nva, Nvb);
  mirrored(s, [](const Side& x) { usd_XcbijYca(x.r.Gaa, x.r.Taa, x.r.Qva, x.Noa, x.Noa, x.Nva, -2.0, x.Nva, 1); });
  usd_XcbijYca(r.Gab, r.Tab, r.Qva, Noa, Nob, Nva, -1.0, Nvb, 1);
  usd_XacijYcb(r.Gab, r.Tab, r.Qvb, Noa, Nob, Nva, -1.0, Nvb, 1);
  mirrored(s, [](const Side& x) { usd_XabkjYki(x.r.Gaa, x.r.Taa, x.r.Qoa, x.Noa, x.Noa, x.Nva, -2.0, x.Nva); });
  usd_XabkjYki(r.Gab, r.Tab, r.Qoa, Noa, Nob, Nva, -1.0, Nvb);
  usd_XabikYkj(r.Gab, r.Tab, r.Qob, Noa, Nob, Nva, -1.0, Nvb);
  mirrored(s, [](const Side& x) {
    usd_XcakiYcbkj(x.r.Gaa, x.r.Q2aaaa, x.r.Taa, x.Noa, x.Noa, x.Noa, 4.0, 1.0, x.Nva, x.Nva, x.Nva, 1, 1, 1);
  });
  mirrored(s, [](const Side& x) {
    usd_XcakiYcbkj(x.r.Gaa, x.r.Q2bbaa, x.r.Tba, x.Noa, x.Noa, x.Nob, 4.0, 1.0, x.Nva, x.Nva, x.Nvb, 1, 1, 1);
  });
  usd_XcakiYcbkj(r.Gab, r.Q2aaaa, r.Tab, Noa, Nob, Noa, 1.0, 1.0, Nva, Nvb, Nva, 1, 1, 1);
  usd_XcakiYcbkj(r.Gab, r.Taa, r.Q2aabb, Noa, Nob, Noa, 1.0, 1.0, Nva, Nvb, Nva, 1, 1, 1);
  usd_XcakiYcbkj(r.Gab, r.Q2bbaa, r.Tbb, Noa, Nob, Nob, 1.0, 1.0, Nva, Nvb, Nvb, 1, 1, 1);
  usd_XcakiYcbkj(r.Gab, r.Tba, r.Q2bbbb, Noa, Nob, Nob, 1.0, 1.0, Nva, Nvb, Nvb, 1, 1, 1);
  usd_XcakiYcbkj(r.Gab, r.Q2baba, r.Tab, Noa, Nob, Noa, 1.0, 1.0, Nvb, Nva, Nvb, 1, -1, -1);
  usd_XcakiYcbkj(r.Gab, r.Tba, r.Q2abab, Noa, Nob, Nob, 1.0, 1.0, Nvb, Nva, Nva, -1, 1, -1);
  mirrored(s, [](const Side& x) { usd_XabklYabij(x.r.Q4aa, x.r.Taa, x.r.Kaa, x.Noa, x.Noa, x.Nva, 0.5, 0.0, x.Nva); });
  usd_XabklYabij(r.Q4ab, r.Tab, r.Kab, Noa, Nob, Nva, 1.0, 0.0, Nvb);
  mirrored(s, [](const Side& x) { usd_XijklYabkl(x.r.Gaa, x.r.Q4aa, x.r.Taa, x.Noa, x.Noa, x.Nva, 0.5, x.Nva); });
  usd_XijklYabkl(r.Gab, r.Q4ab, r.Tab, Noa, Nob, Nva, 1.0, Nvb);
}

}  // namespace

void u_HT_cid(const UsdDoubles& r, int Noa, int Nob, int Nva, int Nvb, int ladder) {
  const Side s{r, Noa, Nob, Nva, Nvb};
  linear_doubles(s, ladder);
  antisymmetrise(s);
}

void u_HT_ccd(const UsdDoubles& r, int Noa, int Nob, int Nva, int Nvb, int ladder) {
  const Side s{r, Noa, Nob, Nva, Nvb};
  usd_tpos(r.Tba, r.Tab, Noa, Nob, Nva, Nvb, 0.0, 1.0);
  linear_doubles(s, ladder);
  quadratic_doubles(s);
  antisymmetrise(s);
}

}  // namespace qv
