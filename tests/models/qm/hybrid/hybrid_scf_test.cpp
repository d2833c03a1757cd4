// The hybrid-orbital SCF on a random four-atom molecule (O, H, C, H with
// random parameter tables and a random one-electron matrix; hybrids from
// the coupling functional, groups from the builder, the zeroth-order
// optimum as start): the SCF ends at a point where central differences of
// its energy vanish along random angle and group-rotation directions and
// curve upwards; the response solves the second-derivative equations, each
// checked by mixed second differences of the energy; two like sets give
// the one-set energy and density with no spin parts; exchange option 2
// drops exactly the r^-6 exchange term; the edges of the iteration. The
// response terms: the gradient form and the first-order density against
// central differences of tr(T P), the derivative of the gradient form
// against mixed second differences (second-order exponential updates),
// and the response equations rebuilt from these terms at the solution.
// The second-order energy: the parameter form's gradient against central
// differences, the driver equal to it at its reference point, two like
// sets equal to one. Its second derivatives: the gradient's changes along
// a parameter direction and along changes of the one-electron matrix, and
// the density-change products, against central differences of the
// parameter form; two like sets equal to one; the printed checks of the
// second-order energy report only small deviations.
#include "models/qm/hybrid/hybrid_scf.hpp"
#include "models/qm/hybrid/hybrid_response.hpp"
#include "models/qm/hybrid/second_order_driver.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "models/qm/fock/coulomb_1p.hpp"
#include "models/qm/fock/dispersion_z_1p.hpp"
#include "models/qm/fock/exchange_1p.hpp"
#include "models/qm/hybrid/group_terms.hpp"
#include "models/qm/hybrid/hybrid_transforms.hpp"
#include "models/qm/hybrid/orbital_groups.hpp"
#include "models/qm/hybrid/rotation_parametrisation.hpp"
#include "models/qm/hybrid/zeroth_order_optimiser.hpp"
#include "numlib/numerics/index_lists.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;
constexpr int kN = 4, kOcc = 5;
// The exchange builders, the SCF, the response and the second-order calls all take this factor;
// the Coulomb builders do not. A Fock change put together by hand in a test must use the same
// value as the SCF it is compared with.
constexpr double kX = 0.7;
constexpr int kOpt = 4;  // tensor option bits of the streams

// Owns a list of blocks and the table of raw pointers into them that the library routines take as
// double**. The rule to keep is that p[i] points at b[i].data() of the same object, so a block
// must not be resized after construction.
struct Store {
  std::vector<Vec> b;
  std::vector<double*> p;
  explicit Store(const std::vector<int>& sizes) : b(sizes.size()), p(sizes.size()) {
    for (size_t i = 0; i < sizes.size(); ++i) b[i].assign(sizes[i], 0.0), p[i] = b[i].data();
  }
  // The pointer table is rebuilt for the new buffers. A member-wise copy would leave p aimed at
  // the source's blocks, and a test that turns its copy would change the fixture's orbitals
  // instead. A function returning a Store by value relies on this too when the copy is not elided.
  Store(const Store& o) : b(o.b), p(o.b.size()) {
    for (size_t i = 0; i < b.size(); ++i) p[i] = b[i].data();
  }
  // Only the contents are taken over and p is left alone. Both sides must have the same number of
  // blocks with the same sizes; then each vector keeps its buffer and the pointers stay valid.
  Store& operator=(const Store& o) {
    for (size_t i = 0; i < b.size(); ++i) b[i] = o.b[i];
    return *this;
  }
};

// SetUp leaves a start point in C (hybrids of each atom), U (orbitals of each group) and e (their
// energies). Tests copy these before an SCF, because the SCF writes its result back into the
// arrays it is given. Parameter vectors hold nt angles first and then nv group rotations, so the
// second part begins at data() + nt.
class QmHybridScf : public test::RandomSet {
 protected:
  void SetUp() override {
    test::RandomSet::SetUp();
    alike_ = true;
    blk = make("m 1 0 0 0", false);
    qmp::seti(blk, qmp::kTwoCentre, 4);
    qmp::setd(blk, qmp::kRx, 1.9);
    int32_t T0 = 0, T1 = 0;
    off.resize(2 * kN + 1);
    // Two calls: the first fills only the orbital offsets, the second only the totals. From here
    // on, atom i owns orbitals off[i] up to but not including off[i + 1].
    qm_num(off.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, test::kZ4, blk, kN);
    qm_num(nullptr, nullptr, nullptr, nullptr, &T0, &T1, nullptr, test::kZ4, blk, kN);
    // A fatal failure in SetUp skips the test body but TearDown still runs, so blk is made before
    // the first assertion that can leave this function.
    ASSERT_GT(T0, 0);
    n = T0;
    int32_t n0 = 0, n1 = 0;
    qm_numR(&n0, &n1, off.data(), kN, 4, 4);
    R.assign(n0 + n1 + 1, 0.0);
    Vec R2(n0 + 1);
    qm_R0n_1p(R.data(), R2.data(), test::kR4, test::kZ4, blk, kN, 0);
    G6.assign(packed_size(n), 0.0);
    qm_R6n_1p(G6.data(), test::kR4, test::kZ4, blk, kN);
    std::mt19937 g(6);
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    H.resize(packed_size(n));
    for (double& x : H) x = u(g);
    // The diagonal replaces the random values and climbs in steps of 0.2: -1.0, -0.8, -0.6 and so
    // on. The fixed seed makes H, and with it the groups found below, the same in each test.
    for (int i = 0; i < n; ++i) H[packed_index(i, i)] = -1.0 + 0.2 * i;
    d0.assign(n, 1.0);
    std::vector<int> sq;
    // Hybrid blocks are full squares per atom: an atom with 4 orbitals takes 16 numbers, one with
    // a single orbital takes 1.
    for (int i = 0; i < kN; ++i) sq.push_back((off[i + 1] - off[i]) * (off[i + 1] - off[i]));
    C = std::make_unique<Store>(sq);
    // The hybrids must exist before the groups, since qm_kca_1p reads C to decide which of them
    // belong together. What both calls print is captured and dropped to keep the test log short.
    testing::internal::CaptureStdout();
    qm_cHaa_1p(C->p.data(), H.data(), off.data(), kN, 4, 128, 0x1p-20, 0);
    // The number of groups is not known before the call, so the arrays are sized for the largest
    // case, n groups of one orbital each. Only the first G entries of occ and G + 1 of goff are
    // read afterwards.
    members.resize(n), goff.resize(n + 1), occ.resize(n + 1);
    G = qm_kca_1p(members.data(), goff.data(), occ.data(), off.data(), H.data(), C->p.data(), 0.5, 0.015625, 1, 16, kN,
                  kOcc, 0);
    testing::internal::GetCapturedStdout();
    map.resize(2 * n);
    i2list(map.data(), members.data(), goff.data(), G);
    std::vector<int> gsq, vec;
    // For a group of 3 orbitals this gives 9 numbers for its square orbital block and 3 for its
    // energies.
    for (int k = 0; k < G; ++k) {
      const int m = goff[k + 1] - goff[k];
      gsq.push_back(m * m), vec.push_back(m);
    }
    U = std::make_unique<Store>(gsq), e = std::make_unique<Store>(vec);
    double E0 = 0.0;
    // Refines C, U and e together and must report convergence (0), since the tests take this point
    // as their common start. The last count in the braces is the number of groups of set 2; -1
    // stands for a single set, and the set 2 pointers are then null.
    ASSERT_EQ(qm_E0m_opt_1p(&E0, U->p.data(), nullptr, e->p.data(), nullptr, C->p.data(), 0.25, 0x1p-16, H.data(),
                            {off.data(), map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1}, 0,
                            32, 16, 1, 0),
              0);
    nt = 0;
    // One angle per pair of hybrids on the same atom: 4 orbitals give 4 * 3 / 2 = 6 angles, a
    // single orbital gives none.
    for (int i = 0; i < kN; ++i) nt += (off[i + 1] - off[i]) * (off[i + 1] - off[i] - 1) / 2;
    nv = qm_nvom(goff.data(), occ.data(), G);
  }
  void TearDown() override {
    arena_free(blk);
    test::RandomSet::TearDown();
  }
  // SCF from (Cs, Us); one set, or two like sets.
  int scf(double* E, Store& Cs, Store& Us, int xopt, int maxscf, bool two = false, Vec* P = nullptr,
          Vec* Q = nullptr, Vec* F = nullptr, Vec* S = nullptr) {
    Vec p(packed_size(n)), q(p.size()), f(p.size()), s(p.size());
    // Energies and the orbitals of set 2 are worked on as local copies, so the fixture's e keeps
    // its start values and the result of set 2 is dropped. Cs and Us are passed on directly and
    // hold the end point when the call returns.
    Store es(*e), U2(Us), e2(*e);
    *E = 0.0;
    // The group count of set 2 alone switches between one set and two; with -1 the set 2 pointers
    // are given but not meant. The result is 0 when converged and -1 when the allowed evaluations
    // run out, which is why callers after a bare energy ignore it.
    const int rc = qm_EHFm_1p(E, Us.p.data(), U2.p.data(), es.p.data(), e2.p.data(), Cs.p.data(), 0.25, 1e-10, kX,
                              p.data(), q.data(), f.data(), s.data(), H.data(), R.data(), G6.data(), d0.data(),
                              {off.data(), map.data(), map.data(), goff.data(), goff.data(), occ.data(), occ.data(), kN, G, two ? G : -1},
                              xopt, kOpt, 12, maxscf, 1, 0);
    // The four matrices go out together: a caller that passes P must pass Q, F and S as well.
    if (P) *P = p, *Q = q, *F = f, *S = s;
    return rc;
  }
  // The energy at (Cs turned by the angles of v, Us turned by its VoVector).
  double energy(const Store& Cs, const Store& Us, const Vec& v, int xopt = 1) {
    // Both arguments are turned as copies, so one reference point can serve many displacements.
    // The steps are measured from Cs and Us, and the same vector means another displacement if Us
    // is replaced by orbitals mixed among themselves.
    Store Ct(Cs), Ut(Us);
    qm_Ctaa_1p(Ct.p.data(), nullptr, Cs.p.data(), v.data(), nullptr, off.data(), kN);
    qm_Ct3m_1p(Ut.p.data(), Us.p.data(), v.data() + nt, goff.data(), occ.data(), G);
    double E = 0.0;
    // With a limit of one evaluation the SCF reports the energy of the orbitals it was handed,
    // before a step could lower it. Finite differences need this: a second evaluation would relax
    // the displaced point back towards the minimum.
    scf(&E, Ct, Ut, xopt, 1);
    return E;
  }
  Vec direction(std::mt19937& g) const {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Vec d(nt + nv);
    for (double& x : d) x = u(g);
    // The angle part passes through qm_t0Caa with the group map, and the right-hand sides of the
    // response tests are prepared in the same way. The second-order tests draw their parameter
    // vectors directly and skip this step.
    qm_t0Caa(d.data(), off.data(), map.data(), nullptr, kN, 0);
    return d;
  }

