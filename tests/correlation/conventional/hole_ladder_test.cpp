// The hole-hole ladder term and its density on 1, 2 and 3 processes: the
// residual against the dense sum, added to and never cleared; the density
// against the dense sum and through the identity that makes it the
// derivative of S'.(ladder term of T) by the integrals: sum P R = sum S' G.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "correlation/conventional/hole_ladder.hpp"
#include "slice_records.hpp"

namespace qv {
namespace {

using namespace slice_test;

using HoleLadder = SliceRecords;

// A doubles element with the virtual pair x = a + nva b flattened: T(x, l; j).
TEST_F(HoleLadder, ClosedShellResidualAndDensity) {
  for (const int no : {1, 2, 4}) {
    SCOPED_TRACE(testing::Message() << "no " << no << " on " << Nproc);
    const int nv = 3, nx = nv * nv;
    const Shape dv{nv, nv, no, no}, dr{no, no, no, no};
    const Tensor T = smooth(0.3), G0 = smooth(1.7), R = smooth(-0.8), S = smooth(2.6);
    write_record("G", dv, G0);
    write_record("T", dv, T);
    write_record("R", dr, R);
    auto ladder = [&](int a, int b, int k, int i) {
      double s = 0.0;
      for (int j = 0; j < no; ++j)
        for (int l = 0; l < no; ++l) s += R(k, i, l, j) * T(a, b, l, j);
      return s;
    };
    TRooooc("G", "T", "R", no, nv);
    EXPECT_LT(worst("G", dv, [&](int a, int b, int k, int i) { return G0(a, b, k, i) + ladder(a, b, k, i); }), 1e-13);
    TRooooc("G", "T", "R", no, nv);
    EXPECT_LT(worst("G", dv, [&](int a, int b, int k, int i) { return G0(a, b, k, i) + 2.0 * ladder(a, b, k, i); }),
              1e-13);
    write_record("S", dv, S);
    auto St = [&](int a, int b, int r, int i) { return 2.0 * S(a, b, r, i) - S(b, a, r, i); };
    // An existing density record is replaced.
    write_record("P", dr, smooth(9.0));
    TPooooc("S", "T", "P", no, nv);
    EXPECT_LT(worst("P", dr,
                    [&](int r, int i, int c, int k) {
                      double s = 0.0;
                      for (int x = 0; x < nx; ++x) s += St(x % nv, x / nv, r, i) * T(x % nv, x / nv, c, k);
                      return s;
                    }),
              1e-13);
    const double PR = dot_all("P", dr, R);
    double SG = 0.0;
    for (int i = 0; i < no; ++i)
      for (int k = 0; k < no; ++k)
        for (int b = 0; b < nv; ++b)
          for (int a = 0; a < nv; ++a) SG += St(a, b, k, i) * ladder(a, b, k, i);
    EXPECT_NEAR(PR, SG, 1e-11 * std::max(1.0, std::abs(SG)));
    disk_free("P");
    disk_free("S");
    disk_free("R");
    disk_free("T");
    disk_free("G");
  }
}

TEST_F(HoleLadder, UnrestrictedHalvesTheSameSpinBlocks) {
  const int noa = 3, nob = 2, nva = 2, nvb = 3;
  // Outer beta group: ss = qq (nob outer), os = pq (inner alpha).
  const Shape gss{nvb, nvb, nob, nob}, gos{nva, nvb, noa, nob}, rss{nob, nob, nob, nob}, ros{noa, nob, noa, nob};
  const Tensor Tss = smooth(0.1), Tos = smooth(0.5), Rss = smooth(0.9), Ros = smooth(1.3), Sss = smooth(1.8),
               Sos = smooth(2.2);
  write_record("Tqq", gss, Tss);
  write_record("Tpq", gos, Tos);
  write_record("Rqq", rss, Rss);
  write_record("Rpq", ros, Ros);
  auto term = [](const Tensor& R, const Tensor& T, int nin, int nout, double f) {
    return [=](int a, int b, int k, int i) {
      double s = 0.0;
      for (int j = 0; j < nout; ++j)
        for (int l = 0; l < nin; ++l) s += R(k, i, l, j) * T(a, b, l, j);
      return f * s;
    };
  };
  TRoooou("Gqq", "Gpq", "Tqq", "Tpq", "Rqq", "Rpq", noa, nob, nva, nvb);
  EXPECT_LT(worst("Gqq", gss, term(Rss, Tss, nob, nob, 0.5)), 1e-13);
  EXPECT_LT(worst("Gpq", gos, term(Ros, Tos, noa, nob, 1.0)), 1e-13);
  // The three-record form: pp, qq, pq with pq as above.
  const Shape gpp{nva, nva, noa, noa}, rpp{noa, noa, noa, noa};
  const Tensor Tpp = smooth(3.1), Rpp = smooth(3.7);
  write_record("Tpp", gpp, Tpp);
  write_record("Rpp", rpp, Rpp);
  TRoooouI("Hpp", "Hqq", "Hpq", "Tpp", "Tqq", "Tpq", "Rpp", "Rqq", "Rpq", noa, nob, nva, nvb);
  EXPECT_LT(worst("Hpp", gpp, term(Rpp, Tpp, noa, noa, 0.5)), 1e-13);
  EXPECT_LT(worst("Hqq", gss, term(Rss, Tss, nob, nob, 0.5)), 1e-13);
  EXPECT_LT(worst("Hpq", gos, term(Ros, Tos, noa, nob, 1.0)), 1e-13);
  write_record("Sqq", gss, Sss);
  write_record("Spq", gos, Sos);
  TPoooou("Sqq", "Spq", "Tqq", "Tpq", "Pqq", "Ppq", noa, nob, nva, nvb);
  auto dens = [](const Tensor& S, const Tensor& T, int nva_, int nvb_, double f) {
    return [=](int r, int i, int c, int k) {
      double s = 0.0;
      for (int b = 0; b < nvb_; ++b)
        for (int a = 0; a < nva_; ++a) s += S(a, b, r, i) * T(a, b, c, k);
      return f * s;
    };
  };
  EXPECT_LT(worst("Pqq", rss, dens(Sss, Tss, nvb, nvb, 0.5)), 1e-13);
  EXPECT_LT(worst("Ppq", ros, dens(Sos, Tos, nva, nvb, 1.0)), 1e-13);
}

}  // namespace
}  // namespace qv
