// The hybrid-orbital set-up over 1, 2 and 3 processes. A chain of H, C and
// O atoms whose ends lie beyond every radius: the pair list equals the pairs
// counted here by distance, every process holds whole domains, every pair
// has one owner (the owner of its domain pair, one of the two processes of
// its domains, the mirror alike) and G and M of all processes together
// cover the lower and the full list once. On four compact atoms (every pair
// within the radii) the fixed terms summed or gathered over the processes
// equal the single-process energy and matrices.
#include "models/qm/energy/n2b/n2b_setup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/blocks/zeroth_order_blocks.hpp"
#include "models/qm/energy_terms/one_electron_1p.hpp"
#include "models/qm/energy/pairs/pair_shares.hpp"
#include "models/qm/energy_terms/random_set.hpp"
#include "models/qm/energy_terms/zeroth_order_1p.hpp"
#include "models/qm/fock/dispersion_n.hpp"
#include "models/qm/fock/multipole_terms_n.hpp"
#include "models/qm/fock/tensor_stores_n.hpp"
#include "models/qm/parameters/records.hpp"
#include "models/qm/sparse/sparse_layout.hpp"

namespace qv {
namespace {

using ivec = std::vector<int32_t>;

class QmN2bSetupMpi : public test::RandomSet {};

ivec coverage(const QmN2Pattern& p, int n) {
  ivec m(static_cast<size_t>(n) * n, 0);
  for (int i = 0; i < n; ++i)
    for (int k = p.rows[i]; k < p.rows[i + 1]; ++k) ++m[static_cast<size_t>(i) * n + p.cols[k]];
  mpi_message(m.data(), static_cast<int64_t>(m.size()), kMsgInt32, 0, '+');
  mpi_message(m.data(), static_cast<int64_t>(m.size()), kMsgInt32, 0, 'b');
  return m;
}

int entry(const QmN2Pattern& p, int i, int k) {
  for (int e = p.rows[i]; e < p.rows[i + 1]; ++e)
    if (p.cols[e] == k) return e;
  return -1;
}

qm_rec::QmControl controls(int32_t mc) {
  qm_rec::QmControl ctrl{};
  ctrl.cut[0] = 0x1p-20, ctrl.cut[1] = 0.0;
  ctrl.bond[0] = 0.5, ctrl.bond[1] = 0.015625;
  ctrl.nb = 16, ctrl.option[0] = -1, ctrl.mc = mc;
  return ctrl;
}

TEST_F(QmN2bSetupMpi, DivisionPairListOwnersAndOwnedPatterns) {
  char* qd = make("m 1 0 0 0", false);  // every "r0" 3 bohr
  const int n = 14;
  ivec Z(n);
  std::vector<double> xyz;
  for (int a = 0; a < n; ++a) {
    Z[a] = a % 3 == 0 ? 8 : a % 3 == 1 ? 1 : 6;
    xyz.insert(xyz.end(), {1.9 * a, 0.8 * std::sin(1.1 * a), 0.5 * std::cos(0.7 * a)});
  }
  const qm_rec::QmControl ctrl = controls(5);
  QmN2bSetup s;
  if (master) testing::internal::CaptureStdout();
  qm_n2b_setup(&s, "QM_N2B", xyz.data(), Z.data(), qd, ctrl, n, 1, 1);
  const std::string out = master ? testing::internal::GetCapturedStdout() : std::string();

  // 5 O and 4 C of four set-0 functions, 5 H of one; charge 1 takes one
  // electron, so the 2 No electrons are Ne - 1 rounded down to even.
  EXPECT_EQ(s.N, 9 * 4 + 5);
  EXPECT_EQ(s.nt, 9 * (16 - 4) / 2);
  EXPECT_EQ(s.Na, s.Nb);
  EXPECT_EQ(2 * s.Nb, (qm_Ne0(Z.data(), qd, n) - 1) / 2 * 2);
  EXPECT_EQ(s.per_process, ((s.N + Nproc - 1) / Nproc + 4) / 5);
  EXPECT_EQ(s.nd, Nproc * s.per_process);
  EXPECT_EQ(s.option, 1);  // a negative option counts as 1

  // Pair list by distance (r0 sums 6 bohr), the same on every process.
  int nrr = 0, far = 0;
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) {
      double r2 = 0;
      for (int c = 0; c < 3; ++c) r2 += (xyz[3 * i + c] - xyz[3 * k + c]) * (xyz[3 * i + c] - xyz[3 * k + c]);
      EXPECT_EQ(entry(s.rr, i, k) >= 0, r2 < 36.0) << i << " " << k;
      nrr += r2 < 36.0, far += r2 >= 36.0;
    }
  ASSERT_GT(far, 0);
  for (ivec* v : {&s.rr.cols, &s.rr.rows, &s.bb.cols, &s.orr, &s.process, &s.order}) {
    ivec c = *v;
    mpi_message(c.data(), static_cast<int64_t>(c.size()), kMsgInt32, 0, 'b');
    EXPECT_EQ(c, *v);
  }