  char* blk = nullptr;
  int n = 0, G = 0, nt = 0, nv = 0;
  std::vector<int32_t> off, members, goff, occ, map;
  Vec R, G6, H, d0;
  std::unique_ptr<Store> C, U, e;
};

TEST_F(QmHybridScf, EndsAtAStationaryPoint) {
  // Without group rotations half of the parameter vector would be empty and the test would say
  // nothing about U.
  ASSERT_GT(nv, 0);
  Store Cs(*C), Us(*U);
  const Vec zero(nt + nv, 0.0);
  const double Estart = energy(Cs, Us, zero);
  double E = 0.0;
  ASSERT_EQ(scf(&E, Cs, Us, 1, 40), 0);
  // The start must lie clearly above the end, otherwise the SCF could pass by returning its input.
  // The next check ties the returned orbitals to the returned energy: evaluating them again gives
  // the same number.
  EXPECT_LT(E, Estart - 1e-3) << Estart - E;
  EXPECT_NEAR(energy(Cs, Us, zero), E, 1e-12);
  std::mt19937 g(3);
  for (int rep = 0; rep < 3; ++rep) {
    const Vec d = direction(g);
    const double h = 1e-4;
    auto at = [&](double s) {
      Vec t(d);
      for (double& x : t) x *= s;
      return energy(Cs, Us, t);
    };
    // The curvature divides by h * h = 1e-8, so rounding near 1e-15 in the energy grows to about
    // 1e-7, still well under the bound of 1e-4. The slope divides by 2e-4 only and can be held to
    // 1e-7.
    const double slope = (at(h) - at(-h)) / (2 * h), curve = (at(h) - 2 * at(0) + at(-h)) / (h * h);
    EXPECT_NEAR(slope, 0.0, 1e-7) << rep;
    EXPECT_GT(curve, 1e-4) << rep;
  }
}

// w' A z = -w' b, w' A z the mixed second difference of the energy.
TEST_F(QmHybridScf, StartWithAnExchangedPairReturnsToTheMinimum) {
  Store Cs(*C), Us(*U);
  double E = 0.0;
  ASSERT_EQ(scf(&E, Cs, Us, 1, 40), 0);
  // The highest occupied and the lowest virtual orbital of a group change places.
  Store Ux(Us);
  int swapped = 0;
  for (int k = 0; k < G && !swapped; ++k) {
    const int m = goff[k + 1] - goff[k], o = occ[k];
    // A group that is empty or full has no occupied-virtual pair to exchange. The first group with
    // both is used and the loop then ends.
    if (o == 0 || o == m) continue;
    // Orbitals are columns of an m by m block stored column after column, the occupied ones first.
    // With m = 3 and o = 2 this exchanges entries 3 to 5 with entries 6 to 8, the last occupied
    // with the first virtual column.
    for (int r = 0; r < m; ++r) std::swap(Ux.b[k][r + (o - 1) * m], Ux.b[k][r + o * m]);
    swapped = 1;
  }
  ASSERT_TRUE(swapped);
  Store Cx(Cs);
  const double Eswap = energy(Cx, Ux, Vec(nt + nv, 0.0));
  // The exchange must cost real energy; only then does the return to E show that the SCF left the
  // wrong occupation and did not just start beside the minimum.
  EXPECT_GT(Eswap, E + 1e-2);
  double E2 = 0.0;
  Vec P(packed_size(n)), Q(P.size()), F(P.size()), S(P.size());
  Store es(*e);
  testing::internal::CaptureStdout();
  // The last argument is 1 here, unlike in the other SCF calls, and the captured text is searched
  // for the message on the exchange. Finding it shows that the SCF reordered the orbitals itself,
  // as the energy alone could not tell.
  ASSERT_EQ(qm_EHFm_1p(&E2, Ux.p.data(), nullptr, es.p.data(), nullptr, Cx.p.data(), 0.25, 1e-10, kX, P.data(),
                       Q.data(), F.data(), S.data(), H.data(), R.data(), G6.data(), d0.data(),
                       {off.data(), map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1}, 1, kOpt,
                       12, 40, 1, 1),
            0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("1 occupied and virtual group orbitals change places"), std::string::npos);
  EXPECT_NEAR(E2, E, 1e-9);
}

