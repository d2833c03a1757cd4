// The gathered route of side_values, its single-row route (one row: the
// sums taken straight from the cube) and its split form (gather_side,
// flip_parity, apply_side) against a slow reference that forms every row
// term by term as the kernel's header states: A_i(t) = sum over ts < h3(Ls)
// in increasing ts of E_i(ts) (sgn R[Kx t + Kx ts]), the first term a
// product, what A held added last. The sign products are exact, so the
// comparison is for equality of every bit, whatever instruction set the
// gather and the row loops run on, over every row length the row blocks
// take apart (4 to 84 terms) and several row counts, one row included.
#include "integrals/shell_pairs/coulomb_work.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "integrals/auxiliary/hermite_coulomb.hpp"
#include "integrals/auxiliary/hermite_packed.hpp"

namespace qv {
namespace {

// (-1)^deg of packed Hermite index k.
double parity_of(int k) {
  int l = 0;
  while (h3(l) <= k) ++l;
  return l % 2 == 0 ? 1.0 : -1.0;
}

std::vector<double> reference(const std::vector<double>& cube, const std::vector<double>& src, int64_t stride,
                              const std::vector<double>& start, int n, int Ls, int Ld, Parity parity, bool accumulate) {
  const int32_t* Kx = cube_offsets();
  const int Hs = h3(Ls), Hd = h3(Ld), ld = hermite_ld(Ld);
  std::vector<double> A(start);
  for (int i = 0; i < n; ++i)
    for (int t = 0; t < Hd; ++t) {
      double x = 0.0;
      for (int ts = 0; ts < Hs; ++ts) {
        const double sgn = parity == Parity::kSource        ? parity_of(ts)
                           : parity == Parity::kDestination ? parity_of(t)
                                                            : 1.0;
        const double term = src[i * stride + ts] * (sgn * cube[Kx[t] + Kx[ts]]);
        x = ts == 0 ? term : x + term;
      }
      double& a = A[int64_t{i} * ld + t];
      a = accumulate ? a + x : x;
    }
  return A;
}

bool same_bits(const std::vector<double>& a, const std::vector<double>& b, int n, int Ld) {
  const int Hd = h3(Ld), ld = hermite_ld(Ld);
  for (int i = 0; i < n; ++i)
    for (int t = 0; t < Hd; ++t)
      if (std::signbit(a[int64_t{i} * ld + t]) != std::signbit(b[int64_t{i} * ld + t]) ||
          a[int64_t{i} * ld + t] != b[int64_t{i} * ld + t])
        return false;
  return true;
}

TEST(CoulombWork, GatheredRowsAreTheTermByTermSums) {
  std::vector<double> cube(kCubeSize);
  for (int64_t k = 0; k < kCubeSize; ++k) cube[k] = std::sin(0.731 * static_cast<double>(k) + 0.3);
  // Ld = 0 .. 6: rows of 4, 4, 12, 20, 36, 56 and 84 terms.
  for (int Ls = 0; Ls <= 5; ++Ls)
    for (int Ld = 0; Ld <= 6; ++Ld)
      for (int n : {1, 2, 3, 5, 9, 13}) {
        const int Hs = h3(Ls), ld = hermite_ld(Ld);
        const int64_t stride = Hs + 3;
        std::vector<double> src(n * stride);
        for (size_t k = 0; k < src.size(); ++k) src[k] = std::cos(0.417 * static_cast<double>(k) + Ls - Ld);
        std::vector<double> start(int64_t{n} * ld, 0.0);
        for (int i = 0; i < n; ++i)
          for (int t = 0; t < h3(Ld); ++t) start[int64_t{i} * ld + t] = 0.5 - 0.01 * (i + t);
        std::vector<double> work(side_work(Ls, Ld));
        for (Parity parity : {Parity::kSource, Parity::kDestination, Parity::kNone})
          for (bool accumulate : {false, true}) {
            const std::vector<double> want = reference(cube, src, stride, start, n, Ls, Ld, parity, accumulate);
            std::vector<double> got(start);
            side_values(got.data(), cube.data(), src.data(), stride, n, Ls, Ld, parity, work.data(), accumulate);
            EXPECT_TRUE(same_bits(got, want, n, Ld)) << Ls << " " << Ld << " " << n << " " << int(parity);
          }
        // Split form: gathered with the source parity, flipped to the
        // destination parity (what the class kernel does between passes).
        std::vector<double> G(side_work(Ls, Ld));
        if (Ls == Ld && gather_side(G.data(), cube.data(), n, Ls, Ld, Parity::kSource)) {
          std::vector<double> got(start);
          apply_side(got.data(), G.data(), src.data(), stride, n, Ls, Ld, true);
          EXPECT_TRUE(same_bits(got, reference(cube, src, stride, start, n, Ls, Ld, Parity::kSource, true), n, Ld));
          flip_parity(G.data(), Ls, Ld);
          apply_side(got.data(), G.data(), src.data(), stride, n, Ls, Ld, false);
          EXPECT_TRUE(
              same_bits(got, reference(cube, src, stride, start, n, Ls, Ld, Parity::kDestination, false), n, Ld))
              << Ls << " " << n;
        }
      }
}

// combine_listed then continue_listed over a list cut in two against the
// running sums formed term by term (A = 0, then A += coef[k] G[pos[k]] in
// increasing k), bit for bit, over the row lengths the loops take apart and
// rows without terms.
TEST(CoulombWork, ContinuedListsAreTheRunningSums) {
  uint64_t state = 12345;
  auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
  };
  for (const int ld : {4, 8, 12, 16, 20, 28, 36, 84}) {
    const int n = 5, ng = 9;
    std::vector<double> G(int64_t{ng} * ld);
    for (double& g : G) g = next();
    // Row i has (i * 3) % 7 terms; the first call takes the first half of each row's terms.
    std::vector<double> c1, c2;
    std::vector<int32_t> p1, p2, b1{0}, b2{0};
    std::vector<double> want(int64_t{n} * ld, 0.0);
    for (int i = 0; i < n; ++i) {
      const int nt = (i * 3) % 7;
      for (int k = 0; k < nt; ++k) {
        const double c = next();
        const int32_t pos = static_cast<int32_t>((i + 2 * k) % ng);
        for (int t = 0; t < ld; ++t) want[int64_t{i} * ld + t] += c * G[int64_t{pos} * ld + t];
        (k < nt / 2 ? c1 : c2).push_back(c);
        (k < nt / 2 ? p1 : p2).push_back(pos);
      }
      b1.push_back(static_cast<int32_t>(c1.size()));
      b2.push_back(static_cast<int32_t>(c2.size()));
    }
    std::vector<double> A(int64_t{n} * ld, 99.0);
    combine_listed(A.data(), G.data(), ld, c1.data(), p1.data(), b1.data(), n);
    continue_listed(A.data(), G.data(), ld, c2.data(), p2.data(), b2.data(), n);
    for (int64_t x = 0; x < int64_t{n} * ld; ++x)
      ASSERT_EQ(std::bit_cast<uint64_t>(A[x] + 0.0), std::bit_cast<uint64_t>(want[x] + 0.0)) << ld << " " << x;
  }
}

}  // namespace
}  // namespace qv
