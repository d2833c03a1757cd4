// The density-fitted kernels that divide work over processes, inside a real
// process group (ctest runs 1 to 4 processes): the union and collection of
// index lists, the packed four-index array from quartets dealt round-robin,
// and the MP2 pair energies, intermediates and occupation changes against
// the four-index formulas (mp2_reference.hpp), also with processes that own
// no orbital.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/message.hpp"
#include "mp2_reference.hpp"
#include "quartet_record.hpp"
#include "three_index_records.hpp"
#include "scf/ri/first_order_exchange.hpp"
#include "scf/ri/mp2_pair_energies.hpp"
#include "scf/ri/mp2_response.hpp"
#include "scf/ri/mp2_three_index_response.hpp"
#include "scf/ri/packed_four_index.hpp"
#include "scf/ri/sparse_lists.hpp"

namespace qv {
namespace {

// Inputs go into named records, a kernel runs as a collective call in each process, and its output
// is compared with plain loops over the defining sums. Because the kernels are collective,
// processes without work still make the same calls in the same order, and a test leaves early for
// non-master processes only after its last kernel. Output kept on the master is compared there,
// while blocks dealt by orbital are compared by their owner, process k % Nproc. Index lists are
// the exception: their result is checked in each process.
constexpr double kTol = 1e-12;

TEST_F(FittedKernel, ListUnionOverProcesses) {
  // Row r of process p: {p + r, 2 p + 3} within a stride of 12, r < 3.
  const int S = 12, R = 3;
  // The input padding is -1 and the output is prefilled with -9, so neither can pass for the zeros
  // expected behind the last entry of a row. The stride of 12 suffices for 4 processes, whose
  // largest index is 2 * 3 + 3 = 9.
  std::vector<int32_t> list(R * S, -1), count(R);
  for (int r = 0; r < R; ++r) {
    const int a = Iproc + r, b = 2 * Iproc + 3;
    count[r] = a == b ? 1 : 2;
    list[r * S] = a < b ? a : b;
    if (a != b) list[r * S + 1] = a < b ? b : a;
  }
  std::vector<int32_t> out(R * S, -9), oc(R, -9);
  reduce_index(out.data(), oc.data(), list.data(), count.data(), S, R);
  for (int r = 0; r < R; ++r) {
    // Marking a flag per index gives the union in ascending order with duplicates merged. For row
    // 0 on 4 processes the pairs {0, 3}, {1, 5}, {2, 7}, {3, 9} give {0, 1, 2, 3, 5, 7, 9}: seven
    // entries, since 3 comes from two processes.
    std::vector<int> want(S, 0);
    for (int p = 0; p < Nproc; ++p) want[p + r] = want[2 * p + 3] = 1;
    std::vector<int32_t> row;
    for (int c = 0; c < S; ++c)
      if (want[c]) row.push_back(c);
    ASSERT_EQ(oc[r], static_cast<int>(row.size()));
    for (int t = 0; t < S; ++t) EXPECT_EQ(out[r * S + t], t < oc[r] ? row[t] : 0) << r << " " << t;
  }
  // Rows r = Iproc, Iproc + Nproc, ... of 7 rows come from this process,
  // compact at the front: row r holds {r, r + 1}.
  const int R2 = 7;
  std::vector<int32_t> l2(R2 * S, 0), c2(R2, 0), rowOf;
  for (int r = Iproc; r < R2; r += Nproc) {
    // c is the local position and r the global row; rowOf ties them together. On 2 processes,
    // process 1 puts rows 1, 3, 5 at positions 0, 1, 2.
    const int c = static_cast<int>(rowOf.size());
    rowOf.push_back(r);
    c2[c] = 2;
    l2[c * S] = r;
    l2[c * S + 1] = r + 1;
  }
  // Works in place: the compact rows are input and the full table of 7 rows in global order is
  // output, so both arrays need room for all R2 rows from the start.
  collect_index(l2.data(), c2.data(), rowOf.data(), S, R2, static_cast<int>(rowOf.size()));
  for (int r = 0; r < R2; ++r) {
    EXPECT_EQ(c2[r], 2);
    EXPECT_EQ(l2[r * S], r);
    EXPECT_EQ(l2[r * S + 1], r + 1);
    EXPECT_EQ(l2[r * S + 2], 0);
  }
}

TEST_F(FittedKernel, PackedArrayFromDealtQuartets) {
  // Shell boundaries, the last being the function count: shells of 1, 3, 1 and 5 functions, 10 in
  // all.
  const std::vector<int32_t> first = {0, 1, 4, 5, 10};
  write_quartets("V_tmp", first);
  RnnnnI("Vnnnn", "V_tmp", 1);
  if (!master) return;
  const auto A = get("Vnnnn", packed_four_index_size(10));
  // Running over all 10^4 index orders, not just the stored ones, also checks that permuted
  // indices lead to the same packed element.
  for (int p = 0; p < 10; ++p)
    for (int q = 0; q < 10; ++q)
      for (int r = 0; r < 10; ++r)
        for (int s = 0; s < 10; ++s)
          ASSERT_NEAR(A[packed_four_index(p, q, r, s)], model_integral(p, q, r, s), 1e-15);
}

// The owner's blocks of an output record against reference blocks.
void expect_blocks(const char* name, const std::vector<std::vector<double>>& ref, int nc, int64_t block) {
  for (size_t j = 0; j < ref.size(); ++j) {
    // Ownership and slots count from the first core orbital, while ref starts at the first active
    // one. With nc = 1 on 2 processes, active orbital j = 1 is k = 2, found on process 0 in slot
    // 1; slot 0 there belongs to the core orbital.
    const int k = nc + static_cast<int>(j);
    if (k % Nproc != Iproc) continue;
    std::vector<double> b(block);
    disk_read(name, 8 * (k / Nproc) * block, b.data(), 8 * block);
    for (int64_t x = 0; x < block; ++x) EXPECT_NEAR(b[x], ref[j][x], kTol) << name << " orbital " << k;
  }
}

// Elements before first are left out of the comparison, yet ref keeps its absolute indexing;
// callers pass nc to skip the core orbitals.
void expect_master(const char* name, const std::vector<double>& ref, int64_t first = 0) {
  if (!master) return;
  std::vector<double> v(ref.size() - first);
  disk_read(name, 8 * first, v.data(), 8 * static_cast<int64_t>(v.size()));
  for (size_t x = 0; x < v.size(); ++x) EXPECT_NEAR(v[x], ref[first + x], kTol) << name << " [" << first + x << "]";
}

TEST_F(FittedKernel, ClosedShellPairEnergiesOnEveryProcessCount) {
  // 1 core + 3 active (4 processes: the master owns only the core) and one
  // active orbital alone (the other processes own nothing).
  for (const auto& [nc, no] : {std::pair{1, 3}, std::pair{0, 1}}) {
    const int nv = 4, M = 6, N = nc + no + nv;
    const Mp2Spin s = mp2_spin(nc, no, nv, M, 0.8);
    const auto V = mp2_metric(M);
    const Mp2Closed ref = mp2_closed(s, V);
    mp2_put("mvo", s);
    put("VMM", V);
    put("ea", s.e);
    put("ri.pa", std::vector<double>(N, 0.0));
    double Eos = 0.0, Ess = 0.0;
    riE2mvoc("mvo", "Fmvo", "Cmvo", "VMM", "PMM", "ea", "ri.pa", &Eos, &Ess, nc, no, nv, M);
    if (master) {
      EXPECT_NEAR(Eos, ref.Eos, kTol);
      EXPECT_NEAR(Ess, ref.Ess, kTol);
    }
    expect_blocks("Fmvo", ref.F, nc, int64_t{nv} * M);
    expect_master("PMM", ref.G);
    expect_master("ri.pa", ref.p, nc);
    // PMM is read and freed on the master alone, the other records in each process. The second
    // case reuses the names with other sizes, N = 5 after N = 8.
    if (master) disk_free("PMM");
    disk_free("Fmvo");
    disk_free("ri.pa");
    disk_free("ea");
    disk_free("VMM");
    disk_free("mvo");
  }
}

TEST_F(FittedKernel, OpenShellPairEnergiesOnEveryProcessCount) {
  const int nc = 1, M = 5;
  // Both spins have 7 orbitals in total, 1 + 3 + 3 and 1 + 1 + 5, but differ in their active and
  // virtual counts, so swapped dimensions would show up.
  const Mp2Spin a = mp2_spin(nc, 3, 3, M, 0.6), b = mp2_spin(nc, 1, 5, M, 1.1);
  const auto V = mp2_metric(M);
  const Mp2Target ra = mp2_target(b, a, V), rb = mp2_target(a, b, V);
  mp2_put_open(a, b, V, 0.0);
  double E[4] = {0.0, 0.0, 0.0, 0.0};
  // The two calls exchange the roles of the spins, and each returns its own energy pair. Both name
  // the same PMM; the second, with last argument 1, must leave the sum of both contributions
  // there, so their order matters.
  riE2mvou("mvoB", "mvoA", "FmvoA", "CmvoA", "VMM", "PMM", "eb", "ea", "ri.pa", &E[0], &E[1], nc, 1, 3, 5, 3, M, 0);
  riE2mvou("mvoA", "mvoB", "FmvoB", "CmvoB", "VMM", "PMM", "ea", "eb", "ri.pb", &E[2], &E[3], nc, 3, 1, 3, 5, M, 1);
  if (master) {
    EXPECT_NEAR(E[0], ra.Eos, kTol);
    EXPECT_NEAR(E[1], ra.Ess, kTol);
    EXPECT_NEAR(E[2], rb.Eos, kTol);
    EXPECT_NEAR(E[3], rb.Ess, kTol);
  }
  expect_blocks("FmvoA", ra.F, nc, 3 * M);
  expect_blocks("FmvoB", rb.F, nc, 5 * M);
  // PMM holds one matrix for both spins, hence the summed reference; the F blocks and occupation
  // changes stay separate per spin.
  std::vector<double> G = ra.G;
  for (size_t k = 0; k < G.size(); ++k) G[k] += rb.G[k];
  expect_master("PMM", G);
  expect_master("ri.pa", ra.p, nc);
  expect_master("ri.pb", rb.p, nc);
}

TEST_F(FittedKernel, DensityTransformsWithTheProductSplit) {
  // N = 100: the collective product divides its inner dimension over up to
  // three processes.
  const int N = 100, O = 30;
  const std::vector<double> C = waves(0.45, int64_t{N} * N), D = waves(1.35, int64_t{N} * (N + 1) / 2);
  put("C", C);
  put("Do", D);
  riDnn("Do", "spin", "tot", "spin0", "tot0", "C", 2.0, N, O, 0);
  if (!master) return;
  // Transforming one index at a time keeps the reference at order N^3 per step; the double sum for
  // each element would cost N^4.
  std::vector<double> T(int64_t{N} * N, 0.0);  // T = C D
  for (int q = 0; q < N; ++q)
    for (int p = 0; p < N; ++p)
      for (int nu = 0; nu < N; ++nu) T[int64_t{q} * N + nu] += C[int64_t{p} * N + nu] * D[pk(p, q)];
  const auto spin = get("spin", int64_t{N} * (N + 1) / 2), tot = get("tot", int64_t{N} * (N + 1) / 2);
  const auto spin0 = get("spin0", int64_t{N} * (N + 1) / 2);
  for (int nu = 0; nu < N; ++nu)
    for (int mu = 0; mu <= nu; ++mu) {
      double s = 0.0, s0 = 0.0;
      for (int q = 0; q < N; ++q) s += T[int64_t{q} * N + nu] * C[int64_t{q} * N + mu];
      // The zeroth-order part has unit occupation of the first O orbitals, so it needs no D.
      for (int i = 0; i < O; ++i) s0 += C[int64_t{i} * N + nu] * C[int64_t{i} * N + mu];
      ASSERT_NEAR(spin[pk(nu, mu)], s, 1e-11);
      ASSERT_NEAR(tot[pk(nu, mu)], 2.0 * s, 1e-11);
      ASSERT_NEAR(spin0[pk(nu, mu)], s0, 1e-12);
    }
}

TEST_F(FittedKernel, ThreeIndexResponseOverProcesses) {
  // Shell s on process s mod Nproc: on 4 processes one holds no function.
  using namespace tri;
  write_records();
  const Vec V = metric(), A = waves(0.2, N * (N + 1) / 2), B = waves(0.9, N * (N + 1) / 2);
  put("VMM", V);
  put("A", A);
  put("B", B);
  // Y and PMM start from zero, so the values compared below are the contribution of these calls
  // alone.
  put("Y", Vec(no * N, 0.0));
  put("PMM", Vec(M * (M + 1) / 2, 0.0));
  riYmon("X", "IMNN", "VMNN", "Y", 0, no);
  riPKmon("A", "B", "XK", "X", "PMM", "VMM", no, 0);
  if (!master) return;
  const Vec Y = get("Y", no * N), P = get("PMM", M * (M + 1) / 2);
  auto Dp = [&](int i, int j) { return 2.0 * B[pk(i, j)] - A[pk(i, j)]; };
  for (int k = 0; k < no; ++k)
    for (int mu = 0; mu < N; ++mu) {
      double y = 0.0;
      // The sum follows the sparsity of the records: partner admits the function pairs and fits
      // the fit functions of nu, so dropped combinations must be absent here too.
      for (int nu = 0; nu < N; ++nu)
        if (partner(nu, mu))
          for (int m = 0; m < M; ++m)
            if (fits(nu, m)) y += xval(m, nu, k) * integral(m, nu, mu);
      EXPECT_NEAR(Y[k * N + mu], y, 1e-13);
    }
  // The lower triangle suffices: Dp is symmetric, so exchanging m and n leaves the sum unchanged.
  for (int m = 0; m < M; ++m)
    for (int n = 0; n <= m; ++n) {
      double s = 0.0;
      for (int k = 0; k < no; ++k)
        for (int mu = 0; mu < N; ++mu)
          for (int nu = 0; nu < N; ++nu) {
            // wm and wn are the three-index quantity X of orbital k with the metric applied to its
            // fit index, once for each side of Dp.
            double wm = 0.0, wn = 0.0;
            for (int q = 0; q < M; ++q) {
              if (fits(mu, q)) wm += V[pk(m, q)] * xval(q, mu, k);
              if (fits(nu, q)) wn += V[pk(n, q)] * xval(q, nu, k);
            }
            s += wm * Dp(mu, nu) * wn;
          }
      EXPECT_NEAR(P[pk(m, n)], 0.5 * s, 1e-12);
    }
}

TEST_F(FittedKernel, TwoQuantityExchangeOverProcesses) {
  // On 4 processes one holds no function: its batch proposal sets no bound.
  using namespace tri;
  write_records();
  const Vec V = metric(), C = waves(0.35, N * no);
  put("VMM", V);
  put("C", C);
  riF1Kno_mon("Fna", "C", "X", "P", "VMM", no);
  // Kept must exist before the next call, which takes it in place of X and the metric. Both routes
  // have to give the same matrix, so Fna and Fkept share one reference.
  riF1Kno_fix("Kept", "C", "X", "VMM", no);
  riF1Kno_fixed("Fkept", "C", "Kept", "P", no);
  testing::internal::CaptureStdout();
  riF1Knn_mon("FK1", "X", "H", "VMM", no, 3, -1);
  testing::internal::GetCapturedStdout();
  if (!master) return;
  // FK1 is read past two packed triangles, at the third of the 3 quantities asked for, which
  // matches hval(2, ...) in the reference.
  const Vec F = get("Fna", N * no), Fk = get("Fkept", N * no), K1 = get("FK1", N * (N + 1) / 2, 2 * N * (N + 1) / 2);
  auto half = [&](bool density, int m, int i, int o) {
    double s = 0.0;
    for (int nu = 0; nu < N; ++nu)
      if (fits(nu, m)) s += C[i * N + nu] * (density ? pval(m, nu, o) : xval(m, nu, o));
    return s;
  };
  for (int i = 0; i < no; ++i)
    for (int nu = 0; nu < N; ++nu) {
      // Product rule: X and P each appear once on the open index nu and once contracted with C,
      // joined by the metric, and the two terms are summed.
      double f = 0.0;
      for (int o = 0; o < no; ++o)
        for (int m = 0; m < M; ++m)
          for (int n = 0; n < M; ++n)
            if (fits(nu, m))
              f -= xval(m, nu, o) * V[pk(m, n)] * half(true, n, i, o) + pval(m, nu, o) * V[pk(m, n)] * half(false, n, i, o);
      EXPECT_NEAR(F[i * N + nu], f, 1e-13);
      EXPECT_NEAR(Fk[i * N + nu], f, 1e-13) << "kept fitted integrals";
    }
  auto K = [&](int nu, int mu) {
    double s = 0.0;
    for (int o = 0; o < no; ++o)
      for (int m = 0; m < M; ++m)
        for (int n = 0; n < M; ++n)
          if (fits(mu, m) && fits(nu, n)) s += xval(m, mu, o) * V[pk(m, n)] * hval(2, n, nu, o);
    return s;
  };
  // The result is antisymmetric, so the diagonal is zero and the lower triangle determines the
  // rest; swapping nu and mu in the reference would flip the sign.
  for (int nu = 0; nu < N; ++nu)
    for (int mu = 0; mu <= nu; ++mu) EXPECT_NEAR(K1[pk(nu, mu)], K(nu, mu) - K(mu, nu), 1e-13);
}

}  // namespace
}  // namespace qv