TEST_F(QmHybridScf, ResponseSolvesTheSecondDerivativeEquations) {
  Store Cs(*C), Us(*U);
  double E = 0.0;
  ASSERT_EQ(scf(&E, Cs, Us, 1, 40), 0);
  // The canonical orbitals, energies and Fock matrix of the point.
  Store Uc(Us), ec(*e);
  Vec P(packed_size(n)), Q(P.size()), F(P.size()), S(P.size());
  // One evaluation at the converged point returns 0 and leaves matching Uc, ec, F and S, which the
  // response solver takes as a set. From here the test uses Uc and not Us, because the rotation
  // part of z refers to the orbitals the solver was given.
  ASSERT_EQ(qm_EHFm_1p(&E, Uc.p.data(), nullptr, ec.p.data(), nullptr, Cs.p.data(), 0.25, 1e-10, kX, P.data(), Q.data(),
                       F.data(), S.data(), H.data(), R.data(), G6.data(), d0.data(),
                       {off.data(), map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1}, 1, kOpt,
                       12, 1, 1, 0),
            0);
  std::mt19937 g(8);
  Vec b = direction(g), z(b.size());
  for (double& v : b) v *= 0.05;
  // Solves A z = -b for a small right-hand side. The limit of 64 iterations sits near the end of
  // the argument list; the last call of this test sets it to 0 to force a return of -1.
  ASSERT_EQ(qm_XHFm_1p(z.data(), b.data(), Uc.p.data(), nullptr, ec.p.data(), nullptr, 4.0, 0x1p-16, 1e-11, kX,
                       Cs.p.data(), F.data(), S.data(), R.data(), G6.data(),
                       {off.data(), map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1}, 1, kOpt,
                       1, 64, 16, 1, 0),
            0);
  for (int rep = 0; rep < 3; ++rep) {
    const Vec w = direction(g);
    const double h = 1e-3;
    auto at = [&](double a, double c) {
      Vec v(w.size());
      for (size_t k = 0; k < v.size(); ++k) v[k] = a * w[k] + c * z[k];
      return energy(Cs, Uc, v);
    };
    // A is half the second derivatives, as the gradient is half the first.
    const double wAz = (at(h, h) - at(h, -h) - at(-h, h) + at(-h, -h)) / (8 * h * h);
    double wb = 0.0;
    for (size_t k = 0; k < w.size(); ++k) wb += w[k] * b[k];
    // Guards against an empty comparison: if w and b were nearly orthogonal, both sides would be
    // close to zero whatever z is.
    EXPECT_GT(std::fabs(wb), 1e-3);
    EXPECT_NEAR(wAz, -wb, 1e-5 * std::max(1.0, std::fabs(wb))) << rep;
  }
  // A zero right-hand side: a zero solution at once; no iterations: not converged, zero.
  Vec zero(b.size(), 0.0), x(b.size(), 7.0);
  EXPECT_EQ(qm_XHFm_1p(x.data(), zero.data(), Uc.p.data(), nullptr, ec.p.data(), nullptr, 4.0, 0x1p-16, 1e-11, kX,
                       Cs.p.data(), F.data(), S.data(), R.data(), G6.data(),
                       {off.data(), map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1}, 1, kOpt,
                       1, 64, 16, 1, 0),
            0);
  for (double v : x) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(qm_XHFm_1p(x.data(), b.data(), Uc.p.data(), nullptr, ec.p.data(), nullptr, 4.0, 0x1p-16, 1e-11, kX,
                       Cs.p.data(), F.data(), S.data(), R.data(), G6.data(),
                       {off.data(), map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1}, 1, kOpt,
                       1, 0, 16, 1, 0),
            -1);
  for (double v : x) EXPECT_EQ(v, 0.0);
}

TEST_F(QmHybridScf, TwoLikeSetsExchangeOptionsAndEdges) {
  Store C1(*C), U1(*U), C2(*C), U2(*U);
  double E1 = 0.0, E2 = 0.0;
  Vec P1, Q1, F1, S1, P2, Q2, F2, S2;
  ASSERT_EQ(scf(&E1, C1, U1, 1, 40, false, &P1, &Q1, &F1, &S1), 0);
  ASSERT_EQ(scf(&E2, C2, U2, 1, 40, true, &P2, &Q2, &F2, &S2), 0);
  EXPECT_NEAR(E2, E1, 1e-11);
  for (size_t k = 0; k < P1.size(); ++k) {
    EXPECT_NEAR(P2[k], P1[k], 1e-9);  // both converged to 1e-10 in the gradient
    EXPECT_NEAR(F2[k], F1[k], 1e-9);
    // Exact equality is meant: two sets with the same input go through the same arithmetic, so
    // their difference cancels to the last bit. The energy and the total matrices are compared
    // with a tolerance, as they come from separate runs.
    EXPECT_EQ(Q2[k], 0.0);
    EXPECT_NEAR(S2[k], 0.0, 1e-14);
  }
  // Option 2 lacks 1/2 tr(K6(P) P) of option 1; option 0 has no exchange at all.
  Store Ca(*C), Ua(*U);
  double Ea = 0.0, Eb = 0.0, Ec = 0.0;
  Vec P, Q, F, S;
  // Three options are evaluated on the same Ca and Ua, one evaluation each. The differences below
  // are those of the energy formula only as long as such a run leaves the density of these
  // orbitals unchanged; more evaluations would let each option relax to its own minimum.
  scf(&Ea, Ca, Ua, 1, 1, false, &P, &Q, &F, &S);
  scf(&Eb, Ca, Ua, 2, 1);
  Vec K6(P.size(), 0.0);
  // The r^-6 exchange matrix is added to a zeroed K6, built from the density of the option 1 run.
  // Its trace with P counts each pair of electrons twice, hence the factor 0.5.
  qm_F6K_1p(K6.data(), P.data(), G6.data(), n, kX);
  const double k6 = 0.5 * trace(K6.data(), P.data(), n, 0, 0);
  EXPECT_GT(std::fabs(k6), 1e-7);
  EXPECT_NEAR(Ea - Eb, k6, 1e-12);
  scf(&Ec, Ca, Ua, 0, 1);
  EXPECT_GT(std::fabs(Ec - Eb), 1e-4);
  // No evaluation: E as on entry, not converged.
  double E = 5.0;
  Vec p(P.size()), q(P.size()), f(P.size()), s(P.size());
  Store ee(*e);
  EXPECT_EQ(qm_EHFm_1p(&E, Ua.p.data(), nullptr, ee.p.data(), nullptr, Ca.p.data(), 0.25, 1e-10, kX, p.data(), q.data(),
                       f.data(), s.data(), H.data(), R.data(), G6.data(), d0.data(),
                       {off.data(), map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1}, 1, kOpt,
                       12, 0, 1, 0),
            -1);
  EXPECT_EQ(E, 5.0);
  // At the solution: one evaluation, converged, the same energy.
  Store Cs(*C), Us(*U);
  double Es = 0.0, Er = 0.0;
  ASSERT_EQ(scf(&Es, Cs, Us, 1, 40), 0);
  // Convergence is judged on the evaluated point itself, so a converged start needs just this one
  // evaluation and returns 0, not -1.
  EXPECT_EQ(scf(&Er, Cs, Us, 1, 1), 0);
  EXPECT_NEAR(Er, Es, 1e-13);
}

