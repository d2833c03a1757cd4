// The four-index Coulomb and exchange builders of the DFT_N4 model against
// the Coulomb and exchange matrices of the stored four-index record for the
// same densities (every stored value under its eight permutations,
// record_scf.hpp; those integrals are checked against Psi4 and the
// Obara-Saika reference in the stored-integral tests), and the record
// handling the SCF relies on: factor and accumulation, the alpha-beta order
// of open-shell stacks, matrices after the first nmat left as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "dft/ks/n4_coulomb_exchange.hpp"
#include "dft/ks/n4_water_fixture.hpp"
#include "integrals/two_electron/record_scf.hpp"
#include "integrals/two_electron/three_index_support.hpp"
#include "integrals/two_electron/two_electron_fixture.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

constexpr double kCut = 1e-14;

class N4Terms : public test::N4Water {
 protected:
  void SetUp() override {
    open_water(kCut);
    // Records of two matrices each, as the SCF reserves them.
    for (const char* r : {"Jn", "Dn", "Da", "Db", "Ka", "Kb", "K0", "K1", "K2"}) disk_alloc(r, 8 * 3 * np_);
    disk_alloc("QNNd", 8 * np_);
    disk_alloc("Kll", 4 * np_);
  }
  void put(const char* name, const std::vector<std::vector<double>>& packed) const {
    for (size_t k = 0; k < packed.size(); ++k) disk_write(name, 8 * int64_t(k) * np_, packed[k].data(), 8 * np_);
  }
  std::vector<double> get(const char* name, int k) const {
    std::vector<double> P(np_);
    disk_read(name, 8 * int64_t{k} * np_, P.data(), 8 * np_);
    return P;
  }
};

TEST_F(N4Terms, CoulombEqualsTheRecordAndKeepsLaterMatrices) {
  const std::vector<double> P = test_density(n_), Q = test::other_density(n_);
  test_scf::Matrix JP, KP, JQ, KQ;
  test_scf::coulomb_exchange("V1", b_.basis, P, JP, KP);
  test_scf::coulomb_exchange("V1", b_.basis, Q, JQ, KQ);
  const std::vector<double> keep(np_, 7.0);
  put("Jn", {keep, keep, keep});
  put("Dn", {pack(P), pack(Q)});
  dfn4_FJ("Jn", "Dn", "Molecule", "Basis", 2, kCut);
  EXPECT_LT(test::max_diff(get("Jn", 0), pack(JP)), 1e-10);
  EXPECT_LT(test::max_diff(get("Jn", 1), pack(JQ)), 1e-10);
  EXPECT_EQ(get("Jn", 2), keep);
}

// The SCF's Coulomb build on a density change: J is linear, so J(P) plus
// the build of a change gives J of the sum. The screen sees the change's
// own size: each skipped record pair costs at most about the threshold in
// the potential it would have given, so the matrix of a change of 1e-6
// stays within 5e-9 (elements of 1e-6), and a change confined to the first
// five functions, whose pairs elsewhere carry no density, still gives the
// potential of every pair (a screen on the product of the two sizes would
// drop it there). A change of zero gives exactly zero.
TEST_F(N4Terms, CoulombOfAChangeCompletesTheBuild) {
  constexpr double kScreen = 1e-10;
  const std::vector<double> P = test_density(n_), Q = test::other_density(n_);
  std::vector<double> R = P;
  for (int64_t i = 0; i < 5; ++i)
    for (int64_t j = 0; j < 5; ++j) R[i * n_ + j] += 0.01 * (i + j + 1);
  test_scf::Matrix JP, JQ, JR, K;
  test_scf::coulomb_exchange("V1", b_.basis, P, JP, K);
  test_scf::coulomb_exchange("V1", b_.basis, Q, JQ, K);
  test_scf::coulomb_exchange("V1", b_.basis, R, JR, K);
  const std::vector<double> jp = pack(JP), jq = pack(JQ), jr = pack(JR);
  struct Case {
    double scale;
    const std::vector<double>* target;
    const std::vector<double>* j;
    double tol;
  };
  for (const Case& c : {Case{1.0, &Q, &jq, 1e-9}, Case{1e-6, &Q, &jq, 5e-9}, Case{1.0, &R, &jr, 1e-9}}) {
    std::vector<double> change(n_ * n_), expect(np_);
    for (int64_t k = 0; k < n_ * n_; ++k) change[k] = c.scale * ((*c.target)[k] - P[k]);
    for (int64_t k = 0; k < np_; ++k) expect[k] = c.scale * ((*c.j)[k] - jp[k]);
    // One build each: the screen takes the largest value of all densities.
    put("Dn", {pack(change)});
    dfn4_FJ("Jn", "Dn", "Molecule", "Basis", 1, kScreen);
    EXPECT_LT(test::max_diff(get("Jn", 0), expect), c.tol) << "change scaled by " << c.scale;
  }
  put("Dn", {std::vector<double>(np_, 0.0)});
  dfn4_FJ("Jn", "Dn", "Molecule", "Basis", 1, kScreen);
  EXPECT_EQ(get("Jn", 0), std::vector<double>(np_, 0.0));
}

