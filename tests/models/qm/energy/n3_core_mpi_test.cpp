// The QM_N3 core matrix over 1, 2 and 3 processes: the set-2 correction
// against its sum written out (pair blocks only, no set-2 function changes
// nothing), and the whole core (H, H1, p0, d6, w, E0) against the same
// terms built here on one process over the whole g list and all pairs, with
// the r^-6 blocks stored or recomputed; the field terms against closed
// forms (-E . X on the diagonal, unchanged off-atom blocks, E0 shifted by
// the reference electrons at the atoms, the dipole parts unchanged by a
// translation and linear in the field).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/energy/n3/n3_core.hpp"
#include "models/qm/energy/n3/n3_setup.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/fock/dispersion_n.hpp"
#include "models/qm/fock/one_electron_n.hpp"
#include "models/qm/fock/tensor_stores_n.hpp"
#include "models/qm/sparse/sparse_layout.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv::n3_core_mpi_test {
namespace {

using dvec = std::vector<double>;

// Reads the room through the first call and makes the second, with 16 * 2^20, only when that room
// is below 2^20, so a process that already has enough adds nothing.
void arena() {
  uint64_t room = 0;
  memm(&room, 0, 'm');
  if (room < (uint64_t{1} << 20)) memm(nullptr, uint64_t{16} << 20, 0);
}

// The fixed seed gives every process the same A2, v and H before the shared call. The expected sum
// is then written out and compared on the master.
TEST(QmN3CoreMpi, SetTwoCorrectionInThePairBlocks) {
  arena();
  // Offsets of unequal atoms, so a mix-up of row and column widths would show. Function 4 is the
  // whole of atom 1, and functions 5 to 8 belong to atom 2.
  const std::vector<int32_t> off = {0, 4, 5, 9, 10};  // atoms of 4, 1, 4 and 1 functions
  const int n = 4, N = 10, N2 = 6;
  std::mt19937 g(23);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  dvec A2(N * N2), v(N2), H(N * (N + 1) / 2);
  for (double& a : A2) a = u(g);
  for (double& x : v) x = u(g);
  for (double& h : H) h = u(g);
  const dvec H0 = H;
  qm_n3_H2(H.data(), A2.data(), v.data(), off.data(), N, N2, n);
  // Atom whose offset range holds function i: for i = 4, off[1] = 4 is passed and off[2] = 5 stops
  // the walk, giving 1. Needs i < N, or the walk leaves the table.
  auto atom = [&](int i) {
    int a = 0;
    while (off[a + 1] <= i) ++a;
    return a;
  };
  if (master)
    for (int i = 0; i < N; ++i)
      for (int j = 0; j <= i; ++j) {
        // Stays zero when both functions sit on one atom, so those elements must come back
        // unchanged: i = 3, j = 0 (packed index 6) is within atom 0, while i = 4, j = 0 (index 10)
        // takes the sum.
        double x = 0.0;
        if (atom(i) != atom(j))
          for (int k = 0; k < N2; ++k) x += A2[i * N2 + k] * v[k] * A2[j * N2 + k];
        EXPECT_NEAR(H[i * (i + 1) / 2 + j], H0[i * (i + 1) / 2 + j] + x, 1e-14) << i << " " << j;
      }
  dvec H1 = H0;
  // A2 and v still hold non-zero numbers here, so a call that used them despite the zero count
  // would break the exact equality below.
  qm_n3_H2(H1.data(), A2.data(), v.data(), off.data(), N, 0, n);
  if (master) {
    EXPECT_EQ(H1, H0);
  }
}

class QmN3CoreTermsMpi : public test::RandomSet {};

// Lower triangle (j <= i) of a list, or every pair j <= i (l null).
QmN2Pattern lower(const QmN2Pattern* l, int n) {
  // Columns come out ascending and without repeats whatever the order inside l, since j drives the
  // loop and the row of l is merely searched. With l null, row i gets i + 1 entries, so n = 10
  // gives 55.
  QmN2Pattern o;
  o.rows.assign(n + 1, 0);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j <= i; ++j) {
      bool has = !l;
      if (l)
        for (int e = l->rows[i]; e < l->rows[i + 1]; ++e) has = has || l->cols[e] == j;
      if (has) o.cols.push_back(j);
    }
    o.rows[i + 1] = static_cast<int32_t>(o.cols.size());
  }
  return o;
}