// An open shell: set 2 with one electron fewer, its own groups. The SCF
// ends where the energy is stationary in the angles and both sets' group
// rotations, with a spin density of one electron.
TEST_F(QmHybridScf, OpenShellEndsAtAStationaryPoint) {
  std::vector<int32_t> members2(n), goff2(n + 1), occ2(n + 1), map2(2 * n);
  testing::internal::CaptureStdout();
  // Set 2 is grouped for 4 electrons from the same H and hybrids. It may get other groups than set
  // 1, so it has its own members, offsets, occupations, map and rotation count nv2.
  const int G2 = qm_kca_1p(members2.data(), goff2.data(), occ2.data(), off.data(), H.data(), C->p.data(), 0.5, 0.015625,
                           1, 16, kN, kOcc - 1, 0);
  testing::internal::GetCapturedStdout();
  i2list(map2.data(), members2.data(), goff2.data(), G2);
  std::vector<int> gsq, vec;
  for (int k = 0; k < G2; ++k) {
    const int m = goff2[k + 1] - goff2[k];
    gsq.push_back(m * m), vec.push_back(m);
  }
  Store U2(gsq), e2(vec), U1(*U), e1(*e), Cs(*C);
  {
    // Set 2 starts from the eigenvectors of its group matrices of H.
    std::vector<int> packed;
    // Group matrices are packed triangles while the orbitals are full squares: a group of 3 needs
    // 6 numbers here and 9 in gsq.
    for (int k = 0; k < G2; ++k) packed.push_back((goff2[k + 1] - goff2[k]) * (goff2[k + 1] - goff2[k] + 1) / 2);
    Store F2(packed), D2(packed);
    // H is first brought into the hybrid basis of each group, then diagonalised group by group.
    // The order matters, as F2 is the input of the second call; U2 and e2 are what is kept of it.
    qm_HBm_1p(F2.p.data(), H.data(), Cs.p.data(), off.data(), map2.data(), kN);
    qm_E0m_1p(nullptr, D2.p.data(), F2.p.data(), U2.p.data(), e2.p.data(), goff2.data(), occ2.data(), G2);
  }
  const int nv2 = qm_nvom(goff2.data(), occ2.data(), G2);
  Vec P(packed_size(n)), Q(P.size()), F(P.size()), S(P.size());
  // Orbitals are changed in place, energies are copied, and P, Q, F and S are shared by all runs.
  // After each call those four describe the latest point, so the spin checks come before the
  // difference loop that overwrites them.
  auto run = [&](Store& Ct, Store& Ua, Store& Ub, int maxscf) {
    Store ea(e1), eb(e2);
    double E = 0.0;
    const int rc = qm_EHFm_1p(&E, Ua.p.data(), Ub.p.data(), ea.p.data(), eb.p.data(), Ct.p.data(), 0.25, 1e-10, kX,
                              P.data(), Q.data(), F.data(), S.data(), H.data(), R.data(), G6.data(), d0.data(),
                              {off.data(), map.data(), map2.data(), goff.data(), goff2.data(), occ.data(), occ2.data(), kN, G, G2},
                              1, kOpt, 12, maxscf, 1, 0);
    return std::make_pair(rc, E);
  };
  ASSERT_EQ(run(Cs, U1, U2, 40).first, 0);
  double spin = 0.0;
  // Q is the density of set 1 minus that of set 2, so its trace is the difference in electrons: 5
  // - 4 = 1.
  for (int i = 0; i < n; ++i) spin += Q[packed_index(i, i)];
  EXPECT_NEAR(spin, 1.0, 1e-12);
  double smax = 0.0;
  for (double v : S) smax = std::max(smax, std::fabs(v));
  EXPECT_GT(smax, 1e-6);
  std::mt19937 g(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int rep = 0; rep < 3; ++rep) {
    Vec d(nt + nv + nv2);
    for (double& x : d) x = u(g);
    // The vector now has three parts: nt angles, nv rotations of set 1, nv2 rotations of set 2.
    // Both group maps are passed because the angles are common to the two sets.
    qm_t0Caa(d.data(), off.data(), map.data(), map2.data(), kN, 0);
    auto at = [&](double h) {
      Store Ct(Cs), Ua(U1), Ub(U2);
      Vec v(d);
      for (double& x : v) x *= h;
      qm_Ctaa_1p(Ct.p.data(), nullptr, Cs.p.data(), v.data(), nullptr, off.data(), kN);
      qm_Ct3m_1p(Ua.p.data(), U1.p.data(), v.data() + nt, goff.data(), occ.data(), G);
      qm_Ct3m_1p(Ub.p.data(), U2.p.data(), v.data() + nt + nv, goff2.data(), occ2.data(), G2);
      return run(Ct, Ua, Ub, 1).second;
    };
    const double h = 1e-4;
    const double slope = (at(h) - at(-h)) / (2 * h), curve = (at(h) - 2 * at(0) + at(-h)) / (h * h);
    EXPECT_NEAR(slope, 0.0, 1e-7) << rep;
    EXPECT_GT(curve, 1e-4) << rep;
  }
  // The response of both sets against the terms: A x = -b with A x =
  // dG(F, S)[x] + G(dF, dS) of the density change of x.
  Store ea(e1), eb(e2);  // the energies of the canonical orbitals the SCF left
  {
    // The difference loop left F and S of a displaced point, so the solution is evaluated once
    // more to bring them back. Copies are turned in this run; U1 and U2 stay as the SCF left them
    // and must already be the canonical orbitals that ea and eb belong to.
    Store Ct(Cs), Ua(U1), Ub(U2);
    double E = 0.0;
    qm_EHFm_1p(&E, Ua.p.data(), Ub.p.data(), ea.p.data(), eb.p.data(), Ct.p.data(), 0.25, 1e-10, kX, P.data(), Q.data(),
               F.data(), S.data(), H.data(), R.data(), G6.data(), d0.data(),
               {off.data(), map.data(), map2.data(), goff.data(), goff2.data(), occ.data(), occ2.data(), kN, G, G2}, 1,
               kOpt, 12, 1, 1, 0);
  }
  Vec b(nt + nv + nv2), x(b.size()), Ax(b.size(), 0.0);
  for (double& v : b) v = 0.05 * u(g);
  qm_t0Caa(b.data(), off.data(), map.data(), map2.data(), kN, 0);
  ASSERT_EQ(qm_XHFm_1p(x.data(), b.data(), U1.p.data(), U2.p.data(), ea.p.data(), eb.p.data(), 1024.0, 0x1p-16, 1e-12,
                       kX, Cs.p.data(), F.data(), S.data(), R.data(), G6.data(),
                       {off.data(), map.data(), map2.data(), goff.data(), goff2.data(), occ.data(), occ2.data(), kN, G, G2},
                       1, kOpt, 1, 64, 16, 1, 0),
            0);
  Vec dP(P.size()), dQ(P.size()), dF(P.size(), 0.0), dS(P.size(), 0.0);
  // Ax is built by adding: this call puts in the change of the gradient form at fixed F and S, and
  // qm_FxBC_1p below adds the part from their response. Ax, dF and dS must therefore start at
  // zero.
  qm_FxxBC_1p(Ax.data(), x.data(), F.data(), S.data(), U1.p.data(), U2.p.data(), Cs.p.data(), off.data(), map.data(),
              map2.data(), goff.data(), goff2.data(), occ.data(), occ2.data(), kN, G, G2, 1, 1);
  qm_DxBC_1p(dP.data(), dQ.data(), x.data(), U1.p.data(), U2.p.data(), Cs.p.data(), off.data(), map.data(),
             map2.data(), goff.data(), goff2.data(), occ.data(), occ2.data(), kN, G, G2, 1);
  qm_FJ0_1p(dF.data(), dP.data(), R.data(), off.data(), kN, kOpt);
  qm_F6J_1p(dF.data(), dP.data(), G6.data(), n);
  qm_FK0_1p(dF.data(), dP.data(), R.data(), off.data(), kN, kOpt, kX);
  qm_F6K_1p(dF.data(), dP.data(), G6.data(), n, kX);
  // Only exchange enters the spin matrix. The Coulomb terms depend on the total density and have
  // gone into dF alone.
  qm_FK0_1p(dS.data(), dQ.data(), R.data(), off.data(), kN, kOpt, kX);
  qm_F6K_1p(dS.data(), dQ.data(), G6.data(), n, kX);
  qm_FxBC_1p(Ax.data(), dF.data(), dS.data(), U1.p.data(), U2.p.data(), Cs.p.data(), off.data(), map.data(),
             map2.data(), goff.data(), goff2.data(), occ.data(), occ2.data(), kN, G, G2, 1, 1);
  for (size_t k = 0; k < b.size(); ++k) EXPECT_NEAR(Ax[k], -b[k], 1e-10) << k;
}

