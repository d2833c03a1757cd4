// Numerical Hessian through the real energy path (theory SCRIPT with a
// quadratic outside command, E = x^T A x / 2, gradient A x): central and
// forward differences both give A (gradients linear in x), the undisplaced
// structure stays in "Molecule", a partial run returns 1 with the reference
// structure back in "Molecule", and a Hessian given in the input is taken
// as it stands. Each test runs in a fresh temporary directory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "geometry/drivers/drivers.hpp"
#include "geometry/drivers/molecule_fixture.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "support/scratch_dir.hpp"

namespace qv {
namespace {

using V = std::vector<double>;

// A(i, j) = 0.1 (i + j + 1) off the diagonal, 2 + i on it: the command
// writes E = x^T A x / 2 and A x.
constexpr const char* kQuadratic = R"(#!/bin/sh
awk 'NR == 3 { n = 3 * $1 }
NR > 3 { a = NR - 4; x[3*a] = $2; x[3*a+1] = $3; x[3*a+2] = $4 }
END {
  e = 0
  for (i = 0; i < n; i++) {
    g[i] = 0
    for (j = 0; j < n; j++) g[i] += (i == j ? 2 + i : 0.1 * (i + j + 1)) * x[j]
    e += 0.5 * x[i] * g[i]
  }
  printf "%.17g\n", e
  for (i = 0; i < n; i++) printf "%.17g ", g[i]
  printf "\n"
}'
)";

double A(int i, int j) { return i == j ? 2.0 + i : 0.1 * (i + j + 1); }

const V kX = {0.1, -0.2, 0.3, 1.1, 0.4, -0.6, -0.9, 0.8, 1.7};

class NumHessRun : public ::testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, 64u << 20, 0);
    char path[] = "";
    disk_open(path, -16);
    ASSERT_NE(getcwd(home_, sizeof home_), nullptr);
    ASSERT_FALSE(scratch_.path().empty());
    ASSERT_EQ(chdir(scratch_.path().c_str()), 0);
    {
      std::ofstream f("quadratic.sh");
      f << kQuadratic;
    }
    chmod("quadratic.sh", 0755);
    setenv("energy", scratch_.file("quadratic.sh").c_str(), 1);

    const int32_t z[3] = {6, 1, 1};
    const int n = 3;
    write_test_molecule(block_, n, z, kX.data(), nullptr);

    char word[128] = {};
    std::strcpy(word, "SCRIPT");
    disk_write("theory", 0, word, 64);
    std::memset(word, 0, sizeof word);
    disk_write("PRINT", 0, word, 128);
    const int32_t natom[2] = {n, n};
    disk_write("Natom", 0, natom, sizeof natom);
    const int32_t zeros[3] = {0, 0, 0};
    disk_write("NEval", 0, zeros, 4);
    for (const char* r : {"confine.L", "confine.M", "anchor.N"}) disk_write(r, 0, zeros, 4);  // no restraints
    disk_write("haveE", 0, zeros, 12);
    disk_write("polariz", 0, zeros, 8);
    const V nine(9, 0.0), many(33, 0.0);
    disk_write("Dipole", 0, nine.data(), 72);
    disk_write("Polariz", 0, many.data(), 33 * 8);
    disk_write("E6", 0, many.data(), 16);
    const double h = 0.001;
    disk_write("num_dx", 0, &h, 8);
  }
  void TearDown() override {
    ASSERT_EQ(chdir(home_), 0);
    unsetenv("energy");
    disk_close();
  }
  int run(int nd, int first, int last, std::string* out = nullptr) {
    disk_write("num_nd", 0, &nd, 4);
    const int32_t kd[3] = {first, last, 0};
    disk_write("num_kd", 0, kd, 12);
    testing::internal::CaptureStdout();
    const int r = NumHess();
    const std::string text = testing::internal::GetCapturedStdout();
    if (out != nullptr) *out = text;
    return r;
  }
  V coordinates() {
    MoleculeBlock* m = rdmol(0, "Molecule");
    V x(m->xyz, m->xyz + 9);
    arena_free(m);
    return x;
  }
  char home_[4096];
  test::ScratchDir scratch_{"qv_numhess"};
  V block_;
};

TEST_F(NumHessRun, CentralAndForwardGiveTheQuadraticForm) {
  for (int nd : {2, 1}) {
    int32_t none[3] = {0, 0, 0};
    disk_write("haveE", 0, none, 12);
    EXPECT_EQ(run(nd, 0, -1), 0) << nd;
    V H(45);
    disk_read("Hessian", 0, H.data(), 45 * 8);
    for (int i = 0; i < 9; ++i)
      for (int j = 0; j <= i; ++j) EXPECT_NEAR(H[i * (i + 1) / 2 + j], A(i, j), 1e-9) << nd << ": " << i << "," << j;
    EXPECT_EQ(coordinates(), kX);
    int32_t have[3];
    disk_read("haveE", 0, have, 12);
    EXPECT_EQ(have[2], 1);
  }
}

TEST_F(NumHessRun, PartialRunPutsTheReferenceBack) {
  std::string out;
  EXPECT_EQ(run(2, 5, 10, &out), 1);
  EXPECT_NE(out.find(" steps 5 to 10"), std::string::npos);
  EXPECT_EQ(coordinates(), kX);
  EXPECT_EQ(disk_inquire("Hessian"), 0);
}

TEST_F(NumHessRun, GivenHessianIsKept) {
  const int32_t have[3] = {1, 1, 1};
  disk_write("haveE", 0, have, 12);
  std::string out;
  EXPECT_EQ(run(2, 0, -1, &out), 0);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace qv