// -K scaled by the factor; accumulation adds factor K to what is there;
// closed shell reads only the alpha records, open shell takes matrix k of
// each spin from matrix k of that spin's density.
TEST_F(N4Terms, ExchangeEqualsTheRecordInEachSpinForm) {
  const std::vector<double> P = test_density(n_), Q = test::other_density(n_);
  test_scf::Matrix J, KP, KQ;
  test_scf::coulomb_exchange("V1", b_.basis, P, J, KP);
  test_scf::coulomb_exchange("V1", b_.basis, Q, J, KQ);
  std::vector<double> mKP = pack(KP), mKQ = pack(KQ);
  for (double& x : mKP) x = -x;
  for (double& x : mKQ) x = -x;
  const double tol = 1e-10;

  put("Da", {pack(P), pack(Q)});
  put("Db", {pack(Q), pack(P)});
  dfn4_FK("Ka", "none", "Da", "none", "QNNd", "Kll", 0.5, kCut, "Molecule", "Basis", nullptr, 1, 1, 1, 0);
  std::vector<double> half = mKP;
  for (double& x : half) x *= 0.5;
  EXPECT_LT(test::max_diff(get("Ka", 0), half), tol);
  dfn4_FK("Ka", "none", "Da", "none", "QNNd", "Kll", 0.5, kCut, "Molecule", "Basis", nullptr, 0, 1, 1, 1);
  EXPECT_LT(test::max_diff(get("Ka", 0), mKP), tol);

  dfn4_FK("Ka", "Kb", "Da", "Db", "QNNd", "Kll", 1.0, kCut, "Molecule", "Basis", nullptr, 0, 2, 0, 0);
  EXPECT_LT(test::max_diff(get("Ka", 0), mKP), tol);
  EXPECT_LT(test::max_diff(get("Ka", 1), mKQ), tol);
  EXPECT_LT(test::max_diff(get("Kb", 0), mKQ), tol);
  EXPECT_LT(test::max_diff(get("Kb", 1), mKP), tol);
}

// The SCF's builds on density changes: K(P) plus the screened K(Q - P)
// gives K(Q), for a change spread over the whole matrix and one confined to
// the first functions (most shell-group quartets meet none of it), and a
// change of zero adds exactly nothing.
TEST_F(N4Terms, ScreenedExchangeOfAChangeCompletesTheBuild) {
  const std::vector<double> P = test_density(n_), Q = test::other_density(n_);
  std::vector<double> R = P;
  for (int64_t i = 0; i < 5; ++i)
    for (int64_t j = 0; j < 5; ++j) R[i * n_ + j] += 0.01 * (i + j + 1);
  const std::vector<double>* targets[] = {&Q, &R};
  for (const std::vector<double>* target : targets) {
    test_scf::Matrix J, K;
    test_scf::coulomb_exchange("V1", b_.basis, *target, J, K);
    std::vector<double> change(n_ * n_);
    for (int64_t k = 0; k < n_ * n_; ++k) change[k] = (*target)[k] - P[k];
    put("Da", {pack(P)});
    put("Db", {pack(change)});
    dfn4_FK("Ka", "none", "Da", "none", "QNNd", "Kll", 1.0, kCut, "Molecule", "Basis", nullptr, 1, 1, 1, 0);
    dfn4_FK("Ka", "none", "Db", "none", "QNNd", "Kll", 1.0, kCut, "Molecule", "Basis", nullptr, 0, 1, 1, 1, 1);
    std::vector<double> mK = pack(K);
    for (double& x : mK) x = -x;
    EXPECT_LT(test::max_diff(get("Ka", 0), mK), 1e-10);
  }
  const std::vector<double> before = get("Ka", 0);
  put("Db", {std::vector<double>(np_, 0.0)});
  dfn4_FK("Ka", "none", "Db", "none", "QNNd", "Kll", 1.0, kCut, "Molecule", "Basis", nullptr, 0, 1, 1, 1, 1);
  EXPECT_EQ(get("Ka", 0), before);
}

