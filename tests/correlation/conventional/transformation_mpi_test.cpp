// The transformations on a group of processes: every process checks its own
// slices (none on a process past the last orbital) against the full array
// transformed directly, and its own stored values after the
// back-transformation.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qv
