// r^-6 J and K over a process's pattern: the stored, recomputed and vector
// forms agree, the shares of 1, 2 and 3 processes add up, the Fock
// contributions are the derivatives of the energies (sum F . d = 2 E_J),
// the gradients equal central differences of the energies for both range
// signs, the products of qm_D6Jn and qm_D6Kn give through qm_R6xn the J
// and K gradients together, and the stored K touches only the entries both
// patterns hold.
#include "models/qm/fock/dispersion_n.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/fock/tensor_stores_n.hpp"
#include "models/qm/sparse/pattern_ownership.hpp"

namespace qv::dispersion_n_test {
namespace {

using test::kR4;
using test::kZ4;
using ivec = std::vector<int32_t>;
using dvec = std::vector<double>;

// Compares several routines for one pair interaction that is built from tables of n(i) x n(k)
// numbers per atom pair. The fixture's table method fills such tables at any geometry, and ej and
// ek sum them with densities into reference energies. Fock vectors are tested against stored
// tables and against ej, gradients against differences of ej and ek. J uses only the diagonals of
// the per-atom density blocks, whereas K uses whole pair blocks, which is why the tests carry two
// kinds of density. set_up must come first, since all sizes derive from the offsets it computes.
constexpr int kN = 4;
// Scales the K energy, its gradients and the K products; the K Fock routines take no such factor.
constexpr double kF = 0.7;

struct Pattern {
  ivec cols, rs;
};

// Rows 0 | 0 1 | 0 1 2 | 0 1 2 3, diagonal included, ten entries in all.
Pattern lower() {
  Pattern A{{}, {0}};
  for (int i = 0; i < kN; ++i) {
    for (int k = 0; k <= i; ++k) A.cols.push_back(k);
    A.rs.push_back(static_cast<int32_t>(A.cols.size()));
  }
  return A;
}

// Pattern of process p out of nproc. The full square of pairs goes in, and mi_krrp picks the part
// that belongs to p.
Pattern share(int nproc, int p) {
  Pattern A{{}, {0}};
  for (int i = 0; i < kN; ++i) {
    for (int k = 0; k < kN; ++k) A.cols.push_back(k);
    A.rs.push_back(static_cast<int32_t>(A.cols.size()));
  }
  ivec owner(kN);
  // Integer division hands out contiguous runs of atoms: for three processes the owners are 0, 0,
  // 1, 2, for two 0, 0, 1, 1.
  for (int a = 0; a < kN; ++a) owner[a] = a * nproc / kN;
  Pattern P;
  P.rs.resize(kN + 1);
  // The full square is the upper bound for the columns; the row starts then tell how many are in
  // use, and the rest is cut off.
  P.cols.resize(A.cols.size());
  mi_krrp(P.cols.data(), P.rs.data(), A.cols.data(), A.rs.data(), owner.data(), kN, nproc, p, 0);
  P.cols.resize(P.rs[kN]);
  return P;
}

// The pointers in t refer to data of the same object. They survive a move, which hands over the
// buffer, but a plain copy keeps pointing into the source, so whoever copies must rebuild t.
struct Blocks {
  dvec data;
  std::vector<double*> t;
  template <class Size>
  Blocks(const Pattern& P, Size size) {
    std::vector<size_t> at;
    for (int i = 0; i < kN; ++i)
      for (int j = P.rs[i]; j < P.rs[i + 1]; ++j) {
        // Offsets are kept until data has its final size, since growing it may move the elements.
        at.push_back(data.size());
        data.resize(data.size() + size(i, P.cols[j]), 0.0);
      }
    for (size_t o : at) t.push_back(data.data() + o);
  }
  std::vector<const double*> c() const { return {t.begin(), t.end()}; }
};

struct QmDispersionN : test::RandomSet {
  char* b = nullptr;
  ivec off;
  int n(int a) const { return off[a + 1] - off[a]; }
  void set_up() {
    b = make("m 1 0 0 0", false);
    off.assign(kN + 1, 0);
    for (int a = 0; a < kN; ++a) {
      const int L = qmp::lset(b, qmp::type_of(b, kZ4[a]), 0);
      // An atom whose highest angular momentum is L has 1 + 3 + ... + (2L + 1) = (L + 1)^2
      // functions: 1 for L = 0, 4 for L = 1, 9 for L = 2.
      off[a + 1] = off[a] + (L + 1) * (L + 1);
    }
  }
  Blocks table(const Pattern& P, const double* X, int sign) {
    Blocks R(P, [&](int i, int k) { return n(i) * n(k); });
    qm_R6n(R.t.data(), X, kZ4, b, P.cols.data(), P.rs.data(), kN, sign);
    return R;
  }
  // Per-atom density blocks with the vector of their diagonals.
  std::vector<dvec> atom_blocks(double phase) const {
    std::vector<dvec> B(kN);
    for (int a = 0; a < kN; ++a) {
      B[a].resize(n(a) * n(a));
      // Values lie between 0.1 and 0.9, so the terms of the J energy cannot cancel through the
      // sign of a density. The blocks are not symmetric, which does no harm as J reads their
      // diagonals.
      for (size_t q = 0; q < B[a].size(); ++q) B[a][q] = 0.5 + 0.4 * std::sin(phase + 0.6 * q + a);
    }
    return B;
  }
  dvec diagonals(const std::vector<dvec>& B) const {
    dvec d;
    for (int a = 0; a < kN; ++a)
      for (int p = 0; p < n(a); ++p) d.push_back(B[a][p * n(a) + p]);
    return d;
  }
  double ej(const double* X, const dvec& d, int sign) {
    const Pattern L = lower();
    const Blocks R = table(L, X, sign);
    double e = 0;
    for (int i = 0; i < kN; ++i)
      for (int j = L.rs[i]; j < L.rs[i + 1]; ++j) {
        const int k = L.cols[j];
        // One-centre entries are left out, and each remaining pair enters once, without a factor
        // 1/2.
        if (k == i) continue;
        for (int a = 0; a < n(i); ++a)
          for (int c = 0; c < n(k); ++c) e += d[off[i] + a] * R.t[j][a * n(k) + c] * d[off[k] + c];
      }
    return e;
  }
  double ek(const double* X, const Blocks& D) {
    const Pattern L = lower();
    const Blocks R = table(L, X, 1);
    double e = 0;
    // The flat loop pairs elements by position, so D must be laid out over lower() with n(i) x
    // n(k) blocks, as R is.
    for (size_t q = 0; q < R.data.size(); ++q) e += kF * R.data[q] * D.data[q] * D.data[q];
    return e;
  }
  void TearDown() override {
    if (b) arena_free(b);
    test::RandomSet::TearDown();
  }
};

TEST_F(QmDispersionN, JFormsAgreeAndAreDerivatives) {
  set_up();
  const Pattern L = lower();
  auto B = atom_blocks(0.2);
  const dvec d = diagonals(B);
  std::vector<const double*> Bc;
  for (auto& x : B) Bc.push_back(x.data());
  const int N = off[kN];
  for (int sign : {-1, 1}) {
    const Blocks R = table(L, kR4, sign);
    auto Rc = R.c();
    dvec F0(N, 0.0), F1(N, 0.0);
    qm_F6J0n(F0.data(), d.data(), Rc.data(), off.data(), L.cols.data(), L.rs.data(), kN);
    for (int nproc = 1; nproc <= 3; ++nproc) {
      // F1 is cleared once per process count and not per share, because the shares of all p have
      // to add up in it.
      std::fill(F1.begin(), F1.end(), 0.0);
      for (int p = 0; p < nproc; ++p) {
        const Pattern S = share(nproc, p);
        if (sign < 0)
          qm_F6Js(F1.data(), d.data(), kR4, kZ4, b, off.data(), S.cols.data(), S.rs.data(), kN);
        else
          qm_F6J0nd(F1.data(), d.data(), kR4, kZ4, b, off.data(), S.cols.data(), S.rs.data(), kN);
      }
      for (int q = 0; q < N; ++q) EXPECT_NEAR(F1[q], F0[q], 1e-14 * std::max(1.0, std::fabs(F0[q]))) << nproc;
    }
    double fd = 0;
    for (int q = 0; q < N; ++q) fd += F0[q] * d[q];
    const double e = ej(kR4, d, sign);
    EXPECT_GT(std::fabs(e), 1e-6);
    // The energy is bilinear in the densities of two atoms, so F . d meets each pair from both
    // ends. With d = 2 and 3 and a table value of 0.5, E = 3, F = (1.5, 1) and F . d = 6.
    EXPECT_NEAR(fd, 2 * e, 1e-13 * std::fabs(e));
    if (sign > 0) {  // the per-atom block forms add to the diagonals only
      std::vector<dvec> Fa(kN), Fb(kN);
      std::vector<double*> pa, pb;
      for (int a = 0; a < kN; ++a) {
        Fa[a].assign(n(a) * n(a), 0.0);
        Fb[a].assign(n(a) * n(a), 0.0);
        pa.push_back(Fa[a].data());
        pb.push_back(Fb[a].data());
      }
      qm_F6Jn(pa.data(), Bc.data(), Rc.data(), off.data(), L.cols.data(), L.rs.data(), kN);
      qm_F6Jnd(pb.data(), Bc.data(), kR4, kZ4, b, L.cols.data(), L.rs.data(), kN);
      for (int a = 0; a < kN; ++a)
        for (int p = 0; p < n(a); ++p)
          for (int q = 0; q < n(a); ++q) {
            // The blocks started at zero, so any value off the diagonal would be a stray write.
            const double want = p == q ? F0[off[a] + p] : 0.0;
            EXPECT_NEAR(Fa[a][p * n(a) + q], want, 1e-14);
            EXPECT_NEAR(Fb[a][p * n(a) + q], want, 1e-14);
          }
    }
  }
}

TEST_F(QmDispersionN, GradientsAgainstDifferences) {
  set_up();
  const Pattern L = lower();
  auto B = atom_blocks(0.9);
  const dvec d = diagonals(B);
  std::vector<const double*> Bc;
  for (auto& x : B) Bc.push_back(x.data());
  Blocks D(L, [&](int i, int k) { return n(i) * n(k); });
  for (size_t q = 0; q < D.data.size(); ++q) D.data[q] = std::cos(0.3 + 0.47 * q);
  auto Dc = D.c();
  dvec gs(3 * kN, 0.0), gj(3 * kN, 0.0), gk(3 * kN, 0.0), gk2(3 * kN, 0.0), gknd(3 * kN, 0.0);
  qm_R6xJs(gs.data(), d.data(), nullptr, kR4, kZ4, b, off.data(), L.cols.data(), L.rs.data(), kN);
  qm_R6xJnd(gj.data(), Bc.data(), kR4, kZ4, b, L.cols.data(), L.rs.data(), kN);
  qm_R6xK(gk.data(), Dc.data(), nullptr, kR4, kZ4, b, kF, L.cols.data(), L.rs.data(), kN);
  // Passing the same density twice must give the one-density result to the last bit, which the
  // exact comparison below demands; likewise for qm_R6xKnd.
  qm_R6xK(gk2.data(), Dc.data(), Dc.data(), kR4, kZ4, b, kF, L.cols.data(), L.rs.data(), kN);
  qm_R6xKnd(gknd.data(), Dc.data(), kR4, kZ4, b, L.cols.data(), kF, L.rs.data(), kN);
  for (int q = 0; q < 3 * kN; ++q) {
    double xp[3 * kN], xm[3 * kN];
    for (int r = 0; r < 3 * kN; ++r) xp[r] = xm[r] = kR4[r];
    xp[q] += 1e-4;
    xm[q] -= 1e-4;
    // gs is matched with the short-range energy (sign -1) and gj with the full one (sign 1).
    const double ds = (ej(xp, d, -1) - ej(xm, d, -1)) / 2e-4, dj = (ej(xp, d, 1) - ej(xm, d, 1)) / 2e-4;
    const double dk = (ek(xp, D) - ek(xm, D)) / 2e-4;
    EXPECT_NEAR(gs[q], ds, 1e-8 * std::max(1.0, std::fabs(ds))) << q;
    EXPECT_NEAR(gj[q], dj, 1e-8 * std::max(1.0, std::fabs(dj))) << q;
    EXPECT_NEAR(gk[q], dk, 1e-8 * std::max(1.0, std::fabs(dk))) << q;
    EXPECT_EQ(gk2[q], gk[q]);
    EXPECT_EQ(gknd[q], gk[q]);
  }
  // Products for the stored-tensor gradient: J and K parts together.
  Blocks P(L, [&](int i, int k) { return n(i) * n(k); });
  for (double& x : P.data) x = 3.0;  // overwritten by qm_D6Jn
  qm_D6Jn(Bc.data(), nullptr, P.t.data(), off.data(), L.cols.data(), L.rs.data(), kN);
  // Adds to the products already in P, so it has to follow qm_D6Jn; in the other order the J step
  // would wipe out the K part.
  qm_D6Kn(Dc.data(), nullptr, P.t.data(), off.data(), L.cols.data(), L.cols.data(), kF, L.rs.data(), L.rs.data(), kN);
  auto Pc = P.c();
  dvec g(3 * kN, 0.0);
  qm_R6xn(g.data(), Pc.data(), kR4, kZ4, b, L.cols.data(), L.rs.data(), kN, 1);
  for (int q = 0; q < 3 * kN; ++q) EXPECT_NEAR(g[q], gj[q] + gk[q], 1e-13 * std::max(1.0, std::fabs(g[q])));
}

TEST_F(QmDispersionN, StoredKOnCommonEntries) {
  set_up();
  const Pattern A = lower();
  // B: the pairs of atoms 0..2 only.
  Pattern Bp{{}, {0}};
  for (int i = 0; i < kN; ++i) {
    for (int k = 0; k <= i; ++k)
      if (i < 3) Bp.cols.push_back(k);
    // Row 3 still gets its row start although it has no entries: rs is 0, 1, 3, 6, 6.
    Bp.rs.push_back(static_cast<int32_t>(Bp.cols.size()));
  }
  const Blocks R = table(Bp, kR4, 1);
  Blocks D(A, [&](int i, int k) { return n(i) * n(k); });
  for (size_t q = 0; q < D.data.size(); ++q) D.data[q] = std::sin(1.0 + 0.3 * q);
  // Fk gets its own numbers but pointers into F, so the next lines rebuild them from the offsets;
  // otherwise both K routines would write to F.
  Blocks F(A, [&](int i, int k) { return n(i) * n(k); }), Fk = F;
  Fk.t.clear();
  for (double* p : F.t) Fk.t.push_back(Fk.data.data() + (p - F.data.data()));
  auto Rc = R.c();
  auto Dc = D.c();
  // Fock and density blocks follow A, the tables follow Bp, so the routine has to match entries of
  // two patterns.
  qm_F6Kn(F.t.data(), Dc.data(), Rc.data(), off.data(), A.cols.data(), Bp.cols.data(), A.rs.data(), Bp.rs.data(), kN);
  // Here a single pattern indexes everything. That works because the six entries of Bp are the
  // first six of A in the same order, so the block pointers of A fit; the atom count of 3 leaves
  // out the empty row.
  qm_F6K(Fk.t.data(), Dc.data(), kR4, kZ4, b, Bp.cols.data(), Bp.rs.data(), 3);
  for (int i = 0; i < kN; ++i)
    for (int j = A.rs[i]; j < A.rs[i + 1]; ++j)
      for (int q = 0; q < n(i) * n(A.cols[j]); ++q) {
        // Pairs with atom 3 have no table and one-centre blocks take no part, so both must remain
        // exactly zero.
        if (i == 3 || A.cols[j] == i) {
          EXPECT_EQ(F.t[j][q], 0.0);
        }
        EXPECT_NEAR(F.t[j][q], Fk.t[j][q], 1e-15);
      }
}

}  // namespace
}  // namespace qv::dispersion_n_test
