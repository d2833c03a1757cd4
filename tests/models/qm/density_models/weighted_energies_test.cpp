// Weighted energies of the a and a1 models: the gradient by A equals the
// central difference of the energy (the model re-solved at every point),
// with and without the first-order flag and the atom-pair weights; with all
// weights zero and A = F block-diagonal the model reproduces the exact
// projector, so E is the sum of the N lowest eigenvalues; the optimisers'
// limits (one Newton pass, gtol met at the start) leave A unchanged, and
// conjugate gradients lower the energy; the printed checks agree. The a0
// form (masks z, zc; levels 0..4): its gradient and its Hessian product
// equal differences, a trace tie tr A = -N costs nothing, and its
// conjugate gradients lower the energy and print the pieces.
#include "models/qm/density_models/weighted_energies.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "models/qm/density_models/dense_blocks.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "runtime/arena.hpp"

namespace qv {
namespace {

using dmt::Mat;

// Every test calls this first, and the static flag lets only the first call in the process create
// the arena; the later ones find it made and return.
void arena() {
  static bool made = false;
  if (!made) memm(nullptr, uint64_t{32} << 20, 0);
  made = true;
}

// Block b holds the orbitals kOffsets[b] to kOffsets[b + 1] - 1, so the sizes are 3, 1 and 1. kL,
// kN, kP and kNc must follow any change here: kP = 15 is the packed lower triangle, kNc = 9 + 1 +
// 1 = 11 the full squares of the blocks.
const std::vector<int32_t> kOffsets = {0, 3, 4, 5};
constexpr int kL = 3, kN = 5, kP = kN * (kN + 1) / 2, kNc = 11;
constexpr double kTotal = 2.0, kTol = 0x1p-40;

// Sum over the full symmetric matrices from their packed lower triangles: an off-diagonal element
// is stored once but stands for two, hence the factor 2. With a gradient and a direction as
// arguments this is the slope of the energy along that direction.
double full_dot(const Mat& A, const Mat& B) {
  double s = 0;
  for (int p = 0; p < kN; ++p)
    for (int q = 0; q <= p; ++q) s += (p == q ? 1 : 2) * A[p * (p + 1) / 2 + q] * B[p * (p + 1) / 2 + q];
  return s;
}

// Walks up the offsets until the end of the block lies above k: for k = 3, kOffsets[1] = 3 moves
// on and kOffsets[2] = 4 stops at b = 1. It needs k < kN, or the walk runs past the table.
int block_of(int k) {
  int b = 0;
  while (kOffsets[b + 1] <= k) ++b;
  return b;
}

// One low level in the first block and in the second, couplings of 0.15 at
// most (none across blocks when block_diagonal).
Mat model_f(unsigned seed, bool block_diagonal) {
  // The fixed seed makes F the same on every call, so a test can ask again for the same matrix.
  std::mt19937 g(seed);
  Mat F = dmt::random_symmetric_packed(g, kN);
  for (auto& x : F) x *= 0.15;
  for (int k = 0; k < kN; ++k)
    for (int l = 0; l <= k; ++l)
      if (block_diagonal && block_of(k) != block_of(l)) F[k * (k + 1) / 2 + l] = 0;
  // The low levels are orbital 0 in the first block and orbital 3 in the second; the next one is
  // 0.6, so the two lowest states stay apart from the rest. They are added after the scaling by
  // 0.15, which would otherwise shrink them too.
  const double level[kN] = {-1.0, 0.6, 0.9, -0.7, 0.8};
  for (int k = 0; k < kN; ++k) F[k * (k + 1) / 2 + k] += level[k];
  return F;
}

// Identity matrices stored as full squares one after another, r being the start of the current
// block. The 3 by 3 block sets entries 0, 4 and 8; the two single orbitals set 9 and 10, which
// fills kNc = 11.
Mat unit_blocks() {
  Mat c(kNc, 0.0);
  for (int b = 0, r = 0; b < kL; ++b) {
    const int n = kOffsets[b + 1] - kOffsets[b];
    for (int i = 0; i < n; ++i) c[r + i * (n + 1)] = 1;
    r += n * n;
  }
  return c;
}

// Here the blocks are packed lower triangles, not squares: 6 + 1 + 1 = 8 values, with 0.5 on each
// diagonal. The two layouts are not interchangeable between the a and a1 calls.
Mat half_blocks() {
  Mat d;
  for (int b = 0; b < kL; ++b) {
    const int n = kOffsets[b + 1] - kOffsets[b];
    for (int k = 0; k < n; ++k)
      for (int l = 0; l <= k; ++l) d.push_back(k == l ? 0.5 : 0.0);
  }
  return d;
}

// One value per pair of blocks in packed order, 3 * 4 / 2 = 6: the diagonal pairs sit at 0, 2 and
// 5 and are 1, the pairs of different blocks are 0.7, 0.4 and 0.9.
Mat z_table() { return {1.0, 0.7, 1.0, 0.4, 0.9, 1.0}; }

// Two eigenvalues are summed because kTotal is 2, and taking the first two relies on ascending
// order. The solver works on a copy, so F stays as it was.
double lowest_sum(const Mat& F) {
  Mat A = F, V(kN * kN), e(kN);
  diagm(A.data(), V.data(), e.data(), kN);
  return e[0] + e[1];
}

// Googletest allows one capture of stdout at a time, so fn must not capture output itself and
// quiet must not be called while a capture is open.
template <class Fn>
void quiet(Fn&& fn) {
  testing::internal::CaptureStdout();
  fn();
  testing::internal::GetCapturedStdout();
}

struct Weighted {
  int flag;
  double w0, w1, w2;
};

TEST(QmWeightedEnergies, A1GradientIsTheDifferenceOfTheEnergy) {
  arena();
  std::mt19937 g(5);
  const Mat F = model_f(3, false), H = dmt::random_symmetric_packed(g, kN);
  Mat A = F, c = unit_blocks(), a(kN, 1.0), G(kP);
  // The signs vary with p so that A - F is not a multiple of H: the slope along H is then taken at
  // a point off the line through F.
  for (int p = 0; p < kP; ++p) A[p] += 0.1 * H[p] * (p % 3 == 0 ? 1 : -1);
  for (const Weighted w : {Weighted{1, 0.3, 0.2, 0.1}, Weighted{1, 0, 0, 0}}) {
    double E = 0;
    quiet([&] {
      qm_t_EDDa1w(&E, G.data(), A.data(), F.data(), c.data(), a.data(), kOffsets.data(), kL, w.flag, kTotal, w.w0,
                  w.w1, w.w2, kTol);
    });
    auto value = [&](double h) {
      // Each point gets its own copies of c and a, as the solve at A left them. Both sides of the
      // difference thus start from the same state, and neither disturbs the other or the next
      // setting.
      Mat Ax = A, cx = c, ax = a, Gx(kP);
      for (int p = 0; p < kP; ++p) Ax[p] += h * H[p];
      double Ex = 0;
      quiet([&] {
        qm_t_EDDa1w(&Ex, Gx.data(), Ax.data(), F.data(), cx.data(), ax.data(), kOffsets.data(), kL, w.flag, kTotal,
                    w.w0, w.w1, w.w2, kTol);
      });
      return Ex;
    };
    // The energy's third derivative here is large (some 200 along H): a
    // small step keeps the truncation error near 2e-8.
    const double h = 1e-5, num = (value(h) - value(-h)) / (2 * h);
    // The tolerance is relative with a floor: a slope of 5 allows 5e-6, while a slope below 1
    // still allows 1e-6.
    EXPECT_NEAR(full_dot(G, H), num, 1e-6 * std::fmax(1, std::fabs(num))) << w.w0;
    // A zero gradient and a flat energy would agree as well; this makes sure there is a slope to
    // compare.
    EXPECT_GT(std::fabs(num), 1e-3);
  }
}

// The a-model solve reaches a vanishing residual only without coupling
// between the blocks, so A and the direction are block-diagonal (F is not).
TEST(QmWeightedEnergies, AGradientIsTheDifferenceOfTheEnergy) {
  arena();
  std::mt19937 g(8);
  const Mat F = model_f(4, false), z = z_table();
  Mat H = dmt::random_symmetric_packed(g, kN), A = model_f(4, true), d = half_blocks(), G(kP);
  for (int k = 0; k < kN; ++k)
    for (int l = 0; l <= k; ++l)
      if (block_of(k) != block_of(l)) H[k * (k + 1) / 2 + l] = 0;
  for (int p = 0; p < kP; ++p) A[p] += 0.05 * H[p];
  for (const Weighted w : {Weighted{0, 0.3, 0.2, 0.1}, Weighted{1, 0.5, 0.1, 0.2}}) {
    double E = 0;
    quiet([&] {
      // The flag comes before kL here, while the a1 call takes kL first. Both arguments are ints,
      // so a swap would compile.
      qm_t_EDDaw(&E, G.data(), A.data(), F.data(), d.data(), z.data(), kOffsets.data(), w.flag, kL, kTotal, w.w0,
                 w.w1, w.w2, kTol);
    });
    auto value = [&](double h) {
      Mat Ax = A, dx = d, Gx(kP);
      for (int p = 0; p < kP; ++p) Ax[p] += h * H[p];
      double Ex = 0;
      quiet([&] {
        qm_t_EDDaw(&Ex, Gx.data(), Ax.data(), F.data(), dx.data(), z.data(), kOffsets.data(), w.flag, kL, kTotal,
                   w.w0, w.w1, w.w2, kTol);
      });
      return Ex;
    };
    const double h = 1e-4, num = (value(h) - value(-h)) / (2 * h);
    EXPECT_NEAR(full_dot(G, H), num, 1e-6 * std::fmax(1, std::fabs(num))) << w.flag;
    EXPECT_GT(std::fabs(num), 1e-3);
  }
}

// A = F without couplings between blocks and without weights leaves nothing to approximate, so
// both models must give the sum of the two lowest eigenvalues. G is only room for the output and
// is not checked.
TEST(QmWeightedEnergies, BlockDiagonalFGivesTheExactEnergy) {
  arena();
  const Mat F = model_f(6, true), z = z_table();
  const double E0 = lowest_sum(F);
  Mat c = unit_blocks(), a(kN, 1.0), d = half_blocks(), G(kP);
  double E1 = 0, Ea = 0;
  testing::internal::CaptureStdout();
  qm_t_EDDa1w(&E1, G.data(), F.data(), F.data(), c.data(), a.data(), kOffsets.data(), kL, 1, kTotal, 0, 0, 0, kTol);
  qm_t_EDDaw(&Ea, G.data(), F.data(), F.data(), d.data(), z.data(), kOffsets.data(), 1, kL, kTotal, 0, 0, 0, kTol);
  testing::internal::GetCapturedStdout();
  EXPECT_NEAR(E1, E0, 1e-9);
  EXPECT_NEAR(Ea, E0, 1e-9);
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
int count(const std::string& out, const std::string& key) {
  int k = 0;
  for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) ++k;
  return k;
}

TEST(QmWeightedEnergies, OptimisersAtTheirLimitsLeaveA) {
  arena();
  const Mat F = model_f(3, false), z = z_table();
  Mat A = F, c = unit_blocks(), a(kN, 1.0), d = half_blocks();
  // The factor turns the order of the levels over, -1.0 going to 0.5 and 0.9 to -0.45. The start
  // is thus far from F, and an unchanged A is not the result of starting at the answer.
  for (auto& x : A) x *= -0.5;
  const Mat A0 = A;
  testing::internal::CaptureStdout();
  qm_t_EDDa1w_opt2n(A.data(), F.data(), c.data(), a.data(), kOffsets.data(), kL, kTotal, 1, 1, 1, kTol, 0x1p-10, 1,
                    1);
  std::string out = testing::internal::GetCapturedStdout();
  // The newline in the key restricts the count to lines that begin with IT=.
  EXPECT_EQ(count(out, "\nIT="), 1);
  EXPECT_EQ(A, A0);
  testing::internal::CaptureStdout();
  // The gradient tolerance of 1e3 is met at once, so only one line is printed although 8
  // directions are allowed, and that line ends in the star of a converged search.
  qm_t_EDDaw_opt1(A.data(), F.data(), d.data(), z.data(), kOffsets.data(), 0, kTotal, 1, 1, 1, kTol, 1e3, kL, 8, 4);
  out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(count(out, "IT="), 1);
  EXPECT_NE(out.find(" *\n"), std::string::npos);
  EXPECT_EQ(A, A0);
}

// A search at its limit says so; a non-finite energy or gradient (here a
// NaN in the starting A) stops the search with one line, takes no step and
// leaves the matrix it started from (never a converged mark).
TEST(QmWeightedEnergies, LimitsAndNonFiniteValuesAreReported) {
  arena();
  const Mat F = model_f(3, false), z = z_table();
  Mat A = F, c = unit_blocks(), a(kN, 1.0), d = half_blocks();
  testing::internal::CaptureStdout();
  // A tolerance of 1e-14 keeps both searches from converging before their limits of 2 passes and 1
  // direction. The second search goes on from the A that the first one left.
  qm_t_EDDa1w_opt2n(A.data(), F.data(), c.data(), a.data(), kOffsets.data(), kL, kTotal, 1, 0.5, 0.5, kTol, 1e-14, 1,
                    2);
  qm_t_EDDaw_opt1(A.data(), F.data(), d.data(), z.data(), kOffsets.data(), 0, kTotal, 1, 0.5, 0.5, kTol, 1e-14, kL, 1,
                  2);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" weighted energy: the Newton search stopped at its limit of 2 passes"), std::string::npos);
  EXPECT_NE(out.find(" weighted energy: the conjugate-gradient search stopped at its limit of 1 directions"),
            std::string::npos);
  Mat B = F;
  // Packed index 4 is the element (2, 1), a coupling inside the first block, so the NaN enters
  // that block's own part of A.
  B[4] = std::nan("");
  const Mat B0 = B;
  // The earlier search was free to change c and a, so they are reset; what is reported next can
  // then come only from the NaN in B.
  c = unit_blocks(), a.assign(kN, 1.0);
  testing::internal::CaptureStdout();
  qm_t_EDDa1w_opt2n(B.data(), F.data(), c.data(), a.data(), kOffsets.data(), kL, kTotal, 1, 0.5, 0.5, kTol, 0x1p-10, 1,
                    8);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" weighted energy: not finite at pass 0; the Newton search stops"), std::string::npos);
  EXPECT_EQ(count(out, "\nIT="), 1);
  EXPECT_EQ(out.find(" *"), std::string::npos);
  d = half_blocks();
  testing::internal::CaptureStdout();
  qm_t_EDDaw_opt1(B.data(), F.data(), d.data(), z.data(), kOffsets.data(), 0, kTotal, 1, 0.5, 0.5, kTol, 0x1p-10, kL,
                  4, 4);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(" weighted energy: not finite at direction 0, step 0"), std::string::npos);
  EXPECT_EQ(count(out, "IT="), 1);
  EXPECT_EQ(out.find(" *"), std::string::npos);
  for (int p = 0; p < kP; ++p) {
    // A NaN is unequal to itself, so the planted element would fail the comparison even when
    // untouched.
    if (p == 4) continue;
    EXPECT_EQ(B[p], B0[p]);
  }
}

