// The stored tensors over a process's pattern: the streams of the whole
// lower triangle against the single-process term-0, term-1 and r^-6 stores,
// the owned-atom stores against the diagonal entries on 1, 2 and 3
// processes, and the gradients of the contractions with fixed product
// blocks against central differences, for both range signs.
#include "models/qm/fock/tensor_stores_n.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/energy_terms/tensor_stores_1p.hpp"
#include "runtime/process.hpp"

namespace qv::tensor_stores_n_test {
namespace {

using test::kR4;
using test::kZ4;
using ivec = std::vector<int32_t>;
using dvec = std::vector<double>;

constexpr int kN = 4;

// Number of index pairs in a lower triangle of x rows, and equally the packed offset of row x. It
// is applied twice for pairs of pairs: t64(4) = 10 pairs, t64(10) = 55 pair products.
int64_t t64(int64_t x) { return x * (x + 1) / 2; }

// Row i lists columns 0 to i, so entry (i, k) sits at t64(i) + k and the diagonal entry comes
// last. The near pattern is the full square, with every atom in each row.
struct Lower {
  ivec cols, rs{0}, near_cols, near_rs{0};
  Lower() {
    for (int i = 0; i < kN; ++i) {
      for (int k = 0; k <= i; ++k) cols.push_back(k);
      rs.push_back(static_cast<int32_t>(cols.size()));
      for (int k = 0; k < kN; ++k) near_cols.push_back(k);
      near_rs.push_back(static_cast<int32_t>(near_cols.size()));
    }
  }
};

struct QmStoredTensors : test::RandomSet {
  int n0(const char* b, int a) { return (L(b, a, 0) + 1) * (L(b, a, 0) + 1); }
  int m1(const char* b, int a) { return L(b, a, 1) < 0 ? 0 : (L(b, a, 1) + 1) * (L(b, a, 1) + 1); }
  int L(const char* b, int a, int s) { return qmp::lset(b, qmp::type_of(b, kZ4[a]), s); }
  // Block sizes of entry (i, k) of each kind (0, 1, 6: r^-6).
  int64_t size(const char* b, int i, int k, int kind) {
    // The r^-6 block is a full rectangle even on the diagonal, whereas the kind-0 diagonal block
    // is packed. With 4 functions on both atoms, kind 0 takes 55 elements for k == i and 10 * 10 =
    // 100 otherwise.
    if (kind == 6) return n0(b, i) * n0(b, k);
    if (kind == 0) return k == i ? t64(t64(n0(b, i))) : t64(n0(b, i)) * t64(n0(b, k));
    if (k == i) return int64_t{m1(b, i)} * n0(b, i) * t64(n0(b, i));
    // Two parts in a fixed order, first the one with the set-1 functions of k, then that of i. For
    // k == i they coincide and are stored once. weights() relies on the same order.
    return int64_t{m1(b, k)} * n0(b, k) * t64(n0(b, i)) + int64_t{m1(b, i)} * n0(b, i) * t64(n0(b, k));
  }
  // How often each packed element occurs in the full four-index tensor.
  dvec weights(const char* b, const Lower& P, int kind) {
    // Finds the row a with t64(a) <= pair < t64(a + 1). Pair 4 is (2, 1) and counts 2; pair 5 is
    // (2, 2) and counts 1.
    auto w = [](int pair) {  // 2 for a pair of two different functions
      int a = 0;
      while (t64(a + 1) <= pair) ++a;
      return pair - t64(a) == a ? 1.0 : 2.0;
    };
    dvec m;
    for (int i = 0; i < kN; ++i)
      for (int j = P.rs[i]; j < P.rs[i + 1]; ++j) {
        const int k = P.cols[j];
        if (kind == 6) {
          m.insert(m.end(), size(b, i, k, 6), 1.0);
        } else if (kind == 0 && k == i) {
          // Pairs p and q share one atom here, so only q <= p is stored and an unequal couple
          // counts twice more. For 4 functions the weights add up to 4^4 = 256.
          const int e = static_cast<int>(t64(n0(b, i)));
          for (int p = 0; p < e; ++p)
            for (int q = 0; q <= p; ++q) m.push_back(w(p) * w(q) * (p == q ? 1.0 : 2.0));
        } else if (kind == 0) {
          // The pair on i is the slow index and the pair on k the fast one.
          const int ek = static_cast<int>(t64(n0(b, k))), ei = static_cast<int>(t64(n0(b, i)));
          for (int q = 0; q < ei; ++q)
            for (int p = 0; p < ek; ++p) m.push_back(w(p) * w(q));
        } else {
          // The set-1 by set-0 product on x runs fastest and has no symmetry, so a whole run
          // shares the weight of its pair q on y.
          auto ijjj = [&](int x, int y) {
            const int e = static_cast<int>(t64(n0(b, y)));
            for (int q = 0; q < e; ++q) m.insert(m.end(), int64_t{m1(b, x)} * n0(b, x), w(q));
          };
          if (k == i) {
            ijjj(i, i);
          } else {
            ijjj(k, i);
            ijjj(i, k);
          }
        }
      }
    return m;
  }
  // Lays all blocks end to end in one buffer and hands the kernel a pointer per entry, in the
  // order of P.cols. The table points into the returned vector, whose elements stay in place when
  // it is returned, so the caller must keep that vector alive while using the table.
  dvec stream(const char* b, const Lower& P, const double* X, int kind, int sign, std::vector<double*>* table) {
    int64_t total = 0;
    for (int i = 0; i < kN; ++i)
      for (int j = P.rs[i]; j < P.rs[i + 1]; ++j) total += size(b, i, P.cols[j], kind);
    // The filler is nonzero so that an element the kernel leaves unwritten shows up against the
    // reference.
    dvec data(total, -7.0);
    std::vector<double*> t;
    int64_t at = 0;
    for (int i = 0; i < kN; ++i)
      for (int j = P.rs[i]; j < P.rs[i + 1]; ++j) {
        t.push_back(data.data() + at);
        at += size(b, i, P.cols[j], kind);
      }
    if (kind == 6)
      qm_R6n(t.data(), X, kZ4, b, P.cols.data(), P.rs.data(), kN, sign);
    else
      qm_Rn(t.data(), X, kZ4, b, P.cols.data(), P.rs.data(), P.near_cols.data(), P.near_rs.data(), kind, kN, sign);
    if (table) *table = t;
    return data;
  }
};

TEST_F(QmStoredTensors, StreamsEqualSingleProcessStores) {
  char* b = make("m 1 0 0 0", false);
  ASSERT_EQ(qmp::geti(b, qmp::kTwoCentre) & 12, 0);  // no further pair blocks in the single-process store
  const Lower P;
  const dvec R0 = stream(b, P, kR4, 0, 1, nullptr), R1 = stream(b, P, kR4, 1, 1, nullptr);
  dvec ref0(R0.size() + 16, 0.0), ref1(R1.size() + 16, 0.0);
  // The returned count checks the total length, the loops below the element order and values.
  EXPECT_EQ(qm_R0n_1p(ref0.data(), nullptr, kR4, kZ4, b, kN, 0), static_cast<int>(R0.size()));
  qm_R1n_1p(ref1.data(), kR4, kZ4, b, kN, 1, 0);
  for (size_t q = 0; q < R0.size(); ++q) EXPECT_NEAR(R0[q], ref0[q], 1e-13) << q;
  for (size_t q = 0; q < R1.size(); ++q) EXPECT_NEAR(R1[q], ref1[q], 1e-13) << q;
  int N = 0;
  ivec off(kN + 1, 0);
  // off[a] is the first function of atom a, and N ends as the number of all functions, which sizes
  // the packed triangle G6.
  for (int a = 0; a < kN; ++a) off[a + 1] = N += n0(b, a);
  dvec G6(t64(N), 0.0);
  qm_R6n_1p(G6.data(), kR4, kZ4, b, kN);
  std::vector<double*> t6;
  const dvec R6 = stream(b, P, kR4, 6, 1, &t6);
  for (int i = 0; i < kN; ++i)
    for (int j = P.rs[i]; j < P.rs[i + 1]; ++j) {
      const int k = P.cols[j];
      for (int q = 0; q < n0(b, i); ++q)
        for (int p = 0; p < n0(b, k); ++p) {
          const int r = off[i] + q, c = off[k] + p;
          // A diagonal block holds both triangles but G6 only the lower one, so for p > q the row
          // and column are exchanged before packing.
          EXPECT_NEAR(t6[j][q * n0(b, k) + p], G6[r >= c ? t64(r) + c : t64(c) + r], 1e-14);
        }
    }
  arena_free(b);
}

// Owned one-centre stores equal the diagonal entries; an atom of another
// process keeps its block untouched.
TEST_F(QmStoredTensors, OwnedAtomStores) {
  char* b = make("m 1 0 0 0", false);
  const Lower P;
  std::vector<double*> t0, t1;
  // R0 and R1 must outlive the loops because t0 and t1 point into them.
  const dvec R0 = stream(b, P, kR4, 0, 1, &t0), R1 = stream(b, P, kR4, 1, 1, &t1);
  for (int nproc = 1; nproc <= 3; ++nproc) {
    // Each process is played in turn by setting the globals Nproc and Iproc, which have to be
    // restored afterwards or later tests would run as another process.
    Nproc = nproc;
    // The owners are {0, 0, 0, 0}, {0, 1, 0, 0} and {0, 2, 1, 0} for 1, 2 and 3 processes, so
    // every process has an atom.
    const ivec owner = {0, (nproc - 1), nproc > 2 ? 1 : 0, 0};
    for (int p = 0; p < nproc; ++p) {
      Iproc = p;
      std::vector<dvec> a0(kN), a1(kN);
      std::vector<double*> p0(kN), p1(kN);
      for (int a = 0; a < kN; ++a) {
        a0[a].assign(size(b, a, a, 0), 5.0);
        a1[a].assign(size(b, a, a, 1), 5.0);
        p0[a] = a0[a].data();
        p1[a] = a1[a].data();
      }
      // The return value is kN on each process, however few atoms it owns.
      EXPECT_EQ(qm_R0a(p0.data(), kR4, kZ4, b, owner.data(), P.near_cols.data(), P.near_rs.data(), kN), kN);
      qm_R1a(p1.data(), kR4, kZ4, b, owner.data(), kN);
      for (int a = 0; a < kN; ++a) {
        const int j = P.rs[a + 1] - 1;  // the diagonal entry ends row a
        // Equality is exact: an owned block must match the stream bit for bit, and any other must
        // keep its filler 5.0.
        for (size_t q = 0; q < a0[a].size(); ++q) EXPECT_EQ(a0[a][q], owner[a] == p ? t0[j][q] : 5.0);
        for (size_t q = 0; q < a1[a].size(); ++q) EXPECT_EQ(a1[a][q], owner[a] == p ? t1[j][q] : 5.0);
      }
    }
  }
  Iproc = 0;
  Nproc = 1;
  arena_free(b);
}

// Gradients of sum over entries of tensor . product (fixed products),
// summed over the shares of 3 processes for the owned-atom form.
TEST_F(QmStoredTensors, GradientsAgainstDifferences) {
  char* b = make("m 1 0 0 0", false);
  const Lower P;
  for (int kind : {0, 1, 6})
    for (int sign : {1, -1}) {
      std::vector<double*> t;
      const dvec ref = stream(b, P, kR4, kind, sign, &t);
      dvec prod(ref.size());
      for (size_t q = 0; q < prod.size(); ++q) prod[q] = std::sin(0.3 + 0.61 * q);
      std::vector<const double*> pt;
      // The products use the layout of the stream, so each block pointer is carried over by its
      // offset from the first block.
      for (double* p : t) pt.push_back(prod.data() + (p - t[0]));
      const dvec mult = weights(b, P, kind);
      // Only the tensor is rebuilt at X while the products stay fixed, so the differences contain
      // no product derivative. The multiplicities make up for each packed element being stored
      // once.
      auto value = [&](const double* X) {
        const dvec R = stream(b, P, X, kind, sign, nullptr);
        double e = 0;
        for (size_t q = 0; q < R.size(); ++q) e += R[q] * prod[q] * mult[q];
        return e;
      };
      dvec g(3 * kN, 0.0);
      if (kind == 6)
        qm_R6xn(g.data(), pt.data(), kR4, kZ4, b, P.cols.data(), P.rs.data(), kN, sign);
      else
        qm_Rxn(g.data(), pt.data(), kR4, kZ4, b, P.cols.data(), P.rs.data(), P.near_cols.data(), P.near_rs.data(), kind,
               kN, sign);
      // Shifting the whole molecule leaves the value unchanged, so the gradient must cancel over
      // the atoms along x, y and z separately.
      double sum[3] = {0, 0, 0};
      for (int q = 0; q < 3 * kN; ++q) sum[q % 3] += g[q];
      for (double v : sum) EXPECT_NEAR(v, 0.0, 1e-11) << kind;
      for (int q = 0; q < 3 * kN; ++q) {
        double xp[3 * kN], xm[3 * kN];
        for (int r = 0; r < 3 * kN; ++r) xp[r] = xm[r] = kR4[r];
        xp[q] += 1e-4;
        xm[q] -= 1e-4;
        const double d = (value(xp) - value(xm)) / 2e-4;
        // The tolerance is relative for large derivatives and absolute below 1, where a relative
        // bound would be too strict for the difference quotient.
        EXPECT_NEAR(g[q], d, 1e-7 * std::max(1.0, std::fabs(d))) << kind << " " << sign << " " << q;
      }
    }
  arena_free(b);
}

}  // namespace
}  // namespace qv::tensor_stores_n_test
