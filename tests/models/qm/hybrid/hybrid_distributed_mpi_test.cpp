// The distributed hybrid-orbital kernels inside a real process group (1, 2
// and 4 processes) on the fixture molecule: atoms owned round robin, group
// owners by the majority rule, every process holding only the blocks of its
// own patterns; the sums over the processes equal the single-process twins
// (1e-11), every group has exactly one owner and every atom pair that
// shares a group is stored exactly once in the density pattern.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "distributed_fixture.hpp"
#include "models/qm/hybrid/distributed_group_terms.hpp"
#include "models/qm/hybrid/distributed_products.hpp"
#include "models/qm/hybrid/distributed_second_order.hpp"
#include "models/qm/hybrid/distributed_transforms.hpp"
#include "models/qm/hybrid/distributed_zeroth_order.hpp"
#include "models/qm/hybrid/group_ownership.hpp"
#include "models/qm/hybrid/group_terms.hpp"
#include "models/qm/hybrid/hybrid_transforms.hpp"
#include "models/qm/hybrid/second_order_energy.hpp"
#include "models/qm/hybrid/zeroth_order_optimiser.hpp"
#include "numlib/numerics/random.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv::hybrid_distributed_mpi_test {
namespace {

using namespace test_hybrid;
// Bound for results that differ only by the order of summation or by rounding in matching steps.
constexpr double kTol = 1e-11;

// The static flag makes the allocation happen once per process. Each test calls this first, so a
// test also works when it is run alone.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{16} << 20, 0);
  made = true;
}

// The sum arrives on process 0 and the broadcast hands it to the others, so the result can be
// checked everywhere. This is collective: all processes must call it in the same order with the
// same length. The argument is a copy, so the caller's own share stays as it was.
Vec summed(Vec v) {
  mpi_message(v.data(), static_cast<int64_t>(v.size()), kMsgDouble, 0, '+');
  mpi_message(v.data(), static_cast<int64_t>(v.size()), kMsgDouble, 0, 'b');
  return v;
}

double maxdiff(const Vec& a, const Vec& b) {
  // Different lengths give 1e300, which fails every bound used here instead of comparing a common
  // prefix.
  double d = a.size() == b.size() ? 0.0 : 1e300;
  for (size_t k = 0; k < a.size() && k < b.size(); ++k) d = std::max(d, std::fabs(a[k] - b[k]));
  return d;
}

// The full matrices and blocks are the same on all processes; what differs is the pair of
// patterns, hc/hr for the Hamiltonian and dc/dr for the density, which list the blocks that this
// process holds.
struct Molecule {
  // Members are initialised in declaration order, so g must come before the matrices drawn from
  // it. The fixed seed gives identical data on each process without any message.
  std::mt19937 g{23};
  Vec H = random_symmetric(g, kNf, 0.25), D = random_symmetric(g, kNf, 0.1);
  Blocks C = random_blocks(g), Cx = random_blocks(g);
  Ints map = group_map(), atomOwner = Ints(kN), groupOwner = Ints(kG), domainOf = Ints(kN), domainOwner = Ints(kN);
  Ints hc, hr = Ints(kN + 1), dc, dr = Ints(kN + 1);
  Molecule() {
    // With two processes, atoms 0, 2, 4 go to process 0 and 1, 3 to process 1. The domain owners
    // are shifted by one, so with several processes the density pattern follows an owner map other
    // than atomOwner.
    for (int i = 0; i < kN; ++i) atomOwner[i] = i % Nproc, domainOf[i] = (i * 3) % kN, domainOwner[i] = (i + 1) % Nproc;
    // One process decides and the broadcast spreads the result. The owner maps must agree
    // everywhere, or a group could be computed twice or by nobody and the sums would be wrong.
    if (master)
      qm_pHm(groupOwner.data(), atomOwner.data(), kAtomLists.data(), kAtomListOff.data(), kGroups.data(), kG, Nproc);
    mpi_message(groupOwner.data(), kG, kMsgInt32, 0, 'b');
    // Called twice: the null column pointer asks for the row starts alone, and hr[kN], the number
    // of stored blocks, then sizes hc.
    qm_n1_kHm(nullptr, hr.data(), kAtomLists.data(), kAtomListOff.data(), groupOwner.data(), kN, kG);
    hc.resize(hr[kN]);
    qm_n1_kHm(hc.data(), hr.data(), kAtomLists.data(), kAtomListOff.data(), groupOwner.data(), kN, kG);
    qm_n1_kDm(nullptr, dr.data(), kAtomLists.data(), kAtomListOff.data(), domainOf.data(), domainOwner.data(), kN, kG);
    dc.resize(dr[kN]);
    qm_n1_kDm(dc.data(), dr.data(), kAtomLists.data(), kAtomListOff.data(), domainOf.data(), domainOwner.data(), kN,
              kG);
  }
};

