// J and K with the tensors recomputed entry by entry: the direct forms
// equal the contractions of the stored tensors, the sparse two-centre forms
// those of the short-range (J) or full (K) stored tensors without the
// one-centre entries, and every gradient equals central differences of the
// energy its Fock matrix gives (fixed densities); the two-density forms
// are the polarisations of the one-density forms.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/blocks/tensor_layouts.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/fock/coulomb_n.hpp"
#include "models/qm/fock/direct_jk_n.hpp"
#include "models/qm/fock/entry_kernels.hpp"
#include "models/qm/fock/exchange_n.hpp"
#include "models/qm/fock/sparse_jk_n.hpp"
#include "models/qm/fock/tensor_stores_n.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

using test::kR4;
using test::kZ4;
using ivec = std::vector<int32_t>;
using dvec = std::vector<double>;

// Builds Coulomb and exchange Fock blocks for four atoms by several routes and checks that they
// agree, then checks the gradient routines against energies formed from those Fock blocks. The
// fixture turns an atomic number list into basis offsets, and these size every density, Fock and
// tensor block; set_up must therefore run before any block is made. Patterns in compressed row
// form choose the atom pairs, and Blocks lays one dense block per atom or pattern entry in a
// single buffer, so that results compare element by element. Densities are fixed sine values,
// which keeps runs reproducible. The last test replaces the stored contraction by a plain dense
// sum over all functions.
constexpr int kN = 4;
// Scale factor of the exchange energy. The K gradient routines receive it as an argument while the
// Fock routines do not, so the energy lambdas multiply by it themselves.
constexpr double kX = -0.8;

// Number of pairs p >= q among x items: t64(4) = 10 products of four functions, and t64(t64(4)) =
// 55 packed entries for the pairs of those products.
int64_t t64(int64_t x) { return x * (x + 1) / 2; }

// Row i owns the entries rs[i] to rs[i + 1] - 1 of cols; rs has kN + 1 values and starts at 0.
struct Pattern {
  ivec cols, rs;
};

// lower: k <= i; upper: k >= i; diagonal: whether (i, i) is listed.
Pattern pairs(bool lower, bool diagonal) {
  // With lower and diagonal both true the rows are 0 | 0 1 | 0 1 2 | 0 1 2 3 and rs = 0, 1, 3, 6,
  // 10. Columns ascend, so a diagonal entry comes last in a lower row and first in an upper one.
  // Without the diagonal, row 0 of the lower pattern is empty and rs begins 0, 0.
  Pattern A{{}, {0}};
  for (int i = 0; i < kN; ++i) {
    for (int k = 0; k < kN; ++k)
      if ((lower ? k < i : k > i) || (diagonal && k == i)) A.cols.push_back(k);
    A.rs.push_back(static_cast<int32_t>(A.cols.size()));
  }
  return A;
}

// Blocks one after another, one per slot (atom or pattern entry).
struct Blocks {
  dvec data;
  std::vector<double*> t;
  explicit Blocks(const std::vector<int64_t>& sizes) {
    // Offsets are gathered first and turned into pointers after the loop, because each resize may
    // move the buffer and leave earlier pointers dangling.
    std::vector<int64_t> at;
    for (int64_t s : sizes) {
      at.push_back(static_cast<int64_t>(data.size()));
      data.resize(data.size() + s, 0.0);
    }
    for (int64_t o : at) t.push_back(data.data() + o);
  }
  // A copy points into its own data.
  Blocks(const Blocks& o) : data(o.data) {
    // Each pointer is rebased by its offset in the source buffer. A memberwise copy would leave t
    // aimed at the other object, and add or fill on the copy would then disagree with what its
    // pointers show.
    for (double* p : o.t) t.push_back(data.data() + (p - o.data.data()));
  }
  // Assignment would need the same rebasing as the copy constructor, so it is ruled out; blocks
  // are made by construction or copy.
  Blocks& operator=(const Blocks&) = delete;
  // Works on the flat buffers, so both operands must have been built from the same list of sizes.
  void add(const Blocks& o) {
    for (size_t q = 0; q < data.size(); ++q) data[q] += o.data[q];
  }
  std::vector<const double*> c() const { return {t.begin(), t.end()}; }
  void fill(double phase) {
    // Distinct phases give unrelated densities, and the step of 0.71 per element keeps neighbours
    // different, so a swapped index or transposed block changes the result.
    for (size_t q = 0; q < data.size(); ++q) data[q] = std::sin(phase + 0.71 * q);
  }
  // Sum over blocks of w[b] times the elementwise product. It needs one weight per block and the
  // same layout in o.
  double dot(const Blocks& o, const std::vector<double>& w) const {
    double s = 0;
    for (size_t b = 0; b < t.size(); ++b) {
      // No lengths are stored: a block ends where the next one starts, and the last ends with the
      // buffer.
      const int64_t len = (b + 1 < t.size() ? t[b + 1] : data.data() + data.size()) - t[b];
      for (int64_t q = 0; q < len; ++q) s += w[b] * t[b][q] * o.t[b][q];
    }
    return s;
  }
};

