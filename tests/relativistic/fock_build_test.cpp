// The stored-integral Fock build G(D) against the four-index sum
// G(p, q) = sum_xy (pq|xy) D(y, x) - (px|yq) D(x, y) over a dense integral
// array with the symmetries of spinor integrals ((pq|rs) = (rs|pq),
// (pq|rs)* = (qp|sr)), written into a record of the writer's layout (canonical
// shell quartets, V1 = (ij|kl), V2 = (ji|kl), 1/2 per coincidence). The
// record is larger than one read window, so blocks straddle windows. Its
// dense expansion R4nnnnI must give the array back.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <string>
#include <vector>

#include "relativistic/dense_integrals.hpp"
#include "relativistic/fock_build.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"
#include "spinor_record_fixture.hpp"

namespace qv::fock_build_test {
namespace {

using cplx = std::complex<double>;

class FockBuild : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    char path[] = "";
    disk_open(path, -256);
  }
  void TearDown() override { disk_close(); }
  int64_t at(int p, int q, int r, int s) const { return dense_at(N, p, q, r, s); }
  // The dense array and the record "Vnnnn" of its canonical quartets, larger
  // than one read window.
  void write_record() { ASSERT_GT(write_spinor_record(off, R), 32768 + 2); }
  void check_fock();
  const std::vector<int32_t> off = {0, 2, 8, 10, 16, 22};  // s, p, s, p, p spinor shells
  const int S = 5, N = off[S];
  std::vector<cplx> R;
};

void FockBuild::check_fock() {
  write_record();
  auto at4 = [this](int p, int q, int r, int s) { return at(p, q, r, s); };
  // A Hermitian density, packed; the reference from the dense array.
  std::vector<cplx> D(N * N), P(N * (N + 1) / 2);
  for (int k = 0; k < N; ++k)
    for (int l = 0; l <= k; ++l) {
      const cplx d(std::cos(0.3 * k + 0.9 * l), l == k ? 0.0 : std::sin(0.8 * k - 0.5 * l));
      D[l + N * k] = d;
      D[k + N * l] = std::conj(d);
      P[k * (k + 1) / 2 + l] = d;
    }
  disk_write("Dnn", 0, P.data(), 16 * static_cast<int64_t>(P.size()));
  rel4_VnnnnDnn("Gnn", "Dnn", "Vnnnn");
  std::vector<cplx> G(P.size());
  disk_read("Gnn", 0, G.data(), 16 * static_cast<int64_t>(G.size()));
  double worst = 0.0;
  for (int q = 0; q < N; ++q)
    for (int p = 0; p <= q; ++p) {
      cplx want{};
      for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x)
          want += R[at4(p, q, x, y)] * D[y + N * x] - R[at4(p, x, y, q)] * D[x + N * y];
      worst = std::max(worst, std::abs(G[q * (q + 1) / 2 + p] - want));
    }
  EXPECT_LT(worst, 1e-10);
}

TEST_F(FockBuild, EqualsTheFourIndexSum) { check_fock(); }

// A store in files is read through the window, not in place.
class FockBuildOnFiles : public FockBuild {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    const std::string dir = std::filesystem::temp_directory_path().string();
    std::vector<char> path(dir.begin(), dir.end());
    path.push_back(0);
    disk_open(path.data(), 1);
  }
};

TEST_F(FockBuildOnFiles, EqualsTheFourIndexSum) { check_fock(); }

// The expansion of the record undoes the 1/2 per coincidence and fills all
// eight positions of each stored pair: the dense array again.
TEST_F(FockBuild, DenseArrayIsTheFourIndexArray) {
  write_record();
  disk_alloc("Rnnnn", 16 * int64_t(R.size()));
  R4nnnnI("Rnnnn", "Vnnnn");
  std::vector<cplx> X(R.size());
  disk_read("Rnnnn", 0, X.data(), 16 * int64_t(X.size()));
  double worst = 0.0, size = 0.0;
  for (size_t e = 0; e < R.size(); ++e) worst = std::max(worst, std::abs(X[e] - R[e])), size = std::max(size, std::abs(R[e]));
  EXPECT_GT(size, 1.0);
  EXPECT_LT(worst, 1e-13 * size);
}

}  // namespace
}  // namespace qv::fock_build_test