// The atom pairs (larger, smaller) that share a group.
std::set<std::pair<int, int>> sharing() {
  // The loops visit both orders of a pair and the pair of an atom with itself. A group on atoms 0
  // and 2 yields (0,0), (2,0) twice and (2,2); the set keeps each once, also when several groups
  // share the pair.
  std::set<std::pair<int, int>> s;
  for (int g = 0; g < kG; ++g)
    for (int a = kAtomListOff[g]; a < kAtomListOff[g + 1]; ++a)
      for (int b = kAtomListOff[g]; b < kAtomListOff[g + 1]; ++b)
        s.emplace(std::max(kAtomLists[a], kAtomLists[b]), std::min(kAtomLists[a], kAtomLists[b]));
  return s;
}

TEST(QmHybridDistributedMpi, OwnersAndPatterns) {
  arena();
  Molecule s;
  for (int g = 0; g < kG; ++g) {
    // The sum of these flags is the number of processes that consider themselves the owner. It is
    // checked on process 0, where the reduction leaves it.
    int mine = s.groupOwner[g] == Iproc ? 1 : 0;
    mpi_message(&mine, 1, kMsgInt32, 0, '+');
    if (master) {
      EXPECT_EQ(mine, 1) << g;
    }
  }
  // Density pattern: each sharing pair once over all processes; the
  // Hamiltonian pattern: the pairs of the owned groups, larger atom first.
  const auto want = sharing();
  Vec count(kN * kN, 0.0);
  // A density block may be stored with either atom as its row, so both orders are counted in the
  // slot of (larger, smaller). Doubles are used because summed works on doubles.
  for (int i = 0; i < kN; ++i)
    for (int e = s.dr[i]; e < s.dr[i + 1]; ++e) count[std::max(i, s.dc[e]) * kN + std::min(i, s.dc[e])] += 1.0;
  count = summed(count);
  // Pairs that share no group must have the count zero, so a surplus block fails here as well as a
  // missing or repeated one.
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j <= i; ++j) EXPECT_EQ(count[i * kN + j], want.count({i, j}) ? 1.0 : 0.0) << i << " " << j;
  for (int i = 0; i < kN; ++i)
    for (int e = s.hr[i]; e < s.hr[i + 1]; ++e) {
      EXPECT_LE(s.hc[e], i);
      bool owned = false;
      // Both atoms must occur in the same owned group. The flags are reset per group, since
      // finding one atom in one group and the other in another does not justify the block.
      for (int g = 0; g < kG; ++g) {
        if (s.groupOwner[g] != Iproc) continue;
        bool a = false, b = false;
        for (int k = kAtomListOff[g]; k < kAtomListOff[g + 1]; ++k)
          a |= kAtomLists[k] == i, b |= kAtomLists[k] == s.hc[e];
        owned |= a && b;
      }
      EXPECT_TRUE(owned) << i << " " << s.hc[e];
    }
}

