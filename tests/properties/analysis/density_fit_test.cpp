// The fit records of one hydrogen atom in STO-3G with its own basis as the
// fit basis: the Coulomb self-energy 1/2 (ss|ss) = 0.7746/2 (Szabo and
// Ostlund, 1989), the nuclear charge, the function's label, the unit overlap
// and no dipole integrals about the nucleus.
#include "properties/analysis/density_fit.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "property_fixture.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

TEST_F(PropertyRecords, FitRecordsOfOneFunction) {
  BasisBlock* b = load({{1, 0.0, 0.0, 0.0, "STO-3G"}});
  ASSERT_EQ(b->nbf, 1);
  testing::internal::CaptureStdout();
  int32_t nucleus = -1;
  inpbas(QV_DATA_DIR "/basis.lib", "basis", "Basis2", "Molecule", "Nfit", nullptr, 137.0359895, &nucleus, 0, 0, 0, -1);
  testing::internal::GetCapturedStdout();
  const double D = 1.0;
  disk_write("D", 0, &D, 8);
  double x = 0.0;
  fit_Dnn("Molecule", "Basis", "Basis2", "D", "A", "v", "s", "Q", "q", "l", &x, 1, 0);
  EXPECT_NEAR(x, 0.7746 / 2, 1e-4);
  EXPECT_EQ(record("Q", 1)[0], 1.0);
  int32_t labels[4];
  disk_read("l", 0, labels, sizeof labels);
  EXPECT_EQ(labels[0], 0);
  EXPECT_EQ(labels[1], 0);
  const auto A = record("A", 2), s = record("s", 4);
  EXPECT_EQ(A[1], 1.0);                              // the overlap of a normalised function with itself
  for (int k = 1; k < 4; ++k) EXPECT_EQ(s[k], 0.0);  // no dipole at the origin
  EXPECT_GT(s[0], 0.0);
  EXPECT_GT(A[0], 0.0);
}

}  // namespace
}  // namespace qv
