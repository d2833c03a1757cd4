// Matrices as input groups: print_Ann of a full matrix and of a packed band
// from column b (one more value per row), the threshold turning small values
// into zeros; inp_Dnn with only the alpha matrix (code 1, beta a copy), with
// both (2), with neither (0), and a group without its size refused;
// print_nbf of water (counts per l, one comma per atom line but the last,
// the radial integrals against the closed form) and of a single atom.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "hf_fixture.hpp"
#include "kernel_fixture.hpp"
#include "scf/hartree_fock/text_groups.hpp"
#include "support/scratch_dir.hpp"
#include "support/stop_expect.hpp"

namespace qv {
namespace {

class TextGroups : public Kernels {
 protected:
  // The deck text made the standard input.
  void input(const std::string& text) {
    const std::string path = scratch_.write("groups.in", text);
    ASSERT_FALSE(path.empty());
    ASSERT_NE(std::freopen(path.c_str(), "r", stdin), nullptr);
  }
  test::ScratchDir scratch_{"qv_groups"};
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

TEST_F(HfRecords, BasisAsGroup) {
  load(water());
  testing::internal::CaptureStdout();
  print_nbf("Molecule", "Basis", "nbf", nullptr, "sf>");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\nsf>$nbf\nsf>q=8,1,1\nsf>L=1,0,0\nsf>n=2,1,\nsf>  1,\nsf>  1\nsf>o=" + std::to_string(m_->nalpha) +
                "," + std::to_string(m_->nbeta) + "\nsf>$end\n");
  testing::internal::CaptureStdout();
  print_nbf("Molecule", "Basis", "nbf", "sbf", "x>");
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string second = out.substr(out.find("x>$sbf\nx>s=\n") + 12);
  // Lines: O s (2 values), O p (1), H s, H s; each value the sum over
  // primitives of c 4 pi int r^(2l+2) exp(-a r^2) dr = c 2 pi Gamma(l + 3/2) / a^(l + 3/2).
  std::istringstream lines(second);
  const int atom_of_line[4] = {0, 0, 1, 2}, l_of_line[4] = {0, 1, 0, 0};
  for (int k = 0; k < 4; ++k) {
    std::string line;
    std::getline(lines, line);
    ASSERT_EQ(line.rfind("x>", 0), 0u) << line;
    std::istringstream words(line.substr(2));
    const AtomicBasisBlock* a = b_->atoms[atom_of_line[k]];
    const int l = l_of_line[k];
    for (int i = 0; i < a->nsl[l]; ++i) {
      double got = 0.0;
      ASSERT_TRUE(static_cast<bool>(words >> got)) << line;
      double want = 0.0;
      for (int p = 0; p < a->np; ++p)
        want += a->c1[p * a->ns + a->fsl[l] + i] * 2.0 * std::numbers::pi * std::tgamma(l + 1.5) /
                std::pow(a->exps[p], l + 1.5);
      EXPECT_NEAR(got, want, 1e-13 * std::fabs(want)) << k << " " << i;
    }
    double extra;
    EXPECT_FALSE(static_cast<bool>(words >> extra)) << line;
  }
  std::string end;
  std::getline(lines, end);
  EXPECT_EQ(end, "x>$end");
}

TEST_F(HfRecords, BasisOfOneAtomAsGroup) {
  load({{10, 0.0, 0.0, 0.0, "STO-3G"}});
  testing::internal::CaptureStdout();
  print_nbf("Molecule", "Basis", "nbf", nullptr, "t>");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("\nt>q=10\nt>L=1\nt>n=2,1\nt>o="), std::string::npos) << out;
}

}  // namespace
}  // namespace qv
