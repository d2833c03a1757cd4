// Fit-function populations: with one s function per hydrogen atom the
// population of coefficient c is c times the integral of the normalised
// function, kappa sum_p c_p (pi/a_p)^(3/2), kappa^-2 = sum_pq c_p c_q
// (pi/(a_p + a_q))^(3/2).
#include "properties/analysis/report_printers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "property_fixture.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

TEST_F(PropertyRecords, FitPopulationsOfHydrogenFunctions) {
  m_ = test_molecule({{1, 0.0, 0.0, 0.0, "STO-3G"}, {1, 0.0, 0.0, 1.4, "STO-3G"}});
  testing::internal::CaptureStdout();
  int32_t nucleus = -1;
  inpbas(QV_DATA_DIR "/basis.lib", "basis", "Basis2", "Molecule", "Nfit", nullptr, 137.0359895, &nucleus, 0, 0, 0, -1);
  testing::internal::GetCapturedStdout();
  BasisBlock* b = rdbas(1, "Basis2", m_);
  ASSERT_EQ(b->nbf, 2);
  const AtomicBasisBlock* at = b->atoms[0];
  double norm = 0.0, integral = 0.0;
  const double pi = 3.14159265358979323846;
  for (int p = 0; p < at->np; ++p) {
    integral += at->c1[p * at->ns] * std::pow(pi / at->exps[p], 1.5);
    for (int q = 0; q < at->np; ++q)
      norm += at->c1[p * at->ns] * at->c1[q * at->ns] * std::pow(pi / (at->exps[p] + at->exps[q]), 1.5);
  }
  const double s = integral / std::sqrt(norm);
  const double da[2] = {0.3, 0.5}, db[2] = {0.2, 0.1}, atomic[2] = {0.25, 0.25};
  disk_write("da", 0, da, sizeof da);
  disk_write("db", 0, db, sizeof db);
  disk_write("atomic_d", 0, atomic, sizeof atomic);
  testing::internal::CaptureStdout();
  prfit();
  const std::string out = testing::internal::GetCapturedStdout();
  // Rows: atom, alpha, beta, total, spin, deformation; the totals repeat them.
  std::istringstream in(out.substr(out.find("deform.") + 8));
  for (int pass = 0; pass < 2; ++pass) {
    for (int a = 0; a < 2; ++a) {
      int k;
      double x[5];
      in >> k >> x[0] >> x[1] >> x[2] >> x[3] >> x[4];
      EXPECT_EQ(k, a + 1);
      const double want[5] = {da[a] * s, db[a] * s, (da[a] + db[a]) * s, (da[a] - db[a]) * s,
                              (da[a] + db[a] - atomic[a]) * s};
      for (int c = 0; c < 5; ++c) EXPECT_NEAR(x[c], want[c], 6e-6) << pass << " " << a << " " << c;
    }
    if (pass == 0) {
      std::string word;
      in >> word;
      EXPECT_EQ(word, "totals:");
    }
  }
  double A, B, T;
  in >> A >> B >> T;
  EXPECT_NEAR(A, (da[0] + da[1]) * s, 6e-6);
  EXPECT_NEAR(B, (db[0] + db[1]) * s, 6e-6);
  EXPECT_NEAR(T, (da[0] + da[1] + db[0] + db[1]) * s, 6e-6);
}

}  // namespace
}  // namespace qv