// Takes the number after the first E= that follows each IT=, so every IT= must have one behind it.
// Labels such as E0= or EQ= do not match, since a character stands between the E and the sign.
std::vector<double> energies(const std::string& out) {
  std::vector<double> E;
  for (size_t at = out.find("IT="); at != std::string::npos; at = out.find("IT=", at + 1)) {
    const size_t e = out.find("E=", at);
    E.push_back(std::atof(out.c_str() + e + 2));
  }
  return E;
}

// From A near F: conjugate gradients on the a model (F, A block-diagonal so
// that its solves reach a vanishing residual) and Newton steps on the a1
// model lower the energy.
TEST(QmWeightedEnergies, SearchesLowerTheEnergy) {
  arena();
  std::mt19937 g(21);
  const Mat z = z_table(), Fb = model_f(6, true), F = model_f(3, false), H = dmt::random_symmetric_packed(g, kN);
  Mat A = Fb, c = unit_blocks(), a(kN, 1.0), d = half_blocks();
  for (int k = 0; k < kN; ++k)
    for (int l = 0; l <= k; ++l)
      if (block_of(k) == block_of(l)) A[k * (k + 1) / 2 + l] += 0.2 * H[k * (k + 1) / 2 + l];
  testing::internal::CaptureStdout();
  qm_t_EDDaw_opt1(A.data(), Fb.data(), d.data(), z.data(), kOffsets.data(), 1, kTotal, 1, 0.5, 0.5, kTol, 0x1p-10,
                  kL, 3, 6);
  std::vector<double> E = energies(testing::internal::GetCapturedStdout());
  ASSERT_GE(E.size(), 3u);
  EXPECT_LT(E.back(), E.front() - 1e-4);
  A = F;
  for (int p = 0; p < kP; ++p) A[p] += 0.1 * H[p];
  testing::internal::CaptureStdout();
  qm_t_EDDa1w_opt2n(A.data(), F.data(), c.data(), a.data(), kOffsets.data(), kL, kTotal, 1, 0.5, 0.5, kTol, 0x1p-10,
                    1, 3);
  const std::string out = testing::internal::GetCapturedStdout();
  E.clear();
  // The Newton search prints "E = " with spaces, which energies() would not find, so the lines are
  // read here with an offset of 4 instead of 2.
  for (size_t at = out.find("\nIT="); at != std::string::npos; at = out.find("\nIT=", at + 1))
    E.push_back(std::atof(out.c_str() + out.find("E = ", at) + 4));
  ASSERT_EQ(E.size(), 3u);
  EXPECT_LT(E[2], E[1]);
  EXPECT_LT(E[1], E[0]);
}

