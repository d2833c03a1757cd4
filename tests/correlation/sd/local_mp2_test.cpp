// The full-space local MP2 solve (r_E_LMP2_n5) in non-canonical orbitals,
// inside a process group (ctest runs 1 and 3 processes), against the exact
// solution written out independently: in the orbitals that diagonalise the
// occupied and virtual Fock blocks (U, V by Jacobi) the amplitudes are
// -K / (e_a + e_b - e_i - e_j); rotated back they are the solution of
// A T = -K in the given orbitals. The pair energies e_ij = sum_ab K_abij
// (2 T_abij - T_baij) follow from them. The nearest wrong answer, the
// amplitudes of the Fock diagonal alone (off-diagonal couplings dropped), is
// 2.7e-2 off relatively and its pair energies 2.8e-3; the tolerance 1e-10.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "../../molbf/dense_reference.hpp"
#include "correlation/sd/methods/local_mp2.hpp"
#include "correlation/sd/records/records.hpp"
#include "kernel_reference.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::local_mp2_test {
namespace {

using test::Dense;

constexpr int No = 2, Nv = 3;
const double kFoo[No * No] = {-1.1, 0.09, 0.09, -0.78};
const double kFvv[Nv * Nv] = {0.41, -0.05, 0.07, -0.05, 0.66, 0.04, 0.07, 0.04, 1.0};
constexpr const char* kFooRec = "t.Foo";
constexpr const char* kFvvRec = "t.Fvv";
constexpr const char* kEoRec = "t.eo";
constexpr const char* kEvRec = "t.ev";
constexpr const char* kK = "t.Kvvoo";
constexpr const char* kT = "t.Tvvoo";
constexpr const char* kEoo = "t.Eoo";

class LocalMp2 : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

TEST_F(LocalMp2, FullSpaceAmplitudesAndPairEnergiesAreTheExactSolution) {
  // K pair-symmetric (K_abij = K_baji), as exchange integrals are.
  const Dense K = test::pair_symmetric(test::dense(3, Nv, Nv, No, No));
  // The canonical orbitals of each block.
  std::vector<double> eo, ev;
  qv_test::Matrix U, V;
  qv_test::jacobi_eigen(qv_test::Matrix(kFoo, kFoo + No * No), No, eo, U);
  qv_test::jacobi_eigen(qv_test::Matrix(kFvv, kFvv + Nv * Nv), Nv, ev, V);
  // K in the canonical orbitals, divided there, rotated back.
  auto rotate = [&](const Dense& X, bool to_canonical) {
    Dense Y = X;
    for (int a = 0; a < Nv; ++a)
      for (int b = 0; b < Nv; ++b)
        for (int i = 0; i < No; ++i)
          for (int j = 0; j < No; ++j) {
            double s = 0.0;
            for (int c = 0; c < Nv; ++c)
              for (int d = 0; d < Nv; ++d)
                for (int k = 0; k < No; ++k)
                  for (int l = 0; l < No; ++l) {
                    const double f = to_canonical ? V[c + Nv * a] * V[d + Nv * b] * U[k + No * i] * U[l + No * j]
                                                  : V[a + Nv * c] * V[b + Nv * d] * U[i + No * k] * U[j + No * l];
                    s += f * X.at(c, d, k, l);
                  }
            Y.at(a, b, i, j) = s;
          }
    return Y;
  };
  Dense T = rotate(K, true);
  for (int a = 0; a < Nv; ++a)
    for (int b = 0; b < Nv; ++b)
      for (int i = 0; i < No; ++i)
        for (int j = 0; j < No; ++j) T.at(a, b, i, j) *= -1.0 / (ev[a] + ev[b] - eo[i] - eo[j]);
  T = rotate(T, false);
  double pair[No * No] = {};
  for (int i = 0; i < No; ++i)
    for (int j = 0; j < No; ++j)
      for (int a = 0; a < Nv; ++a)
        for (int b = 0; b < Nv; ++b) pair[i + No * j] += K.at(a, b, i, j) * (2.0 * T.at(a, b, i, j) - T.at(b, a, i, j));

  // The preconditioner's energies: the Fock diagonal.
  const double deo[No] = {kFoo[0], kFoo[3]};
  const double dev[Nv] = {kFvv[0], kFvv[4], kFvv[8]};
  rsd_alloc(kEoRec, 1, No, 0, 0, 1);
  rsd_alloc(kEvRec, 1, Nv, 0, 0, 1);
  rsd_alloc(kFooRec, No, No, 0, 0, 1);
  rsd_alloc(kFvvRec, Nv, Nv, 0, 0, 1);
  rsd_alloc(kEoo, No, No, 0, 0, 1);
  if (master) {
    disk_write(kEoRec, 0, deo, sizeof deo);
    disk_write(kEvRec, 0, dev, sizeof dev);
    disk_write(kFooRec, 0, kFoo, sizeof kFoo);
    disk_write(kFvvRec, 0, kFvv, sizeof kFvv);
  }
  test::put(kK, K);
  rsd_alloc(kT, Nv, Nv, No, No, 1);
  if (master) testing::internal::CaptureStdout();
  r_E_LMP2_n5(kFooRec, kFvvRec, kEoRec, kEvRec, kK, kT, 1e-12, kEoo, nullptr, No, Nv);
  if (master) {
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Rvo:"), std::string::npos) << out;
    EXPECT_NE(out.find(" converged."), std::string::npos) << out;
    EXPECT_NE(out.find("Eoo:"), std::string::npos) << out;
  }
  const Dense got = test::gather(kT, Nv, Nv, No, No);
  EXPECT_LT(test::relative_error(got, T), 1e-10);
  if (master) {
    double e[No * No];
    disk_read(kEoo, 0, e, sizeof e);
    for (int k = 0; k < No * No; ++k) EXPECT_NEAR(e[k], pair[k], 1e-10) << k;
  }
}

}  // namespace
}  // namespace qv::local_mp2_test