struct QmDirectJK : test::RandomSet {
  // off0 and off1 are prefix sums of the functions per atom in the two sets, set-0 and the second
  // one that mixed blocks use for their columns. near_rs starts with its leading 0 and set_up
  // appends to it, so set_up may run once per fixture object.
  ivec off0, off1, near_cols, near_rs{0};
  char* b = nullptr;
  void set_up(const int32_t* Z = kZ4) {
    b = make("m 1 0 0 0", false);
    // One array carries both offset tables: entries 0 to kN for set 0, and entries kN to 2 kN for
    // the second set, which continues the count. The value at kN belongs to both.
    ivec comb(2 * kN + 1);
    qm_num(comb.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Z, b, kN);
    off0.assign(comb.begin(), comb.begin() + kN + 1);
    off1.resize(kN + 1);
    // Subtracting the shared entry makes the second table start at 0: with comb[kN] = 10 and
    // comb[kN + 1] = 13, off1[1] is 3.
    for (int a = 0; a <= kN; ++a) off1[a] = comb[kN + a] - comb[kN];
    for (int i = 0; i < kN; ++i) {
      // The neighbour list holds all kN x kN pairs, self pairs included, so no pair is left out of
      // the tensors for being distant.
      for (int k = 0; k < kN; ++k) near_cols.push_back(k);
      near_rs.push_back(static_cast<int32_t>(near_cols.size()));
    }
  }
  void TearDown() override {
    // b stays null when a test ends before set_up has made it, hence the check.
    if (b) arena_free(b);
    test::RandomSet::TearDown();
  }
  int n(int a) const { return off0[a + 1] - off0[a]; }
  int m(int a) const { return off1[a + 1] - off1[a]; }
  // Doubles in the tensor of entry (i, k). Term 0 pairs packed products of both atoms: 10 x 10 =
  // 100 for two atoms of four functions, or 55 when k == i, where the two sides are
  // interchangeable.
  int64_t tsize(int i, int k, int term) const {
    if (term == 0) return k == i ? t64(t64(n(i))) : t64(n(i)) * t64(n(k));
    if (k == i) return int64_t{m(i)} * n(i) * t64(n(i));
    // Term 1 of a pair has two parts, since the mixed product can sit on either atom. With n = 4
    // and m = 3 on both that is 12 x 10 + 12 x 10 = 240, against 120 for a single atom.
    return int64_t{m(k)} * n(k) * t64(n(i)) + int64_t{m(i)} * n(i) * t64(n(k));
  }
  // By atom: set-0 (n x n) or mixed (n x m) diagonal blocks.
  Blocks by_atom(bool mixed) const {
    std::vector<int64_t> s;
    for (int a = 0; a < kN; ++a) s.push_back(int64_t{n(a)} * (mixed ? m(a) : n(a)));
    return Blocks(s);
  }
  // Over a pattern: set-0 blocks, or mixed blocks in pair form.
  Blocks over(const Pattern& P, bool mixed) const {
    std::vector<int64_t> s;
    for (int i = 0; i < kN; ++i)
      for (int e = P.rs[i]; e < P.rs[i + 1]; ++e) {
        const int k = P.cols[e];
        // Pair form keeps n(i) x m(k) followed by n(k) x m(i), because a mixed matrix is not
        // symmetric and one part does not give the other. On the diagonal both would be the same
        // block, so it is stored once: for n = 4, m = 3 a pair takes 24 doubles and a diagonal
        // entry 12.
        s.push_back(mixed ? int64_t{n(i)} * m(k) + (k != i ? int64_t{n(k)} * m(i) : 0) : int64_t{n(i)} * n(k));
      }
    return Blocks(s);
  }
  // Densities are symmetric: the set-0 blocks by atom, and the diagonal
  // blocks (i, i) of a set-0 matrix over a pattern.
  void symmetric_by_atom(Blocks& D) const {
    for (int a = 0; a < kN; ++a) symmetric_block(D.t[a], n(a));
  }
  // Blocks between two atoms are left as they are: the pattern lists such a pair once, and its
  // transpose is implied rather than stored.
  void symmetric_over(Blocks& D, const Pattern& P) const {
    for (int i = 0; i < kN; ++i)
      for (int e = P.rs[i]; e < P.rs[i + 1]; ++e)
        if (P.cols[e] == i) symmetric_block(D.t[e], n(i));
  }
  static void symmetric_block(double* B, int k) {
    for (int r = 0; r < k; ++r)
      for (int c = 0; c < r; ++c) B[c * k + r] = B[r * k + c];
  }
  // Stored tensors for the entries of P, in the order of P. term picks the size and the kind; sign
  // 1 asks for the full tensors and -1 for the short-range ones.
  Blocks tensors(const Pattern& P, int term, int sign, const double* X) const {
    std::vector<int64_t> s;
    for (int i = 0; i < kN; ++i)
      for (int e = P.rs[i]; e < P.rs[i + 1]; ++e) s.push_back(tsize(i, P.cols[e], term));
    Blocks R(s);
    qm_Rn(R.t.data(), X, kZ4, b, P.cols.data(), P.rs.data(), near_cols.data(), near_rs.data(), term, kN, sign);
    return R;
  }
  static std::vector<double> ones(size_t k, double v = 1.0) { return std::vector<double>(k, v); }
  // Entry weights: w_diag on (i, i), 1 elsewhere.
  static std::vector<double> entry_weights(const Pattern& P, double w_diag) {
    std::vector<double> w;
    for (int i = 0; i < kN; ++i)
      for (int e = P.rs[i]; e < P.rs[i + 1]; ++e) w.push_back(P.cols[e] == i ? w_diag : 1.0);
    return w;
  }
  // The analytic gradient g against central differences of energy(X).
  static void expect_differences(const dvec& g, const std::function<double(const double*)>& energy, const char* what) {
    double sum[3] = {0, 0, 0};
    // Moving all atoms together leaves the energy unchanged, so the x, y and z components must
    // each sum to zero over the atoms. This catches a force put on one atom without its
    // counterpart, independently of the differences below.
    for (int q = 0; q < 3 * kN; ++q) sum[q % 3] += g[q];
    for (double v : sum) EXPECT_NEAR(v, 0.0, 1e-11) << what;
    double norm = 0;
    for (int q = 0; q < 3 * kN; ++q) norm += std::fabs(g[q]);
    // Without a lower bound on the size, a routine that wrote nothing would pass the sum test.
    EXPECT_GT(norm, 1e-3) << what;
    for (int q = 0; q < 3 * kN; ++q) {
      double xp[3 * kN], xm[3 * kN];
      for (int r = 0; r < 3 * kN; ++r) xp[r] = xm[r] = kR4[r];
      xp[q] += 1e-4;
      xm[q] -= 1e-4;
      // The error of a central difference falls with the square of the step, about 1e-8 times a
      // third derivative here, so the tolerance of 1e-7 leaves room for it. A much smaller step
      // would let rounding in the two energies dominate.
      const double d = (energy(xp) - energy(xm)) / 2e-4;
      EXPECT_NEAR(g[q], d, 1e-7 * std::max(1.0, std::fabs(d))) << what << " " << q;
    }
  }
};

