// Four-index block rotation: the rotation against the product of the four
// matrices written out, identity and degree-0 cases, and the derivative
// blocks against central differences of the rotated block in the pair
// vector (frames from Axyz2c, matrices from rotCll), to 1e-6 relative:
// the differences' own error at step 1e-4, far below a missing term.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "integrals/auxiliary/harmonic_rotation.hpp"
#include "integrals/auxiliary/pair_frame.hpp"
#include "models/qm/blocks/block_rotation.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

// Checks the in-place rotation of a four-index block, first with random matrices against a plain
// nested sum, then with real rotation matrices whose derivative blocks are compared with central
// differences. Frames builds those matrices from a vector, Axyz2c first and rotCll on its result.
// Each test calls arena() before any other work, and the static flag lets memm run once however
// many tests share the process.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{8} << 20, 0);
  made = true;
}

// Rotation data of degrees 0 .. 3 for the vector v, with nd derivative orders.
struct Frames {
  std::vector<double> h[4];
  Frames(const double* v, int nd) {
    double A[90];
    Axyz2c(A, v, nd);
    // One matrix block for the value, three more for first derivatives and six more for second
    // ones: 1, 4 or 10. At degree 3 and order 2 that is 10 * 49 = 490 doubles.
    const int nb = nd <= 0 ? 1 : nd == 1 ? 4 : 10;
    double* H[4];
    for (int l = 0; l < 4; ++l) {
      h[l].assign(nb * (2 * l + 1) * (2 * l + 1), 0.0);
      // rotCll writes through these pointers, so each vector must have its final size before its
      // address is taken.
      H[l] = h[l].data();
    }
    rotCll(H, A, 3, nd);
  }
};

TEST(QmBlockRotation, AgainstTheWrittenOutProduct) {
  arena();
  std::mt19937 g(3);
  std::uniform_real_distribution<double> u(-1, 1);
  const int l[4] = {1, 2, 0, 1};
  const int w[4] = {3, 5, 1, 3};
  std::vector<double> R[4];
  // The matrices are random and not orthogonal, so using a transpose in place of the matrix would
  // show up.
  for (int q = 0; q < 4; ++q) {
    R[q].resize(w[q] * w[q]);
    for (auto& x : R[q]) x = u(g);
  }
  const int size = 45;
  std::vector<double> B(size), C(size, 0.0);
  for (auto& x : B) x = u(g);
  for (int t = 0; t < 3; ++t)
    for (int s = 0; s < 1; ++s)
      for (int q = 0; q < 5; ++q)
        for (int p = 0; p < 3; ++p) {
          double sum = 0;
          for (int t2 = 0; t2 < 3; ++t2)
            for (int q2 = 0; q2 < 5; ++q2)
              for (int p2 = 0; p2 < 3; ++p2)
                sum += R[0][p * 3 + p2] * R[1][q * 5 + q2] * R[2][0] * R[3][t * 3 + t2] * B[p2 + 3 * (q2 + 5 * t2)];
          // The third index has range 1 and drops out of the position p + 3 * (q + 5 * t); the
          // first index runs fastest.
          C[p + 3 * (q + 5 * t)] = sum;
        }
  // The call overwrites B, which is why C had to be summed from it beforehand.
  qm_vcccc(B.data(), R[0].data(), R[1].data(), R[2].data(), R[3].data(), l[0], l[1], l[2], l[3]);
  for (int i = 0; i < size; ++i) EXPECT_NEAR(B[i], C[i], 1e-13) << i;
  double one = 2.0, r0 = 3.0;
  // At degree 0 each matrix is one number, so the block becomes 2 * 3^4 = 162.
  qm_vcccc(&one, &r0, &r0, &r0, &r0, 0, 0, 0, 0);
  EXPECT_EQ(one, 162.0);
}

TEST(QmBlockRotation, DerivativeBlocksAgainstDifferences) {
  arena();
  std::mt19937 g(5);
  std::uniform_real_distribution<double> u(-1, 1);
  // The four widths 5, 3, 7 and 1 all differ, so mixing up two indices cannot go unnoticed.
  const int l[4] = {2, 1, 3, 0};
  const int size = 5 * 3 * 7 * 1;
  std::vector<double> B0(size);
  for (auto& x : B0) x = u(g);
  const double v0[3] = {0.7, -1.1, 0.4};
  auto rotated = [&](const double* v, int nd, double* D1, double* D2) {
    Frames f(v, nd);
    // Every call starts from a fresh copy of B0, since the routines overwrite the block they are
    // given.
    std::vector<double> B = B0;
    if (nd == 0)
      qm_vcccc(B.data(), f.h[l[0]].data(), f.h[l[1]].data(), f.h[l[2]].data(), f.h[l[3]].data(), l[0], l[1], l[2],
               l[3]);
    else if (nd == 1)
      qm_vccccx(B.data(), D1, f.h[l[0]].data(), f.h[l[1]].data(), f.h[l[2]].data(), f.h[l[3]].data(), l[0], l[1],
                l[2], l[3], 3);
    else
      qm_vccccxx(B.data(), D1, D2, f.h[l[0]].data(), f.h[l[1]].data(), f.h[l[2]].data(), f.h[l[3]].data(), l[0],
                 l[1], l[2], l[3], 3);
    return B;
  };
  std::vector<double> D1(3 * size), D2(6 * size), D1x(3 * size);
  const std::vector<double> B = rotated(v0, 2, D1.data(), D2.data());
  const std::vector<double> Bx = rotated(v0, 1, D1x.data(), nullptr);
  // Orders 1 and 2 must agree bit for bit in what both produce, not merely within a tolerance.
  EXPECT_EQ(B, Bx);
  EXPECT_EQ(D1, D1x);
  const double h = 1e-4;
  // Maps two axes to the packed second-derivative block, in the order xx, xy, yy, xz, yz, zz; for
  // example y and z give block 4 from either side.
  constexpr int kPair[3][3] = {{0, 1, 3}, {1, 2, 4}, {3, 4, 5}};
  for (int k = 0; k < 3; ++k) {
    double vp[3] = {v0[0], v0[1], v0[2]}, vm[3] = {v0[0], v0[1], v0[2]};
    vp[k] += h;
    vm[k] -= h;
    std::vector<double> D1p(3 * size), D1m(3 * size);
    const std::vector<double> Bp = rotated(vp, 1, D1p.data(), nullptr), Bm = rotated(vm, 1, D1m.data(), nullptr);
    for (int i = 0; i < size; ++i) {
      EXPECT_NEAR(D1[k * size + i], (Bp[i] - Bm[i]) / (2 * h), 1e-6 * std::max(1.0, std::fabs(D1[k * size + i]))) << k << " " << i;
      // Second derivatives are checked by differencing the first derivatives once. Differencing
      // values twice would divide rounding errors by the step squared.
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(D2[kPair[k][j] * size + i], (D1p[j * size + i] - D1m[j * size + i]) / (2 * h),
                    1e-6 * std::max(1.0, std::fabs(D2[kPair[k][j] * size + i])))
            << k << j << " " << i;
    }
  }
}

}  // namespace
}  // namespace qv
