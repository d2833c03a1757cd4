// The transformations on a group of processes: every process checks its own
// slices (none on a process past the last orbital) against the full array
// transformed directly, and its own stored values after the
// back-transformation.
#include <gtest/gtest.h>

#include <cstring>

#include "correlation/conventional/conventional.hpp"
#include "correlation/conventional/shell_quadruples_checks.hpp"
#include "correlation/conventional/transform_reference.hpp"

namespace qv {
namespace {

using test::Tensor;

class TransformationGroup : public TwoElectron {};

TEST_F(TransformationGroup, SlicesOfEveryProcessEqualTheDirectTransform) {
  load(water_a("cc-pVDZ"));
  write_record("VNNNN", b_, Writer::kGroups, 1e-12);
  const int64_t N = n_, np = N * (N + 1) / 2, S = N * np;
  const std::vector<double> C = test::test_orbitals(N);
  if (master) disk_write("C", 0, C.data(), 8 * N * N);
  const Tensor X = test::gathered_integrals("VNNNN", b_);
  for (const auto& [first, count] : {std::pair{1, 2}, std::pair{1, 4}, std::pair{5, 7}}) {
    SCOPED_TRACE(testing::Message() << "first " << first << " count " << count << " on " << Nproc);
    RnnnoI("Rnnno", "VNNNN", "C", n_, first, count);
    RnnooI("Rnono", nullptr, "Rnnno", "C", n_, first, count);
    double worst = 0.0, worst2 = 0.0;
    int mine = 0;
    for (int g = Iproc; g < count; g += Nproc, ++mine) {
      const std::vector<double> got = test::read_slice("Rnnno", g, S);
      const std::vector<double> want = test::first_quarter_all(X, C, N, first + g);
      for (int64_t la = 0; la < N; ++la)
        for (int64_t mu = 0; mu < N; ++mu)
          for (int64_t nu = 0; nu <= mu; ++nu)
            worst = std::max(worst, std::abs(got[la * np + mu * (mu + 1) / 2 + nu] - want[(mu * N + nu) * N + la]));
      const std::vector<double> nono = test::read_slice("Rnono", g, N * N * count);
      for (int k = 0; k < count; ++k)
        for (int64_t mu = 0; mu < N; ++mu)
          for (int64_t la = 0; la < N; ++la) {
            double s = 0.0;
            for (int64_t nu = 0; nu < N; ++nu) s += want[(mu * N + nu) * N + la] * C[nu + N * (first + k)];
            worst2 = std::max(worst2, std::abs(nono[mu + N * la + N * N * k] - s));
          }
    }
    EXPECT_EQ(mine, local_slices(count));
    EXPECT_LT(worst, 1e-12);
    EXPECT_LT(worst2, 1e-12);
    disk_free("Rnono");
    disk_free("Rnnno");
  }
}

// The split energy over the slices of every process (with two slices the
// third process holds none) sums to the pair-energy kernel's E2.
TEST_F(TransformationGroup, SplitEnergyEqualsThePairEnergies) {
  load(water_a("STO-3G"));
  write_record("VNNNN", b_, Writer::kGroups, 1e-12);
  const int64_t N = n_;
  const int nc = 3, no = 2;
  const std::vector<double> C = test::test_orbitals(N);
  std::vector<double> e(N), zero(N * N, 0.0);
  for (int64_t p = 0; p < N; ++p) e[p] = p < nc + no ? -1.5 + 0.13 * p : 0.2 + 0.11 * p;
  if (master) {
    disk_write("C", 0, C.data(), 8 * N * N);
    disk_write("e", 0, e.data(), 8 * N);
    disk_write("D", 0, zero.data(), 8 * N * (N + 1) / 2);
    disk_write("Y", 0, zero.data(), 8 * N * N);
  }
  RnnnoI("Rnnno", "VNNNN", "C", n_, nc, no);
  RnnooI("Rnono", nullptr, "Rnnno", "C", n_, nc, no);
  double vv = 0.0, vu = 0.0, uu = 0.0, R[4] = {};
  E2nnooc("Rnono", "C", "e", &vv, &vu, &uu, n_, nc, no, static_cast<int>(N) - nc - no, 1);
  E2cNNNoI("Rnnno", "C", "e", "D", "Y", R, nc, no, n_);
  if (master) {
    EXPECT_NEAR(vv + vu + uu, R[0], 1e-12);
    EXPECT_NE(vu, 0.0);
  }
  disk_free("Rnono");
  disk_free("Rnnno");
}

TEST_F(TransformationGroup, BackTransformationOnEveryProcess) {
  load(water_a("cc-pVDZ"));
  write_record("VNNNN", b_, Writer::kShells, 1e-12);
  const int64_t N = n_, S = N * N * (N + 1) / 2;
  const std::vector<double> C = test::test_orbitals(N);
  if (master) disk_write("C", 0, C.data(), 8 * N * N);
  const int first = 1, count = 2;  // three processes: the last holds no slice
  std::vector<std::vector<double>> X;
  for (int g = 0; g < count; ++g) X.push_back(test::test_slice(N, g));
  disk_alloc("Pnnno", 8 * S * local_slices(count));
  for (int g = Iproc; g < count; g += Nproc) disk_write("Pnnno", 8 * (g / Nproc) * S, X[g].data(), 8 * S);
  const std::vector<Entry> before = read_record("VNNNN", b_);
  PnnnoI("Pnnno", "VNNNN", "C", n_, first, count);
  const std::vector<Entry> after = read_record("VNNNN", b_);
  ASSERT_EQ(after.size(), before.size());
  const int32_t* f = b_->fshell;
  double worst = 0.0;
  for (size_t e = 0; e < after.size(); ++e) {
    const Entry& a = after[e];
    ASSERT_TRUE(a.i == before[e].i && a.j == before[e].j && a.k == before[e].k && a.l == before[e].l);
    const int nj = f[a.j + 1] - f[a.j], nk = f[a.k + 1] - f[a.k], nl = f[a.l + 1] - f[a.l];
    for (int64_t p = f[a.i]; p < f[a.i + 1]; ++p)
      for (int64_t q = f[a.j]; q < f[a.j + 1]; ++q)
        for (int64_t r = f[a.k]; r < f[a.k + 1]; ++r)
          for (int64_t s = f[a.l]; s < f[a.l + 1]; ++s) {
            double sum = 0.0;
            for (int m = 0; m < count; ++m) {
              const double* Cm = C.data() + N * (first + m);
              sum += test::packed_at(X[m], N, p, q, s) * Cm[r] + test::packed_at(X[m], N, p, q, r) * Cm[s] +
                     test::packed_at(X[m], N, r, s, q) * Cm[p] + test::packed_at(X[m], N, r, s, p) * Cm[q];
            }
            const int64_t x = block_record::block_value_index(int(p - f[a.i]), int(q - f[a.j]), int(r - f[a.k]),
                                                              int(s - f[a.l]), nj, nk, nl);
            worst = std::max(worst, std::abs(a.v[x] - before[e].v[x] - 2.0 * sum));
          }
  }
  EXPECT_LT(worst, 1e-12);
}

// The shell-quadruple kernels: the Fock build summed over the processes'
// records, the density update of each process's own record.
TEST_F(TransformationGroup, ShellQuadruplesOnEveryProcess) {
  load(water_a("cc-pVDZ"));
  write_record("VNNNN", b_, Writer::kGroups, 1e-12);
  test::check_fock("VNNNN", b_, 2);
  test::check_density("VNNNN", b_, 2);
}

// The pair-sorted energy: every process writes the record of the orbitals
// it owns from the four-index integrals, for j != i the pair (j, i) with
// blocks in both orbital orders and shell pairs in both orders, so that
// every placement rule is used; E2 against the fully transformed integrals.
TEST_F(TransformationGroup, PairSortedEnergyOnEveryProcess) {
  load(water_a("cc-pVDZ"));
  write_record("VNNNN", b_, Writer::kGroups, 1e-12);
  const int64_t N = n_;
  const std::vector<double> C = test::test_orbitals(N);
  const Tensor X = test::gathered_integrals("VNNNN", b_);
  const Tensor M = test::orbital_integrals(X, C, N);
  const int32_t* f = b_->fshell;
  const int ns = b_->nshell;
  for (const auto& [nc, no] : {std::pair{1, 4}, std::pair{0, 1}}) {
    SCOPED_TRACE(testing::Message() << "nc " << nc << " no " << no << " on " << Nproc);
    std::vector<double> e(N);
    for (int64_t p = 0; p < N; ++p) e[p] = p < nc + no ? -1.5 + 0.13 * p : 0.2 + 0.11 * p;
    if (master) {
      disk_write("C", 0, C.data(), 8 * N * N);
      disk_write("e", 0, e.data(), 8 * N);
    }
    double want = 0.0;
    for (int i = nc; i < nc + no; ++i)
      for (int j = nc; j < nc + no; ++j)
        for (int64_t a = nc + no; a < N; ++a)
          for (int64_t b = nc + no; b < N; ++b) {
            const double r = M[((a * N + j) * N + b) * N + i], t = M[((b * N + j) * N + a) * N + i];
            want += (2.0 * r - t) * r / (e[i] + e[j] - e[a] - e[b]);
          }
    // (mu x|nu y) of orbitals x, y of the range.
    auto half = [&](int64_t mu, int x, int64_t nu, int y) {
      double s = 0.0;
      for (int64_t la = 0; la < N; ++la)
        for (int64_t si = 0; si < N; ++si)
          s += X[((mu * N + la) * N + nu) * N + si] * C[la + N * (nc + x)] * C[si + N * (nc + y)];
      return s;
    };
    // Stream: the pair (i, j) as blocks labelled (j, i), the pair (j, i) as
    // blocks labelled (i, j); each pair index holds ns^2 blocks of the N^2 values.
    std::vector<double> stream;
    auto label = [](uint32_t lo, uint32_t hi) { return lo + 65536u * hi; };
    auto put = [&](int P, int Q, int x, int y) {
      uint32_t w[2] = {label(P, Q), label(x, y)};
      double word;
      std::memcpy(&word, w, sizeof word);
      stream.push_back(word);
      for (int64_t nu = f[Q]; nu < f[Q + 1]; ++nu)
        for (int64_t mu = f[P]; mu < f[P + 1]; ++mu) stream.push_back(half(mu, x, nu, y));
    };
    for (int i = Iproc; i < no; i += Nproc)
      for (int j = 0; j < no; ++j) {
        for (int Q = 0; Q < ns; ++Q)
          for (int P = 0; P < ns; ++P) put(P, Q, j, i);
        if (j != i)
          for (int Q = 0; Q < ns; ++Q)
            for (int P = 0; P < ns; ++P) put(P, Q, i, j);
      }
    std::vector<int32_t> head(2 + ns + 1 + 2 * no * no, 0);
    const int32_t nbl = ns * ns, nval = static_cast<int32_t>(N * N);
    head[1] = ns;
    for (int s = 0; s <= ns; ++s) head[2 + s] = f[s];
    for (int v = 0; v < no * no; ++v) {
      head[2 + ns + 1 + v] = nbl;
      head[2 + ns + 1 + no * no + v] = nval;
    }
    const int64_t totals[2] = {0, 0};
    const int64_t bytes = 16 + 4 * static_cast<int64_t>(head.size()) + 8 * static_cast<int64_t>(stream.size());
    disk_alloc("Rnono", bytes);
    disk_write("Rnono", 0, totals, 16);
    disk_write("Rnono", 16, head.data(), 4 * static_cast<int64_t>(head.size()));
    if (!stream.empty())
      disk_write("Rnono", 16 + 4 * static_cast<int64_t>(head.size()), stream.data(),
                 8 * static_cast<int64_t>(stream.size()));
    double E2 = 0.0;
    E2cNNoo("Rnono", "C", "e", &E2, nc, no);
    if (master) {
      EXPECT_NEAR(E2, want, 1e-11);
    }
    disk_free("Rnono");
    if (master) {
      disk_free("e");
      disk_free("C");
    }
  }
}

}  // namespace
}  // namespace qv