TEST(QmHybridDistributedMpi, SumsEqualTheSingleProcessTwins) {
  arena();
  Molecule s;
  // This process's part of H, cut to the Hamiltonian pattern, while the twins below read the whole
  // packed matrix.
  const Sparse Hs = sparse_from(s.H, s.hc, s.hr);
  Blocks F(packed_sizes(kGroups)), Fx = F, F1 = F, Fx1 = F, G(square_sizes(kOff)), G1 = G;
  qm_n1_HBm(F.w(), Hs.data.r(), s.C.r(), kOff.data(), s.map.data(), s.hc.data(), s.hr.data(), s.groupOwner.data(), kN);
  qm_n1_HBxm(Fx.w(), Hs.data.r(), s.C.r(), s.Cx.r(), kOff.data(), s.map.data(), s.hc.data(), s.hr.data(),
             s.groupOwner.data(), kN);
  qm_HBm_1p(F1.w(), s.H.data(), s.C.r(), kOff.data(), s.map.data(), kN);
  qm_HBxm_1p(Fx1.w(), s.H.data(), s.Cx.r(), s.C.r(), kOff.data(), s.map.data(), kN);
  EXPECT_LT(maxdiff(summed(F.flat()), F1.flat()), kTol);
  EXPECT_LT(maxdiff(summed(Fx.flat()), Fx1.flat()), kTol);
  // Now each process has F of all groups. The group terms below still handle the owned groups
  // alone, so adding their results counts each group once.
  F.set(summed(F.flat()));

  // Group terms on the owned groups, summed.
  Blocks U(square_sizes(kGroups)), U1 = U, Dg(packed_sizes(kGroups)), Dg1 = Dg, e(std::vector<int64_t>{4, 3, 3, 1}),
                                   e1 = e;
  double E = 0.0, E1 = 0.0;
  // Results of groups owned elsewhere stay at their initial zero, which is what allows U, e and Dg
  // to be completed by a plain sum.
  qm_n1_E0m(&E, Dg.w(), F.r(), U.w(), e.w(), kGroups.data(), kOcc.data(), s.groupOwner.data(), kG);
  qm_E0m_1p(&E1, Dg1.w(), F1.r(), U1.w(), e1.w(), kGroups.data(), kOcc.data(), kG);
  mpi_message(&E, 1, kMsgDouble, 0, '+');
  if (master) {
    EXPECT_NEAR(E, E1, kTol);
  }
  // All groups are needed everywhere from here on: the density products take no owner map, and the
  // process that stores an atom pair need not own the groups that contain it.
  U.set(summed(U.flat())), e.set(summed(e.flat())), Dg.set(summed(Dg.flat()));
  EXPECT_LT(maxdiff(U.flat(), U1.flat()), kTol);
  EXPECT_LT(maxdiff(Dg.flat(), Dg1.flat()), kTol);
  Blocks Dx(packed_sizes(kGroups)), Dx1 = Dx;
  Fx.set(summed(Fx.flat()));
  qm_n1_E0xm(Dx.w(), Fx.r(), U.r(), e.r(), kGroups.data(), kOcc.data(), s.groupOwner.data(), kG);
  qm_E0xm_1p(Dx1.w(), Fx1.r(), U1.r(), e1.r(), kGroups.data(), kOcc.data(), kG);
  EXPECT_LT(maxdiff(summed(Dx.flat()), Dx1.flat()), kTol);
  // Occupied times virtual orbitals, added over the groups of 4, 3, 3 and 1 orbitals: 4 + 2 + 2 +
  // 0 = 8. The group with a single orbital contributes nothing.
  const int nvo = 8;
  Vec gv(nvo), gv1(nvo, 0.0);
  qm_n1_Gm(gv.data(), F.r(), U.r(), kGroups.data(), kOcc.data(), s.groupOwner.data(), kG);
  qm_Gm_1p(gv1.data(), F1.r(), U1.r(), kGroups.data(), kOcc.data(), kG);
  EXPECT_LT(maxdiff(summed(gv), gv1), kTol);

  // Block gradient of sum tr(D_g F_g).
  qm_n1_HBgm(Dg.r(), Hs.data.r(), G.w(), s.C.r(), kOff.data(), s.map.data(), s.hc.data(), s.hr.data(),
             s.groupOwner.data(), kN);
  // The twin starts from its own Dg1, already shown to equal Dg within the tolerance.
  qm_HBgm_1p(Dg1.r(), s.H.data(), G1.w(), s.C.r(), kOff.data(), s.map.data(), kN);
  EXPECT_LT(maxdiff(summed(G.flat()), G1.flat()), kTol);

  // Density products and the transform gradient in the density pattern:
  // scattered into packed matrices and summed, the twins' results over the
  // pairs that share a group.
  Sparse X = sparse_from(Vec(s.H.size(), 0.0), s.dc, s.dr), Xx = X;
  qm_n1_DBm(X.data.w(), Dg.r(), s.C.r(), kOff.data(), s.map.data(), s.dc.data(), s.dr.data(), kN);
  qm_n1_DBxm(Xx.data.w(), Dg.r(), s.C.r(), s.Cx.r(), kOff.data(), s.map.data(), s.dc.data(), s.dr.data(), kN);
  Vec P(s.H.size(), 0.0), Px = P, P1 = P, Px1 = P;
  // Entry e2 is the block of atoms i and k, stored by rows: element (a, b) is at a * nk + b.
  for (int i = 0; i < kN; ++i)
    for (int e2 = s.dr[i]; e2 < s.dr[i + 1]; ++e2) {
      const int k = s.dc[e2], nk = kOff[k + 1] - kOff[k];
      for (int a = 0; a < kOff[i + 1] - kOff[i]; ++a)
        for (int b = 0; b < nk; ++b) {
          const int r = kOff[i] + a, c = kOff[k] + b;
          // A diagonal block is stored in full, so its upper half is dropped to take each element
          // once. The test on k == i matters: in an off-diagonal block r < c only means that the
          // column atom is the larger one, and those elements are needed.
          if (k == i && r < c) continue;
          P[packed_index(r, c)] += X.data.b[e2][a * nk + b];
          Px[packed_index(r, c)] += Xx.data.b[e2][a * nk + b];
        }
    }
  qm_DBm_1p(P1.data(), Dg1.r(), s.C.r(), kOff.data(), s.map.data(), kN);
  qm_DBxm_1p(Px1.data(), Dg1.r(), s.C.r(), s.Cx.r(), kOff.data(), s.map.data(), kN);
  // The whole packed matrices are compared, so the twin must also vanish at pairs that share no
  // group, where P was never written.
  EXPECT_LT(maxdiff(summed(P), P1), kTol);
  EXPECT_LT(maxdiff(summed(Px), Px1), kTol);

  // The transform gradient with H and D zero outside the sharing pairs.
  const auto pairs = sharing();
  // The distributed gradient sees only blocks in the density pattern, while the twin runs over the
  // full packed matrices. Clearing the other pairs gives both the same input; otherwise the twin
  // would include contributions that no process stores.
  Vec Hm = s.H, Dm = s.D;
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j <= i; ++j)
      if (!pairs.count({i, j}))
        for (int r = kOff[i]; r < kOff[i + 1]; ++r)
          for (int c = kOff[j]; c < kOff[j + 1]; ++c) Hm[packed_index(r, c)] = Dm[packed_index(r, c)] = 0.0;
  const Sparse Hd = sparse_from(Hm, s.dc, s.dr), Dd = sparse_from(Dm, s.dc, s.dr);
  Blocks Gt(square_sizes(kOff)), Gt1 = Gt;
  qm_n1_Hgaa(Dd.data.r(), Hd.data.r(), Gt.w(), s.C.r(), kOff.data(), s.dc.data(), s.dr.data(), kN);
  qm_Hgaa_1p(Dm.data(), Hm.data(), Gt1.w(), s.C.r(), kOff.data(), kN);
  EXPECT_LT(maxdiff(summed(Gt.flat()), Gt1.flat()), kTol);
}