TEST_F(QmDirectJK, DirectEqualsStoredTensors) {
  set_up();
  const Pattern L = pairs(true, true);
  Blocks D = by_atom(false), M = by_atom(true);
  D.fill(0.2);
  symmetric_by_atom(D);
  M.fill(0.9);
  // Mode 0 maps a set-0 density to a set-0 Fock matrix, 1 maps a set-0 density to a mixed Fock
  // matrix, and -1 maps a mixed density to a set-0 one. Block shapes below follow from this: Fock
  // blocks are mixed for mode > 0, densities for mode < 0.
  for (int mode : {0, 1, -1}) {
    const int term = mode == 0 ? 0 : 1;
    const Blocks R = tensors(L, term, 1, kR4);
    auto Rc = R.c();
    Blocks F1 = by_atom(mode > 0), F2 = by_atom(mode > 0);
    auto Dc = mode < 0 ? M.c() : D.c();
    qm_FJn(F1.t.data(), Dc.data(), Rc.data(), off0.data(), off1.data(), L.cols.data(), L.rs.data(), mode, kN);
    qm_FJnd(F2.t.data(), Dc.data(), kR4, kZ4, b, L.cols.data(), L.rs.data(), near_cols.data(), near_rs.data(), mode,
            kN);
    for (size_t q = 0; q < F1.data.size(); ++q) EXPECT_NEAR(F2.data[q], F1.data[q], 1e-14) << "J " << mode;
    // K over the pattern itself, mixed matrices in pair form.
    Blocks DK = over(L, mode < 0), K1 = over(L, mode > 0), K2 = over(L, mode > 0);
    // The diagonal blocks stay unsymmetric here. Both routes read the same numbers, so the
    // comparison also requires them to use the same elements of each block.
    DK.fill(0.4);
    auto DKc = DK.c();
    // Three patterns are passed, columns first and row starts after; the third describes the
    // tensors. All are L here, whereas the sparse test passes a smaller one for the tensors.
    qm_FKn(K1.t.data(), DKc.data(), Rc.data(), off0.data(), off1.data(), L.cols.data(), L.cols.data(), L.cols.data(),
           L.rs.data(), L.rs.data(), L.rs.data(), mode, kN);
    qm_FKnd(K2.t.data(), DKc.data(), kR4, kZ4, b, L.cols.data(), L.rs.data(), near_cols.data(), near_rs.data(), mode,
            kN);
    double norm = 0;
    for (size_t q = 0; q < K1.data.size(); ++q) {
      EXPECT_NEAR(K2.data[q], K1.data[q], 1e-14) << "K " << mode;
      norm += std::fabs(K1.data[q]);
    }
    // Guards against two routes that agree because both left zeros.
    EXPECT_GT(norm, 1e-2);
  }
  Blocks K = over(L, false);
  auto Kc = K.c();
  // A mode outside the three must end in a stop with this message. The contents of K do not
  // matter, so it serves as input and output.
  QV_EXPECT_STOP(qm_FKnd(K.t.data(), Kc.data(), kR4, kZ4, b, L.cols.data(), L.rs.data(), near_cols.data(),
                         near_rs.data(), 2, kN),
                 "qm_FKnd: mode 2");
}

