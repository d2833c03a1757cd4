// The relaxed MP2 density by the singles-doubles orbital relaxation against
// the MP2 driver's own (DMP2I), inside a process group (1, 2, 3 and 5
// processes). Water cc-pVDZ, converged RHF orbitals, one frozen core
// orbital: the pair stage of the MP2 driver (RnnnoI, E2cNNNoI) gives the
// unrelaxed correction P (orbital basis) and the Lagrangian Y; DMP2I relaxes
// them. The same Y goes to the relaxed-density calling order as "ci.Wno":
// the block rotations of rsd_Yno rebuild the off-diagonal part of P (checked
// on its own) and the core-correlated block, so the diagonal of P is the
// starting AO density. The totals must agree: D = 2 (D_sd + C_o C_o^T) and
// W = 2 C (W_sd - e_occ - e_p P_pp) C^T, to 1e-8 (leaving out the core
// block alone moves D by 1e-4).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "correlation/conventional/first_quarter.hpp"
#include "correlation/conventional/pair_energies.hpp"
#include "correlation/conventional/records.hpp"
#include "correlation/conventional/relaxed_density.hpp"
#include "correlation/sd/ao/orbital_relaxation.hpp"
#include "correlation/sd/records/density_records.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "integrals/two_electron/two_electron_fixture.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/hartree_fock/hf_fixture.hpp"
#include "scf/kernels/stored_fock.hpp"

