// The distributed transforms, group products and group terms on one process
// against their single-process twins on the fixture molecule: the full
// lower-triangle pattern, a pattern that stores some pairs in the row of
// the smaller atom (transposed blocks), the owner test (a group of another
// process receives nothing), the round trip of the transform, and the
// stated differences of the group terms (the factor 2 of the orbital
// Hessian, the written gradient, energies -1/+1 without F, zero gaps
// skipped and counted).
#include "models/qm/hybrid/distributed_products.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "distributed_fixture.hpp"
#include "models/qm/hybrid/distributed_group_terms.hpp"
#include "models/qm/hybrid/group_terms.hpp"
#include "models/qm/hybrid/hybrid_transforms.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using namespace test_hybrid;
constexpr double kTol = 1e-13;

void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

double maxdiff(const Vec& a, const Vec& b) {
  EXPECT_EQ(a.size(), b.size());
  double d = 0.0;
  for (size_t k = 0; k < a.size() && k < b.size(); ++k) d = std::max(d, std::fabs(a[k] - b[k]));
  return d;
}

struct Molecule {
  std::mt19937 g{17};
  Vec H = random_symmetric(g, kNf, 0.25), D = random_symmetric(g, kNf, 0.1);
  Blocks C = random_blocks(g), Cx = random_blocks(g);
  Ints map = group_map(), cols, rows;
  Molecule() { lower_pattern(cols, rows); }
};

// Rows of the larger atom for even i + k, of the smaller atom otherwise.
void mixed_pattern(Ints& cols, Ints& rows) {
  std::vector<Ints> r(kN);
  for (int i = 0; i < kN; ++i)
    for (int k = 0; k <= i; ++k) ((i + k) % 2 == 0 ? r[i] : r[k]).push_back((i + k) % 2 == 0 ? k : i);
  cols.clear(), rows.assign(1, 0);
  for (Ints& row : r) {
    std::sort(row.begin(), row.end());
    cols.insert(cols.end(), row.begin(), row.end());
    rows.push_back(static_cast<int32_t>(cols.size()));
  }
}

TEST(QmDistributedProducts, TransformsEqualTheirTwins) {
  arena();
  Molecule m;
  Sparse S = sparse_from(m.H, m.cols, m.rows);
  Blocks out = S.data;
  qm_n1_Haa(out.w(), S.data.r(), m.C.r(), kOff.data(), m.cols.data(), m.rows.data(), kN, 1);
  Vec Ht(m.H.size());
  qm_Haa_1p(Ht.data(), m.H.data(), m.C.r(), kOff.data(), kN, 1);
  EXPECT_LT(maxdiff(out.flat(), sparse_from(Ht, m.cols, m.rows).data.flat()), kTol);
  // In place and back.
  Blocks back = out;
  qm_n1_Haa(back.w(), back.r(), m.C.r(), kOff.data(), m.cols.data(), m.rows.data(), kN, -1);
  EXPECT_LT(maxdiff(back.flat(), S.data.flat()), 1e-13);

  // Gradient: X1 the density blocks, X2 the Hamiltonian's, both patterns.
  Blocks G1(square_sizes(kOff));
  qm_Hgaa_1p(m.D.data(), m.H.data(), G1.w(), m.C.r(), kOff.data(), kN);
  for (int mixed = 0; mixed < 2; ++mixed) {
    Ints cols = m.cols, rows = m.rows;
    if (mixed) mixed_pattern(cols, rows);
    const Sparse Hs = sparse_from(m.H, cols, rows), Ds = sparse_from(m.D, cols, rows);
    Blocks G(square_sizes(kOff));
    qm_n1_Hgaa(Ds.data.r(), Hs.data.r(), G.w(), m.C.r(), kOff.data(), cols.data(), rows.data(), kN);
    EXPECT_LT(maxdiff(G.flat(), G1.flat()), kTol) << mixed;
  }
}