TEST_F(QmDirectJK, DirectGradientsAgainstDifferences) {
  set_up();
  const Pattern L = pairs(true, true);
  Blocks D = by_atom(false), M = by_atom(true);
  D.fill(0.2);
  symmetric_by_atom(D);
  M.fill(0.9);
  auto Dc = D.c(), Mc = M.c();
  // J: E0 = 1/2 D . F(D); E1 = D . F(M) (set-0 Fock matrix of the mixed density).
  for (int mode : {0, 1}) {
    // The Fock matrix is rebuilt at each displaced geometry while D and M stay fixed, so the
    // difference contains the derivative of the integrals alone. For mode 1 the Fock call uses -1,
    // which brings the mixed density to set-0 blocks that can be dotted with D.
    auto energy = [&](const double* X) {
      Blocks F = by_atom(false);
      qm_FJnd(F.t.data(), mode == 0 ? Dc.data() : Mc.data(), X, kZ4, b, L.cols.data(), L.rs.data(), near_cols.data(),
              near_rs.data(), mode == 0 ? 0 : -1, kN);
      // F(D) is linear in D, so D . F(D) counts each interaction twice and takes the half; D .
      // F(M) joins two different densities and does not.
      return (mode == 0 ? 0.5 : 1.0) * F.dot(D, ones(kN));
    };
    dvec g(3 * kN, 0.0);
    qm_RxJnd(g.data(), Dc.data(), mode == 0 ? nullptr : Mc.data(), kR4, kZ4, b, L.cols.data(), L.rs.data(),
             near_cols.data(), near_rs.data(), mode, kN);
    expect_differences(g, energy, mode == 0 ? "RxJnd 0" : "RxJnd 1");
  }
  // K: E0 = x (pairs + 1/2 diagonal) D . F(D); E1 = 2x D . F(M).
  Blocks DK = over(L, false), MK = over(L, true);
  DK.fill(0.4);
  symmetric_over(DK, L);
  MK.fill(1.3);
  auto DKc = DK.c(), MKc = MK.c();
  for (int mode : {0, 1}) {
    auto energy = [&](const double* X) {
      Blocks F = over(L, false);
      qm_FKnd(F.t.data(), mode == 0 ? DKc.data() : MKc.data(), X, kZ4, b, L.cols.data(), L.rs.data(),
              near_cols.data(), near_rs.data(), mode == 0 ? 0 : -1, kN);
      // L lists a pair once for its two halves, so in mode 0 the general 1/2 becomes 1 for a pair
      // and stays 1/2 on the diagonal. The mixed energy weights both alike and carries its factor
      // 2 in front.
      return mode == 0 ? kX * F.dot(DK, entry_weights(L, 0.5)) : 2.0 * kX * F.dot(DK, entry_weights(L, 1.0));
    };
    dvec g(3 * kN, 0.0);
    qm_RxKnd(g.data(), DKc.data(), mode == 0 ? nullptr : MKc.data(), kR4, kZ4, b, kX, L.cols.data(), L.rs.data(),
             near_cols.data(), near_rs.data(), mode, kN);
    expect_differences(g, energy, mode == 0 ? "RxKnd 0" : "RxKnd 1");
  }
}

