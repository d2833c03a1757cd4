// The ionised-state product and solver inside a process group (ctest runs
// 1, 2 and 3 processes) against a spin-orbital reference built from the
// same integrals: random (pq|rs) with the eightfold symmetry, a Fock matrix
// with orbital energies on its diagonal and a vo block, the one-electron
// operator that gives it, and the Hamiltonian over every (N-1)-electron
// determinant with at most two holes and one particle, applied by creation
// and annihilation operators. Its Ms = 1/2 roots less its Ms = 3/2 roots
// (the quartets) are the doublets the spin-adapted space holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "correlation/sd/methods/ionised_states.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/excited_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/residuals/ionised_residuals.hpp"
#include "determinant_model.hpp"
#include "kernel_reference.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "support/stop_expect.hpp"

namespace qv::ionised_states_test {
namespace {

namespace r = sd_rec;
using test::Dense;

constexpr int No = 3, Nv = 3, Nn = No + Nv, Nsa = No + Nv * No * No;
const double kEo[No] = {-1.25, -0.85, -0.55};
const double kEv[Nv] = {0.35, 0.6, 1.05};

// The model: (pq|rs) over all orbitals, occupied 0 .. No-1 first.
struct Model {
  std::vector<double> g, F, h;
  double eri(int p, int q, int r2, int s) const { return g[p + Nn * (q + Nn * (r2 + Nn * s))]; }
  double Eref = 0.0;
};

Model make_model() {
  Model m;
  m.g = test::model_eri(Nn);
  m.F.assign(Nn * Nn, 0.0);
  for (int i = 0; i < No; ++i) m.F[i * (Nn + 1)] = kEo[i];
  for (int a = 0; a < Nv; ++a) m.F[(No + a) * (Nn + 1)] = kEv[a];
  for (int a = 0; a < Nv; ++a)
    for (int i = 0; i < No; ++i) {
      const double f = 0.04 * std::cos(1.3 * a + 2.1 * i + 0.5);
      m.F[(No + a) + Nn * i] = m.F[i + Nn * (No + a)] = f;
    }
  m.h = test::model_h(m.F, m.g, Nn, No);
  m.Eref = test::model_eref(m.h, m.F, Nn, No);
  return m;
}

using test::annihilate;
using test::create;

// The determinant Hamiltonian's eigenvalues less E_ref for N-1 electrons,
// 2 Ms = twoMs, at most one electron in the virtuals.
std::vector<double> spin_orbital_roots(const Model& m, int twoMs) {
  const int ns = 2 * Nn;
  std::vector<uint32_t> dets;
  std::map<uint32_t, int> index;
  const uint32_t virt = ((1u << ns) - 1u) & ~((1u << (2 * No)) - 1u);
  for (uint32_t d = 0; d < (1u << ns); ++d) {
    if (std::popcount(d) != 2 * No - 1 || std::popcount(d & virt) > 1) continue;
    int ms = 0;
    for (int p = 0; p < ns; ++p)
      if (d >> p & 1u) ms += p % 2 == 0 ? 1 : -1;
    if (ms != twoMs) continue;
    index[d] = static_cast<int>(dets.size());
    dets.push_back(d);
  }
  const int n = static_cast<int>(dets.size());
  std::vector<double> H(n * n, 0.0);
  auto add = [&](uint32_t d, double v, int col) {
    const auto it = index.find(d);
    if (it != index.end()) H[it->second + n * col] += v;
  };
  for (int c = 0; c < n; ++c) {
    for (int p = 0; p < ns; ++p)
      for (int q = 0; q < ns; ++q) {
        if (p % 2 != q % 2) continue;
        uint32_t d = dets[c];
        double s = 1.0;
        if (annihilate(d, q, s) && create(d, p, s)) add(d, s * m.h[p / 2 + Nn * (q / 2)], c);
      }
    // 1/2 sum <pq|rs> a+p a+q a_s a_r, <pq|rs> = (pr|qs).
    for (int p = 0; p < ns; ++p)
      for (int q = 0; q < ns; ++q)
        for (int r2 = 0; r2 < ns; ++r2)
          for (int s2 = 0; s2 < ns; ++s2) {
            if (p % 2 != r2 % 2 || q % 2 != s2 % 2) continue;
            uint32_t d = dets[c];
            double s = 1.0;
            if (annihilate(d, r2, s) && annihilate(d, s2, s) && create(d, q, s) && create(d, p, s))
              add(d, 0.5 * s * m.eri(p / 2, r2 / 2, q / 2, s2 / 2), c);
          }
  }
  std::vector<double> P(n * (n + 1) / 2), V(n * n), w(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) P[i * (i + 1) / 2 + j] = H[i + n * j];
  diagm(P.data(), V.data(), w.data(), n);
  for (double& x : w) x -= m.Eref;
  std::sort(w.begin(), w.end());
  return w;
}

// The doublets: the Ms = 1/2 roots with one copy of each quartet removed.
std::vector<double> doublet_roots(const Model& m) {
  std::vector<double> d = spin_orbital_roots(m, 1);
  for (double q : spin_orbital_roots(m, 3)) {
    auto best = std::min_element(d.begin(), d.end(),
                                 [q](double x, double y) { return std::abs(x - q) < std::abs(y - q); });
    EXPECT_LT(std::abs(*best - q), 1e-9);
    d.erase(best);
  }
  return d;
}

class Ionised : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
    m = make_model();
    rsd_alloc(r::kEo, 1, No, 0, 0, 1);
    rsd_alloc(r::kEv, 1, Nv, 0, 0, 1);
    rsd_alloc(r::kFvo, Nv, No, 0, 0, 1);
    std::vector<double> fvo(Nv * No);
    for (int i = 0; i < No; ++i)
      for (int a = 0; a < Nv; ++a) fvo[a + Nv * i] = m.F[(No + a) + Nn * i];
    if (master) {
      disk_write(r::kEo, 0, kEo, sizeof kEo);
      disk_write(r::kEv, 0, kEv, sizeof kEv);
      disk_write(r::kFvo, 0, fvo.data(), 8 * Nv * No);
    }
    // Letters name (13|24).
    Dense W{{No, No, No, No}, std::vector<double>(No * No * No * No)};
    Dense Ro{{Nv, No, No, No}, std::vector<double>(Nv * No * No * No)};
    Dense K{{Nv, Nv, No, No}, std::vector<double>(Nv * Nv * No * No)};
    Dense J = K;
    for (int p = 0; p < No; ++p)
      for (int q = 0; q < No; ++q)
        for (int k = 0; k < No; ++k)
          for (int l = 0; l < No; ++l) W.at(p, q, k, l) = m.eri(p, k, q, l);
    for (int a = 0; a < Nv; ++a)
      for (int i = 0; i < No; ++i)
        for (int j = 0; j < No; ++j)
          for (int k = 0; k < No; ++k) Ro.at(a, i, j, k) = m.eri(No + a, j, i, k);
    for (int a = 0; a < Nv; ++a)
      for (int b = 0; b < Nv; ++b)
        for (int i = 0; i < No; ++i)
          for (int j = 0; j < No; ++j) {
            K.at(a, b, i, j) = m.eri(No + a, i, No + b, j);
            J.at(a, b, i, j) = m.eri(No + a, No + b, i, j);
          }
    test::put(r::kRoooo, W);
    test::put(r::kRvooo, Ro);
    test::put(r::kRvvoo, K);
    test::put(r::kRvovo, J);
    rsd_alloc(r::kTvo, No, 1, 0, 0, 1);
    rsd_alloc(r::kTvvoo, Nv, No, 1, No, 1);
  }
  void TearDown() override { disk_close(); }
  Model m;
};