// tr(T P) at the blocks and group orbitals turned by v through the
// second-order exponential updates; P of one set.
class QmHybridResponse : public QmHybridScf {
 protected:
  // Turns copies of the blocks and group orbitals, forms the density of each group, and carries
  // them back to the atomic orbitals. The order is fixed: qm_DBm_1p needs group densities and
  // hybrids of the same displaced point.
  Vec density(const Store& Cs, const Store& Us, const Vec& v) {
    Store Ct(Cs), Ut(Us);
    qm_Ct2aa_1p(Ct.p.data(), Cs.p.data(), v.data(), off.data(), kN);
    qm_Ctm_1p(Ut.p.data(), v.data() + nt, goff.data(), occ.data(), G);
    Vec P(packed_size(n));
    // The Store returned by group_densities is a temporary that lives until this call ends, so its
    // pointer table is valid for the call but must not be kept.
    qm_DBm_1p(P.data(), group_densities(Ut).p.data(), Ct.p.data(), off.data(), map.data(), kN);
    // Each occupied orbital of a single set holds two electrons, so the density of one spin is
    // doubled.
    for (double& x : P) x *= 2.0;
    return P;
  }
  // The same through the third-order exponential forms (not orthonormalised).
  Vec density3(const Store& Cs, const Store& Us, const Vec& v) {
    Store Ct(Cs), Ut(Us);
    qm_Ct3aa_1p(Ct.p.data(), Cs.p.data(), v.data(), off.data(), kN);
    qm_Ct3m_1p(Ut.p.data(), Us.p.data(), v.data() + nt, goff.data(), occ.data(), G);
    Vec P(packed_size(n));
    qm_DBm_1p(P.data(), group_densities(Ut).p.data(), Ct.p.data(), off.data(), map.data(), kN);
    for (double& x : P) x *= 2.0;
    return P;
  }
  Store group_densities(const Store& Us) const {
    std::vector<int> packed;
    for (int k = 0; k < G; ++k) packed.push_back((goff[k + 1] - goff[k]) * (goff[k + 1] - goff[k] + 1) / 2);
    Store D(packed);
    qm_Dm_1p(D.p.data(), Us.p.data(), goff.data(), occ.data(), G);
    return D;
  }
  Vec random_matrix(std::mt19937& g) const {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Vec T(packed_size(n));
    for (double& x : T) x = u(g);
    return T;
  }
  // The length is taken from a; b must be at least as long.
  double dot(const Vec& a, const Vec& b) const {
    double s = 0.0;
    for (size_t k = 0; k < a.size(); ++k) s += a[k] * b[k];
    return s;
  }
};

TEST_F(QmHybridResponse, GradientFormDensityAndDerivativeAgainstDifferences) {
  std::mt19937 g(12);
  // The test works at the fixture's start point with a random T, not at an SCF solution. There the
  // derivatives of tr(T P) do not vanish, and the checks compare numbers of real size.
  const Vec T = random_matrix(g), w = direction(g), p = direction(g);
  const int len = nt + nv;
  const double h = 1e-3;
  auto f = [&](double a, double b) {
    Vec v(len);
    for (int k = 0; k < len; ++k) v[k] = a * w[k] + b * p[k];
    return trace(T.data(), density(*C, *U, v).data(), n, 0, 0);
  };
  // The gradient form is half the derivative of tr(T P), as the SCF gradient is of E.
  Vec G1(len, 0.0);
  qm_FxBC_1p(G1.data(), T.data(), nullptr, U->p.data(), nullptr, C->p.data(), off.data(), map.data(), nullptr,
             goff.data(), nullptr, occ.data(), nullptr, kN, G, -1, 1, 1);
  const double h1 = 1e-4;  // first differences: O(h^2) below the tolerance
  // The slope is the full derivative and the gradient form is half of it, so the comparison uses
  // 0.5 * slope. The error bound scales with the slope, which the line below keeps away from zero.
  const double slope = (f(h1, 0) - f(-h1, 0)) / (2 * h1);
  EXPECT_GT(std::fabs(slope), 1e-2);
  EXPECT_NEAR(dot(w, G1), 0.5 * slope, 1e-6 * std::fabs(slope));
  // The first-order density.
  Vec P(packed_size(n)), Q(P.size(), 1.0);
  qm_DxBC_1p(P.data(), Q.data(), w.data(), U->p.data(), nullptr, C->p.data(), off.data(), map.data(), nullptr,
             goff.data(), nullptr, occ.data(), nullptr, kN, G, -1, 1);
  Vec wp(w), wm(w);
  for (double& x : wp) x *= h1;
  for (double& x : wm) x *= -h1;
  const Vec Pp = density(*C, *U, wp), Pm = density(*C, *U, wm);
  for (size_t k = 0; k < P.size(); ++k) {
    EXPECT_NEAR(P[k], (Pp[k] - Pm[k]) / (2 * h1), 1e-7) << k;
    EXPECT_EQ(Q[k], 0.0);
  }
  // The derivative along p, contracted with w: half the mixed second difference.
  Vec G2(len, 0.0);
  // Here p is the direction of the derivative and w only enters by the scalar product. The mixed
  // difference in a and b moves along both at once, so it would also be the same with w and p
  // exchanged.
  qm_FxxBC_1p(G2.data(), p.data(), T.data(), nullptr, U->p.data(), nullptr, C->p.data(), off.data(), map.data(),
              nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1, 1, 1);
  const double mixed = (f(h, h) - f(h, -h) - f(-h, h) + f(-h, -h)) / (4 * h * h);
  EXPECT_GT(std::fabs(mixed), 1e-2);
  EXPECT_NEAR(dot(w, G2), 0.5 * mixed, 1e-5 * std::fabs(mixed));
  // No count: nothing added.
  Vec keep(len, 3.0);
  qm_FxBC_1p(keep.data(), T.data(), nullptr, U->p.data(), nullptr, C->p.data(), off.data(), map.data(), nullptr,
             goff.data(), nullptr, occ.data(), nullptr, kN, G, -1, 0, 1);
  qm_FxxBC_1p(keep.data(), p.data(), T.data(), nullptr, U->p.data(), nullptr, C->p.data(), off.data(), map.data(),
              nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1, 0, 1);
  for (double x : keep) EXPECT_EQ(x, 3.0);
}