TEST_F(QmDirectJK, SparseFormsEqualStoredPairTensors) {
  set_up();
  // L contains the diagonal, P does not, and U lists the pairs of P with row and column swapped:
  // (2, 0) in P is (0, 2) in U.
  const Pattern L = pairs(true, true), P = pairs(true, false), U = pairs(false, false);
  Blocks D = by_atom(false), M = by_atom(true);
  D.fill(0.2);
  symmetric_by_atom(D);
  M.fill(0.9);
  auto Dc = D.c(), Mc = M.c();
  // J: short-range pair tensors only; the list's orientation does not matter.
  for (int direction : {0, 1, -1}) {
    const int term = direction == 0 ? 0 : 1;
    // R has no one-centre tensors, yet the sparse routines below receive L with its diagonal.
    // Agreement therefore shows that they pass over the entries (i, i).
    const Blocks R = tensors(P, term, -1, kR4);
    auto Rc = R.c();
    Blocks F1 = by_atom(direction > 0), F2 = by_atom(direction > 0), F3 = by_atom(direction > 0);
    const double* const* src = direction < 0 ? Mc.data() : Dc.data();
    qm_FJn(F1.t.data(), src, Rc.data(), off0.data(), off1.data(), P.cols.data(), P.rs.data(), direction, kN);
    if (term == 0) {
      qm_FJ0s(F2.t.data(), src, kR4, kZ4, b, L.cols.data(), L.rs.data(), kN);
      qm_FJ0s(F3.t.data(), src, kR4, kZ4, b, U.cols.data(), U.rs.data(), kN);
    } else {
      qm_FJ1s(F2.t.data(), src, kR4, kZ4, b, L.cols.data(), L.rs.data(), kN, direction);
      qm_FJ1s(F3.t.data(), src, kR4, kZ4, b, U.cols.data(), U.rs.data(), kN, direction);
    }
    for (size_t q = 0; q < F1.data.size(); ++q) {
      EXPECT_NEAR(F2.data[q], F1.data[q], 1e-14) << "J " << direction;
      // The reversed list names the pairs in another order and with the atoms exchanged, so
      // rounding may differ; the bound is ten times wider than for L.
      EXPECT_NEAR(F3.data[q], F1.data[q], 1e-13) << "J reversed " << direction;
    }
  }
  // K: full tensors over the pairs of the list, the diagonal blocks untouched.
  for (int direction : {0, 1, -1}) {
    const int term = direction == 0 ? 0 : 1;
    const Blocks R = tensors(P, term, 1, kR4);
    auto Rc = R.c();
    Blocks DK = over(L, direction < 0), K1 = over(L, direction > 0), K2 = over(L, direction > 0);
    DK.fill(0.4);
    auto DKc = DK.c();
    // K and density blocks follow L while the tensors follow P. K1 thus has diagonal blocks that
    // receive nothing, in the same layout as K2.
    qm_FKn(K1.t.data(), DKc.data(), Rc.data(), off0.data(), off1.data(), L.cols.data(), L.cols.data(), P.cols.data(),
           L.rs.data(), L.rs.data(), P.rs.data(), direction, kN);
    if (term == 0)
      qm_FK0(K2.t.data(), DKc.data(), kR4, kZ4, b, L.cols.data(), L.rs.data(), kN);
    else
      qm_FK1(K2.t.data(), DKc.data(), kR4, kZ4, b, L.cols.data(), L.rs.data(), kN, direction);
    for (size_t q = 0; q < K1.data.size(); ++q) EXPECT_NEAR(K2.data[q], K1.data[q], 1e-14) << "K " << direction;
    for (int i = 0; i < kN; ++i) {
      const int e = L.rs[i + 1] - 1;  // (i, i) ends row i
      // The last diagonal entry is number 9 of 10 and has no following pointer, so the end of the
      // buffer closes it.
      const int64_t len = (e + 1 < static_cast<int>(K2.t.size()) ? K2.t[e + 1] : K2.data.data() + K2.data.size()) -
                          K2.t[e];
      // Exact equality is meant: Blocks starts at zero, and any contribution, however small, would
      // show.
      for (int64_t q = 0; q < len; ++q) EXPECT_EQ(K2.t[e][q], 0.0);
    }
  }
}

