// The transition density of a vo block without orbital response (the CIS
// transition from the reference) inside a process group (1, 2, 3
// processes): water STO-3G, converged RHF orbitals, one frozen core orbital
// and a vo block without structure. Against dense forms in the orbital
// basis, where the converged Fock matrix is diagonal: D = C (Dvo/2 in the
// vo and ov blocks) C^T, D0nn = C_occ C_occ^T, D1nn = (D + D0nn) / 2, and
// W = -C M C^T with M_aj = (e_a + e_j) Dvo_aj / 4 + G_aj, M_ij = 2 G_ij,
// M_ab = 0, G = C^T (2 J - K)(D/2) C from the four-index array.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "correlation/sd/densities/densities.hpp"
#include "correlation/sd/records/density_records.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/hartree_fock/hf_fixture.hpp"

namespace qv::transition_density_test {
namespace {

namespace r = sd_rec;
constexpr char kD[] = "D";
constexpr char kW[] = "W";
constexpr char kFock[] = "Fa";

class TransitionDensity : public HfRecords {
 protected:
  void SetUp() override {
    HfRecords::SetUp();
    load(water("STO-3G"));
    const double enn = prepare();
    scf(enn, 5, 5, 1, 64, 1e-11);
    n = n_;
    C.assign(n * n, 0.0);
    e.assign(n, 0.0);
    if (master) {
      disk_read(r::kCa, 0, C.data(), 8 * n * n);
      disk_read(r::kEa, 0, e.data(), 8 * n);
    }
    mpi_message(C.data(), n * n, kMsgDouble, 0, 'b');
    mpi_message(e.data(), n, kMsgDouble, 0, 'b');
    nv = n - nO;
    npk = n * (n + 1) / 2;
    if (master) {
      for (const char* x : {r::kD0nn, r::kD1nn, r::kF1nn}) disk_alloc(x, 8 * npk);
      disk_alloc(r::kDvo, 8 * nv * No);
    }
  }
  // C A C^T of a full MO matrix.
  std::vector<double> ao(const std::vector<double>& A) const {
    std::vector<double> R(n * n, 0.0);
    for (int64_t m = 0; m < n; ++m)
      for (int64_t u = 0; u < n; ++u) {
        double s = 0.0;
        for (int64_t p = 0; p < n; ++p)
          for (int64_t q = 0; q < n; ++q) s += C[m + n * p] * A[p + n * q] * C[u + n * q];
        R[m + n * u] = s;
      }
    return R;
  }
  // C^T (2 J - K)(P) C of a full AO P.
  std::vector<double> g_mo(const std::vector<double>& P) const {
    std::vector<double> G(n * n, 0.0), R(n * n, 0.0);
    for (int64_t m = 0; m < n; ++m)
      for (int64_t u = 0; u < n; ++u) {
        double s = 0.0;
        for (int64_t l = 0; l < n; ++l)
          for (int64_t t = 0; t < n; ++t)
            s += (2.0 * integrals_[((m * n + u) * n + l) * n + t] - integrals_[((m * n + l) * n + u) * n + t]) *
                 P[l + n * t];
        G[m + n * u] = s;
      }
    for (int64_t p = 0; p < n; ++p)
      for (int64_t q = 0; q < n; ++q) {
        double s = 0.0;
        for (int64_t m = 0; m < n; ++m)
          for (int64_t u = 0; u < n; ++u) s += C[m + n * p] * G[m + n * u] * C[u + n * q];
        R[p + n * q] = s;
      }
    return R;
  }
  std::vector<double> read_full(const char* name) const {
    std::vector<double> P(npk), F(n * n);
    disk_read(name, 0, P.data(), 8 * npk);
    for (int p = 0; p < n; ++p)
      for (int q = 0; q < n; ++q) F[p + n * q] = packed(P, p, q);
    return F;
  }
  int64_t n = 0, nv = 0, npk = 0;
  static constexpr int64_t Nc = 1, No = 4, nO = Nc + No;
  std::vector<double> C, e;
};

double worst(const std::vector<double>& x, const std::vector<double>& y) {
  double w = 0.0;
  for (size_t k = 0; k < x.size(); ++k) w = std::max(w, std::abs(x[k] - y[k]));
  return w;
}

TEST_F(TransitionDensity, BlocksAndEnergyWeightedDensityAgainstDenseForms) {
  std::vector<double> dvo(nv * No);
  for (int64_t x = 0; x < nv * No; ++x) dvo[x] = 0.3 * std::sin(0.83 * x + 0.4) + 0.05;
  if (master) disk_write(r::kDvo, 0, dvo.data(), 8 * nv * No);
  r_D0_HF(kD, kW, r::kDvo, r::kCa, r::kD0nn, r::kD1nn, kFock, r::kF1nn, r::kVNNNN, static_cast<int>(n),
          static_cast<int>(Nc), static_cast<int>(No));
  if (!master) return;
  std::vector<double> Dmo(n * n, 0.0), Omo(n * n, 0.0);
  for (int64_t j = 0; j < No; ++j)
    for (int64_t a = 0; a < nv; ++a)
      Dmo[(nO + a) + n * (Nc + j)] = Dmo[(Nc + j) + n * (nO + a)] = 0.5 * dvo[a + nv * j];
  for (int64_t i = 0; i < nO; ++i) Omo[i + n * i] = 1.0;
  const std::vector<double> D = ao(Dmo), D0 = ao(Omo);
  EXPECT_LT(worst(read_full(kD), D), 1e-12);
  EXPECT_LT(worst(read_full(r::kD0nn), D0), 1e-12);
  std::vector<double> D1(n * n);
  for (int64_t x = 0; x < n * n; ++x) D1[x] = 0.5 * (D[x] + D0[x]);
  EXPECT_LT(worst(read_full(r::kD1nn), D1), 1e-12);
  std::vector<double> half(D);
  for (double& x : half) x *= 0.5;
  const std::vector<double> G = g_mo(half);
  std::vector<double> M(n * n, 0.0);
  for (int64_t j = 0; j < nO; ++j)
    for (int64_t i = 0; i < nO; ++i) M[i + n * j] = 2.0 * G[i + n * j];
  for (int64_t j = 0; j < nO; ++j)
    for (int64_t a = 0; a < nv; ++a) {
      const double d = j >= Nc ? dvo[a + nv * (j - Nc)] : 0.0;
      M[(nO + a) + n * j] = M[j + n * (nO + a)] = 0.25 * (e[nO + a] + e[j]) * d + G[(nO + a) + n * j];
    }
  std::vector<double> W = ao(M);
  for (double& x : W) x = -x;
  // The converged Fock matrix is diagonal in the orbitals to about the SCF threshold.
  EXPECT_LT(worst(read_full(kW), W), 1e-8);
  double big = 0.0;
  for (double x : W) big = std::max(big, std::abs(x));
  EXPECT_GT(big, 1e-2);
}

}  // namespace
}  // namespace qv::transition_density_test