// The closed-shell SCF's joint build: the exchange quartets also give J of
// the total density 2 P (the stored record's J, and the separate Coulomb
// route's), while the exchange matrix stays that of the exchange-only call
// to the bit. On a change (accumulated, each term under its own density
// screen at a loose cut) J(P) plus the change's J gives J of the target, for
// a change over the whole matrix, one confined to the first functions and a
// small one, and the exchange still equals the exchange-only call's.
TEST_F(N4Terms, JointCoulombExchangeMatchesTheSeparateBuilds) {
  constexpr double kScreen = 1e-10;
  const std::vector<double> P = test_density(n_), Q = test::other_density(n_);
  std::vector<double> R = P;
  for (int64_t i = 0; i < 5; ++i)
    for (int64_t j = 0; j < 5; ++j) R[i * n_ + j] += 0.01 * (i + j + 1);
  test_scf::Matrix JP, KP;
  test_scf::coulomb_exchange("V1", b_.basis, P, JP, KP);
  std::vector<double> twoP = pack(P), jp = pack(JP);
  for (double& x : twoP) x *= 2.0;
  for (double& x : jp) x *= 2.0;
  put("Da", {pack(P)});
  put("Dn", {twoP});
  dfn4_FJ("K0", "Dn", "Molecule", "Basis", 1, kCut);
  dfn4_FK("K1", "none", "Da", "none", "QNNd", "Kll", 0.5, kCut, "Molecule", "Basis", nullptr, 1, 1, 1, 0);
  dfn4_FK("Ka", "none", "Da", "none", "QNNd", "Kll", 0.5, kCut, "Molecule", "Basis", nullptr, 0, 1, 1, 0, 0, "Jn");
  EXPECT_EQ(get("Ka", 0), get("K1", 0));
  EXPECT_LT(test::max_diff(get("Jn", 0), jp), 1e-10);
  EXPECT_LT(test::max_diff(get("Jn", 0), get("K0", 0)), 1e-10);

  struct Case {
    double scale;
    const std::vector<double>* target;
    double tol;
  };
  dfn4_FK("K2", "none", "Da", "none", "QNNd", "Kll", 1.0, kScreen, "Molecule", "Basis", nullptr, 1, 1, 1, 0);
  for (const Case& c : {Case{1.0, &Q, 1e-9}, Case{1.0, &R, 1e-9}, Case{1e-6, &Q, 5e-9}}) {
    std::vector<double> target(n_ * n_), change(n_ * n_);
    for (int64_t k = 0; k < n_ * n_; ++k) {
      change[k] = c.scale * ((*c.target)[k] - P[k]);
      target[k] = P[k] + change[k];
    }
    test_scf::Matrix JT, KT;
    test_scf::coulomb_exchange("V1", b_.basis, target, JT, KT);
    std::vector<double> jt = pack(JT);
    for (double& x : jt) x *= 2.0;
    put("Db", {pack(change)});
    put("Jn", {jp});
    put("K1", {get("K2", 0)});
    put("Ka", {get("K2", 0)});
    dfn4_FK("K1", "none", "Db", "none", "QNNd", "Kll", 1.0, kScreen, "Molecule", "Basis", nullptr, 0, 1, 1, 1, 1);
    dfn4_FK("Ka", "none", "Db", "none", "QNNd", "Kll", 1.0, kScreen, "Molecule", "Basis", nullptr, 0, 1, 1, 1, 1,
            "Jn");
    EXPECT_EQ(get("Ka", 0), get("K1", 0)) << "change scaled by " << c.scale;
    EXPECT_LT(test::max_diff(get("Jn", 0), jt), c.tol) << "change scaled by " << c.scale;
  }
}

