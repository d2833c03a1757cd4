// Overlap roots, traces and the core-first order: S^(1/2) S^(1/2) = S and
// S^(-1/2) S S^(-1/2) = 1 with the smallest eigenvalue printed; a unit
// overlap gives two unit matrices; traces against sums; the orbital with
// most weight on the core function moves first, the others keep their
// order, energies move along; K = 0 changes nothing; K > g stops; fewer
// frozen than core functions freeze the lowest core orbitals by energy.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "runtime/record_store.hpp"
#include "scf/hartree_fock/kernel_fixture.hpp"
#include "scf/kernels/projections.hpp"
#include "scf/kernels/records.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

double at(const std::vector<double>& P, int i, int j) { return P[pk(i, j)]; }

TEST_F(Kernels, OverlapRoots) {
  const int n = 5;
  const auto S = sym(n, 0.4, 3.0);
  put("S", S);
  testing::internal::CaptureStdout();
  diagSnn("S", "S12", n);
  const std::string out = testing::internal::GetCapturedStdout();
  const auto R = get("S12", 30);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double a = 0.0, b = 0.0;
      for (int k = 0; k < n; ++k) {
        a += at(R, i, k) * at(R, k, j);
        for (int l = 0; l < n; ++l) b += R[15 + pk(i, k)] * at(S, k, l) * R[15 + pk(l, j)];
      }
      EXPECT_NEAR(a, at(S, i, j), 1e-12);
      EXPECT_NEAR(b, i == j ? 1.0 : 0.0, 1e-12);
    }
  EXPECT_EQ(out.rfind(" s=", 0), 0u) << out;
  std::vector<double> unit(15, 0.0);
  for (int i = 0; i < n; ++i) unit[pk(i, i)] = 1.0;
  put("U", unit);
  testing::internal::CaptureStdout();
  diagSnn("U", "U12", n);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " s=1.0e+00\n");
  const auto U = get("U12", 30);
  for (int k = 0; k < 15; ++k) {
    EXPECT_NEAR(U[k], unit[k], 1e-15);
    EXPECT_NEAR(U[15 + k], unit[k], 1e-15);
  }
}

TEST_F(Kernels, Traces) {
  const int n = 4;
  const auto D = sym(n, 0.1), M0 = sym(n, 1.0), M1 = sym(n, 2.0);
  std::vector<double> M = M0, two = D;
  M.insert(M.end(), M1.begin(), M1.end());
  two.insert(two.end(), M0.begin(), M0.end());
  put("D", two);
  put("M", M);
  double v[2];
  tracDnn("D", "M", v, 1, 2, n);  // the second matrix of D: M0
  double t0 = 0.0, t1 = 0.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) t0 += at(M0, i, j) * at(M0, i, j), t1 += at(M0, i, j) * at(M1, i, j);
  EXPECT_NEAR(v[0], t0, 1e-13);
  EXPECT_NEAR(v[1], t1, 1e-13);
}

TEST_F(Kernels, CoreOrbitalsFirst) {
  const int n = 4, g = 4;
  std::vector<double> S(10, 0.0), core = {1.0, 0.0, 0.0, 0.0};
  for (int i = 0; i < n; ++i) S[pk(i, i)] = 1.0;
  // Orbital 2 carries most of function 0; the others little.
  const std::vector<double> C = {0.1, 1, 0, 0, 0.2, 0, 1, 0, 0.9, 0, 0, 1, 0.05, 1, 1, 0};
  put("S", S);
  put("core", core);
  put("C", C);
  put("e", {-1.0, -2.0, -30.0, 0.5});
  sortCnc("S", "core", "C", "e", n, 1, g);
  const auto Cn = get("C", 16), e = get("e", 4);
  const int order[4] = {2, 0, 1, 3};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(e[k], (std::vector<double>{-1.0, -2.0, -30.0, 0.5})[order[k]]);
    for (int p = 0; p < n; ++p) EXPECT_EQ(Cn[k * n + p], C[order[k] * n + p]);
  }
  put("C", C);
  sortCnc("S", "core", "C", "e", n, 0, g);
  EXPECT_EQ(get("C", 16), C);
  QV_EXPECT_STOP(sortCnc("S", "core", "C", "e", n, 3, 2), "sortCnc: 3 frozen orbitals for 2 occupied");
  // Three frozen orbitals over the one core function of the record: the
  // orbital nearest it first, then the others in their order (a read of
  // three core columns would pass the end of the record).
  put("C", C);
  put("e", {-1.0, -2.0, -30.0, 0.5});
  disk_write_int32(hf::kCcoreK, 1);
  sortCnc("S", "core", "C", "e", n, 3, g);
  disk_free(hf::kCcoreK);
  const auto C3 = get("C", 16);
  for (int k = 0; k < 4; ++k)
    for (int p = 0; p < n; ++p) EXPECT_EQ(C3[k * n + p], C[order[k] * n + p]);
}

TEST_F(Kernels, FewerFrozenThanCore) {
  // Two core functions, the first atom's (function 0) above the second's
  // (function 1) in energy, as C before O in CO: one frozen orbital is the
  // lower core orbital 2, not orbital 1 nearest the first column; two frozen
  // keep both core orbitals in their order.
  const int n = 4, g = 4;
  std::vector<double> S(10, 0.0), core = {1, 0, 0, 0, 0, 1, 0, 0};
  for (int i = 0; i < n; ++i) S[pk(i, i)] = 1.0;
  const std::vector<double> C = {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  const std::vector<double> e = {-1.0, -11.0, -20.0, -0.5};
  put("S", S);
  put("core", core);
  put("C", C);
  put("e", e);
  disk_write_int32(hf::kCcoreK, 2);  // newest, so freed last
  for (const int nfrozen : {1, 2}) {
    put("C", C);
    put("e", e);
    sortCnc("S", "core", "C", "e", n, nfrozen, g);
    const auto Cn = get("C", 16), en = get("e", 4);
    const int one[4] = {2, 0, 1, 3}, two[4] = {1, 2, 0, 3};
    const int* order = nfrozen == 1 ? one : two;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(en[k], e[order[k]]) << nfrozen;
      for (int p = 0; p < n; ++p) EXPECT_EQ(Cn[k * n + p], C[order[k] * n + p]) << nfrozen;
    }
  }
  disk_free(hf::kCcoreK);
}

}  // namespace
}  // namespace qv