namespace qv::relaxed_mp2_density_test {
namespace {

namespace r = sd_rec;

constexpr char kStored[] = "VNNNNs";
constexpr char kPmp2[] = "mp2.P";  // orbital-basis correction, then the alpha relaxed density
constexpr char kDmp2[] = "mp2.D";
constexpr char kWmp2[] = "mp2.W";
constexpr char kDsd[] = "relax.D";
constexpr char kWsd[] = "relax.W";

class RelaxedMp2 : public HfRecords {
 protected:
  void SetUp() override {
    HfRecords::SetUp();
    load(water("cc-pVDZ"));
    const double enn = prepare();
    scf(enn, 5, 5, 1, 64, 1e-10);
    write_record(kStored, b_, Writer::kGroups, 1e-14);
  }
};

double packed_at(const std::vector<double>& A, int64_t p, int64_t q) {
  return p >= q ? A[p * (p + 1) / 2 + q] : A[q * (q + 1) / 2 + p];
}

TEST_F(RelaxedMp2, SinglesDoublesRelaxationGivesTheDriversDensity) {
  const int N = n_, nc = 1, no = 5, na = no - nc;
  const int64_t n = N, nn = n * n, np = n * (n + 1) / 2, nv = n - no;
  if (master) {
    for (const char* x : {conv_rec::kDa0, conv_rec::kWa, kPmp2, kDmp2, kWmp2}) disk_alloc(x, 8 * np);
    disk_alloc(conv_rec::kYa, 8 * nn);
    std::vector<double> zero(np, 0.0);
    disk_write(kPmp2, 0, zero.data(), 8 * np);
  }
  RnnnoI(conv_rec::kRnnna, kStored, r::kCa, N, nc, na);
  double R[4] = {};
  E2cNNNoI(conv_rec::kRnnna, r::kCa, r::kEa, kPmp2, conv_rec::kYa, R, nc, na, N);
  disk_free(conv_rec::kRnnna);

  std::vector<double> C(nn), e(n), Y(nn), P(np);
  if (master) {
    disk_read(r::kCa, 0, C.data(), 8 * nn);
    disk_read(r::kEa, 0, e.data(), 8 * n);
    disk_read(conv_rec::kYa, 0, Y.data(), 8 * nn);
    disk_read(kPmp2, 0, P.data(), 8 * np);
  }
  if (master) testing::internal::CaptureStdout();
  DMP2I(conv_rec::kDa0, conv_rec::kDa0, kPmp2, kPmp2, kDmp2, conv_rec::kWa, 1e-11, conv_rec::kWa, kWmp2, conv_rec::kYa,
        conv_rec::kYa, r::kCa, r::kCa, r::kEa, r::kEa, kStored, nc, na, na, N, 1);
  const std::string out_mp2 = master ? testing::internal::GetCapturedStdout() : std::string();

  // The rotations of rsd_Yno make the off-diagonal part of P from the
  // antisymmetric part of L = C^T Y within the occupied and the virtual
  // block, and the core-correlated block DMP2I adds; the diagonal of P is
  // the starting density P'.
  std::vector<double> L(nn, 0.0), Pin(nn, 0.0), D0(np, 0.0);
  double offdiag = 0.0, pmax = 0.0;
  if (master) {
    for (int64_t p = 0; p < n; ++p)
      for (int64_t q = 0; q < n; ++q)
        for (int64_t m = 0; m < n; ++m) L[p + n * q] += C[m + n * p] * Y[m + n * q];
    for (int64_t p = 0; p < n; ++p)
      for (int64_t q = 0; q < n; ++q) {
        const bool core = (p < nc) != (q < nc);
        if ((p < no) != (q < no) || p == q || core) continue;
        const double z = -0.5 * (L[p + n * q] - L[q + n * p]) / (e[p] - e[q]);
        offdiag = std::max(offdiag, std::abs(packed_at(P, p, q) - z));
        pmax = std::max(pmax, std::abs(packed_at(P, p, q)));
      }
    for (int64_t p = 0; p < n; ++p) Pin[p + n * p] = packed_at(P, p, p);
    for (int64_t m = 0; m < n; ++m)
      for (int64_t u = 0; u <= m; ++u) {
        double s = 0.0;
        for (int64_t p = 0; p < n; ++p)
          for (int64_t q = 0; q < n; ++q) s += C[m + n * p] * Pin[p + n * q] * C[u + n * q];
        D0[m * (m + 1) / 2 + u] = s;
      }
    for (const char* x : {r::kWno}) disk_alloc(x, 8 * nn);
    for (const char* x : {kDsd, kWsd, r::kF1nn, r::kD1nn}) disk_alloc(x, 8 * np);
    for (const char* x : {r::kWvo, r::kXvo}) disk_alloc(x, 8 * nv * no);
    disk_write(r::kWno, 0, Y.data(), 8 * nn);
    disk_write(kDsd, 0, D0.data(), 8 * np);
  }
  rsd_Yno(kDsd, kWsd, r::kWno, r::kCa, r::kWvo, r::kEa, N, no);
  FJKNrI(r::kF1nn, kDsd, kStored, N, 1);
  rsd_F1nn(r::kF1nn, r::kCa, r::kWvo, N, no);
  if (master) testing::internal::CaptureStdout();
  rsd_Xvo_leq(kStored, r::kF1nn, r::kD1nn, r::kCa, r::kEa, r::kXvo, 1e-11, r::kWvo, r::kZvoTmp, N, no, 64);
  const std::string out_sd = master ? testing::internal::GetCapturedStdout() : std::string();
  if (master) rsd_W1vo(kWsd, r::kXvo, r::kEa, N, no);
  rsd_D1vo(kDsd, r::kCa, r::kXvo, N, no, 0, 1);
  FJKNrI(r::kF1nn, kDsd, kStored, N, 1);
  rsd_W1oo(r::kF1nn, r::kCa, kWsd, N, no);
  if (!master) return;
  EXPECT_NEAR(R[0], -0.2122299599, 1e-9);  // Psi4 1.3.2 conventional MP2, frozen core
  EXPECT_GT(pmax, 1e-3);
  EXPECT_LT(offdiag, 1e-12 * pmax);
  EXPECT_EQ(out_mp2.find("not converged"), std::string::npos) << out_mp2;
  EXPECT_EQ(out_sd.find("did not converge"), std::string::npos) << out_sd;

  std::vector<double> Dmp2(np), Wmp2(np), Dsd(np), Wsd(np);
  disk_read(kDmp2, 0, Dmp2.data(), 8 * np);
  disk_read(kWmp2, 0, Wmp2.data(), 8 * np);
  disk_read(kDsd, 0, Dsd.data(), 8 * np);
  disk_read(kWsd, 0, Wsd.data(), 8 * np);
  // The singles-doubles W in the orbital basis with the energy weights of
  // the reference and of the starting density, then to basis functions.
  std::vector<double> Wo(nn);
  for (int64_t p = 0; p < n; ++p)
    for (int64_t q = 0; q < n; ++q) {
      double w = packed_at(Wsd, p, q) - 0.5 * (e[p] + e[q]) * Pin[p + n * q];
      if (p == q && p < no) w -= e[p];
      Wo[p + n * q] = w;
    }
  double dd = 0.0, dw = 0.0;
  for (int64_t m = 0; m < n; ++m)
    for (int64_t u = 0; u <= m; ++u) {
      double ref = 0.0, w = 0.0;
      for (int64_t i = 0; i < no; ++i) ref += C[m + n * i] * C[u + n * i];
      for (int64_t p = 0; p < n; ++p)
        for (int64_t q = 0; q < n; ++q) w += C[m + n * p] * Wo[p + n * q] * C[u + n * q];
      const int64_t x = m * (m + 1) / 2 + u;
      dd = std::max(dd, std::abs(Dmp2[x] - 2.0 * (Dsd[x] + ref)));
      dw = std::max(dw, std::abs(Wmp2[x] - 2.0 * w));
    }
  EXPECT_LT(dd, 1e-8);
  EXPECT_LT(dw, 1e-8);
}

}  // namespace
}  // namespace qv::relaxed_mp2_density_test