// The transform optimiser with the atoms owned round robin, each process
// holding the rows of its own atoms only, against the same run with every
// atom on process 0 (the random replacement reseeded alike).
TEST(QmHybridDistributedMpi, TransformOptimiserIndependentOfTheOwners) {
  arena();
  Molecule s;
  const Ints allOnZero(kN, 0);
  auto run = [&](const Ints& owner, Blocks& C, Vec& g) {
    // An owned atom gets a full row of kN blocks, any other atom an empty one. The row end is
    // pushed in both cases, so rows always has kN + 1 entries.
    Ints cols, rows{0};
    for (int i = 0; i < kN; ++i) {
      if (owner[i] == Iproc)
        for (int k = 0; k < kN; ++k) cols.push_back(k);
      rows.push_back(static_cast<int32_t>(cols.size()));
    }
    const Sparse H = sparse_from(s.H, cols, rows);
    // Without the reseeding the second run would continue the random sequence of the first, and
    // its replacements would differ.
    frand48(777);
    C = Blocks(square_sizes(kOff));
    // The optimiser's printout is caught and dropped. Each capture has to be closed before the
    // next one starts.
    testing::internal::CaptureStdout();
    const int status =
        qm_cHaa(C.w(), H.data.r(), kOff.data(), cols.data(), rows.data(), owner.data(), 1.0 / 65536.0, kN, 128);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    Vec t(12, 0.05);
    double f = 0.0;
    g.assign(12, 0.0);
    Vec h(12);
    qm_ftHaa(&f, g.data(), h.data(), t.data(), t.data(), s.C.r(), H.data.r(), kOff.data(), cols.data(), rows.data(),
             owner.data(), kN);
    // g ends up with 25 numbers: 12 of g, 12 of h and f. Processes other than 0 append zero in
    // place of f, so the value is compared on process 0 and the lengths still agree.
    g.insert(g.end(), h.begin(), h.end());
    g.push_back(master ? f : 0.0);
  };
  Blocks C1, C2;
  Vec g1, g2;
  run(s.atomOwner, C1, g1);
  run(allOnZero, C2, g2);
  // Nothing is summed here, so each process must finish with the blocks of all atoms, even in the
  // run where process 0 holds all the rows.
  EXPECT_LT(maxdiff(C1.flat(), C2.flat()), kTol);
  EXPECT_LT(maxdiff(g1, g2), kTol);
}