// Row-major rows x cols table of a one-process matrix (mirror: symmetric).
dvec dense(const SparseBlockMatrix* M, const int32_t* ro, const int32_t* co, int n, int R, int C, bool mirror) {
  dvec A(static_cast<size_t>(R) * C, 0.0);
  for (int i = 0; i < n; ++i)
    for (int e = M->row_start[i]; e < M->row_start[i + 1]; ++e) {
      // w is the column width of this block, which is stored row-major on its own; the offsets ro
      // and co place it in the full table.
      const int k = M->col_list[e], w = co[k + 1] - co[k];
      for (int p = ro[i]; p < ro[i + 1]; ++p)
        for (int q = co[k]; q < co[k + 1]; ++q) {
          const double v = M->table[e][(p - ro[i]) * w + q - co[k]];
          A[p * C + q] = v;
          // Needs R == C and the same offsets for rows and columns. In a diagonal block (p, q) and
          // (q, p) are both visited, and the later visit, the one with the larger row, sets both,
          // so the lower triangle wins.
          if (mirror) A[q * C + p] = v;
        }
    }
  return A;
}

// Builds the reference from complete lists with plain dense sums, then compares the distributed
// result with it. The asserts on N1, N2, d6max and x2max keep the comparison from passing on empty
// or vanishing terms.
TEST_F(QmN3CoreTermsMpi, EqualsTheTermsOverTheWholeListsOnOneProcess) {
  char* qd = make("m 1 K 0 fo 0", true);  // every "r0" 3 bohr
  const int n = 10;
  std::vector<int32_t> Z(n);
  dvec xyz;
  for (int a = 0; a < n; ++a) {
    Z[a] = a % 3 == 0 ? 8 : a % 3 == 1 ? 1 : 6;
    xyz.insert(xyz.end(), {2.1 * a, 0.8 * std::sin(1.1 * a), 0.5 * std::cos(0.7 * a)});
  }
  QmN3Setup s;
  const bool quiet = master && !std::getenv("QV_SHOW");
  if (quiet) testing::internal::CaptureStdout();
  qm_n3_setup(&s, xyz.data(), Z.data(), qd, n, 0, 1, 1);
  if (quiet) testing::internal::GetCapturedStdout();
  const int N = s.N, N1 = s.N1, N2 = s.N2;
  ASSERT_GT(N1, 0);
  ASSERT_GT(N2, 0);
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data(), *o2 = s.off2.data();
  std::vector<int> atom(N);
  for (int i = 0; i < n; ++i)
    for (int p = o0[i]; p < o0[i + 1]; ++p) atom[p] = i;

  // One process over the whole lists.
  const QmN2Pattern hl = lower(&s.g, n), kl = lower(nullptr, n);
  // Without such pairs the r^-6 and E0 terms, which run over kl, could not be told from sums cut
  // off at the g list.
  ASSERT_LT(hl.count(), kl.count());  // some pairs lie beyond the g list
  SparseBlockMatrix* Hw = qm_n2_matrix(hl, o0, n);
  // The argument before n goes with the column set of the blocks: 0 with o0, 1 with o1 and -1 with
  // o2.
  qm_Hn(Hw->table, xyz.data(), Z.data(), qd, hl.cols.data(), hl.rows.data(), 0, n);
  qm_Vn(Hw->table, xyz.data(), Z.data(), qd, hl.cols.data(), hl.rows.data(), s.g.cols.data(), s.g.rows.data(), 0, n);
  // Takes the full g list, not its lower half: rows are set 0 and columns set 2, so block (i, k)
  // does not give block (k, i). The same holds for Yw, and neither is mirrored in dense().
  SparseBlockMatrix* Cw = qm_n2_matrix(s.g, o0, n, o2);
  qm_Hn(Cw->table, xyz.data(), Z.data(), qd, s.g.cols.data(), s.g.rows.data(), -1, n);
  SparseBlockMatrix* Yw = qm_n2_matrix(s.g, o0, n, o1);
  qm_Hn(Yw->table, xyz.data(), Z.data(), qd, s.g.cols.data(), s.g.rows.data(), 1, n);
  qm_Vn(Yw->table, xyz.data(), Z.data(), qd, s.g.cols.data(), s.g.rows.data(), s.g.cols.data(), s.g.rows.data(), 1,
        n);
  SparseBlockMatrix* Rw = qm_n2_matrix(kl, o0, n);
  qm_R6n(Rw->table, xyz.data(), Z.data(), qd, kl.cols.data(), kl.rows.data(), n, 1);
  const dvec Hd = dense(Hw, o0, o0, n, N, N, true), Cd = dense(Cw, o0, o2, n, N, N2, false),
             H1r = dense(Yw, o0, o1, n, N, N1, false);
  dvec s2(N2), p0r(N), wr(N + N1), d6r(N, 0.0);
  qm_fs(s2.data(), Z.data(), qd, n);
  qm_d0(p0r.data(), Z.data(), qd, n);
  qm_f0(wr.data(), Z.data(), qd, n);
  qm_F6J0n(d6r.data(), p0r.data(), Rw->table, o0, kl.cols.data(), kl.rows.data(), n);
  double e = 0.0;
  qm_E0n(&e, xyz.data(), Z.data(), qd, kl.cols.data(), kl.rows.data(), s.g.cols.data(), s.g.rows.data(), n);
  double d6max = 0.0;
  for (int p = 0; p < N; ++p) {
    // The diagonal of Hr takes d6r in full, while the constant loses half its product with p0: d6r
    // = 0.2 and p0r = 1.5 lower e by 0.15.
    e -= 0.5 * d6r[p] * p0r[p];
    d6max = std::fmax(d6max, std::fabs(d6r[p]));
  }
  ASSERT_GT(d6max, 1e-6);
  dvec Hr(static_cast<size_t>(N) * (N + 1) / 2);
  double x2max = 0.0;
  for (int p = 0; p < N; ++p)
    for (int q = 0; q <= p; ++q) {
      // Same rule as in the set-2 test above, with Cd in place of A2 and s2 in place of v: pairs
      // on one atom get no correction.
      double c = 0.0;
      if (atom[p] != atom[q])
        for (int t = 0; t < N2; ++t) c += Cd[p * N2 + t] * s2[t] * Cd[q * N2 + t];
      x2max = std::fmax(x2max, std::fabs(c));
      Hr[p * (p + 1) / 2 + q] = Hd[p * N + q] + c + (p == q ? d6r[p] : 0.0);
    }
  ASSERT_GT(x2max, 1e-6);

  // The distributed build, with the r^-6 blocks of this process's k share
  // stored and recomputed.
  for (int stored : {1, 0}) {
    SparseBlockMatrix* R6 = qm_n2_matrix(s.k, o0, n);
    qm_R6n(R6->table, xyz.data(), Z.data(), qd, s.k.cols.data(), s.k.rows.data(), n, 1);
    // The -1 fill exposes entries of p0 and d6 that the call fails to write, and fresh vectors
    // keep the stored pass from feeding the recomputed one.
    dvec H(Hr.size(), 0.0), H1(static_cast<size_t>(N) * N1, 0.0), p0(N, -1.0), d6(N, -1.0), w(N + N1, 0.0);
    double E0 = 0.0;
    qm_n3_core(H.data(), H1.data(), p0.data(), d6.data(), w.data(), &E0, stored ? R6->table : nullptr, xyz.data(),
               Z.data(), qd, s);
    // Checked on every process, whereas the other results are compared on the master alone.
    EXPECT_EQ(p0, p0r);
    if (master) {
      double dh = 0.0, dh1 = 0.0, dd = 0.0;
      for (size_t p = 0; p < Hr.size(); ++p) dh = std::fmax(dh, std::fabs(H[p] - Hr[p]));
      for (size_t p = 0; p < H1r.size(); ++p) dh1 = std::fmax(dh1, std::fabs(H1[p] - H1r[p]));
      for (int p = 0; p < N; ++p) dd = std::fmax(dd, std::fabs(d6[p] - d6r[p]));
      EXPECT_LT(dh, 1e-12) << stored;
      EXPECT_LT(dh1, 1e-12) << stored;
      // Relative to the largest d6, which may be far below 1. The E0 bound scales with |e| but not
      // below 1: |e| = 50 allows 5e-11, |e| = 0.3 allows 1e-12.
      EXPECT_LT(dd, 1e-12 * d6max) << stored;
      EXPECT_EQ(w, wr);
      EXPECT_NEAR(E0, e, 1e-12 * std::fmax(1.0, std::fabs(e))) << stored;
    }
    arena_free(R6);
  }
  arena_free(Hw);
  arena_free(qd);
}