// The second derivative of the gradient form along p and q, contracted
// with w: over the angles, half the third mixed difference of tr(T P)
// through the third-order exponential forms; over the group rotations,
// the mixed second difference of the VoVector gradient at orbitals moved
// to first order (U + a U X(p) + b U X(q)). The gradient form of the
// two-electron change of the second-order density, that density from
// mixed second differences.
TEST_F(QmHybridResponse, SecondDerivativesAgainstDifferences) {
  std::mt19937 g(14);
  const Vec T = random_matrix(g), w0 = direction(g), p0 = direction(g), q0 = direction(g);
  const int len = nt + nv;
  // Keeps one half of a parameter vector and zeroes the other. With angles true, k < nt is kept;
  // with angles false, k >= nt is kept.
  auto part = [&](const Vec& v, bool angles) {
    Vec r(v);
    for (int k = 0; k < len; ++k)
      if ((k < nt) != angles) r[k] = 0.0;
    return r;
  };
  // Asks for two directions p in one call, the second of them zero. The first len results are the
  // answer; the second len must be exactly zero, which shows that the columns do not run into each
  // other.
  auto second = [&](const Vec& p, const Vec& q) {
    Vec G3(2 * len, 0.0), pp(2 * len, 0.0);
    std::copy(p.begin(), p.end(), pp.begin());  // p_1 = 0 adds nothing
    qm_FxxxBC_1p(G3.data(), pp.data(), q.data(), T.data(), nullptr, U->p.data(), nullptr, C->p.data(), off.data(),
                 map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1, 2);
    for (int k = len; k < 2 * len; ++k) EXPECT_EQ(G3[k], 0.0);
    G3.resize(len);
    return G3;
  };
  {
    const Vec w = part(w0, true), p = part(p0, true), q = part(q0, true);
    auto at = [&](double a, double b, double c) {
      Vec v(len);
      for (int k = 0; k < len; ++k) v[k] = a * w[k] + b * p[k] + c * q[k];
      return density3(*C, *U, v);
    };
    // A third difference divides by 8 * h * h * h, about 5e-7 for this step. With 1e-4 the divisor
    // would be 8e-12 and rounding would swamp the result, so the step is larger than elsewhere and
    // the bound of 1e-4 looser.
    const double h = 4e-3;
    double third = 0.0;
    for (int s1 : {-1, 1})
      for (int s2 : {-1, 1})
        for (int s3 : {-1, 1}) third += s1 * s2 * s3 * trace(T.data(), at(s1 * h, s2 * h, s3 * h).data(), n, 0, 0);
    third /= 8 * h * h * h;
    const double got = dot(w, second(p, q));
    EXPECT_GT(std::fabs(third), 1e-2);
    EXPECT_NEAR(got, 0.5 * third, 1e-4 * std::fabs(third));
  }
  {
    const Vec w = part(w0, false), p = part(p0, false), q = part(q0, false);
    std::vector<int> sq;
    for (int k = 0; k < G; ++k) sq.push_back((goff[k + 1] - goff[k]) * (goff[k + 1] - goff[k]));
    Store Up(sq), Uq(sq);
    // Up and Uq are the first-order changes of the group orbitals along p and q. Adding them
    // linearly leaves out the second-order part of the exponential update on purpose, since the
    // reference value is defined for orbitals moved to first order.
    qm_Cxm_1p(Up.p.data(), U->p.data(), p.data() + nt, goff.data(), occ.data(), G);
    qm_Cxm_1p(Uq.p.data(), U->p.data(), q.data() + nt, goff.data(), occ.data(), G);
    auto grad = [&](double a, double b) {
      Store Um(*U);
      for (int k = 0; k < G; ++k)
        for (size_t e = 0; e < Um.b[k].size(); ++e) Um.b[k][e] += a * Up.b[k][e] + b * Uq.b[k][e];
      Vec r(len, 0.0);
      qm_FxBC_1p(r.data(), T.data(), nullptr, Um.p.data(), nullptr, C->p.data(), off.data(), map.data(), nullptr,
                 goff.data(), nullptr, occ.data(), nullptr, kN, G, -1, 1, 0);
      return dot(w, r);
    };
    const double h = 1e-3;
    // No factor one half here: the differenced quantity is the gradient form itself, which already
    // contains it. The bound of 1e-9 is far below h * h = 1e-6 and suits a gradient at most
    // quadratic in the orbitals, where this difference has no truncation error.
    const double mixed = (grad(h, h) - grad(h, -h) - grad(-h, h) + grad(-h, -h)) / (4 * h * h);
    EXPECT_GT(std::fabs(mixed), 1e-2);
    EXPECT_NEAR(dot(w, second(p, q)), mixed, 1e-9 * std::fabs(mixed));
  }
  const Vec p = p0, q = q0;
  auto at = [&](double a, double b, double c) {
    Vec v(len);
    for (int k = 0; k < len; ++k) v[k] = a * w0[k] + b * p[k] + c * q[k];
    return density3(*C, *U, v);
  };
  // The second-order density along p and q, its two-electron Fock change and gradient form.
  const double h2 = 1e-3;
  Vec P2(packed_size(n)), dF(P2.size(), 0.0);
  const Vec a = at(0, h2, h2), b = at(0, h2, -h2), c = at(0, -h2, h2), d = at(0, -h2, -h2);
  // The density is differenced entry by entry over the four corners in p and q with w left out (a
  // = 0), which gives its mixed second derivative.
  for (size_t k = 0; k < P2.size(); ++k) P2[k] = (a[k] - b[k] - c[k] + d[k]) / (4 * h2 * h2);
  qm_FJ0_1p(dF.data(), P2.data(), R.data(), off.data(), kN, kOpt);
  qm_F6J_1p(dF.data(), P2.data(), G6.data(), n);
  qm_FK0_1p(dF.data(), P2.data(), R.data(), off.data(), kN, kOpt, kX);
  qm_F6K_1p(dF.data(), P2.data(), G6.data(), n, kX);
  Vec want(len, 0.0), Rz(len, 0.0);
  qm_FxBC_1p(want.data(), dF.data(), nullptr, U->p.data(), nullptr, C->p.data(), off.data(), map.data(), nullptr,
             goff.data(), nullptr, occ.data(), nullptr, kN, G, -1, 1, 0);
  // Must reach in one call what the lines above do in steps: the second-order density along p and
  // q, its Coulomb and exchange matrices, and their gradient form.
  qm_RxzxBC_1p(Rz.data(), p.data(), q.data(), R.data(), G6.data(), U->p.data(), kX, nullptr, C->p.data(), off.data(),
               map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, 1, kOpt, kN, G, -1, 1);
  double wmax = 0.0;
  for (int k = 0; k < len; ++k) wmax = std::max(wmax, std::fabs(want[k]));
  EXPECT_GT(wmax, 1e-2);
  // The bound is relative to the largest entry, as single entries may be near zero and would make
  // a bound of their own meaningless.
  for (int k = 0; k < len; ++k) EXPECT_NEAR(Rz[k], want[k], 1e-5 * wmax) << k;
}

// At the SCF solution A x = -b, with A x = dG(F)[x] + G(two-electron Fock
// change of the density of x) from these terms.
TEST_F(QmHybridResponse, TheResponseEquationsFromTheTerms) {
  Store Cs(*C), Us(*U), ec(*e);
  double E = 0.0;
  ASSERT_EQ(scf(&E, Cs, Us, 1, 40), 0);
  Vec P(packed_size(n)), Q(P.size()), F(P.size()), S(P.size());
  // Brings Us, ec, F and S to one consistent state at the solution. The solver and the term
  // routines below all have to see these same orbitals, or x and Ax would refer to different
  // parameters.
  ASSERT_EQ(qm_EHFm_1p(&E, Us.p.data(), nullptr, ec.p.data(), nullptr, Cs.p.data(), 0.25, 1e-10, kX, P.data(), Q.data(),
                       F.data(), S.data(), H.data(), R.data(), G6.data(), d0.data(),
                       {off.data(), map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1}, 1, kOpt,
                       12, 1, 1, 0),
            0);
  std::mt19937 g(9);
  Vec b = direction(g), x(b.size());
  for (double& v : b) v *= 0.05;
  ASSERT_EQ(qm_XHFm_1p(x.data(), b.data(), Us.p.data(), nullptr, ec.p.data(), nullptr, 1024.0, 0x1p-16, 1e-12, kX,
                       Cs.p.data(), F.data(), S.data(), R.data(), G6.data(),
                       {off.data(), map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1}, 1, kOpt,
                       1, 64, 16, 1, 0),
            0);
  Vec Ax(x.size(), 0.0), dP(P.size()), dQ(P.size()), dF(P.size(), 0.0);
  // First part of A x, the derivative of the gradient form along x at fixed F. The second part is
  // added to the same array after the density change has been turned into the Fock change dF.
  qm_FxxBC_1p(Ax.data(), x.data(), F.data(), S.data(), Us.p.data(), nullptr, Cs.p.data(), off.data(), map.data(),
              nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1, 1, 1);
  qm_DxBC_1p(dP.data(), dQ.data(), x.data(), Us.p.data(), nullptr, Cs.p.data(), off.data(), map.data(), nullptr,
             goff.data(), nullptr, occ.data(), nullptr, kN, G, -1, 1);
  qm_FJ0_1p(dF.data(), dP.data(), R.data(), off.data(), kN, kOpt);
  qm_F6J_1p(dF.data(), dP.data(), G6.data(), n);
  qm_FK0_1p(dF.data(), dP.data(), R.data(), off.data(), kN, kOpt, kX);
  qm_F6K_1p(dF.data(), dP.data(), G6.data(), n, kX);
  qm_FxBC_1p(Ax.data(), dF.data(), nullptr, Us.p.data(), nullptr, Cs.p.data(), off.data(), map.data(), nullptr,
             goff.data(), nullptr, occ.data(), nullptr, kN, G, -1, 1, 1);
  for (size_t k = 0; k < b.size(); ++k) EXPECT_NEAR(Ax[k], -b[k], 1e-10) << k;
  // The two-electron part alone: the derivative along w of G at that Fock change.
  const Vec w = direction(g);
  Vec Rz(x.size(), 0.0), Fz(x.size(), 0.0);
  // Takes x and builds its two-electron Fock change internally, while qm_FxxBC_1p below is handed
  // the dF already made from x. Equal results to 1e-12 show that both routes use the same density,
  // the same options and the same exchange factor.
  qm_RxxzBC_1p(Rz.data(), w.data(), x.data(), R.data(), G6.data(), Us.p.data(), kX, nullptr, Cs.p.data(), off.data(),
               map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, 1, kOpt, kN, G, -1, 1, 1);
  qm_FxxBC_1p(Fz.data(), w.data(), dF.data(), nullptr, Us.p.data(), nullptr, Cs.p.data(), off.data(), map.data(),
              nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1, 1, 1);
  double rmax = 0.0;
  for (size_t k = 0; k < x.size(); ++k) {
    EXPECT_NEAR(Rz[k], Fz[k], 1e-12) << k;
    rmax = std::max(rmax, std::fabs(Rz[k]));
  }
  EXPECT_GT(rmax, 1e-4);
}