TEST_F(QmDirectJK, SparseGradientsAndTwoDensityForms) {
  set_up();
  const Pattern L = pairs(true, true);
  Blocks D = by_atom(false), M = by_atom(true), D2 = by_atom(false), M2 = by_atom(true);
  D.fill(0.2);
  symmetric_by_atom(D);
  M.fill(0.9);
  D2.fill(2.1);
  symmetric_by_atom(D2);
  M2.fill(-0.5);
  // Deep copies, so that adding D2 and M2 leaves D and M intact for the runs with one density.
  Blocks DS = D, MS = M;  // D + D2, M + M2
  DS.add(D2);
  MS.add(M2);
  auto Dc = D.c(), Mc = M.c(), D2c = D2.c(), M2c = M2.c(), DSc = DS.c(), MSc = MS.c();
  // Pair-list energies: J0 1/2 D . F(D); J1 D . F(M); K0 x D . F(D); K1 2x D . F(M).
  auto ej0 = [&](const double* X) {
    Blocks F = by_atom(false);
    qm_FJ0s(F.t.data(), Dc.data(), X, kZ4, b, L.cols.data(), L.rs.data(), kN);
    return 0.5 * F.dot(D, ones(kN));
  };
  auto ej1 = [&](const double* X) {
    Blocks F = by_atom(false);
    qm_FJ1s(F.t.data(), Mc.data(), X, kZ4, b, L.cols.data(), L.rs.data(), kN, -1);
    return F.dot(D, ones(kN));
  };
  dvec g(3 * kN, 0.0);
  qm_RxJ0s(g.data(), Dc.data(), nullptr, kR4, kZ4, b, L.cols.data(), L.rs.data(), kN);
  expect_differences(g, ej0, "RxJ0s");
  g.assign(3 * kN, 0.0);
  // The mixed density comes first and the set-0 density second, the reverse of qm_RxJnd. The two
  // null arguments select the form with one pair of densities.
  qm_RxJ1s(g.data(), Mc.data(), Dc.data(), nullptr, nullptr, kR4, kZ4, b, L.cols.data(), L.rs.data(), kN);
  expect_differences(g, ej1, "RxJ1s");
  Blocks DK = over(L, false), MK = over(L, true), DK2 = over(L, false), MK2 = over(L, true);
  DK.fill(0.4);
  symmetric_over(DK, L);
  MK.fill(1.3);
  DK2.fill(-1.7);
  symmetric_over(DK2, L);
  MK2.fill(0.6);
  Blocks DKS = DK, MKS = MK;
  DKS.add(DK2);
  MKS.add(MK2);
  auto DKc = DK.c(), MKc = MK.c(), DK2c = DK2.c(), MK2c = MK2.c(), DKSc = DKS.c(), MKSc = MKS.c();
  auto ek0 = [&](const double* X) {
    Blocks F = over(L, false);
    qm_FK0(F.t.data(), DKc.data(), X, kZ4, b, L.cols.data(), L.rs.data(), kN);
    // The diagonal weight has no effect here, since qm_FK0 leaves the blocks (i, i) at zero; each
    // pair counts once for its two halves.
    return kX * F.dot(DK, entry_weights(L, 1.0));
  };
  auto ek1 = [&](const double* X) {
    Blocks F = over(L, false);
    qm_FK1(F.t.data(), MKc.data(), X, kZ4, b, L.cols.data(), L.rs.data(), kN, -1);
    return 2.0 * kX * F.dot(DK, entry_weights(L, 1.0));
  };
  g.assign(3 * kN, 0.0);
  qm_RxK0(g.data(), DKc.data(), nullptr, kR4, kZ4, b, kX, L.cols.data(), L.rs.data(), kN);
  expect_differences(g, ek0, "RxK0");
  g.assign(3 * kN, 0.0);
  // The scale factor stands directly after the coordinates here, but after b in qm_RxK0.
  qm_RxK1(g.data(), MKc.data(), DKc.data(), nullptr, nullptr, kR4, kX, kZ4, b, L.cols.data(), L.rs.data(), kN);
  expect_differences(g, ek1, "RxK1");
  // Two-density forms: the polarisation of the one-density forms (term 0:
  // (Q(D + D2) - Q(D) - Q(D2)) / 2; term 1: Q(M + M2, D + D2) - Q(M, D) - Q(M2, D2)),
  // and with equal densities the one-density form (term 0) or twice it (term 1).
  auto grad = [&](const std::function<void(double*)>& f) {
    dvec v(3 * kN, 0.0);
    f(v.data());
    return v;
  };
  const int32_t *c = L.cols.data(), *r = L.rs.data();
  // Kinds 0 and 1 are J with terms 0 and 1, kinds 2 and 3 are K with terms 0 and 1; k and t1 below
  // are read off this numbering.
  for (int kind = 0; kind < 4; ++kind) {
    dvec two, same, one, sum, second;
    // For term 1, A and A2 are the mixed densities and B and B2 the set-0 ones. Term 0 ignores B
    // and B2, so its callers pass null there.
    auto run = [&](const double* const* A, const double* const* B, const double* const* A2,
                   const double* const* B2) {
      return grad([&](double* G) {
        if (kind == 0) qm_RxJ0s(G, A, A2, kR4, kZ4, b, c, r, kN);
        if (kind == 1) qm_RxJ1s(G, A, B, A2, B2, kR4, kZ4, b, c, r, kN);
        if (kind == 2) qm_RxK0(G, A, A2, kR4, kZ4, b, kX, c, r, kN);
        if (kind == 3) qm_RxK1(G, A, B, A2, B2, kR4, kX, kZ4, b, c, r, kN);
      });
    };
    const bool k = kind >= 2, t1 = kind % 2 == 1;
    const double* const* d = k ? DKc.data() : Dc.data();
    const double* const* d2 = k ? DK2c.data() : D2c.data();
    const double* const* ds = k ? DKSc.data() : DSc.data();
    const double* const* mm = k ? MKc.data() : Mc.data();
    const double* const* m2 = k ? MK2c.data() : M2c.data();
    const double* const* ms = k ? MKSc.data() : MSc.data();
    if (!t1) {
      two = run(d, nullptr, d2, nullptr);
      same = run(d, nullptr, d, nullptr);
      one = run(d, nullptr, nullptr, nullptr);
      sum = run(ds, nullptr, nullptr, nullptr);
      second = run(d2, nullptr, nullptr, nullptr);
      for (int q = 0; q < 3 * kN; ++q) {
        // As with squares: for densities 3 and 4, (49 - 9 - 16) / 2 = 12 = 3 x 4, the cross term
        // alone.
        EXPECT_NEAR(two[q], 0.5 * (sum[q] - one[q] - second[q]), 1e-10) << kind << " " << q;
        EXPECT_NEAR(same[q], one[q], 1e-12) << kind;
      }
    } else {
      two = run(mm, d, m2, d2);
      same = run(mm, d, mm, d);
      one = run(mm, d, nullptr, nullptr);
      sum = run(ms, ds, nullptr, nullptr);
      second = run(m2, d2, nullptr, nullptr);
      for (int q = 0; q < 3 * kN; ++q) {
        // The cross terms M . D2 + M2 . D remain. With M = 2, M2 = 3, D = 5, D2 = 7: 5 x 12 - 10 -
        // 21 = 29 = 14 + 15. Equal densities make both cross terms M . D, hence the factor 2 in
        // the next check.
        EXPECT_NEAR(two[q], sum[q] - one[q] - second[q], 1e-10) << kind << " " << q;
        EXPECT_NEAR(same[q], 2.0 * one[q], 1e-12) << kind;
      }
    }
  }
}