  // Processes hold contiguous runs of their own order, domains contiguous
  // runs inside them.
  EXPECT_EQ(s.pstart[Nproc], n);
  for (int p = 0; p < Nproc; ++p)
    for (int q = s.pstart[p]; q < s.pstart[p + 1]; ++q) EXPECT_EQ(s.process[s.porder[q]], p);
  for (int d = 0; d < s.nd; ++d) {
    EXPECT_EQ(s.dproc[d], d / s.per_process);
    EXPECT_GE(s.dstart[d], s.pstart[s.dproc[d]]);
    EXPECT_LE(s.dstart[d + 1], s.pstart[s.dproc[d] + 1]);
    for (int q = s.dstart[d]; q < s.dstart[d + 1]; ++q) {
      EXPECT_EQ(s.domain[s.order[q]], d);
      EXPECT_EQ(s.process[s.order[q]], s.dproc[d]);
    }
  }

  for (int i = 0; i < n; ++i)
    for (int e = s.rr.rows[i]; e < s.rr.rows[i + 1]; ++e) {
      const int k = s.rr.cols[e], di = s.domain[i], dk = s.domain[k], o = s.orr[e];
      const int b = entry(s.bb, di, dk);
      ASSERT_GE(b, 0);
      EXPECT_EQ(o, s.obb[b]);
      EXPECT_TRUE(o == s.dproc[di] || o == s.dproc[dk]);
      EXPECT_EQ(o, s.orr[entry(s.rr, k, i)]);
    }
  const ivec g = coverage(s.G, n), m = coverage(s.M, n);
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < n; ++k) {
      const size_t at = static_cast<size_t>(i) * n + k;
      const bool in = entry(s.rr, i, k) >= 0;
      EXPECT_EQ(g[at], in && k <= i ? 1 : 0) << i << " " << k;
      EXPECT_EQ(m[at], in ? 1 : 0) << i << " " << k;
    }

  if (master) {
    const std::string lines = "\n SCF: No=" + std::to_string(s.Na) + "," + std::to_string(s.Nb) +
                              " N=" + std::to_string(s.N) + " N1=" + std::to_string(s.N1) + "\n m=5 n=" +
                              std::to_string(s.nd) + "\n bh=0.500000,0.015625 nb=16\n z=0x1p-20,0x1p-25\n";
    EXPECT_NE(out.find(lines), std::string::npos) << out;
    EXPECT_NE(out.find(" Nr=14 Nrr=" + std::to_string(nrr) + " nr=" + std::to_string(nrr / n) + "\n"),
              std::string::npos) << out;
    EXPECT_LT(out.find(" Nr=14"), out.find(" time: rr "));
    EXPECT_NE(out.find(" Nbb=" + std::to_string(s.bb.count()) + " nb=" + std::to_string(s.bb.count() / s.nd) +
                       "\n"),
              std::string::npos) << out;
  }
  arena_free(qd);
}