// Reads the last maximum printed; 12 is the length of the label. Without a label the failed
// expectation does not end the function, so it returns 1.0, which is above every limit the callers
// use.
double printed_max(const std::string& out) {
  const size_t at = out.rfind("diff: max = ");
  EXPECT_NE(at, std::string::npos);
  return at == std::string::npos ? 1.0 : std::atof(out.c_str() + at + 12);
}

TEST(QmWeightedEnergies, PrintedChecksAgree) {
  arena();
  const Mat F = model_f(3, false), z = z_table();
  Mat A = F, c = unit_blocks(), a(kN, 1.0), d = half_blocks();
  testing::internal::CaptureStdout();
  qm_t_EDDa1w_test(A.data(), F.data(), c.data(), a.data(), kOffsets.data(), kL, 1, kTotal, 0.3, 0.2, 0.1, kTol);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_LT(printed_max(out), 1e-4);
  EXPECT_EQ(out.find("E = "), std::string::npos);
  testing::internal::CaptureStdout();
  qm_t_EDDaw_test(A.data(), F.data(), d.data(), z.data(), kOffsets.data(), 1, kL, kTotal, 0.3, 0.2, 0.1, kTol);
  out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("E = "), std::string::npos);
  // One gradient line is expected for each packed element, 15 in all.
  EXPECT_EQ(count(out, "G( "), kP);
}