// Two carbons and two oxygens: K of a pair of one element must not depend on
// which atom is the row of the stored block.
TEST_F(QmDirectJK, PairKOfOneElementEitherHalfEqualsDenseSum) {
  // Atoms 0 and 2 share one element, 1 and 3 the other, so (2, 0) and (3, 1) are the pairs whose
  // order the atomic numbers cannot settle.
  const int32_t Z[kN] = {6, 8, 6, 8};
  const double X[3 * kN] = {0.0, 0.0, 0.0, 0.4, 1.9, -0.7, 1.3, 1.1, 2.2, -1.5, 0.6, 2.4};
  set_up(Z);
  const int nf = off0[kN];
  dvec D(size_t(nf) * nf);
  // The full symmetric matrix is filled from its lower triangle, so a block cut out as (i, k) is
  // the exact transpose of the one cut out as (k, i).
  for (int r = 0; r < nf; ++r)
    for (int c = 0; c <= r; ++c) D[size_t(r) * nf + c] = D[size_t(c) * nf + r] = std::sin(0.3 + 0.77 * (r * nf + c));
  // Dense (ab|cd), a, b on j and c, d on i > j, from each lower pair's
  // unpacked tensor; Kd(mu, nu) = sum (mu lambda|nu sigma) D(lambda, sigma)
  // over the pairs of distinct atoms.
  dvec Kd(size_t(nf) * nf, 0.0);
  for (int i = 0; i < kN; ++i)
    for (int j = 0; j < i; ++j) {
      const int ni = n(i), nj = n(j);
      // T takes the packed entry and W the full four-index array, so the loops below can run over
      // all a, q, c, d without weights for permuted indices.
      dvec T(size_t(qmk::entry_doubles(Z, b, i, j, 0))), W(size_t(nj) * nj * ni * ni);
      qmk::tensor_entry(T.data(), X, Z, b, nullptr, nullptr, i, j, 0, 1);
      qm_moviijj(T.data(), W.data(), nj, 1, 0, 0, 0, 0, nj, nj, ni, ni, 1);
      for (int d = 0; d < ni; ++d)
        for (int c = 0; c < ni; ++c)
          for (int q = 0; q < nj; ++q)
            for (int a = 0; a < nj; ++a) {
              // a runs fastest, then q, c and d. With four functions on each atom, a = 1, q = 2, c
              // = 3, d = 0 is element 1 + 4 x (2 + 4 x 3) = 57.
              const double w = W[a + size_t(nj) * (q + size_t(nj) * (c + size_t(ni) * d))];
              const int A = off0[j] + a, B = off0[j] + q, C = off0[i] + c, E = off0[i] + d;
              // The integral is (A B|C E) with A, B on j and C, E on i. It adds to K(C, A) through
              // D(E, B), and the next line fills the transposed half, because the loop meets each
              // pair of atoms once while both orientations are looked up later.
              Kd[size_t(C) * nf + A] += w * D[size_t(E) * nf + B];
              Kd[size_t(A) * nf + C] += w * D[size_t(B) * nf + E];
            }
    }
  // The same pairs are stored first with the higher atom as row, then with the lower one; both
  // must reproduce the one dense matrix.
  for (const bool lower : {true, false}) {
    const Pattern P = pairs(lower, false);
    Blocks DK = over(P, false), K = over(P, false);
    for (int i = 0; i < kN; ++i)
      for (int e = P.rs[i]; e < P.rs[i + 1]; ++e) {
        const int k = P.cols[e];
        // Blocks are row-major with the functions of i as rows, cut from D at the offsets of the
        // two atoms.
        for (int r = 0; r < n(i); ++r)
          for (int c = 0; c < n(k); ++c) DK.t[e][r * n(k) + c] = D[size_t(off0[i] + r) * nf + off0[k] + c];
      }
    auto DKc = DK.c();
    qm_FK0(K.t.data(), DKc.data(), X, Z, b, P.cols.data(), P.rs.data(), kN);
    double norm = 0;
    for (int i = 0; i < kN; ++i)
      for (int e = P.rs[i]; e < P.rs[i + 1]; ++e) {
        const int k = P.cols[e];
        for (int r = 0; r < n(i); ++r)
          for (int c = 0; c < n(k); ++c) {
            // Read at the same global position as the density block, so a K block returned
            // transposed would fail.
            const double want = Kd[size_t(off0[i] + r) * nf + off0[k] + c];
            EXPECT_NEAR(K.t[e][r * n(k) + c], want, 1e-12) << (lower ? "lower " : "upper ") << i << "," << k;
            norm += std::fabs(want);
          }
      }
    EXPECT_GT(norm, 1e-2);
  }
}

}  // namespace
}  // namespace qv