// Writes the spin-adapted coordinates x (one-hole, then X2_aij a fastest)
// into the records.
void put_vector(const std::vector<double>& x) {
  if (master) disk_write(r::kTvo, 0, x.data(), 8 * No);
  Dense X2{{Nv, No, No, 1}, std::vector<double>(x.begin() + No, x.end())};
  Dense s{{Nv, No, 1, No}, X2.v};
  test::overwrite(r::kTvvoo, s);
}
std::vector<double> get_vector(const char* o, const char* voo) {
  std::vector<double> x(Nsa, 0.0);
  if (master) disk_read(o, 0, x.data(), 8 * No);
  mpi_message(x.data(), No, kMsgDouble, 0, 'b');
  const Dense t = test::gather(voo, Nv, No, 1, No);
  std::copy(t.v.begin(), t.v.end(), x.begin() + No);
  return x;
}

TEST_F(Ionised, ProductIsSelfAdjointWithTheDoubletRootsOfTheDeterminantHamiltonian) {
  rsd_alloc(r::kGo, No, 1, 0, 0, 1);
  rsd_alloc(r::kGvoo, Nv, No, 1, No, 1);
  // A[:, q] = the product of unit vector q; B = Metric A.
  std::vector<double> A(Nsa * Nsa), Mt(Nsa * Nsa, 0.0);
  for (int q = 0; q < Nsa; ++q) {
    std::vector<double> e(Nsa, 0.0);
    e[q] = 1.0;
    put_vector(e);
    r_HT_CISDI(r::kEo, r::kEv, r::kFvo, r::kRoooo, r::kRvooo, r::kRvvoo, r::kRvovo, r::kTvo, r::kTvvoo, r::kGo,
               r::kGvoo, No, Nv);
    const std::vector<double> col = get_vector(r::kGo, r::kGvoo);
    std::copy(col.begin(), col.end(), A.begin() + Nsa * q);
  }
  auto idx = [](int a, int i, int j) { return No + a + Nv * (i + No * j); };
  for (int i = 0; i < No; ++i) Mt[i * (Nsa + 1)] = 1.0;
  for (int a = 0; a < Nv; ++a)
    for (int i = 0; i < No; ++i)
      for (int j = 0; j < No; ++j) {
        Mt[idx(a, i, j) + Nsa * idx(a, i, j)] += 2.0;
        Mt[idx(a, i, j) + Nsa * idx(a, j, i)] -= 1.0;
      }
  std::vector<double> B(Nsa * Nsa, 0.0);
  for (int p = 0; p < Nsa; ++p)
    for (int q = 0; q < Nsa; ++q)
      for (int k = 0; k < Nsa; ++k) B[p + Nsa * q] += Mt[p + Nsa * k] * A[k + Nsa * q];
  for (int p = 0; p < Nsa; ++p)
    for (int q = 0; q < p; ++q) EXPECT_NEAR(B[p + Nsa * q], B[q + Nsa * p], 1e-13) << p << " " << q;
  // L^-1 B L^-T with Metric = L L^T: the symmetric form of A.
  std::vector<double> L(Nsa * Nsa, 0.0);
  for (int j = 0; j < Nsa; ++j)
    for (int i = j; i < Nsa; ++i) {
      double s = Mt[i + Nsa * j];
      for (int k = 0; k < j; ++k) s -= L[i + Nsa * k] * L[j + Nsa * k];
      L[i + Nsa * j] = i == j ? std::sqrt(s) : s / L[j + Nsa * j];
    }
  auto solve = [&](std::vector<double>& X) {  // X <- L^-1 X, column by column
    for (int c = 0; c < Nsa; ++c)
      for (int i = 0; i < Nsa; ++i) {
        double s = X[i + Nsa * c];
        for (int k = 0; k < i; ++k) s -= L[i + Nsa * k] * X[k + Nsa * c];
        X[i + Nsa * c] = s / L[i + Nsa * i];
      }
  };
  solve(B);
  std::vector<double> Bt(Nsa * Nsa);
  for (int p = 0; p < Nsa; ++p)
    for (int q = 0; q < Nsa; ++q) Bt[p + Nsa * q] = B[q + Nsa * p];
  solve(Bt);
  std::vector<double> P(Nsa * (Nsa + 1) / 2), V(Nsa * Nsa), w(Nsa);
  for (int i = 0; i < Nsa; ++i)
    for (int j = 0; j <= i; ++j) P[i * (i + 1) / 2 + j] = Bt[i + Nsa * j];
  diagm(P.data(), V.data(), w.data(), Nsa);
  std::sort(w.begin(), w.end());
  const std::vector<double> d = doublet_roots(m);
  ASSERT_EQ(d.size(), w.size());
  for (int k = 0; k < Nsa; ++k) EXPECT_NEAR(w[k], d[k], 1e-10) << k;
  // Nearest wrong answer: the one-hole roots alone (Koopmans) are far off.
  EXPECT_GT(std::abs(d[0] + kEo[No - 1]), 1e-3);
}

