// Chunk values against bfval0 and bfval1 on water (the orbital and the fit
// basis of the test library): at points from the nuclei out past the
// extents, chunked in every size, each point lists bfval's functions in
// bfval's order with its values to a few ulps (the exponentials), and a point's
// values are the same bits whatever chunk it lies in.
#include "dft/grids/chunk_values.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "control/runtime/arena.hpp"
#include "dft/grids/basis_values.hpp"
#include "dft/grids/grid_support.hpp"
#include "molecule/molecule_basis/basis_queries.hpp"

namespace qv {
namespace {

constexpr int32_t kAll[4] = {0, 1, 2, -1};

// Points on rays from the oxygen at distances from 0 to 14 bohr (beyond the
// hydrogens' extents at the coarse cut), each ray in its own direction.
std::vector<double> points(int n) {
  std::vector<double> P(3 * n);
  for (int p = 0; p < n; ++p) {
    const double t = 0.7 * p + 0.3, z = std::cos(1.3 * p + 0.2);
    const double r = 14.0 * std::pow((p % 37) / 36.0, 2.0), s = std::sqrt(1.0 - z * z);
    P[3 * p] = r * s * std::cos(t);
    P[3 * p + 1] = r * s * std::sin(t);
    P[3 * p + 2] = 0.2217 + r * z;
  }
  return P;
}

struct Case {
  const char* basis;
  int nc;
  double cut;
};

class ChunkValuesTest : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 27, 0);
    char path[] = "";
    disk_open(path, -32);
    test::write_molecule("Molecule", test::water());
    test::write_bases();
    mol_ = rdmol(1, "Molecule");
    basis_ = rdbas(1, GetParam().basis, mol_);
    bfsiz(basis_, GetParam().cut);
  }
  void TearDown() override { disk_close(); }
  MoleculeBlock* mol_;
  BasisBlock* basis_;
};

TEST_P(ChunkValuesTest, EveryPointHasBfvalsListAndValues) {
  const int nc = GetParam().nc, nbf = basis_->nbf, npt = 150;
  const std::vector<double> P = points(npt);
  std::vector<double> v(int64_t{nbf} * nc);
  std::vector<int32_t> index(nbf), offs(8);
  // Reference values of every point, and the bits of the chunk of 32.
  std::vector<std::vector<double>> first(npt);
  ChunkValues c = chunk_values_take(basis_, nc);
  int listed = 0, empty = 0;
  for (const int size : {32, 1, 5, 8, 13, 31}) {
    for (int p0 = 0; p0 < npt; p0 += size) {
      const int n = std::min(size, npt - p0);
      std::copy(P.begin() + 3 * p0, P.begin() + 3 * (p0 + n), c.xyz);
      chunk_values(basis_, kAll, n, c);
      for (int p = 0; p < n; ++p) {
        const double* X = P.data() + 3 * (p0 + p);
        const int nv = nc == 4 ? bfval1(basis_, X, kAll, v.data(), index.data(), offs.data())
                               : bfval0(basis_, X, kAll, v.data(), index.data(), offs.data());
        ASSERT_EQ(c.count[p], nv) << "point " << p0 + p << " chunk " << size;
        const double* row = c.values + int64_t{p} * c.stride;
        for (int k = 0; k < nv; ++k) {
          ASSERT_EQ(c.index[int64_t{p} * nbf + k], index[k]) << "point " << p0 + p;
          for (int m = 0; m < nc; ++m)
            EXPECT_NEAR(row[k * nc + m], v[k * nc + m], 2e-15 * std::max(1.0, std::abs(v[k * nc + m])))
                << "point " << p0 + p << " function " << index[k] << " component " << m;
        }
        std::vector<double> bits(row, row + int64_t{nv} * nc);
        if (size == 32) {
          first[p0 + p] = bits;
          (nv > 0 ? listed : empty) += 1;
        } else {
          EXPECT_TRUE(bits == first[p0 + p]) << "point " << p0 + p << " chunk " << size;
        }
      }
    }
  }
  arena_free(c.block);
  // The points cover listed and empty cases.
  EXPECT_GT(listed, 100);
  EXPECT_GT(empty, 0);
}

INSTANTIATE_TEST_SUITE_P(Bases, ChunkValuesTest,
                         testing::Values(Case{"Basis", 1, 1e-7}, Case{"Basis", 4, 1e-7}, Case{"Basis2", 4, 1e-13}));

}  // namespace
}  // namespace qv
