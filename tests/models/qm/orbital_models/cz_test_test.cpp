// The Cz test's shell localisation on atom blocks whose sizes are not
// squares: one line naming the atom and its size, then the run ends with a
// failure status.
#include "models/qm/orbital_models/cz_test.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <vector>

#include "bench_fixture.hpp"

namespace qv {
namespace {

TEST(QmCzTestDeathTest, BlockWithoutShellsIsNamed) {
  bench_test::arena();
  const int32_t offsets[3] = {0, 1, 3};  // the second atom has 2 functions
  const std::vector<double> F = bench_test::model_fock(3, 0.3);
  const double xyz[6] = {0, 0, 0, 0, 0, 2}, penalty[5] = {1, 1, 1, 0, 0}, distance[2] = {25, 1};
  EXPECT_EXIT(
      {
        dup2(2, 1);
        qm_t_Cz_test(F.data(), xyz, offsets, penalty, distance, 1, 2, 0);
      },
      testing::ExitedWithCode(1), "Cz test: atom 2 has 2 functions, not a square");
}

}  // namespace
}  // namespace qv