TEST_F(Ionised, SolverGivesTheLowestDoubletsAndTheChosenStatesEnergy) {
  const std::vector<double> d = doublet_roots(m);
  const double Eref = m.Eref;
  for (int n : {1, 2, 3}) {
    for (int g = 0; g < n; ++g) {
      SCOPED_TRACE(std::to_string(n) + " " + std::to_string(g));
      double E = 0.0;
      testing::internal::CaptureStdout();
      r_E_CISDI(r::kEo, r::kEv, r::kFvo, r::kRoooo, r::kRvooo, r::kRvvoo, 1e-9, r::kRvovo, r::kTvo, r::kTvvoo,
                &Eref, &E, No, Nv, g, n, 40);
      const std::string out = testing::internal::GetCapturedStdout();
      mpi_message(&E, 1, kMsgDouble, 0, 'b');
      EXPECT_NEAR(E - Eref, d[g], 1e-10);
      if (master) {
        EXPECT_NE(out.find(" State"), std::string::npos);
        EXPECT_EQ(out.find("did not converge"), std::string::npos) << out;
      }
      // The vector is normalised in the metric.
      const std::vector<double> x = get_vector(r::kTvo, r::kTvvoo);
      double nn = 0.0;
      for (int i = 0; i < No; ++i) nn += x[i] * x[i];
      for (int a = 0; a < Nv; ++a)
        for (int i = 0; i < No; ++i)
          for (int j = 0; j < No; ++j)
            nn += x[No + a + Nv * (i + No * j)] *
                  (2.0 * x[No + a + Nv * (i + No * j)] - x[No + a + Nv * (j + No * i)]);
      EXPECT_NEAR(nn, 1.0, 1e-10);
    }
  }
  // A subspace too small to converge says so and ends the run (the whole
  // group: one process only).
  if (Nproc > 1) return;
  double E = 0.0;
  QV_EXPECT_STOP(r_E_CISDI(r::kEo, r::kEv, r::kFvo, r::kRoooo, r::kRvooo, r::kRvvoo, 1e-12, r::kRvovo, r::kTvo,
                           r::kTvvoo, &Eref, &E, No, Nv, 0, 1, 1),
                 " CISDI not converged in 1 vectors: no energy is given as a result");
}

}  // namespace
}  // namespace qv::ionised_states_test