// Starts from random H, H1 and a constant E0, so what the field adds is the difference from those
// starts. The checks run on every process, so each must hold the complete result.
TEST_F(QmN3CoreTermsMpi, FieldTermsInTheAtomBlocks) {
  char* qd = make("m 1 K 0 fo 0", true);
  const int n = 5;
  std::vector<int32_t> Z = {8, 1, 6, 1, 8};
  dvec xyz;
  for (int a = 0; a < n; ++a) xyz.insert(xyz.end(), {1.7 * a, 0.6 * std::sin(1.3 * a), 0.4 * std::cos(0.9 * a)});
  QmN3Setup s;
  const bool quiet = master && !std::getenv("QV_SHOW");
  if (quiet) testing::internal::CaptureStdout();
  qm_n3_setup(&s, xyz.data(), Z.data(), qd, n, 0, 1, 1);
  if (quiet) testing::internal::GetCapturedStdout();
  const int N = s.N, N1 = s.N1;
  ASSERT_GT(N1, 0);
  const int32_t *o0 = s.off0.data(), *o1 = s.off1.data();
  dvec p0(N);
  qm_d0(p0.data(), Z.data(), qd, n);
  std::mt19937 g(31);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  dvec H0(static_cast<size_t>(N) * (N + 1) / 2), Y0(static_cast<size_t>(N) * N1);
  for (double& h : H0) h = u(g);
  for (double& y : Y0) y = u(g);
  const double E00 = 0.25;
  struct Out {
    dvec H, H1;
    double E0;
  };
  auto run = [&](const double* E, const dvec& X) {
    // Fresh copies per call, so the runs do not accumulate and can be subtracted from the same H0,
    // Y0 and E00.
    Out o{H0, Y0, E00};
    qm_n3_field(o.H.data(), o.H1.data(), &o.E0, p0.data(), E, X.data(), Z.data(), qd, s);
    return o;
  };
  auto at = [&](int p) {
    int a = 0;
    while (o0[a + 1] <= p) ++a;
    return a;
  };
  // E2 is exactly twice E, which the linearity check on H1 relies on.
  const double zero[3] = {0.0, 0.0, 0.0}, E[3] = {0.01, -0.02, 0.015}, E2[3] = {0.02, -0.04, 0.03};
  const Out z = run(zero, xyz);
  EXPECT_EQ(z.H, H0);
  EXPECT_EQ(z.H1, Y0);
  EXPECT_EQ(z.E0, E00);

  const double t[3] = {0.7, -1.1, 0.4};
  dvec moved = xyz;
  for (int a = 0; a < n; ++a)
    for (int c = 0; c < 3; ++c) moved[3 * a + c] += t[c];
  const Out f = run(E, xyz), m = run(E, moved), f2 = run(E2, xyz);
  double shift = 0.0;
  for (int p = 0; p < N; ++p) {
    const int a = at(p);
    double ex = 0.0;
    for (int c = 0; c < 3; ++c) ex += E[c] * xyz[3 * a + c];
    // The constant rises by p0 times E . X while the diagonal of H falls by E . X, so the two
    // cancel when the populations equal p0.
    shift += p0[p] * ex;
    for (int q = 0; q <= p; ++q) {
      const size_t pq = static_cast<size_t>(p) * (p + 1) / 2 + q;
      const double d = f.H[pq] - H0[pq], dm = m.H[pq] - H0[pq];
      if (at(q) != a) {
        EXPECT_EQ(d, 0.0) << p << " " << q;
        continue;
      }
      if (p == q) {
        EXPECT_NEAR(d, -ex, 1e-14) << p;
        // The translation adds the same amount to every diagonal element: E . t = 0.007 + 0.022 +
        // 0.006, so each drops by a further 0.035. Other elements within an atom must not depend
        // on the origin.
        EXPECT_NEAR(dm - d, -(E[0] * t[0] + E[1] * t[1] + E[2] * t[2]), 1e-14) << p;
      } else {
        EXPECT_NEAR(dm, d, 1e-14) << p << " " << q;
      }
    }
  }
  EXPECT_NEAR(f.E0 - E00, shift, 1e-13);
  double y = 0.0;
  for (int p = 0; p < N; ++p)
    for (int b = 0; b < N1; ++b) {
      const size_t pb = static_cast<size_t>(p) * N1 + b;
      const double d = f.H1[pb] - Y0[pb];
      // An atom without set-1 functions repeats its offset in o1, and the <= steps over it to the
      // atom that really owns b.
      int ab = 0;
      while (o1[ab + 1] <= b) ++ab;
      if (ab != at(p)) {
        EXPECT_EQ(d, 0.0) << p << " " << b;
      }
      EXPECT_NEAR(m.H1[pb] - Y0[pb], d, 1e-14) << p << " " << b;
      EXPECT_NEAR(f2.H1[pb] - Y0[pb], 2.0 * d, 1e-14) << p << " " << b;
      y = std::fmax(y, std::fabs(d));
    }
  EXPECT_GT(y, 1e-4);  // set 1 reaches the set-0 functions through the dipole
  arena_free(qd);
}

}  // namespace
}  // namespace qv::n3_core_mpi_test