TEST_F(QmHybridScf, SecondOrderEnergyAndItsGradient) {
  Store Cs(*C), Us(*U), ec(*e);
  double E = 0.0;
  ASSERT_EQ(scf(&E, Cs, Us, 1, 40), 0);
  {
    Vec P(packed_size(n)), Q(P.size()), F(P.size()), S(P.size());
    qm_EHFm_1p(&E, Us.p.data(), nullptr, ec.p.data(), nullptr, Cs.p.data(), 0.25, 1e-10, kX, P.data(), Q.data(),
               F.data(), S.data(), H.data(), R.data(), G6.data(), d0.data(),
               {off.data(), map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1}, 1, kOpt, 12, 1,
               1, 0);
  }
  const int len = nt + nv;
  // Evaluates the second-order energy at parameters th measured from the SCF orbitals. The
  // gradient is computed on each call and handed out only if g is given; Q may be null, and no
  // density is then returned.
  auto t2 = [&](const Vec& th, Vec* g, Vec* Q) {
    double E2 = 0.0;
    Vec gl(len);
    qm_E2HFm_t2(&E2, gl.data(), th.data(), Q ? Q->data() : nullptr, Us.p.data(), Cs.p.data(), kX, H.data(), R.data(),
                G6.data(), d0.data(), off.data(), map.data(), members.data(), goff.data(), occ.data(), 1, kOpt, kN, G);
    if (g) *g = gl;
    return E2;
  };
  std::mt19937 gen(21);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Vec th0(len), w(len);
  for (double& v : th0) v = 0.05 * u(gen);
  for (double& v : w) v = u(gen);
  // The gradient is checked at the reference point and at a displaced one, since a mistake in the
  // dependence on the parameters can vanish at zero and show only away from it.
  for (const Vec& at : {Vec(len, 0.0), th0}) {
    Vec g;
    t2(at, &g, nullptr);
    const double h = 1e-4;
    Vec p(at), m(at);
    for (int k = 0; k < len; ++k) p[k] += h * w[k], m[k] -= h * w[k];
    // The central difference over 2 * h is halved once more, giving 4 * h, because this gradient
    // too is half the derivative. It is not zero at the SCF solution: that point is stationary for
    // the SCF energy, not for the second-order one.
    const double d = (t2(p, nullptr, nullptr) - t2(m, nullptr, nullptr)) / (4 * h);
    double gw = 0.0;
    for (int k = 0; k < len; ++k) gw += g[k] * w[k];
    EXPECT_GT(std::fabs(d), 1e-3);
    EXPECT_NEAR(gw, d, 1e-7 * std::max(1.0, std::fabs(d)));
  }
  // The driver at the canonical SCF orbitals against the parameter form at 0.
  Vec g0, Q0(packed_size(n));
  const double E20 = t2(Vec(len, 0.0), &g0, &Q0);
  Vec g1(len), Q1(Q0.size()), Q2(Q0.size(), 1.0);
  double E21 = 0.0;
  // The driver works from the canonical orbitals and their energies ec, while the parameter form
  // gets no energies. The reference point is where the two can be compared, and Us and ec must
  // come from the same evaluation.
  qm_E2HFm_1p(&E21, g1.data(), Q1.data(), Q2.data(), Us.p.data(), nullptr, kX, ec.p.data(), nullptr, Cs.p.data(),
              H.data(), R.data(), G6.data(), d0.data(),
              {off.data(), map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1, members.data(), nullptr},
              1, kOpt);
  // A clearly negative value makes sure that the agreement on the next line is not one between two
  // zeros.
  EXPECT_LT(E20, -1e-4);
  EXPECT_NEAR(E21, E20, 1e-12);
  for (size_t k = 0; k < Q0.size(); ++k) {
    EXPECT_NEAR(Q1[k], Q0[k], 1e-11);
    EXPECT_EQ(Q2[k], 0.0);
  }
  for (int k = 0; k < len; ++k) EXPECT_NEAR(g1[k], g0[k], 1e-10) << k;
  // Two like sets: the same energy and densities, the angle gradient, half of each VoVector.
  Vec g2(nt + 2 * nv), P1(Q0.size()), P2(Q0.size());
  double E22 = 0.0;
  qm_E2HFm_1p(&E22, g2.data(), P1.data(), P2.data(), Us.p.data(), Us.p.data(), kX, ec.p.data(), ec.p.data(),
              Cs.p.data(), H.data(), R.data(), G6.data(), d0.data(),
              {off.data(), map.data(), map.data(), goff.data(), goff.data(), occ.data(), occ.data(), kN, G, G, members.data(), members.data()},
              1, kOpt);
  EXPECT_NEAR(E22, E21, 1e-13);
  for (size_t k = 0; k < Q0.size(); ++k) {
    EXPECT_NEAR(P1[k], Q1[k], 1e-13);
    EXPECT_NEAR(P2[k], 0.0, 1e-14);
  }
  for (int k = 0; k < nt; ++k) EXPECT_NEAR(g2[k], g1[k], 1e-12);
  for (int k = 0; k < nv; ++k) {
    // Each set carries half of the rotation gradient: turning both sets alike gives 0.5 + 0.5 = 1
    // times the one-set value. The angles are shared by the sets and their gradient is not split.
    EXPECT_NEAR(g2[nt + k], 0.5 * g1[nt + k], 1e-12);
    EXPECT_NEAR(g2[nt + nv + k], 0.5 * g1[nt + k], 1e-12);
  }
}

TEST_F(QmHybridScf, SecondOrderPrintedChecksReportSmallDeviations) {
  Store Cs(*C), Us(*U), ec(*e);
  double E = 0.0;
  ASSERT_EQ(scf(&E, Cs, Us, 1, 40), 0);
  {
    Vec P(packed_size(n)), Q(P.size()), F(P.size()), S(P.size());
    qm_EHFm_1p(&E, Us.p.data(), nullptr, ec.p.data(), nullptr, Cs.p.data(), 0.25, 1e-10, kX, P.data(), Q.data(),
               F.data(), S.data(), H.data(), R.data(), G6.data(), d0.data(),
               {off.data(), map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1}, 1, kOpt, 12, 1,
               1, 0);
  }
  const int64_t sz = packed_size(n);
  std::mt19937 gen(31);
  std::uniform_real_distribution<double> u(-0.3, 0.3);
  // Two packed matrices one after the other, matching the count 2 at the end of the
  // qm_E2HFm_testFx call.
  Vec Fext(2 * sz);
  for (double& v : Fext) v = u(gen);
  testing::internal::CaptureStdout();
  qm_E2HFm_test1(Us.p.data(), ec.p.data(), Cs.p.data(), H.data(), R.data(), G6.data(), kX, 0.0, d0.data(), off.data(),
                 map.data(), members.data(), goff.data(), occ.data(), 1, kOpt, kN, G);
  qm_E2HFm_testFx(Us.p.data(), ec.p.data(), Cs.p.data(), Fext.data(), H.data(), R.data(), kX, G6.data(), d0.data(),
                  off.data(), map.data(), members.data(), goff.data(), occ.data(), 1, kOpt, kN, G, 2);
  const std::string out = testing::internal::GetCapturedStdout();
  int maxes = 0, lines = 0;
  for (size_t at = out.find("max="); at != std::string::npos; at = out.find("max=", at + 1), ++maxes) {
    // Reads the five characters after "max=", enough for a figure such as 1e-09. If a comma comes
    // before the end of the line, a second figure follows it and is held to the same bound.
    EXPECT_LT(std::stod(out.substr(at + 4, 5)), 1e-6) << out.substr(at, 20);
    const size_t comma = out.find_first_of(",\n", at);
    if (out[comma] == ',') {
      EXPECT_LT(std::stod(out.substr(comma + 1, 5)), 1e-6) << out.substr(at, 20);
    }
  }
  for (size_t at = out.find("\ng"); at != std::string::npos; at = out.find("\ng", at + 1)) {
    // Keeps only lines that begin with g, one more character and an opening bracket; others
    // starting with g are passed over. The deviation is read from the first bracket after the
    // equals sign.
    if (out[at + 3] != '(') continue;
    ++lines;
    const size_t open = out.find('(', out.find('=', at));
    EXPECT_LT(std::fabs(std::stod(out.substr(open + 1, 14))), 1e-7) << out.substr(at + 1, 40);
  }
  // The counts are part of the test: if the printed form changed and the searches found nothing,
  // the loops above would pass without checking a single figure.
  EXPECT_EQ(lines, nt + nv);
  EXPECT_EQ(maxes, nt + nv + 2);
}