// The long-range operator erf(r/omega)/r: at omega -> 0 it is 1/r (at
// omega = 1e-4 bohr the tightest oxygen functions still see 5e-7), and for
// a finite omega every element is smaller in size than with 1/r (the erf
// kernel is positive definite and below 1/r), here on the diagonal.
TEST_F(N4Terms, AttenuatedExchangeTendsToThePlainOne) {
  const std::vector<double> P = test_density(n_);
  put("Da", {pack(P)});
  dfn4_FK("K0", "none", "Da", "none", "QNNd", "Kll", 1.0, kCut, "Molecule", "Basis", nullptr, 1, 1, 1, 0);
  const ExchangeAttenuation tiny{1.0 / (1e-6 * 1e-6), 0.0, 1.0}, wide{1.0 / 9.0, 0.0, 1.0};
  dfn4_FK("K1", "none", "Da", "none", "QNNd", "Kll", 1.0, kCut, "Molecule", "Basis", &tiny, 0, 1, 1, 0);
  dfn4_FK("K2", "none", "Da", "none", "QNNd", "Kll", 1.0, kCut, "Molecule", "Basis", &wide, 0, 1, 1, 0);
  const std::vector<double> plain = get("K0", 0), near = get("K1", 0), far = get("K2", 0);
  EXPECT_LT(test::max_diff(near, plain), 1e-9);
  for (int64_t i = 0; i < n_; ++i) {
    const int64_t d = i * (i + 1) / 2 + i;
    EXPECT_LT(std::fabs(far[d]), std::fabs(plain[d])) << i;
  }
}

// The fixed-density derivative builders against central differences of the
// landed ones along one generic direction of the nuclei of the "Molecule"
// record (every coordinate moving by its own factor, so each column of the
// derivatives enters the contraction with its own weight; step 1e-4 bohr:
// error ~1e-8, a wrong sign, spin or factor is 1e-2 and more off). The
// records are of the extended size (3A + 3 coordinates, as the Hessian
// driver reserves them): what lies after the nuclear part is kept.
class N4Derivatives : public N4Terms {
 protected:
  static constexpr int kN3 = 9;
  static constexpr double kDirection[kN3] = {0.3, -0.7, 0.5, 0.9, 0.2, -0.4, -0.6, 0.8, 0.1};
  void SetUp() override {
    N4Terms::SetUp();
    n3_ = 3 * b_.molecule->natom;
    ASSERT_EQ(n3_, kN3);
    nh_ = (n3_ + 3) * (n3_ + 4) / 2;
    for (const char* r : {"Hx", "Hy", "Fxa", "Fxb"}) disk_alloc(r, 8 * (n3_ + 3) * std::max(np_, nh_));
    disk_alloc("G", 8 * n3_);
    disk_alloc("Kab", 8 * 2 * np_);
    MoleculeBlock* m = rdmol(1, "Molecule");
    xyz_.assign(m->xyz, m->xyz + n3_);
    arena_free(m);
  }
  // The nuclei at the reference geometry plus t along kDirection.
  void move(double t) const {
    MoleculeBlock* m = rdmol(1, "Molecule");
    for (int c = 0; c < n3_; ++c) m->xyz[c] = xyz_[c] + t * kDirection[c];
    wrmol("Molecule", m);
    arena_free(m);
  }
  // Central difference along kDirection of what builder leaves in record
  // out (count doubles, from zero).
  std::vector<double> difference(const char* out, int64_t count, const std::function<void()>& builder) {
    const std::vector<double> zero(count, 0.0);
    std::vector<double> v[2];
    for (int side = 0; side < 2; ++side) {
      move(side == 0 ? kStep : -kStep);
      disk_write(out, 0, zero.data(), 8 * count);
      builder();
      v[side].resize(count);
      disk_read(out, 0, v[side].data(), 8 * count);
    }
    move(0.0);
    std::vector<double> q(count);
    for (int64_t k = 0; k < count; ++k) q[k] = (v[0][k] - v[1][k]) / (2 * kStep);
    return q;
  }
  // The leading triangle of record hessian (after subtracting the filler)
  // times kDirection against the difference of the gradient; the rest
  // still the filler.
  void check_hessian(const char* hessian, const std::vector<double>& q) const {
    std::vector<double> H(nh_);
    disk_read(hessian, 0, H.data(), 8 * nh_);
    double largest = 0.0;
    for (int r = 0; r < n3_; ++r) {
      double hd = 0.0;
      for (int c = 0; c < n3_; ++c)
        hd += (H[r >= c ? r * (r + 1) / 2 + c : c * (c + 1) / 2 + r] - kFill) * kDirection[c];
      largest = std::max(largest, std::fabs(q[r]));
      EXPECT_NEAR(hd, q[r], 2e-6 * std::max(1.0, std::fabs(q[r]))) << r;
    }
    EXPECT_GT(largest, 0.05);
    for (int64_t k = n3_ * (n3_ + 1) / 2; k < nh_; ++k) ASSERT_EQ(H[k], kFill) << k;
  }
  // The matrices of record derivatives (less the filler) contracted with
  // kDirection against q from element at; the three field matrices after
  // them still the filler.
  void check_matrices(const char* derivatives, const std::vector<double>& q, int64_t at = 0) const {
    std::vector<double> F(np_, 0.0);
    for (int c = 0; c < n3_; ++c) {
      const std::vector<double> Fc = get(derivatives, c);
      for (int64_t k = 0; k < np_; ++k) F[k] += (Fc[k] - kFill) * kDirection[c];
    }
    const std::vector<double> want(q.begin() + at, q.begin() + at + np_);
    double largest = 0.0;
    for (double x : want) largest = std::max(largest, std::fabs(x));
    EXPECT_LT(test::max_diff(F, want), 2e-6) << derivatives;
    EXPECT_GT(largest, 0.05);
    for (int c = n3_; c < n3_ + 3; ++c) EXPECT_EQ(get(derivatives, c), std::vector<double>(np_, kFill));
  }
  void fill(const char* name, int64_t count) const {
    const std::vector<double> f(count, kFill);
    disk_write(name, 0, f.data(), 8 * count);
  }
  static constexpr double kStep = 1e-4, kFill = 1.5;
  int64_t n3_ = 0, nh_ = 0;
  std::vector<double> xyz_;
};

