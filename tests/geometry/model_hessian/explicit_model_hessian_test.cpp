// The explicit H0: symmetric with rows of blocks summing to zero, positive
// semidefinite without collinear bends, permuted with the atoms, its one-
// and two-atom forms, and the theory word H0 on records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "geometry/model_hessian/explicit_model_hessian.hpp"
#include "geometry/model_hessian/h0_kernels.hpp"
#include "molecule/molecule_basis/molecule_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "../coordinates/test_molecules.hpp"

namespace qv {
namespace {

// Tests the explicit model Hessian as a whole matrix, its block additions and the routine that
// stores it as a record. A molecule goes through h0 into a packed lower triangle, and at reads
// that triangle as a full symmetric matrix, so the checks can be written in rows and columns.
// Physical properties are tested on whole molecules, the pair formula on two atoms, and the theory
// word by comparing its records with a direct call of the builder.
class ExplicitH0 : public ::testing::Test {
 protected:
  void SetUp() override { memm(nullptr, 64u << 20, 0); }
};

std::vector<double> h0(const testmol::Molecule& m) {
  const int64_t nc = m.ncart();
  // The 7.0 filling shows that the builder sets the whole triangle itself: a single atom must come
  // back as exact zeros.
  std::vector<double> H(nc * (nc + 1) / 2, 7.0);
  mm_H0_n2(H.data(), m.xyz.data(), m.z.data(), m.natom());
  return H;
}

// Element (p, q) with p >= q sits at p (p + 1) / 2 + q, so (3, 1) and (1, 3) both read index 7.
double at(const std::vector<double>& H, int64_t p, int64_t q) { return p >= q ? H[p * (p + 1) / 2 + q] : H[q * (q + 1) / 2 + p]; }

// A structure with a clear stretch, bends, out-of-plane centres and torsions.
testmol::Molecule ethanol() {
  return testmol::from_angstrom({6, 6, 8, 1, 1, 1, 1, 1, 1},
                                {-1.2, 0.25, 0.0, 0.25, -0.3, 0.0, 1.15, 0.8, 0.0, -1.85, -0.62, 0.0, -1.38, 0.86,
                                 0.89, -1.38, 0.86, -0.89, 0.45, -0.93, 0.88, 0.45, -0.93, -0.88, 2.05, 0.45, 0.0});
}

TEST_F(ExplicitH0, RowsOfBlocksSumToZeroAndNoNegativeCurvature) {
  for (const testmol::Molecule& m : {testmol::caffeine(), ethanol(), testmol::peroxide()}) {
    const std::vector<double> H = h0(m);
    const int n = m.natom(), nc = m.ncart();
    double scale = 0;
    for (double v : H) scale = std::fmax(scale, std::fabs(v));
    EXPECT_GT(scale, 0.0);
    for (int p = 0; p < nc; ++p)
      for (int c = 0; c < 3; ++c) {
        // Shifting all atoms together costs no energy, so in any row the entries for one direction
        // c, taken over all atoms, cancel.
        double s = 0;
        for (int b = 0; b < n; ++b) s += at(H, p, 3 * b + c);
        EXPECT_NEAR(s, 0.0, 1e-12 * scale);
      }
    std::vector<double> A = H, V(static_cast<size_t>(nc) * nc), e(nc);
    diagm(A.data(), V.data(), e.data(), nc);
    // Translations give zero eigenvalues, so the lowest one is zero up to rounding and may come
    // out slightly negative. The test relies on diagm returning them in ascending order.
    EXPECT_GT(e[0], -1e-12 * scale);
    EXPECT_GT(e[nc - 1], 0.0);
  }
}

TEST_F(ExplicitH0, RenumberingPermutes) {
  const testmol::Molecule m = ethanol();
  const std::vector<int> perm = {4, 0, 8, 2, 6, 1, 7, 3, 5};  // new atom k is old atom perm[k]
  testmol::Molecule p;
  for (int k : perm) {
    p.z.push_back(m.z[k]);
    for (int c = 0; c < 3; ++c) p.xyz.push_back(m.xyz[3 * k + c]);
  }
  // With perm[0] = 4 and perm[1] = 0, block (0, 1) of the renumbered matrix must equal block (4,
  // 0) of the old one. Renumbering can move a block across the diagonal, which at hides by
  // mirroring.
  const std::vector<double> H = h0(m), Hp = h0(p);
  for (int a = 0; a < 9; ++a)
    for (int b = 0; b < 9; ++b)
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
          EXPECT_NEAR(at(Hp, 3 * a + r, 3 * b + c), at(H, 3 * perm[a] + r, 3 * perm[b] + c), 1e-13);
}

TEST_F(ExplicitH0, OneAndTwoAtoms) {
  testmol::Molecule one = testmol::from_angstrom({8}, {0.1, 0.2, 0.3});
  for (double v : h0(one)) EXPECT_EQ(v, 0.0);
  testmol::Molecule two = testmol::from_angstrom({6, 1}, {0, 0, 0, 0.3, 0.5, 0.9});
  const std::vector<double> H = h0(two);
  const double* rows[2];
  double radii[6];
  mm_H0p(rows, radii, two.z.data(), 2);
  double S[6];
  mm_h0ij(S, two.xyz.data(), two.xyz.data() + 3, h0_alpha(rows[0], rows[1]), h0_cutoff(rows[0], rows[1], 0));
  const double K = h0_strength(rows[0], rows[1], 0);
  // Place of (r, c) in the six packed numbers xx, xy, yy, xz, yz, zz of a symmetric block.
  const int pk[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(at(H, r, c), K * S[pk[r][c]], 1e-15);
      EXPECT_NEAR(at(H, 3 + r, 3 + c), K * S[pk[r][c]], 1e-15);
      EXPECT_NEAR(at(H, 3 + r, c), -K * S[pk[r][c]], 1e-15);
    }
  // Beyond the averaged stretch cut-off: nothing.
  testmol::Molecule apart = testmol::from_angstrom({6, 1}, {0, 0, 0, 0, 0, 7.0});
  for (double v : h0(apart)) EXPECT_EQ(v, 0.0);
}

TEST_F(ExplicitH0, BlockAdditions) {
  std::vector<double> H(21, 0.0);  // two atoms
  const double S[6] = {1, 2, 3, 4, 5, 6};
  // S is packed, but between two atoms all nine places are stored: S[1] = 2 times the factor 2
  // lands at both (3, 1) and (4, 0).
  mm_add6c(H.data(), S, 1, 0, 2.0);  // full block between the atoms
  EXPECT_EQ(at(H, 3, 0), 2.0);
  EXPECT_EQ(at(H, 3, 1), 4.0);
  EXPECT_EQ(at(H, 4, 0), 4.0);
  EXPECT_EQ(at(H, 5, 2), 12.0);
  std::vector<double> G(21, 0.0);
  const double P[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  mm_add9c(G.data(), P, 0, 1, 1.0);  // rows of atom 1, columns of atom 0
  EXPECT_EQ(at(G, 3, 1), 2.0);
  EXPECT_EQ(at(G, 4, 0), 4.0);
  std::vector<double> F(21, 0.0);
  mm_add9c(F.data(), P, 1, 0, 1.0);  // rows of atom 0, columns of atom 1: the mirrored place
  // P[3] = 4 belongs to row 1, column 3, above the diagonal, so it is stored at (3, 1): the block
  // goes in transposed.
  EXPECT_EQ(at(F, 1, 3), 4.0);
  EXPECT_EQ(at(F, 0, 4), 2.0);
  std::vector<double> D(21, 0.0);
  mm_add9c(D.data(), P, 1, 1, 1.0);  // P + P^T on the diagonal block
  // Both orders of the pair fall on the same block, so (4, 3) gets P[1] + P[3] = 6 and the
  // diagonal element (3, 3) gets P[0] twice.
  EXPECT_EQ(at(D, 4, 3), 2.0 + 4.0);
  EXPECT_EQ(at(D, 3, 3), 2.0);
}

// The theory word: energy 0, zero gradient, H0 of "Molecule"; the master only.
TEST_F(ExplicitH0, TheoryWordWritesTheModel) {
  char path[] = "";
  disk_open(path, -16);
  FILE* f = std::tmpfile();
  std::fputs("$molecule cartesian 8 0 0 0.1173 1 0 0.7572 -0.4692 1 0 -0.7572 -0.4692 $end", f);
  // mol_input opens the file by name and cannot see text still in the stdio buffer. The stream
  // stays open until after that call, since closing it removes the temporary file and its
  // descriptor.
  std::fflush(f);
  const std::string name = "/proc/self/fd/" + std::to_string(fileno(f));
  MoleculeBlock* m = mol_input(name.c_str(), "molecule", 1, 0);
  std::fclose(f);
  ASSERT_NE(m, nullptr);
  wrmol("Molecule", m);
  std::vector<double> want(45);
  // The reference is computed while m is still held; arena_free gives it back.
  mm_H0_n2(want.data(), m->xyz, m->z, 3);
  arena_free(m);
  // Off the master the call must leave no energy record. The flag is set back before the second
  // call, which has to write.
  master = 0;
  EnH0("Energy", "Gradient", "Hessian", "Molecule");
  master = 1;
  EXPECT_EQ(disk_inquire("Energy"), 0);
  // The last argument names no stored molecule, yet the result must match the record "Molecule":
  // that name is fixed inside the routine.
  EnH0("Energy", "Gradient", "Hessian", "ignored");
  double e = -1, g[9], H[45];
  disk_read("Energy", 0, &e, sizeof e);
  disk_read("Gradient", 0, g, sizeof g);
  disk_read("Hessian", 0, H, sizeof H);
  EXPECT_EQ(e, 0.0);
  for (double v : g) EXPECT_EQ(v, 0.0);
  for (int k = 0; k < 45; ++k) EXPECT_EQ(H[k], want[k]);
  disk_close();
}

}  // namespace
}  // namespace qv
