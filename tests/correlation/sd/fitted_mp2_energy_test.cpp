// The MP2 energy from the density-fitted blocks against the density-fitted
// MP2 driver (EMP2aI) on the same three-index records, inside a process
// group (1, 2, 3 and 5 processes). Water cc-pVDZ with the cc-pVDZ-JKFIT fit
// set, converged RHF orbitals, one frozen core orbital:
// E2 = sum_ijab (ai|bj) [2 (ai|bj) - (bi|aj)] / (e_i + e_j - e_a - e_b) over
// "ci.Rvvoo" and the orbital energies of "ci.eo" and "ci.ev". The driver fits
// with the inverse metric, the blocks with the factor V^-1/2 (both formed
// here); they agree to 1e-10 (measured 1e-12), far below the energy's
// last printed digit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/transform/fitted_transform.hpp"
#include "integrals/two_electron/three_index_support.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/hartree_fock/hf_fixture.hpp"
#include "scf/ri/fit_metric.hpp"
#include "scf/ri/mp2_drivers.hpp"
#include "scf/ri/records.hpp"

namespace qv::fitted_mp2_energy_test {
namespace {

namespace r = sd_rec;

constexpr char kBasis2[] = "Basis2";
constexpr char kNfit[] = "Nfit";
constexpr char kDa[] = "Da";  // the driver's densities, written by the SCF fixture
constexpr char kD[] = "D";
constexpr char kW[] = "W";

class FittedMp2 : public HfRecords {
 protected:
  void SetUp() override {
    HfRecords::SetUp();
    load(jk_water());
    if (master) {
      testing::internal::CaptureStdout();
      int32_t nucleus = -1;
      inpbas(QV_DATA_DIR "/basis.lib", "basis2", kBasis2, "Molecule", kNfit, nullptr, 137.0359895, &nucleus, 0, 0, 0,
             -1);
      testing::internal::GetCapturedStdout();
    }
    fit_ = rdbas(1, kBasis2, m_);
    const double enn = prepare();
    scf(enn, 5, 5, 1, 64, 1e-10);
  }
  // The metric record: slot 0 V^-1, slot 1 V^-1/2 (from the eigenvectors
  // of V), slot 2 V.
  void metric(int m) {
    const int64_t M = m, mp = packed_size(M);
    disk_alloc(fit::kMetric, 8 * 3 * mp);
    if (master) testing::internal::CaptureStdout();
    riVmm(fit::kMetric, nullptr, nullptr, "Molecule", kBasis2, 0, 0.0, 0);
    riVmm(fit::kMetric, nullptr, nullptr, "Molecule", kBasis2, 2, 0.0, 0);
    riVinv(fit::kMetric, fit::kMetric, 0, m, 0, 0.0);
    if (master) testing::internal::GetCapturedStdout();
    if (!master) return;
    std::vector<double> V(mp), U(M * M), l(M), half(mp, 0.0);
    disk_read(fit::kMetric, 16 * mp, V.data(), 8 * mp);
    diagm(V.data(), U.data(), l.data(), m);
    for (int64_t p = 0; p < M; ++p)
      for (int64_t q = 0; q <= p; ++q)
        for (int64_t k = 0; k < M; ++k) half[packed_index(p, q)] += U[k * M + p] * U[k * M + q] / std::sqrt(l[k]);
    disk_write(fit::kMetric, 8 * mp, half.data(), 8 * mp);
  }
  BasisBlock* fit_ = nullptr;
};

TEST_F(FittedMp2, PairEnergyOfTheBlocksIsTheDriversEnergy) {
  const int n = n_, m = fit_->nbf, nc = 1, no = 4, nv = n - nc - no;
  const FitBases b{m_, b_, fit_};
  run_VfffI(b, 1e-13);
  metric(m);

  // The driver, its energy buffer starting at zero.
  if (master) disk_alloc(fit::kMetricDensity, 8 * packed_size(m));
  double E = 0.0;
  if (master) testing::internal::CaptureStdout();
  EMP2aI(fit::kIndex, fit::kValues, fit::kMetric, fit::kMetricDensity, r::kCa, r::kCa, 1e-6, 1e-8, r::kEa, r::kEa, kDa,
         kDa, kD, kW, &E, nc, no, no, n, 1, m, 0, 20);
  if (master) testing::internal::GetCapturedStdout();

  for (const auto& [name, rows, cols] : {std::tuple{r::kFno, n, no},
                                         {r::kFnv, n, nv},
                                         {r::kFoo, no, no},
                                         {r::kFvo, nv, no},
                                         {r::kFvv, nv, nv},
                                         {r::kEo, 1, no},
                                         {r::kEv, 1, nv}})
    rsd_alloc(name, rows, cols, 0, 0, 1);
  rsd_alloc(r::kRoooo, no, no, no, no, 1);
  rsd_alloc(r::kRvooo, nv, no, no, no, 1);
  rsd_alloc(r::kRvvoo, nv, nv, no, no, 1);
  rsd_alloc(r::kRvovo, nv, nv, no, no, 1);
  rsd_alloc(r::kRvvvo, nv, nv, nv, no, 1);
  rsd_alloc(r::kRvvvv, nv, nv, nv, nv, 1);
  if (master) testing::internal::CaptureStdout();
  rsd_ri_Roooo(fit::kIndex, fit::kValues, fit::kMetric, r::kFa, r::kCa, r::kFno, r::kFnv, r::kFoo, r::kFvo, r::kFvv,
               r::kEo, r::kEv, r::kRmno, r::kRmnv, r::kRmoo, r::kRmvo, r::kRmvv, r::kRoooo, r::kRvooo, r::kRvvoo,
               r::kRvovo, r::kRvvvo, r::kRvvvv, m, n, nc, no, nv, 1);
  if (master) testing::internal::GetCapturedStdout();

  std::vector<double> eo(no), ev(nv);
  if (master) {
    disk_read(r::kEo, 0, eo.data(), 8 * no);
    disk_read(r::kEv, 0, ev.data(), 8 * nv);
  }
  mpi_message(eo.data(), no, kMsgDouble, 0, 'b');
  mpi_message(ev.data(), nv, kMsgDouble, 0, 'b');
  // Slice j of "ci.Rvvoo" holds [a, b, i] = (ai|bj); (bi|aj) is [b, a, i].
  const int64_t S = int64_t{nv} * nv * no;
  std::vector<double> R(S);
  double e2 = 0.0;
  for (int j = 0; j < no; ++j) {
    if (!rsd_owns(j)) continue;
    disk_read(r::kRvvoo, 8 * rsd_slice_slot(j) * S, R.data(), 8 * S);
    for (int64_t i = 0; i < no; ++i)
      for (int64_t bb = 0; bb < nv; ++bb)
        for (int64_t a = 0; a < nv; ++a) {
          const double x = R[a + nv * (bb + nv * i)], y = R[bb + nv * (a + nv * i)];
          e2 += x * (2.0 * x - y) / (eo[i] + eo[j] - ev[a] - ev[bb]);
        }
  }
  mpi_message(&e2, 1, kMsgDouble, 0, '+');
  if (master) {
    EXPECT_LT(E, -0.2);
    EXPECT_NEAR(e2, E, 1e-10);
  }
  for (const char* t : {r::kRmvv, r::kRmvo, r::kRmoo, r::kRmnv, r::kRmno, r::kRvvvv, r::kRvvvo, r::kRvovo, r::kRvvoo,
                        r::kRvooo, r::kRoooo, r::kEv, r::kEo, r::kFvv, r::kFvo, r::kFoo, r::kFnv, r::kFno})
    disk_free(t);
}

}  // namespace
}  // namespace qv::fitted_mp2_energy_test