namespace a0 {

// Blocks of 3, 1 and 2 orbitals, so the packed triangle holds 21 values. The total of 3 matches
// the three orbitals that make() puts at level -1.
const std::vector<int32_t> kOff = {0, 3, 4, 6};
constexpr int kL0 = 3, kN0 = 6, kP0 = kN0 * (kN0 + 1) / 2;
constexpr double kN0tot = 3.0;

double dot0(const Mat& A, const Mat& B) {
  double s = 0;
  for (int p = 0; p < kN0; ++p)
    for (int q = 0; q <= p; ++q) s += (p == q ? 1 : 2) * A[p * (p + 1) / 2 + q] * B[p * (p + 1) / 2 + q];
  return s;
}

struct Case {
  Mat F, A, H, z, zc, a;
};

// Levels -1 and +1 with couplings of 0.2; A = F moved by 0.05 H.
Case make() {
  std::mt19937 g(13);
  Case s;
  s.F = dmt::random_symmetric_packed(g, kN0);
  for (int k = 0; k < kN0; ++k)
    for (int l = 0; l <= k; ++l)
      s.F[k * (k + 1) / 2 + l] = k == l ? (k % 2 == 0 ? -1.0 : 1.0) : 0.2 * s.F[k * (k + 1) / 2 + l];
  s.H = dmt::random_symmetric_packed(g, kN0);
  s.z = dmt::random_matrix(g, kL0 * (kL0 + 1) / 2, 1, 0.5, 1.0);
  // zc is derived entry by entry, so that z * z + zc = 1 for each pair of blocks: z = 0.6 gives
  // 0.64.
  for (double x : s.z) s.zc.push_back(1 - x * x);
  s.A = s.F;
  for (int p = 0; p < kP0; ++p) s.A[p] += 0.05 * s.H[p];
  s.a.assign(kN0, 1.0);
  return s;
}

// A is passed apart from the case so that displaced matrices meet the same F. The caller's a and G
// are handed to the solve, and w1 alone among the weights is open, for the trace test.
double energy(const Case& s, const Mat& A, Mat& a, Mat& G, int level, double w1) {
  double E = 0;
  quiet([&] {
    qm_t_EDDa0w(nullptr, &E, G.data(), A.data(), s.F.data(), a.data(), s.z.data(), s.zc.data(), kOff.data(), kL0, 1,
                level, 1024, 0, kN0tot, 0.7, w1, 0.3, 0x1p-44);
  });
  return E;
}

TEST(QmWeightedA0Energy, GradientAndHessianProductAreDifferences) {
  arena();
  Case s = make();
  for (int level : {0, 1, 2, 3, 4}) {
    Mat a = s.a, G(kP0), HX(kP0);
    // This must precede the Hessian product, which is given the a of this solve and no tolerance
    // of its own. The weights 0.7, 0.4 and 0.3 must be the same in both calls.
    energy(s, s.A, a, G, level, 0.4);
    quiet([&] {
      qm_t_ExDDa0w(HX.data(), s.A.data(), s.H.data(), s.F.data(), a.data(), s.z.data(), s.zc.data(), kOff.data(),
                   kL0, 1, level, kN0tot, 0.7, 0.4, 0.3);
    });
    const double h = 1e-4;
    Mat Ap = s.A, Am = s.A, ap = a, am = a, Gp(kP0), Gm(kP0);
    for (int p = 0; p < kP0; ++p) Ap[p] += h * s.H[p], Am[p] -= h * s.H[p];
    // The two calls also fill Gp and Gm, whose difference is compared below with the Hessian
    // product, element by element.
    const double num = (energy(s, Ap, ap, Gp, level, 0.4) - energy(s, Am, am, Gm, level, 0.4)) / (2 * h);
    EXPECT_NEAR(dot0(G, s.H), num, 1e-7 * std::fmax(1, std::fabs(num))) << level;
    EXPECT_GT(std::fabs(num), 1e-2);
    for (int q = 0; q < kP0; ++q) {
      const double d = (Gp[q] - Gm[q]) / (2 * h);
      EXPECT_NEAR(HX[q], d, 1e-6 * std::fmax(1, std::fabs(d))) << level << " " << q;
    }
  }
}

TEST(QmWeightedA0Energy, TraceTieAtMinusNCostsNothing) {
  arena();
  Case s = make();
  Mat A = s.A;
  double t = 0;
  for (int k = 0; k < kN0; ++k) t += A[k * (k + 3) / 2];
  // The shift is shared evenly by the diagonal: a trace of 0.6 takes 3.6 / 6 = 0.6 off each of the
  // six elements and ends at -3.
  for (int k = 0; k < kN0; ++k) A[k * (k + 3) / 2] -= (t + kN0tot) / kN0;
  Mat a1 = s.a, a2 = s.a, G1(kP0), G2(kP0);
  const double E1 = energy(s, A, a1, G1, 3, 0.0), E2 = energy(s, A, a2, G2, 3, 5.0);
  EXPECT_NEAR(E1, E2, 1e-12);
  // Equal gradients ask for more than equal energies: the tie must also have no slope at tr A =
  // -N.
  for (int q = 0; q < kP0; ++q) EXPECT_NEAR(G1[q], G2[q], 1e-12);
}

TEST(QmWeightedA0Energy, ConjugateGradientsLowerTheEnergy) {
  arena();
  Case s = make();
  Mat A = s.A, a = s.a, D(kP0);
  for (auto& x : A) x *= -0.5;
  testing::internal::CaptureStdout();
  qm_t_EDDa0w_opt1(D.data(), A.data(), s.F.data(), a.data(), s.z.data(), s.zc.data(), kOff.data(), kL0, 1, 3, 3, 8,
                   kN0tot, 0.7, 0.2, 0.3, 0x1p-40, 0x1p-20);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::vector<double> E = energies(out);
  ASSERT_GE(E.size(), 3u);
  EXPECT_LT(E.back(), E.front() - 1e-3);
  // The search begins at the last IT=, so the pieces must stand in the final report, not just in
  // an earlier one.
  for (const char* piece : {"E0=", "EQ=", "E3=", "Ea=", "Ez=", "Eq=", "Q:"})
    EXPECT_NE(out.find(piece, out.rfind("IT=")), std::string::npos) << piece;
}

TEST(QmWeightedA0Energy, PrintedChecksAgree) {
  arena();
  Case s = make();
  Mat A = s.A, a = s.a;
  testing::internal::CaptureStdout();
  qm_t_EDDa0w_test(A.data(), s.F.data(), a.data(), s.z.data(), s.zc.data(), kOff.data(), kL0, 1, 3, 2, kN0tot, 0.7,
                   0.4, 0.3, 0x1p-44);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_LT(printed_max(out), 1e-5);
  // The assertion ends the test when the label is missing, before its position is used as an
  // offset; 10 is the length of the label.
  const size_t at = out.find("dH(MAX) = ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_LT(std::atof(out.c_str() + at + 10), 1e-5);
  EXPECT_NE(out.find("h: "), std::string::npos);
}

}  // namespace a0

}  // namespace
}  // namespace qv
