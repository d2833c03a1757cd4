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
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/record_store.hpp"
#include "integrals/two_electron/spinor_four_index_integrals.hpp"
#include "relativistic/dense_integrals.hpp"
#include "relativistic/fock_build.hpp"

namespace qv {
namespace {

using cplx = std::complex<double>;
namespace sbr = spinor_block_record;

class FockBuild : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 26, 0);
    char path[] = "";
    disk_open(path, -256);
  }
  void TearDown() override { disk_close(); }
  int64_t at(int p, int q, int r, int s) const { return p + N * (q + N * (r + int64_t{N} * s)); }
  // The dense array and the record "Vnnnn" of its canonical quartets.
  void write_record() {
    auto at4 = [this](int p, int q, int r, int s) { return at(p, q, r, s); };
    // (pq|rs) = sum_m A_m(p, q) A_m(r, s) with Hermitian A_m.
    std::vector<cplx> A(3 * N * N);
    R.assign(int64_t{N} * N * N * N, 0.0);
    for (int m = 0; m < 3; ++m)
      for (int p = 0; p < N; ++p)
        for (int q = 0; q <= p; ++q) {
          const cplx a(std::sin(1.3 * p + 0.7 * q + m), p == q ? 0.0 : std::cos(0.4 * p - 1.1 * q + 2 * m));
          A[m * N * N + p + N * q] = a;
          A[m * N * N + q + N * p] = std::conj(a);
        }
    for (int s = 0; s < N; ++s)
      for (int r = 0; r < N; ++r)
        for (int q = 0; q < N; ++q)
          for (int p = 0; p < N; ++p) {
            cplx v{};
            for (int m = 0; m < 3; ++m) v += A[m * N * N + p + N * q] * A[m * N * N + r + N * s];
            R[at4(p, q, r, s)] = v;
          }

    // The record: header, then the canonical quartets.
    std::vector<cplx> body;
    int64_t blocks = 0, largest = 2 * 6 * 6 * 6 * 6;
    auto pair = [](int x, int y) { return y * (y + 1) / 2 + x; };
    for (int L = 0; L < S; ++L)
      for (int K = 0; K <= L; ++K)
        for (int J = 0; J < S; ++J)
          for (int I = 0; I <= J; ++I) {
            if (pair(I, J) > pair(K, L)) continue;
            const double w = (I == J ? 0.5 : 1.0) * (K == L ? 0.5 : 1.0) * (I == K && J == L ? 0.5 : 1.0);
            cplx h;
            const int32_t head[4] = {I, J, K, L};
            std::memcpy(&h, head, sizeof head);
            body.push_back(h);
            for (int l = off[L]; l < off[L + 1]; ++l)
              for (int k = off[K]; k < off[K + 1]; ++k)
                for (int j = off[J]; j < off[J + 1]; ++j)
                  for (int i = off[I]; i < off[I + 1]; ++i) {
                    body.push_back(w * R[at4(i, j, k, l)]);
                    body.push_back(w * R[at4(j, i, k, l)]);
                  }
            ++blocks;
          }
    ASSERT_GT(static_cast<int64_t>(body.size()), 32768 + 2);
    const int64_t counts[2] = {blocks, static_cast<int64_t>(body.size()) - blocks};
    const int32_t fixed[2] = {static_cast<int32_t>(largest), S};
    disk_alloc("Vnnnn", sbr::header_bytes(S) + 16 * static_cast<int64_t>(body.size()));
    disk_write("Vnnnn", 0, counts, sizeof counts);
    disk_write("Vnnnn", sbr::kLargestAt, fixed, sizeof fixed);
    disk_write("Vnnnn", sbr::kTableAt, off.data(), 4 * (S + 1));
    disk_write("Vnnnn", sbr::header_bytes(S), body.data(), 16 * static_cast<int64_t>(body.size()));
  }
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
}  // namespace qv