// The zeroth-order optimiser and its response against the single-process
// twins (exact rotation, same-group angles removed), from the same random
// blocks: energy, blocks, group orbitals and the response solution; then
// the edges of the limits (outer 0: nothing moves; response limit 0: the
// eliminated amplitudes alone).
TEST(QmHybridDistributedMpi, ZerothOrderOptimiserAndResponseEqualTheirTwins) {
  arena();
  Molecule s;
  const Sparse Hs = sparse_from(s.H, s.hc, s.hr);
  // Both optimisers write into their C, so each gets its own copy of the same starting blocks.
  Blocks C = s.C, C1 = s.C, U(square_sizes(kGroups)), U1 = U, e(std::vector<int64_t>{4, 3, 3, 1}), e1 = e;
  double E = 0.0, E1 = 0.0;
  // The threshold is 2^-22, about 2.4e-7, far looser than kTol. The two results can still agree to
  // 1e-11 because equal steps, thresholds and limits lead both through the same iterations.
  constexpr double kStep = 0.25, kThr = 1.0 / 65536.0 / 64.0;
  testing::internal::CaptureStdout();
  const int st = qm_n1_E0m_opt(&E, U.w(), e.w(), C.w(), Hs.data.r(), s.hc.data(), kStep, kThr, s.hr.data(), kOff.data(),
                               s.map.data(), kGroups.data(), kOcc.data(), s.atomOwner.data(), s.groupOwner.data(), kN,
                               kG, 32, 32, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  const int st1 =
      qm_E0m_opt_1p(&E1, U1.w(), nullptr, e1.w(), nullptr, C1.w(), kStep, kThr, s.H.data(),
                    {kOff.data(), s.map.data(), nullptr, kGroups.data(), nullptr, kOcc.data(), nullptr, kN, kG, -1}, 1,
                    32, 32, 1, 0);
  EXPECT_EQ(st, 0) << out;
  EXPECT_EQ(st1, 0);
  if (master) {  // a real descent: several evaluations
    int evaluations = 0;
    // Counts the printed energies, each search starting one character past the last hit. At least
    // three are required, so that the agreement is not that of two runs which stopped where they
    // began.
    for (size_t at = out.find(" E  ="); at != std::string::npos; at = out.find(" E  =", at + 1)) ++evaluations;
    EXPECT_GE(evaluations, 3) << out;
  }
  if (master) {
    EXPECT_NEAR(E, E1, kTol);
  }
  // C is compared as it stands, because each process keeps all transform blocks. U and e exist
  // only for the owned groups and have to be summed first.
  EXPECT_LT(maxdiff(C.flat(), C1.flat()), kTol);
  U.set(summed(U.flat())), e.set(summed(e.flat()));
  EXPECT_LT(maxdiff(U.flat(), U1.flat()), kTol);
  EXPECT_LT(maxdiff(e.flat(), e1.flat()), kTol);

  // The response at the minimum, a random right-hand side.
  const int nt = 12, nvo = 8;
  std::uniform_real_distribution<double> u(-0.1, 0.1);
  Vec r(nt + nvo), X(nt + nvo), X1(nt + nvo);
  // The generator has advanced equally on all processes, so they draw the same right-hand side
  // without a message. It holds 12 angles followed by 8 occupied-virtual amplitudes.
  for (double& v : r) v = u(s.g);
  testing::internal::CaptureStdout();
  const int sx = qm_n1_X0m(X.data(), r.data(), C.r(), U.r(), e.r(), Hs.data.r(), 4.0, 0x1p-12, 1e-10, s.hc.data(),
                           s.hr.data(), kOff.data(), s.map.data(), kGroups.data(), kOcc.data(), s.atomOwner.data(),
                           s.groupOwner.data(), kN, kG, 64, 1);
  const std::string xout = testing::internal::GetCapturedStdout();
  const int sx1 = qm_X0m_1p(X1.data(), r.data(), C.r(), U.r(), nullptr, e.r(), 4.0, 0x1p-12, 1e-10, nullptr, s.H.data(),
                            nullptr,
                            {kOff.data(), s.map.data(), nullptr, kGroups.data(), nullptr, kOcc.data(), nullptr, kN, kG, -1},
                            1, 64, 1, 0);
  EXPECT_EQ(sx, 0) << xout;
  EXPECT_EQ(sx1, 0);
  // The solution is not summed either: each process must hold the whole vector.
  EXPECT_LT(maxdiff(X, X1), kTol);

  // The angle Hessian at the minimum: symmetric, and positive on the
  // angles that are not redundant; with the redundant ones, zero
  // eigenvalues appear.
  for (int select : {1, 0}) {
    // The call gets writable pointers, so it works on copies; U and e at the minimum are needed
    // again below.
    Blocks Ut = U, et = e;
    testing::internal::CaptureStdout();
    qm_n1_E0m_test(Ut.w(), et.w(), C.r(), Hs.data.r(), s.hc.data(), s.hr.data(), kOff.data(), s.map.data(),
                   kGroups.data(), kOcc.data(), s.atomOwner.data(), s.groupOwner.data(), kN, kG, select, 0);
    const std::string hout = testing::internal::GetCapturedStdout();
    if (master) {
      // The numbers are read from the printout of process 0. Both labels are five characters long,
      // hence the offset of 5, and stod stops at the first character after the number.
      const size_t a = hout.find(" a = "), h = hout.find(" h = ");
      ASSERT_NE(a, std::string::npos) << hout;
      ASSERT_NE(h, std::string::npos) << hout;
      EXPECT_LT(std::stod(hout.substr(a + 5)), 1e-12) << hout;
      const double lowest = std::stod(hout.substr(h + 5));
      // With select 1 the lowest eigenvalue must be clearly positive; with select 0 the redundant
      // angles cost no energy, so it must be zero up to rounding.
      if (select)
        EXPECT_GT(lowest, 1e-4) << hout;
      else
        EXPECT_NEAR(lowest, 0.0, 1e-8) << hout;
    }
  }

  // Outer limit 0: C, U, e as they were.
  Blocks Cz = C, Uz = U, ez = e;
  // An arbitrary marker: finding exactly 7.0 afterwards shows that the energy was not written.
  double Ez = 7.0;
  testing::internal::CaptureStdout();
  // With no outer step allowed the status is -1, against 0 for the converged run above.
  EXPECT_EQ(qm_n1_E0m_opt(&Ez, Uz.w(), ez.w(), Cz.w(), Hs.data.r(), s.hc.data(), kStep, kThr, s.hr.data(), kOff.data(),
                          s.map.data(), kGroups.data(), kOcc.data(), s.atomOwner.data(), s.groupOwner.data(), kN, kG,
                          32, 0, 1),
            -1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Cz.flat(), C.flat());
  EXPECT_EQ(Ez, 7.0);
  // Response limit 0: X = (0, -r_vo / (2 D)).
  testing::internal::CaptureStdout();
  qm_n1_X0m(X.data(), r.data(), C.r(), U.r(), e.r(), Hs.data.r(), 4.0, 0x1p-12, 1e-10, s.hc.data(), s.hr.data(),
            kOff.data(), s.map.data(), kGroups.data(), kOcc.data(), s.atomOwner.data(), s.groupOwner.data(), kN, kG, 0,
            1);
  testing::internal::GetCapturedStdout();
  for (int k = 0; k < nt; ++k) EXPECT_EQ(X[k], 0.0);
  // Amplitudes follow the angles, ordered by group, then occupied, then virtual orbital, the last
  // running fastest. In group 0, with two of four orbitals occupied, X[12] divides by 2 (e[2] -
  // e[0]), X[13] by 2 (e[3] - e[0]) and X[14] by 2 (e[2] - e[1]).
  for (int b = 0, k = nt; b < kG; ++b)
    for (int o = 0; o < kOcc[b]; ++o)
      for (int a = 0; a < kGroups[b + 1] - kGroups[b] - kOcc[b]; ++a, ++k)
        EXPECT_NEAR(X[k], -r[k] / (2.0 * (e.b[b][kOcc[b] + a] - e.b[b][o])), 1e-14);
}

// The response without the elimination, on the whole vector, against the
// eliminated one: groups whose hybrids lie on distinct atoms (no redundant
// angles, so the joint Hessian is regular at the minimum).
TEST(QmHybridDistributedMpi, ResponseOnTheWholeVector) {
  arena();
  Molecule s;
  // Functions 0 to 3 lie on atom 0 and 5 to 8 on atom 2, and each of the four groups takes one
  // from either atom. No group therefore contains two functions of the same atom.
  const Ints members{0, 4, 5, 1, 6, 9, 2, 7, 10, 3, 8}, goff{0, 3, 6, 9, 11}, occ{1, 1, 1, 1};
  const Ints lists{0, 1, 2, 0, 2, 3, 0, 2, 4, 0, 2}, listOff{0, 3, 6, 9, 11};
  Ints map(2 * kNf), owner(kG), hc, hr(kN + 1);
  for (int g = 0; g < kG; ++g)
    for (int p = goff[g]; p < goff[g + 1]; ++p) map[2 * members[p]] = p - goff[g], map[2 * members[p] + 1] = g;
  // The grouping differs from the fixture's, so the owners and the Hamiltonian pattern are derived
  // anew; those in s belong to the other groups.
  if (master) qm_pHm(owner.data(), s.atomOwner.data(), lists.data(), listOff.data(), goff.data(), kG, Nproc);
  mpi_message(owner.data(), kG, kMsgInt32, 0, 'b');
  qm_n1_kHm(nullptr, hr.data(), lists.data(), listOff.data(), owner.data(), kN, kG);
  hc.resize(hr[kN]);
  qm_n1_kHm(hc.data(), hr.data(), lists.data(), listOff.data(), owner.data(), kN, kG);
  const Sparse Hs = sparse_from(s.H, hc, hr);
  Blocks C = s.C, U(square_sizes(goff)), e(std::vector<int64_t>{3, 3, 3, 2});
  double E = 0.0;
  testing::internal::CaptureStdout();
  // The last argument is 0 here, against 1 in the previous test: there are no same-group angles to
  // remove.
  const int st =
      qm_n1_E0m_opt(&E, U.w(), e.w(), C.w(), Hs.data.r(), hc.data(), 0.25, 1e-8, hr.data(), kOff.data(), map.data(),
                    goff.data(), occ.data(), s.atomOwner.data(), owner.data(), kN, kG, 32, 32, 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(st, 0);
  // The response calls below need the orbitals and energies of all groups on each process.
  U.set(summed(U.flat())), e.set(summed(e.flat()));
  // The 12 angles are the function pairs on one atom, 6 each for the two atoms with four
  // functions. With one occupied orbital per group the amplitudes number 1 * 2 three times and 1 *
  // 1, in all 7.
  const int nt = 12, nvo = 2 + 2 + 2 + 1;
  std::uniform_real_distribution<double> u(-0.1, 0.1);
  Vec r(nt + nvo), X(nt + nvo), X00(nt + nvo);
  for (double& v : r) v = u(s.g);
  testing::internal::CaptureStdout();
  const int s0 =
      qm_n1_X0m(X.data(), r.data(), C.r(), U.r(), e.r(), Hs.data.r(), 4.0, 0x1p-12, 1e-11, hc.data(), hr.data(),
                kOff.data(), map.data(), goff.data(), occ.data(), s.atomOwner.data(), owner.data(), kN, kG, 100, 0);
  const int s00 =
      qm_n1_X00m(X00.data(), r.data(), C.r(), U.r(), e.r(), Hs.data.r(), 4.0, 0x1p-12, 1e-11, hc.data(), hr.data(),
                 kOff.data(), map.data(), goff.data(), occ.data(), s.atomOwner.data(), owner.data(), kN, kG, 100);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(s0, 0) << out;
  EXPECT_EQ(s00, 0) << out;
  // The two calls iterate on different systems, so they agree to the accuracy of convergence and
  // not to rounding; hence 1e-9 instead of kTol.
  EXPECT_LT(maxdiff(X00, X), 1e-9) << out;
}

// A SparseBlockMatrix in the arena holding the blocks of S.
SparseBlockMatrix* in_arena(const Sparse& S) {
  // Built in three stages whose order matters: the row starts must be filled in before mi_ma1,
  // which is given no other count of entries, and the columns before mi_ma, which sizes the blocks
  // from them and kOff. Each stage returns the pointer to go on with.
  SparseBlockMatrix* M = mi_ma0(kN);
  std::copy(S.rows.begin(), S.rows.end(), M->row_start);
  M = mi_ma1(M, kN);
  std::copy(S.cols.begin(), S.cols.end(), M->col_list);
  M = mi_ma(M, kOff.data(), kOff.data(), kN, 0);
  for (size_t e = 0; e < S.data.b.size(); ++e) std::copy(S.data.b[e].begin(), S.data.b[e].end(), M->table[e]);
  return M;
}

// The perturbative second-order energy over distributed group pairs
// against the single-process one (which doubles E2 and Q): the Fock
// pattern the lower triangle by whole rows of the owned atoms.
TEST(QmHybridDistributedMpi, SecondOrderEnergyEqualsItsTwin) {
  arena();
  Molecule s;
  Ints qc, qr{0};
  // An owner of atom 2 stores the columns 0, 1 and 2 of that row. Over all processes each pair of
  // the lower triangle appears once, including pairs that share no group.
  for (int i = 0; i < kN; ++i) {
    if (s.atomOwner[i] == Iproc)
      for (int j = 0; j <= i; ++j) qc.push_back(j);
    qr.push_back(static_cast<int32_t>(qc.size()));
  }
  // The same matrix cut to three patterns: whole lower rows, density pairs and the pairs of the
  // owned groups.
  const Sparse Fq = sparse_from(s.H, qc, qr), Fs = sparse_from(s.H, s.dc, s.dr), Fh = sparse_from(s.H, s.hc, s.hr);
  // Group orbitals and energies of the whole Hamiltonian, on every process.
  Blocks Hb(packed_sizes(kGroups)), U(square_sizes(kGroups)), Dg(packed_sizes(kGroups)),
      e(std::vector<int64_t>{4, 3, 3, 1});
  // The single-process routines are used for the preparation, so both energies start from
  // identical orbitals and no summing is needed.
  qm_HBm_1p(Hb.w(), s.H.data(), s.C.r(), kOff.data(), s.map.data(), kN);
  qm_E0m_1p(nullptr, Dg.w(), Hb.r(), U.w(), e.w(), kGroups.data(), kOcc.data(), kG);
  // Atom and group lists of the groups.
  Ints gcols = kAtomLists, grows = kAtomListOff;
  // Q starts out filled with blocks of H. The comparison below, against a Q1 that starts at zero,
  // holds only if the call replaces them instead of adding to them.
  SparseBlockMatrix* Q = in_arena(Fq);
  SparseBlockMatrix* S = in_arena(Fs);
  SparseBlockMatrix* H = in_arena(Fh);
  Blocks G(square_sizes(kOff)), Y(square_sizes(kGroups));
  double E2 = 0.0;
  testing::internal::CaptureStdout();
  const int64_t skipped = qm_n1_E2mmBC(&E2, Q, S, H, Fq.data.r(), G.w(), Y.w(), s.C.r(), U.r(), e.r(), Hb.r(),
                                       kOff.data(), s.map.data(), kMembers.data(), kGroups.data(), gcols.data(),
                                       grows.data(), s.groupOwner.data(), kOcc.data(), kG, kN);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(skipped, 0);
  if (master) {
    EXPECT_NE(out.find("Fa"), std::string::npos) << out;
  }
  Vec P(s.H.size(), 0.0);
  for (int i = 0; i < kN; ++i)
    for (int en = qr[i]; en < qr[i + 1]; ++en) {
      const int k = qc[en], nk = kOff[k + 1] - kOff[k];
      for (int a = 0; a < kOff[i + 1] - kOff[i]; ++a)
        for (int b = 0; b < nk; ++b) {
          const int r = kOff[i] + a, c = kOff[k] + b;
          // Columns never exceed the row atom in this pattern, so the upper half of the diagonal
          // blocks is all that has to be dropped.
          if (k == i && r < c) continue;
          P[packed_index(r, c)] += Q->table[en][a * nk + b];
        }
    }
  // Q must stay allocated until its blocks have been copied into P.
  arena_free(Q);
  P = summed(P);
  double E1 = 0.0;
  Vec Q1(s.H.size(), 0.0);
  Blocks G1(square_sizes(kOff)), Y1(square_sizes(kGroups));
  qm_E2mmBC_1p(&E1, Q1.data(), s.H.data(), G1.w(), s.C.r(), Y1.w(), U.r(), e.r(), kOff.data(), s.map.data(),
               kMembers.data(), kGroups.data(), kOcc.data(), kN, kG);
  if (master) {
    EXPECT_NEAR(2.0 * E2, E1, kTol);
  }
  // These bounds guard the reference itself: a NaN or infinite energy fails the first, and a
  // vanishing one, which would make the agreement trivial, fails the second.
  EXPECT_LT(std::fabs(E1), 1e3);
  EXPECT_GT(std::fabs(E1), 1e-6);
  // Only E2 and Q carry the twin's factor of two; G and Y are compared below without scaling.
  for (double& x : Q1) x *= 0.5;
  EXPECT_LT(maxdiff(P, Q1), kTol);
  // G and Y are compared unsummed, so the call must leave the complete blocks on each process.
  EXPECT_LT(maxdiff(G.flat(), G1.flat()), kTol);
  EXPECT_LT(maxdiff(Y.flat(), Y1.flat()), kTol);
}

}  // namespace
}  // namespace qv::hybrid_distributed_mpi_test