TEST_F(N4Derivatives, CoulombSecondDerivativesAndMatricesAreDifferences) {
  put("Dn", {pack(test_density(n_))});
  fill("Hx", nh_);
  dfn4_ExyJ("Hx", "Dn", "Molecule", "Basis", kCut);
  fill("Fxa", (n3_ + 3) * np_);
  dfn4_FxJ("Fxa", "Dn", "Molecule", "Basis", kCut);
  check_hessian("Hx", difference("G", n3_, [] { dfn4_ExJ("G", "Dn", "Molecule", "Basis", kCut); }));
  check_matrices("Fxa", difference("Jn", np_, [] { dfn4_FJ("Jn", "Dn", "Molecule", "Basis", 1, kCut); }));
}

// Closed shell (one density for both spins) and separate spins with two
// different densities; the factor scales the whole term.
TEST_F(N4Derivatives, ExchangeSecondDerivativesAndMatricesAreDifferences) {
  constexpr double kFactor = 0.7;
  put("Da", {pack(test_density(n_))});
  put("Db", {pack(test::other_density(n_))});
  for (int closed : {1, 0}) {
    dfn4_FK("Ka", "Kb", "Da", "Db", "QNNd", "Kll", 1.0, kCut, "Molecule", "Basis", nullptr, 1, 1, closed, 0);
    fill("Hx", nh_);
    dfn4_ExyK("Hx", "Da", "Db", "Kll", "Molecule", "Basis", kFactor, kCut, nullptr, closed);
    fill("Fxa", (n3_ + 3) * np_);
    fill("Fxb", (n3_ + 3) * np_);
    dfn4_FxK("Fxa", "Fxb", "Da", "Db", "Kll", "Molecule", kFactor, kCut, "Basis", nullptr, closed);
    check_hessian("Hx", difference("G", n3_, [closed] {
                    dfn4_FK("Ka", "Kb", "Da", "Db", "QNNd", "Kll", 1.0, kCut, "Molecule", "Basis", nullptr, 1, 1,
                            closed, 0);
                    dfn4_ExK("G", "Da", "Db", "Kll", "Molecule", "Basis", kFactor, kCut, nullptr, closed);
                  }));
    // Both spins' matrices of one displaced build: alpha at 0, beta after it.
    const auto q = difference("Kab", 2 * np_, [this, closed] {
      dfn4_FK("Ka", "Kb", "Da", "Db", "QNNd", "Kll", kFactor, kCut, "Molecule", "Basis", nullptr, 1, 1, closed, 0);
      std::vector<double> ab = get("Ka", 0), b = get("Kb", 0);
      ab.insert(ab.end(), b.begin(), b.end());
      disk_write("Kab", 0, ab.data(), 8 * 2 * np_);
    });
    SCOPED_TRACE(closed != 0 ? "closed" : "open");
    check_matrices("Fxa", q, 0);
    if (closed == 0) check_matrices("Fxb", q, np_);
  }
}

}  // namespace
}  // namespace qv
