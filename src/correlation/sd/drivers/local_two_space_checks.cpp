// The LCCD+MP2 checks run one loop: the master displaces one element of
// the record by +-h, every process evaluates the energy (the collective
// transformation and amplitude equations need them all), the master puts
// the element back. Packed symmetric records hold each off-diagonal
// element once for two matrix elements, hence the halving.
//
// Tests: tests/decks/correlation/lccd_mp2_checks.py (the printed derivatives against
// the analytic Lagrangian, density and localisation weights of the driver,
// 1 and 3 processes).
#include "correlation/sd/drivers/local_two_space_checks.hpp"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "correlation/sd/drivers/local_driver.hpp"
#include "correlation/sd/local/projected_spaces.hpp"
#include "correlation/sd/methods/local_ccd.hpp"
#include "correlation/sd/transform/two_space_transform.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

constexpr double kStep = 1e-4;
constexpr double kThreshold = 1e-10;
constexpr int kIterations = 80;
constexpr int kDecimals = 10;

double energy(const LocalTwoSpaceRecords& r, bool relocalise) {
  if (relocalise) {
    rsdl_orbitals(r.Cloc, r.Cooloc, r.Cvvloc, r.C, r.Sxyz, r.Nc, r.NO, r.NV, r.N);
    S_select(r.S, r.Cloc, r.N, r.M, r.Nc, r.NO);
    S_select(r.S, r.Cloc, r.N, r.M, r.Nc + r.NO, r.NV);
  }
  rsd2_Rnnnn(r.V, r.F, r.Cloc, r.FnO, r.FnV, r.FOO, r.FVV, r.Foo, nullptr, r.Fvv, r.eo, r.ev, r.RnnnO, r.Rnnnv,
             r.RnnOO, r.Rnnoo, r.Rnono, r.Rnvno, r.Rnvnv, r.RnVOO, r.Rnooo, r.Rnvoo, r.Rnovo, nullptr, r.Rnvvv,
             r.RVVOO, r.Roooo, r.Rvooo, r.Rvvoo, r.Rvovo, nullptr, r.Rvvvv, r.N, r.Nc, r.No, r.Nv, r.NO, r.NV, 0, 4);
  double E[2] = {0.0, 0.0};
  r_E_LCCD_MP2(r.FOO, r.FVV, r.eo, r.ev, r.RVVOO, r.Roooo, kThreshold, r.Rvvoo, r.Rvovo, r.Rvvvv, r.TVVOO, r.ZVVOO,
               r.GVVOO, r.Tvvoo, r.Zvvoo, r.Gvvoo, r.Qoooo, r.Qvvoo, r.Qoo, r.Qvv, r.eref, E, r.NO, r.NV, r.No, r.Nv,
               kIterations);
  return E[0];
}

// d[k] = dE/dx_k for the elements first .. first + count - 1 of the record
// (master); the undisplaced evaluation first, as every check makes it.
void differences(const LocalTwoSpaceRecords& r, const char* record, int64_t first, int64_t count, bool relocalise,
                 double* d) {
  energy(r, relocalise);
  for (int64_t k = first; k < first + count; ++k) {
    double x = 0.0, Ep = 0.0, Em = 0.0;
    if (master) disk_read(record, 8 * k, &x, 8);
    for (const double s : {1.0, -1.0}) {
      const double y = x + s * kStep;
      if (master) disk_write(record, 8 * k, &y, 8);
      (s > 0 ? Ep : Em) = energy(r, relocalise);
    }
    if (master) {
      disk_write(record, 8 * k, &x, 8);
      d[k] = (Ep - Em) / (2.0 * kStep);
    }
  }
}

void halve_off_diagonal(double* A, int n) {
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < p; ++q) A[packed_index(p, q)] *= 0.5;
}

void coefficients(const LocalTwoSpaceRecords& r, const char* record, bool relocalise) {
  const int64_t N = r.N;
  std::vector<double> d(N * N, 0.0);
  differences(r, record, N * r.Nc, N * (r.Nc + r.NO + r.NV) - N * r.Nc, relocalise, d.data());
  if (!master) return;
  std::printf("Y(num):\n");
  prmat(d.data(), r.N, r.N, kDecimals);
  std::fflush(stdout);
}

}  // namespace

void rsdl2_test_Y(const LocalTwoSpaceRecords& r) { coefficients(r, r.Cloc, false); }

void rsdl2_test_Y0(const LocalTwoSpaceRecords& r) { coefficients(r, r.C, true); }

void rsdl2_test_D(const LocalTwoSpaceRecords& r) {
  const int64_t np = packed_size(r.N);
  std::vector<double> d(np, 0.0);
  differences(r, r.F, 0, np, false, d.data());
  if (!master) return;
  halve_off_diagonal(d.data(), r.N);
  std::printf("D(num):\n");
  prmat(d.data(), r.N, 0, kDecimals);
  std::fflush(stdout);
}

void rsdl2_test_Wx(const LocalTwoSpaceRecords& r) {
  const int64_t np = packed_size(r.N);
  std::vector<double> d(3 * np, 0.0);
  differences(r, r.Sxyz, 0, 3 * np, true, d.data());
  if (!master) return;
  std::printf("Wx(num):\n");
  for (int c = 0; c < 3; ++c) {
    halve_off_diagonal(d.data() + c * np, r.N);
    prmat(d.data() + c * np, r.N, 0, kDecimals);
  }
  std::fflush(stdout);
}

}  // namespace qv