// Four compact atoms: every pair lies in the list, so the summed E0 is the
// single-process energy less the six-index one-centre term, H00 the
// single-process term-0 matrix less its three-centre corrections and H01
// the full set-0 x set-1 matrix, block by block over the owners.
TEST_F(QmN2bSetupMpi, FixedTermsEqualTheSingleProcessOnes) {
  char* qd = make("m 1 K 0 fo 0", true);
  const int n = 4;
  const ivec Z = {8, 1, 6, 1};
  const std::vector<double> xyz = {0.0, 0.0, 0.0, 0.0, 1.43, 1.1, 0.3, -2.1, 0.4, -1.2, -0.5, 2.6};
  const qm_rec::QmControl ctrl = controls(2);
  QmN2bSetup s;
  if (master) testing::internal::CaptureStdout();
  qm_n2b_setup(&s, "QM_N2B", xyz.data(), Z.data(), qd, ctrl, n, 0, 1);
  if (master) testing::internal::GetCapturedStdout();
  ASSERT_EQ(s.rr.count(), n * n);

  double ref;
  qm_E0_1p(&ref, xyz.data(), Z.data(), qd, n, 0);
  for (int a = 0; a < n; ++a) {
    const int t = qmp::type_of(qd, Z[a]);
    double e;
    ref -= qm_v0iiiiii(&e, reinterpret_cast<const double*>(qmp::row(qd, qmp::kind::ha, t)),
                       reinterpret_cast<const int32_t*>(qd + qmp::kElectrons + 16 * t), qmp::lset(qd, t, 0));
  }
  const int N0 = s.N, N1 = s.N1;
  std::vector<double> H0(static_cast<size_t>(N0) * (N0 + 1) / 2, 0.0), H3(H0.size(), 0.0);
  std::vector<double> H1(static_cast<size_t>(N0) * N1, 0.0);
  qm_H0n_1p(H0.data(), xyz.data(), Z.data(), qd, n, 0);
  qm_H0n_1p(H3.data(), xyz.data(), Z.data(), qd, n, -2);
  for (size_t q = 0; q < H0.size(); ++q) H0[q] -= H3[q];
  qm_H1n_1p(H1.data(), xyz.data(), Z.data(), qd, n, 1, 0);

  const double none[3] = {0.0, 0.0, 0.0};
  QmN2bFixed f;
  if (master) testing::internal::CaptureStdout();
  qm_n2b_fixed_terms(&f, s, none, xyz.data(), Z.data(), qd);
  if (master) {  // each stage's timer right after it, in stage order
    const std::string out = testing::internal::GetCapturedStdout();
    size_t at = 0;
    for (const char* stage : {" time: H0 ", " time: H  ", " time: R0 ", " time: E6 "}) {
      const size_t next = out.find(stage, at);
      EXPECT_NE(next, std::string::npos) << stage << out;
      at = next == std::string::npos ? at : next;
    }
  }
  const SparseBlockMatrix *H00 = f.H00, *H02 = f.H02, *H01 = f.H01;
  // The r^-6 potential of the reference occupations as one process forms
  // it: every near pair, then one domain holding every atom.
  std::vector<double> Z0(N0), a6(N0, 0.0), d6(n), v6(n, 0.0);
  qm_d0(Z0.data(), Z.data(), qd, n);
  qm_F6Js(a6.data(), Z0.data(), xyz.data(), Z.data(), qd, s.off0.data(), s.G.cols.data(), s.G.rows.data(), n);
  mpi_message(a6.data(), N0, kMsgDouble, 0, '+');
  {
    ivec lower_rows(n + 1), lower_cols, order(n), start = {0, n}, own = {Iproc};
    for (int i = 0; i < n; ++i) {
      order[i] = i;
      for (int k = 0; k <= i; ++k) lower_cols.push_back(k);
      lower_rows[i + 1] = static_cast<int32_t>(lower_cols.size());
    }
    std::vector<double> all(N0, 0.0);
    qm_F6Js(all.data(), Z0.data(), xyz.data(), Z.data(), qd, s.off0.data(), lower_cols.data(), lower_rows.data(), n);
    qm_d60n(d6.data(), Z0.data(), Z.data(), qd, n);
    qm_U6J(v6.data(), d6.data(), xyz.data(), order.data(), start.data(), own.data(), 1);
    qm_v60n(all.data(), v6.data(), Z.data(), qd, n);
    a6 = all;
  }
  double e6 = 0.0;
  for (int p = 0; p < N0; ++p) {
    EXPECT_NEAR(f.a6[p], a6[p], 1e-13 * (1.0 + std::fabs(a6[p])));
    e6 += 0.5 * a6[p] * Z0[p];
  }
  EXPECT_NE(e6, 0.0);  // the fixture has an r^-6 term
  ref -= e6;
  if (master) {
    EXPECT_NEAR(f.E0, ref, 1e-12 * std::fabs(ref));
  } else {
    EXPECT_EQ(f.E0, 0.0);
  }
  // One-centre tensors: the owned atoms' stores as one process makes them.
  {
    ivec all(n, Iproc);
    std::vector<double*> q0(n + 1), q1(n + 1);
    std::vector<double> t0(qm_b0nn(nullptr, s.off0.data(), nullptr, all.data(), n) + 1),
        t1(qm_b0nn(nullptr, s.off0.data(), s.off1.data(), all.data(), n) + 1);
    q0[0] = t0.data(), q1[0] = t1.data();
    qm_b0nn(q0.data(), s.off0.data(), nullptr, all.data(), n);
    qm_b0nn(q1.data(), s.off0.data(), s.off1.data(), all.data(), n);
    qm_R0a(q0.data(), xyz.data(), Z.data(), qd, all.data(), s.rr.cols.data(), s.rr.rows.data(), n);
    qm_R1a(q1.data(), xyz.data(), Z.data(), qd, all.data(), n);
    int owned_atoms = 0;
    for (int a = 0; a < n; ++a) {
      if (s.process[a] != Iproc) continue;
      ++owned_atoms;
      // Packed pairs of function pairs (term 0); function pairs by set-0 by
      // set-1 functions (term 1).
      const int64_t c0 = s.off0[a + 1] - s.off0[a], c1 = s.off1[a + 1] - s.off1[a], t = c0 * (c0 + 1) / 2;
      const int64_t m0 = t * (t + 1) / 2, m1 = t * c0 * c1;
      for (int64_t x = 0; x < m0; ++x) EXPECT_EQ(f.pR0[a][x], q0[a][x]) << a;
      for (int64_t x = 0; x < m1; ++x) EXPECT_EQ(f.pR1[a][x], q1[a][x]) << a;
    }
    mpi_message(&owned_atoms, 1, kMsgInt32, 0, '+');
    if (master) {
      EXPECT_EQ(owned_atoms, n);
    }
  }
  // Every element of the owned blocks against the matrices; the element
  // counts summed over the processes cover each matrix once.
  std::vector<double> seen(3, 0.0);
  auto walk = [&](const SparseBlockMatrix* H, const ivec& co, int which) {
    for (int i = 0; i < n; ++i)
      for (int j = H->row_start[i]; j < H->row_start[i + 1]; ++j) {
        const int k = H->col_list[j], nr = s.off0[i + 1] - s.off0[i], nc = co[k + 1] - co[k];
        for (int r = 0; r < nr; ++r)
          for (int c = 0; c < nc; ++c) {
            const double v = H->table[j][r * nc + c];
            seen[which] += 1.0;
            if (which == 0) {
              const int R = s.off0[i] + r, C = s.off0[k] + c;
              EXPECT_NEAR(v, H0[R >= C ? R * (R + 1) / 2 + C : C * (C + 1) / 2 + R], 1e-13) << i << k;
            } else if (which == 2) {
              EXPECT_NEAR(v, H1[(s.off0[i] + r) * N1 + s.off1[k] + c], 1e-13) << i << k;
            } else if (k == i) {
              EXPECT_EQ(v, 0.0);  // set 2 couples other atoms only
            }
          }
      }
  };
  walk(H00, s.off0, 0);
  walk(H02, s.off2, 1);
  walk(H01, s.off1, 2);
  mpi_message(seen.data(), 3, kMsgDouble, 0, '+');
  if (master) {
    double lower = double(N0) * N0;  // blocks j <= i: (N0^2 + sum of n_i^2) / 2 elements
    for (int i = 0; i < n; ++i) lower += double(s.off0[i + 1] - s.off0[i]) * (s.off0[i + 1] - s.off0[i]);
    EXPECT_EQ(seen[0], lower / 2);
    EXPECT_EQ(seen[1], double(N0) * s.N2);
    EXPECT_EQ(seen[2], double(N0) * N1);
  }

  // Heff against the dense fold: H00 plus C diag(f2) C^T between atoms, C
  // the set-2 blocks of every pair; each unordered pair with a block above
  // the drop threshold stored once over the processes.
  std::vector<double> C(static_cast<size_t>(N0) * s.N2, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = H02->row_start[i]; j < H02->row_start[i + 1]; ++j) {
      const int k = H02->col_list[j], nr = s.off0[i + 1] - s.off0[i], nc = s.off2[k + 1] - s.off2[k];
      for (int r = 0; r < nr; ++r)
        for (int c = 0; c < nc; ++c) C[(s.off0[i] + r) * s.N2 + s.off2[k] + c] = H02->table[j][r * nc + c];
    }
  mpi_message(C.data(), static_cast<int64_t>(C.size()), kMsgDouble, 0, '+');
  mpi_message(C.data(), static_cast<int64_t>(C.size()), kMsgDouble, 0, 'b');
  auto atom_of = [&](int R) {
    int a = 0;
    while (s.off0[a + 1] <= R) ++a;
    return a;
  };
  std::vector<double> ref_eff(static_cast<size_t>(N0) * N0);
  for (int R = 0; R < N0; ++R)
    for (int c = 0; c < N0; ++c) {
      double v = H0[R >= c ? R * (R + 1) / 2 + c : c * (c + 1) / 2 + R];
      if (atom_of(R) != atom_of(c))
        for (int q = 0; q < s.N2; ++q) v += C[R * s.N2 + q] * f.f2[q] * C[c * s.N2 + q];
      if (R == c) v += a6[R];
      ref_eff[R * N0 + c] = v;
    }
  ivec stored(n * n, 0);
  const SparseBlockMatrix* He = f.Heff;
  for (int i = 0; i < n; ++i)
    for (int j = He->row_start[i]; j < He->row_start[i + 1]; ++j) {
      const int k = He->col_list[j], nr = s.off0[i + 1] - s.off0[i], nc = s.off0[k + 1] - s.off0[k];
      ++stored[i * n + k];
      if (k != i) ++stored[k * n + i];
      for (int r = 0; r < nr; ++r)
        for (int c = 0; c < nc; ++c)
          EXPECT_NEAR(He->table[j][r * nc + c], ref_eff[(s.off0[i] + r) * N0 + s.off0[k] + c], 1e-12) << i << k;
    }
  mpi_message(stored.data(), n * n, kMsgInt32, 0, '+');
  if (master)
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < n; ++k) {
        double f2 = 0.0;
        for (int R = s.off0[i]; R < s.off0[i + 1]; ++R)
          for (int c = s.off0[k]; c < s.off0[k + 1]; ++c) f2 += ref_eff[R * N0 + c] * ref_eff[R * N0 + c];
        if (f2 > 0x1p-40) {
          EXPECT_EQ(stored[i * n + k], 1) << i << " " << k;
        }
        EXPECT_LE(stored[i * n + k], 1);
      }

  // Hb: the blocks above b1 in whole rows, each once over the processes.
  ivec kept(n * n, 0);
  const SparseBlockMatrix* Hb = f.Hb;
  for (int i = 0; i < n; ++i)
    for (int j = Hb->row_start[i]; j < Hb->row_start[i + 1]; ++j) {
      const int k = Hb->col_list[j], nr = s.off0[i + 1] - s.off0[i], nc = s.off0[k + 1] - s.off0[k];
      ++kept[i * n + k];
      for (int r = 0; r < nr; ++r)
        for (int c = 0; c < nc; ++c)
          EXPECT_NEAR(Hb->table[j][r * nc + c], ref_eff[(s.off0[i] + r) * N0 + s.off0[k] + c], 1e-12) << i << k;
    }
  mpi_message(kept.data(), n * n, kMsgInt32, 0, '+');
  if (master)
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < n; ++k) {
        double f2 = 0.0;
        for (int R = s.off0[i]; R < s.off0[i + 1]; ++R)
          for (int c = s.off0[k]; c < s.off0[k + 1]; ++c) f2 += ref_eff[R * N0 + c] * ref_eff[R * N0 + c];
        const bool above = i == k || f2 > s.b1 * s.b1 * (1 + 1e-9);
        if (above || f2 <= s.b1 * s.b1 * (1 - 1e-9)) {
          EXPECT_EQ(kept[i * n + k], above ? 1 : 0) << i << " " << k;
        }
      }
  arena_free(f.H00);

  // A field: E0 moves by the core dipole (valence charges at the nuclei)
  // times the field, and only the diagonal blocks of H00 change.
  const double F[3] = {0.01, -0.02, 0.03};
  QmN2bFixed g;
  qm_n2b_fixed_terms(&g, s, F, xyz.data(), Z.data(), qd);
  std::vector<double> q(n);
  qm_q0(q.data(), Z.data(), qd, n);
  if (master) {
    double shift = 0.0;
    for (int a = 0; a < n; ++a)
      for (int c = 0; c < 3; ++c) shift += q[a] * xyz[3 * a + c] * F[c];
    EXPECT_NEAR(g.E0 - ref, shift, 1e-12 * std::fabs(ref));
  }
  bool moved = false;
  for (int i = 0; i < n; ++i)
    for (int j = g.H00->row_start[i]; j < g.H00->row_start[i + 1]; ++j) {
      const int k = g.H00->col_list[j], nr = s.off0[i + 1] - s.off0[i], nc = s.off0[k + 1] - s.off0[k];
      for (int r = 0; r < nr; ++r)
        for (int c = 0; c < nc; ++c) {
          const double d = g.H00->table[j][r * nc + c] - H0[std::max(s.off0[i] + r, s.off0[k] + c) *
                                                                 (std::max(s.off0[i] + r, s.off0[k] + c) + 1) / 2 +
                                                             std::min(s.off0[i] + r, s.off0[k] + c)];
          if (k != i) {
            EXPECT_NEAR(d, 0.0, 1e-13);
          }
          moved = moved || std::fabs(d) > 1e-6;
        }
    }
  int any = moved;
  mpi_message(&any, 1, kMsgInt32, 0, '+');
  if (master) {
    EXPECT_GT(any, 0);
  }
  arena_free(g.H00);
  arena_free(qd);
}

}  // namespace
}  // namespace qv
