// Matrices as input groups: print_Ann of a full matrix and of a packed band
// from column b (one more value per row), the threshold turning small values
// into zeros; inp_Dnn with only the alpha matrix (code 1, beta a copy), with
// both (2), with neither (0), and a group without its size refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kernel_fixture.hpp"
#include "scf/hartree_fock/text_groups.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

class TextGroups : public Kernels {
 protected:
  // The deck text made the standard input.
  void input(const std::string& text) {
    const std::string path = testing::TempDir() + "/groups.in";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(text.c_str(), f);
    std::fclose(f);
    ASSERT_NE(std::freopen(path.c_str(), "r", stdin), nullptr);
  }
};

TEST_F(TextGroups, PrintedMatrices) {
  put("M", {1.0, 2.0, 3.0, 4.0, 5.0, 6.0});  // 3 x 2, column by column
  testing::internal::CaptureStdout();
  print_Ann("M", "matrix", "a", "n", "dm>", "%4.1lf", 0.0, 1, 2, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "dm>$matrix\ndm> n=2\ndm> a=\ndm>  2.0  5.0\ndm>  3.0  6.0\ndm>$end\n");
  // Packed order 3 from column 1: rows 1 and 2 give (1,1) and (2,1), (2,2).
  put("P", {1.0, 2.0, 3e-9, 4.0, 5.0, 6.0});
  testing::internal::CaptureStdout();
  print_Ann("P", "d", "x", nullptr, "t>", nullptr, 1e-6, 1, 2, 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "t>$d\nt> x=\nt> +0.000000000000e+00\nt> +5.000000000000e+00 +6.000000000000e+00\nt>$end\n");
}

TEST_F(TextGroups, DensityPairsFromTheInput) {
  input("$matrix n=2 da=1 2 3 $end\n$matrix1 n=2 da=1 0 0 db=0 0 1 $end\n$matrix2 n=2 $end\n");
  EXPECT_EQ(inp_Dnn("Da", "Db", "matrix", "da", "db", "n"), 1);
  EXPECT_EQ(get("Db", 3), (std::vector<double>{1.0, 2.0, 3.0}));
  EXPECT_EQ(inp_Dnn("Da", "Db", "matrix1", "da", "db", "n"), 2);
  EXPECT_EQ(get("Db", 3), (std::vector<double>{0.0, 0.0, 1.0}));
  EXPECT_EQ(inp_Dnn("Da", "Db", "matrix2", "da", "db", "n"), 0);
  EXPECT_EQ(get("Da", 3), (std::vector<double>{0.0, 0.0, 0.0}));
  QV_EXPECT_STOP(inp_Dnn("Da", "Db", "matrix3", "da", "db", "n"), "group matrix3: n = 0, the order");
}

}  // namespace
}  // namespace qv