TEST_F(QmHybridScf, SecondOrderEnergySecondDerivatives) {
  Store Cs(*C), Us(*U), ec(*e);
  double E = 0.0;
  ASSERT_EQ(scf(&E, Cs, Us, 1, 40), 0);
  {
    Vec P(packed_size(n)), Q(P.size()), F(P.size()), S(P.size());
    qm_EHFm_1p(&E, Us.p.data(), nullptr, ec.p.data(), nullptr, Cs.p.data(), 0.25, 1e-10, kX, P.data(), Q.data(),
               F.data(), S.data(), H.data(), R.data(), G6.data(), d0.data(),
               {off.data(), map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1}, 1, kOpt, 12, 1,
               1, 0);
  }
  const int len = nt + nv;
  const int64_t sz = packed_size(n);
  // The one-electron matrix is a parameter here, so the same function can be differenced along the
  // orbital parameters and along H. Both g and Q must be given.
  auto t2 = [&](const Vec& th, const Vec& Hm, Vec* g, Vec* Q) {
    double E2 = 0.0;
    qm_E2HFm_t2(&E2, g->data(), th.data(), Q->data(), Us.p.data(), Cs.p.data(), kX, Hm.data(), R.data(), G6.data(),
                d0.data(), off.data(), map.data(), members.data(), goff.data(), occ.data(), 1, kOpt, kN, G);
    return E2;
  };
  // Column 0: a parameter direction; columns 1, 2: changes of the one-electron matrix.
  constexpr int h = 3;
  std::mt19937 gen(23);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  // Columns lie one after another: column k starts at k * len in x and at k * sz in Fext. Only
  // column 0 of x and only columns 1 and 2 of Fext are filled, so each column tests one kind of
  // change.
  Vec x(h * len, 0.0), Fext(h * sz, 0.0);
  for (int k = 0; k < len; ++k) x[k] = u(gen);
  for (int64_t k = 2 * sz; k < h * sz; ++k) Fext[k] = 0.3 * u(gen);
  for (int64_t k = sz; k < 2 * sz; ++k) Fext[k] = 0.3 * u(gen);
  Vec gx(h * len, 0.0), Exx(packed_size(h), 0.0);
  qm_E2xxHFm_1p(Exx.data(), gx.data(), x.data(), Us.p.data(), nullptr, kX, ec.p.data(), nullptr, Cs.p.data(),
                Fext.data(), nullptr, H.data(), R.data(), G6.data(), d0.data(),
                {off.data(), map.data(), nullptr, goff.data(), nullptr, occ.data(), nullptr, kN, G, -1, members.data(), nullptr},
                1, kOpt, h);
  const double s = 1e-4;
  std::vector<Vec> dQ(h);
  auto trace = [&](const double* a, const double* b) {
    double t = 0.0;
    // Runs over the full square, so an off-diagonal entry of the packed matrices counts twice and
    // a diagonal one once.
    for (int r = 0; r < n; ++r)
      for (int c = 0; c < n; ++c) t += a[packed_index(r, c)] * b[packed_index(r, c)];
    return t;
  };
  for (int k = 0; k < h; ++k) {
    Vec tp(len), tm(len), Hp(H), Hm(H), gp(len), gm(len), Qp(sz), Qm(sz);
    // Both inputs are moved in each round, but one of the two moves is zero: column 0 shifts only
    // the parameters, columns 1 and 2 shift only H.
    for (int l = 0; l < len; ++l) tp[l] = s * x[k * len + l], tm[l] = -tp[l];
    for (int64_t l = 0; l < sz; ++l) Hp[l] += s * Fext[k * sz + l], Hm[l] -= s * Fext[k * sz + l];
    t2(tp, Hp, &gp, &Qp);
    t2(tm, Hm, &gm, &Qm);
    double gmax = 0.0;
    for (int l = 0; l < len; ++l) {
      const double d = (gp[l] - gm[l]) / (2 * s);
      EXPECT_NEAR(gx[k * len + l], d, 2e-7 * std::max(1.0, std::fabs(d))) << k << " " << l;
      gmax = std::max(gmax, std::fabs(d));
    }
    EXPECT_GT(gmax, 1e-3) << k;
    dQ[k].resize(sz);
    for (int64_t l = 0; l < sz; ++l) dQ[k][l] = (Qp[l] - Qm[l]) / (2 * s);
  }
  for (int l = 0; l < h; ++l)
    for (int k = 0; k <= l; ++k) {
      // For l = 1 and k = 0 the second trace vanishes because column 0 has no matrix change, and
      // half of tr(dQ0 F1) remains. For l = k = 0 both vanish, so the size check below starts at l
      // = 1.
      const double want = 0.5 * (trace(dQ[k].data(), &Fext[l * sz]) + trace(&Fext[k * sz], dQ[l].data()));
      // Exx is a packed triangle: row l starts at l * (l + 1) / 2, so l = 2 and k = 1 is entry 3 +
      // 1 = 4 of 6.
      EXPECT_NEAR(Exx[packed_size(l) + k], want, 2e-7 * std::max(1.0, std::fabs(want))) << k << " " << l;
      if (l > 0) {
        EXPECT_GT(std::fabs(want), 1e-4);
      }
    }
  // Two like sets turned alike, no spin change: the angle columns and Exx as
  // for one set, each set's VoVector half of the one-set one.
  const int len2 = nt + 2 * nv;
  Vec x2(h * len2), gx2(h * len2, 0.0), Exx2(Exx.size(), 0.0), Fz(Fext.size(), 0.0);
  for (int k = 0; k < h; ++k)
    for (int l = 0; l < len2; ++l) x2[k * len2 + l] = x[k * len + (l < len ? l : l - nv)];
  qm_E2xxHFm_1p(Exx2.data(), gx2.data(), x2.data(), Us.p.data(), Us.p.data(), kX, ec.p.data(), ec.p.data(), Cs.p.data(),
                Fext.data(), Fz.data(), H.data(), R.data(), G6.data(), d0.data(),
                {off.data(), map.data(), map.data(), goff.data(), goff.data(), occ.data(), occ.data(), kN, G, G, members.data(), members.data()},
                1, kOpt, h);
  // Fext acts as the total change and Fz, all zero, as the spin change. With both sets turned
  // alike this is the one-set problem again, so Exx must agree without any factor.
  for (size_t k = 0; k < Exx.size(); ++k) EXPECT_NEAR(Exx2[k], Exx[k], 1e-10);
  for (int k = 0; k < h; ++k) {
    for (int l = 0; l < nt; ++l) EXPECT_NEAR(gx2[k * len2 + l], gx[k * len + l], 1e-10);
    for (int l = 0; l < nv; ++l) {
      EXPECT_NEAR(gx2[k * len2 + nt + l], 0.5 * gx[k * len + nt + l], 1e-10);
      EXPECT_NEAR(gx2[k * len2 + nt + nv + l], 0.5 * gx[k * len + nt + l], 1e-10);
    }
  }
}

}  // namespace
}  // namespace qv