TEST(QmDistributedProducts, GroupProductsEqualTheirTwins) {
  arena();
  Molecule m;
  const Ints own(kG, 0);
  Blocks F1(packed_sizes(kGroups)), Fx1(packed_sizes(kGroups)), Bg(packed_sizes(kGroups));
  qm_HBm_1p(F1.w(), m.H.data(), m.C.r(), kOff.data(), m.map.data(), kN);
  qm_HBxm_1p(Fx1.w(), m.H.data(), m.Cx.r(), m.C.r(), kOff.data(), m.map.data(), kN);
  std::mt19937 g(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (Vec& v : Bg.b)
    for (double& x : v) x = u(g);
  Blocks G1(square_sizes(kOff));
  qm_HBgm_1p(Bg.r(), m.H.data(), G1.w(), m.C.r(), kOff.data(), m.map.data(), kN);
  Vec P1(m.H.size(), 0.0), Px1(m.H.size(), 0.0);
  qm_DBm_1p(P1.data(), Bg.r(), m.C.r(), kOff.data(), m.map.data(), kN);
  qm_DBxm_1p(Px1.data(), Bg.r(), m.C.r(), m.Cx.r(), kOff.data(), m.map.data(), kN);
  for (int mixed = 0; mixed < 2; ++mixed) {
    Ints cols = m.cols, rows = m.rows;
    if (mixed) mixed_pattern(cols, rows);
    const Sparse Hs = sparse_from(m.H, cols, rows);
    Blocks F(packed_sizes(kGroups)), Fx(packed_sizes(kGroups)), G(square_sizes(kOff));
    qm_n1_HBm(F.w(), Hs.data.r(), m.C.r(), kOff.data(), m.map.data(), cols.data(), rows.data(), nullptr, kN);
    qm_n1_HBxm(Fx.w(), Hs.data.r(), m.C.r(), m.Cx.r(), kOff.data(), m.map.data(), cols.data(), rows.data(), own.data(),
               kN);
    qm_n1_HBgm(Bg.r(), Hs.data.r(), G.w(), m.C.r(), kOff.data(), m.map.data(), cols.data(), rows.data(), own.data(),
               kN);
    EXPECT_LT(maxdiff(F.flat(), F1.flat()), kTol) << mixed;
    EXPECT_LT(maxdiff(Fx.flat(), Fx1.flat()), kTol) << mixed;
    EXPECT_LT(maxdiff(G.flat(), G1.flat()), kTol) << mixed;
    Sparse X = sparse_from(Vec(m.H.size(), 0.0), cols, rows), Xx = X;
    qm_n1_DBm(X.data.w(), Bg.r(), m.C.r(), kOff.data(), m.map.data(), cols.data(), rows.data(), kN);
    qm_n1_DBxm(Xx.data.w(), Bg.r(), m.C.r(), m.Cx.r(), kOff.data(), m.map.data(), cols.data(), rows.data(), kN);
    // The packed twins hold the lower triangle; the full diagonal blocks
    // are symmetric, so the sparse form of the packed result matches.
    EXPECT_LT(maxdiff(X.data.flat(), sparse_from(P1, cols, rows).data.flat()), kTol) << mixed;
    EXPECT_LT(maxdiff(Xx.data.flat(), sparse_from(Px1, cols, rows).data.flat()), kTol) << mixed;
  }
  // A group of another process receives nothing.
  Ints own1 = own;
  own1[1] = 1;
  const Sparse Hs = sparse_from(m.H, m.cols, m.rows);
  Blocks F(packed_sizes(kGroups)), G(square_sizes(kOff));
  qm_n1_HBm(F.w(), Hs.data.r(), m.C.r(), kOff.data(), m.map.data(), m.cols.data(), m.rows.data(), own1.data(), kN);
  for (int gi = 0; gi < kG; ++gi) EXPECT_LT(maxdiff(F.b[gi], gi == 1 ? Vec(F.b[gi].size(), 0.0) : F1.b[gi]), kTol);
  Blocks Bg1 = Bg;
  Bg1.b[1].assign(Bg1.b[1].size(), 0.0);
  Blocks Gpart(square_sizes(kOff));
  qm_HBgm_1p(Bg1.r(), m.H.data(), Gpart.w(), m.C.r(), kOff.data(), m.map.data(), kN);
  qm_n1_HBgm(Bg.r(), Hs.data.r(), G.w(), m.C.r(), kOff.data(), m.map.data(), m.cols.data(), m.rows.data(), own1.data(),
             kN);
  EXPECT_LT(maxdiff(G.flat(), Gpart.flat()), kTol);
}

TEST(QmDistributedGroupTerms, EqualTheirTwinsWithEveryGroupOwned) {
  arena();
  Molecule m;
  const Ints own(kG, 0);
  Blocks F(packed_sizes(kGroups));
  qm_HBm_1p(F.w(), m.H.data(), m.C.r(), kOff.data(), m.map.data(), kN);
  Blocks U(square_sizes(kGroups)), U1 = U, D(packed_sizes(kGroups)), D1 = D, e(std::vector<int64_t>{4, 3, 3, 1}),
                                   e1 = e;
  double E = 0.0, E1 = 0.0;
  qm_n1_E0m(&E, D.w(), F.r(), U.w(), e.w(), kGroups.data(), kOcc.data(), own.data(), kG);
  qm_E0m_1p(&E1, D1.w(), F.r(), U1.w(), e1.w(), kGroups.data(), kOcc.data(), kG);
  EXPECT_NEAR(E, E1, kTol);
  EXPECT_LT(maxdiff(U.flat(), U1.flat()), kTol);
  EXPECT_LT(maxdiff(D.flat(), D1.flat()), kTol);
  int nvo = 0;
  for (int b = 0; b < kG; ++b) nvo += kOcc[b] * (kGroups[b + 1] - kGroups[b] - kOcc[b]);
  ASSERT_EQ(nvo, 2 * 2 + 2 + 2 + 0);
  std::mt19937 g(3);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  Vec x(nvo), y(nvo);
  for (double& v : x) v = u(g);
  Blocks Fx = F;
  for (Vec& v : Fx.b)
    for (double& w : v) w = u(g);

  Blocks Dx(packed_sizes(kGroups)), Dx1 = Dx;
  EXPECT_EQ(qm_n1_E0xm(Dx.w(), Fx.r(), U.r(), e.r(), kGroups.data(), kOcc.data(), own.data(), kG), 0);
  qm_E0xm_1p(Dx1.w(), Fx.r(), U.r(), e.r(), kGroups.data(), kOcc.data(), kG);
  EXPECT_LT(maxdiff(Dx.flat(), Dx1.flat()), kTol);
  EXPECT_LT(maxdiff(Dx.b[3], Vec(1, 0.0)), kTol);  // no virtual orbital

  Vec gv(nvo, 7.0), gv1(nvo, 0.0);  // written, not added
  qm_n1_Gm(gv.data(), F.r(), U.r(), kGroups.data(), kOcc.data(), own.data(), kG);
  qm_Gm_1p(gv1.data(), F.r(), U.r(), kGroups.data(), kOcc.data(), kG);
  EXPECT_LT(maxdiff(gv, gv1), kTol);

  qm_n1_Dxm(Dx.w(), x.data(), U.r(), kGroups.data(), kOcc.data(), own.data(), kG);
  qm_Dxm_1p(Dx1.w(), x.data(), U.r(), kGroups.data(), kOcc.data(), kG);
  EXPECT_LT(maxdiff(Dx.flat(), Dx1.flat()), kTol);

  Vec ym(nvo, 0.0), ym1(nvo, 0.0);
  Blocks Bx = U;
  for (Vec& v : Bx.b)
    for (double& w : v) w += u(g);
  qm_n1_Ym(ym.data(), U.r(), Bx.r(), kGroups.data(), kOcc.data(), own.data(), kG);
  qm_Ym_1p(ym1.data(), U.r(), Bx.r(), kGroups.data(), kOcc.data(), kG);
  EXPECT_LT(maxdiff(ym, ym1), kTol);

  // The orbital Hessian 2 D: mode 0 into zeros, then its inverse in place.
  Vec h(nvo, 0.0), d1(nvo, 0.0);
  EXPECT_EQ(qm_n1_xem(h.data(), x.data(), e.r(), kGroups.data(), kOcc.data(), kG, 0), 0);
  qm_xem_1p(d1.data(), x.data(), e.r(), kGroups.data(), kOcc.data(), kG, 0);
  for (int k = 0; k < nvo; ++k) EXPECT_NEAR(h[k], 2.0 * d1[k], kTol);
  qm_n1_xem(h.data(), h.data(), e.r(), kGroups.data(), kOcc.data(), kG, -1);
  EXPECT_LT(maxdiff(h, x), 1e-12);

  Blocks Ur = U, Ur1 = U;
  qm_n1_Cxm(Ur.w(), x.data(), kGroups.data(), kOcc.data(), own.data(), kG);
  qm_Ctm_1p(Ur1.w(), x.data(), kGroups.data(), kOcc.data(), kG);
  EXPECT_LT(maxdiff(Ur.flat(), Ur1.flat()), kTol);

  for (int mode : {0, 1}) {
    Blocks Ue = U, Ue1 = U, ee = e, ee1 = e;
    double Ee = 0.0, Ee1 = 0.0;
    qm_n1_em(&Ee, F.r(), Ue.w(), ee.w(), kGroups.data(), kOcc.data(), own.data(), kG, mode);
    qm_em_1p(Ue1.w(), ee1.w(), F.r(), nullptr, kGroups.data(), kOcc.data(), kG, mode);
    for (int b = 0; b < kG; ++b)
      for (int k = 0; k < kOcc[b]; ++k) Ee1 += ee1.b[b][k];
    EXPECT_NEAR(Ee, Ee1, kTol) << mode;
    EXPECT_NEAR(Ee, E, 1e-12) << mode;  // eigenvectors: the same energy
    EXPECT_LT(maxdiff(Ue.flat(), Ue1.flat()), kTol) << mode;
    EXPECT_LT(maxdiff(ee.flat(), ee1.flat()), kTol) << mode;
  }
  Blocks Ue = U, ee = e;
  double En = 5.0;
  qm_n1_em(&En, nullptr, Ue.w(), ee.w(), kGroups.data(), kOcc.data(), own.data(), kG, 1);
  EXPECT_EQ(En, 0.0);
  EXPECT_EQ(ee.b[0], (Vec{-1.0, -1.0, 1.0, 1.0}));
  EXPECT_EQ(ee.b[3], (Vec{-1.0}));

  Blocks Q(packed_sizes(kGroups)), Q1 = Q;
  qm_n1_Dem(Q.w(), D.r(), U.r(), kGroups.data(), own.data(), kG);
  qm_CDm_1p(Q1.w(), D.r(), U.r(), kGroups.data(), kG);
  EXPECT_LT(maxdiff(Q.flat(), Q1.flat()), kTol);
  Blocks Qs = D;  // in place
  qm_n1_Dem(Qs.w(), Qs.r(), U.r(), kGroups.data(), own.data(), kG);
  EXPECT_LT(maxdiff(Qs.flat(), Q1.flat()), kTol);

  // Third form of qm_n1_Yem: Y += 2 F U B, the twin's 2 S3 M S2 with
  // S3 = F, M = U, S2 = B; second form = A plus the same.
  Blocks Y(square_sizes(kGroups)), Y1 = Y;
  qm_n1_Yem(Y.w(), nullptr, D.r(), F.r(), nullptr, U.r(), kGroups.data(), own.data(), kG);
  qm_Yem_1p(Y1.w(), D.r(), F.r(), U.r(), kGroups.data(), kG);
  EXPECT_LT(maxdiff(Y.flat(), Y1.flat()), kTol);
  Blocks Y2(square_sizes(kGroups));
  qm_n1_Yem(Y2.w(), U.r(), D.r(), F.r(), nullptr, U.r(), kGroups.data(), own.data(), kG);
  Vec want = Y1.flat(), Uf = U.flat();
  for (size_t k = 0; k < want.size(); ++k) want[k] += Uf[k];
  EXPECT_LT(maxdiff(Y2.flat(), want), kTol);
  // First form with Q = U R': T = R' U R', which for R = U is the identity
  // transposed back: Y = A (U' U U')' + 2 F U (B) = A U' ... use R = U, Q = U.
  Blocks Y3(square_sizes(kGroups));
  qm_n1_Yem(Y3.w(), U.r(), D.r(), F.r(), U.r(), U.r(), kGroups.data(), own.data(), kG);
  EXPECT_LT(maxdiff(Y3.flat(), want), 1e-12);  // T = U'U = I

  // A group of another process: zeroed or untouched as stated.
  Ints own1 = own;
  own1[0] = 1;
  Vec gz(nvo, 3.0);
  qm_n1_Gm(gz.data(), F.r(), U.r(), kGroups.data(), kOcc.data(), own1.data(), kG);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(gz[k], 0.0);
  Blocks Dk = D;
  qm_n1_Dm(Dk.w(), U.r(), kGroups.data(), kOcc.data(), own1.data(), kG);
  EXPECT_EQ(Dk.b[0], D.b[0]);
}

TEST(QmDistributedGroupTerms, ZeroGapsSkippedAndCounted) {
  arena();
  // One group of three orbitals, one occupied, its first virtual level
  // equal to the occupied one.
  const Ints off{0, 3}, occ{1}, own{0};
  Blocks U(std::vector<int64_t>{9}), e(std::vector<int64_t>{3}), Fx(std::vector<int64_t>{6}),
      Dx(std::vector<int64_t>{6});
  for (int k = 0; k < 3; ++k) U.b[0][k + 3 * k] = 1.0;
  e.b[0] = {-0.5, -0.5, 0.4};
  Fx.b[0] = {0.0, 0.3, 0.0, 0.2, 0.0, 0.0};  // couples orbital 0 with 1 and 2
  EXPECT_EQ(qm_n1_E0xm(Dx.w(), Fx.r(), U.r(), e.r(), off.data(), occ.data(), own.data(), 1), 1);
  // Only the pair (2, 0): Z = 0.2 / 0.9, Dx(2, 0) = -Z.
  EXPECT_NEAR(Dx.b[0][3], -0.2 / 0.9, 1e-15);
  EXPECT_EQ(Dx.b[0][1], 0.0);
  Vec in{1.0, 1.0}, out(2, 9.0);
  EXPECT_EQ(qm_n1_xem(out.data(), in.data(), e.r(), off.data(), occ.data(), 1, -1), 1);
  EXPECT_EQ(out[0], 0.0);
  EXPECT_NEAR(out[1], 0.5 / 0.9, 1e-15);
}

}  // namespace
}  // namespace qv
