// The kernels of the density back-transformation inside a process group (1,
// 2, 3 and 5 processes; with 5 one owns no slice), on random slices. Each
// back kernel against the forward kernel it inverts, by the adjoint
// identity <P, forward(X)> = <back(P), X> (ordered pairs where a pair is
// packed), and accumulating twice doubles it; each contraction into W
// against the forward kernel run with a random direction D in place of the
// orbitals, sum W[p, x] D[p, x] = <P, forward_D(X)> (exact: the forward
// kernel is linear in the orbitals); the Fock-density kernels against their
// formulas; the exchange twins of the unrestricted blocks against the
// exchange transform they invert.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/transform/back_transforms.hpp"
#include "correlation/sd/transform/slice_transforms.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

namespace btr = sd_rec;

// Columns 1, 2 and 3 of five are the transformed ones, so a column is left over on either side and
// a kernel that ignores first or runs past count gives a wrong sum. The extents 5, 3 and 2 differ,
// so swapped indices show as well.
constexpr int N = 5, first = 1, count = 3, kM = 2, slices = 4;
// n is N in 64 bits, which keeps sizes and byte offsets out of int arithmetic; np = 15 counts the
// packed pairs p >= q.
constexpr int64_t n = N, np = n * (n + 1) / 2;

class BackKernels : public testing::Test {
 protected:
  // Every test starts with two n x n matrices in the store: kCa holds the orbitals, kFa the
  // direction D that replaces them when a contraction is checked. Only the master writes them.
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
    std::vector<double> C(n * n), D(n * n);
    for (int64_t x = 0; x < n * n; ++x) {
      // In column-major order x = 0, 6, 12, 18 and 24 are the diagonal, which is raised by 0.5. C
      // is not symmetric, so reading it transposed changes the results.
      C[x] = 0.5 * std::cos(0.9 * x + 0.2) + (x % (n + 1) == 0 ? 0.5 : 0.0);
      D[x] = 0.3 * std::sin(1.3 * x + 0.4);
    }
    if (master) {
      disk_write(btr::kCa, 0, C.data(), 8 * n * n);
      disk_write(btr::kFa, 0, D.data(), 8 * n * n);
    }
  }
  void TearDown() override { disk_close(); }
};

// The value depends on the slice number and not on the process that owns it, so a record has the
// same contents however many processes share it. The tag gives each record its own values.
double filler(int tag, int64_t s, int64_t x) { return 0.3 * std::sin(0.71 * x + 1.3 * s + 0.37 * tag) + 0.01 * tag; }

// Gives a record S doubles per slice and writes the slices this process owns. The offset counts in
// local slots, not in slice numbers, because a process holds its own slices alone.
void fill(const char* name, int tag, int64_t S) {
  rsd_alloc(name, static_cast<int>(S), 1, 1, slices, 1);
  std::vector<double> v(S);
  for (int s = 0; s < slices; ++s) {
    if (!rsd_owns(s)) continue;
    for (int64_t x = 0; x < S; ++x) v[x] = filler(tag, s, x);
    disk_write(name, 8 * rsd_slice_slot(s) * S, v.data(), 8 * S);
  }
}

// <A, B> over all slices; packed: the fastest np elements are a packed pair
// counted in both orders.
double dot(const char* A, const char* B, int64_t S, bool packed) {
  std::vector<double> a(S), b(S);
  // A packed off-diagonal pair stands for both (p, q) and (q, p) and weighs 2, a diagonal one 1.
  // The pair index runs fastest, so x % np finds it: with np = 15, x = 17 is pair 2 of the second
  // block.
  std::vector<double> w(np, 2.0);
  for (int64_t p = 0; p < n; ++p) w[packed_index(p, p)] = 1.0;
  double t = 0.0;
  for (int s = 0; s < slices; ++s) {
    if (!rsd_owns(s)) continue;
    disk_read(A, 8 * rsd_slice_slot(s) * S, a.data(), 8 * S);
    disk_read(B, 8 * rsd_slice_slot(s) * S, b.data(), 8 * S);
    for (int64_t x = 0; x < S; ++x) t += a[x] * b[x] * (packed ? w[x % np] : 1.0);
  }
  // The partial sums are added up on process 0 and the total is sent back, so each process
  // compares the same number, also one that owns no slice. All processes must therefore call dot
  // together.
  mpi_message(&t, 1, kMsgDouble, 0, '+');
  mpi_message(&t, 1, kMsgDouble, 0, 'b');
  return t;
}

// One forward kernel with its back kernel and its contraction. The records are fixed by
// convention, so the test loop can prepare and compare them without knowing the kernel.
struct Triple {
  const char* name;
  // Doubles per slice. in_size belongs to kRnnno and kRnvoo, out_size to kRnnoo and kRnooo: the
  // back kernel runs from the output shape to the input shape.
  int64_t in_size, out_size;
  bool in_packed, out_packed;
  // The orbital record is an argument so that the same kernel can run on kCa and then on D in kFa.
  std::function<void(const char* orbitals)> forward;  // kRnnno -> kRnnoo
  std::function<void(int acc)> back;                   // kRnooo -> kRnvoo
  std::function<void()> contract;                      // (kRnooo, kRnnno) -> kFoo
};

TEST_F(BackKernels, EachIsTheAdjointOfItsForwardKernel) {
  // The sizes follow the indices: RnnmjCmi turns np * n = 75 elements into np * count = 45 and
  // keeps the pair packed, while RnmnjCmi takes the same 75 to n * n * count = 75 unpacked ones,
  // so only its input counts pairs twice.
  const Triple triples[] = {
      {"RmjklCmi", n * kM * 3, count * kM * 3, false, false,
       [](const char* c) { rsd_RmjklCmi(btr::kRnnoo, btr::kRnnno, c, N, first, count, kM, 3, slices); },
       [](int acc) { rsd_CmiPijkl(btr::kRnooo, btr::kRnvoo, btr::kCa, N, first, count, kM, 3, slices, acc); },
       [] { rsd_RmjklPijkl(btr::kRnooo, btr::kRnnno, btr::kFoo, N, first, count, kM, 3, slices); }},
      {"RnmikCmj", np * kM, n * kM * count, true, false,
       [](const char* c) { rsd_RnmikCmj(btr::kRnnoo, btr::kRnnno, c, N, first, kM, count, slices); },
       [](int acc) { rsd_CmjPnijk(btr::kRnooo, btr::kRnvoo, btr::kCa, N, first, kM, count, slices, acc); },
       [] { rsd_RnmikPnijk(btr::kRnooo, btr::kRnnno, btr::kFoo, N, first, kM, count, slices); }},
      {"RnmjkCmi", np * kM, n * count * kM, true, false,
       [](const char* c) { rsd_RnmjkCmi(btr::kRnnoo, btr::kRnnno, c, N, first, count, kM, slices); },
       [](int acc) { rsd_CmiPnijk(btr::kRnooo, btr::kRnvoo, btr::kCa, N, first, count, kM, slices, acc); },
       [] { rsd_RnmjkPnijk(btr::kRnooo, btr::kRnnno, btr::kFoo, N, first, count, kM, slices); }},
      {"RnjmkCmi", n * n * kM, n * count * kM, false, false,
       [](const char* c) { rsd_RnjmkCmi(btr::kRnnoo, btr::kRnnno, c, N, first, count, kM, slices); },
       [](int acc) { rsd_CmiPnjik(btr::kRnooo, btr::kRnvoo, btr::kCa, N, first, count, kM, slices, acc); },
       [] { rsd_RnjmkPnijk(btr::kRnooo, btr::kRnnno, btr::kFoo, N, first, count, kM, slices); }},
      {"RnnmjCmi", np * n, np * count, true, true,
       [](const char* c) { rsd_RnnmjCmi(btr::kRnnoo, btr::kRnnno, c, N, first, count, slices); },
       [](int acc) { rsd_CmiPnnij(btr::kRnooo, btr::kRnvoo, btr::kCa, N, first, count, slices, acc); },
       [] { rsd_RnnmjPnnij(btr::kRnooo, btr::kRnnno, btr::kFoo, N, first, count, slices); }},
      {"RnmnjCmi", np * n, n * n * count, true, false,
       [](const char* c) { rsd_RnmnjCmi(btr::kRnnoo, btr::kRnnno, c, N, first, count, slices); },
       [](int acc) { rsd_CmiPninj(btr::kRnooo, btr::kRnvoo, btr::kCa, N, first, count, slices, acc); },
       [] { rsd_RnmnjPnnij(btr::kRnooo, btr::kRnnno, btr::kFoo, N, first, count, slices); }},
  };
  std::vector<double> W0(n * n), D(n * n);
  // W starts from nonzero values so that a contraction that overwrites instead of adding is
  // caught.
  for (int64_t x = 0; x < n * n; ++x) W0[x] = std::cos(0.5 * x);
  if (master) disk_read(btr::kFa, 0, D.data(), 8 * n * n);
  mpi_message(D.data(), n * n, kMsgDouble, 0, 'b');
  for (const Triple& t : triples) {
    SCOPED_TRACE(t.name);
    fill(btr::kRnnno, 1, t.in_size);   // X
    // Both outputs start from nonzero values too; the identity holds only if forward and back(0)
    // replace them.
    fill(btr::kRnnoo, 0, t.out_size);  // forward(X)
    fill(btr::kRnooo, 2, t.out_size);  // P
    fill(btr::kRnvoo, 3, t.in_size);   // back(P)
    t.forward(btr::kCa);
    const double forward = dot(btr::kRnooo, btr::kRnnoo, t.out_size, t.out_packed);
    t.back(0);
    EXPECT_NEAR(dot(btr::kRnvoo, btr::kRnnno, t.in_size, t.in_packed), forward, 1e-12 * std::abs(forward));
    // With acc = 1 the second pass adds the same back(P) to the first, so the product must double.
    t.back(1);
    EXPECT_NEAR(dot(btr::kRnvoo, btr::kRnnno, t.in_size, t.in_packed), 2.0 * forward, 2e-12 * std::abs(forward));
    // The contraction: the change of W against the forward kernel with D.
    rsd_alloc(btr::kFoo, N, N, 0, 0, 1);
    if (master) disk_write(btr::kFoo, 0, W0.data(), 8 * n * n);
    t.contract();
    std::vector<double> W(n * n);
    if (master) disk_read(btr::kFoo, 0, W.data(), 8 * n * n);
    // This replaces forward(X) in kRnnoo by the transform with D; P and X are still those the
    // contraction read.
    t.forward(btr::kFa);
    const double want = dot(btr::kRnooo, btr::kRnnoo, t.out_size, t.out_packed);
    if (master) {
      double got = 0.0;
      for (int64_t x = 0; x < count; ++x)
        for (int64_t p = 0; p < n; ++p) got += (W[p + n * (first + x)] - W0[p + n * (first + x)]) * D[p + n * (first + x)];
      // Columns 0 and 4 lie outside the orbital range and must come back bit for bit, hence the
      // exact comparison.
      for (int64_t c = 0; c < n; ++c) {
        if (c >= first && c < first + count) continue;
        for (int64_t p = 0; p < n; ++p) EXPECT_EQ(W[p + n * c], W0[p + n * c]);
      }
      EXPECT_NEAR(got, want, 1e-12 * std::abs(want));
    }
    // The next kernel allocates the same names with other sizes, so they are released first.
    for (const char* name : {btr::kFoo, btr::kRnvoo, btr::kRnooo, btr::kRnnoo, btr::kRnnno}) disk_free(name);
  }
}

TEST_F(BackKernels, FockDensityKernelsAreTheirFormulas) {
  // The two orbital ranges, columns 1 to 3 and 2 to 4, overlap but differ, so exchanging them
  // changes the result.
  const int k = 3, f2 = 2;
  std::vector<double> F(n * k), Dm(k * k), C(n * n), A0(np);
  for (int64_t x = 0; x < n * k; ++x) F[x] = std::sin(0.3 * x + 0.1);
  // Dm is not symmetric, which makes the order of its indices matter in both formulas.
  for (int64_t x = 0; x < k * k; ++x) Dm[x] = std::cos(0.7 * x);
  for (int64_t x = 0; x < np; ++x) A0[x] = 0.1 * x;
  rsd_alloc(btr::kFno, N, k, 0, 0, 1);
  rsd_alloc(btr::kFoo, k, k, 0, 0, 1);
  rsd_alloc(btr::kFvv, N, N, 0, 0, 1);
  rsd_alloc(btr::kFcc, N, -1, 0, 0, 1);
  if (master) {
    disk_write(btr::kFno, 0, F.data(), 8 * n * k);
    disk_write(btr::kFoo, 0, Dm.data(), 8 * k * k);
    disk_write(btr::kFcc, 0, A0.data(), 8 * np);
    disk_read(btr::kCa, 0, C.data(), 8 * n * n);
  }
  rsd_FnjDji(btr::kFvv, btr::kFno, btr::kFoo, N, first, k, 2.0);
  // The flag 1 before the two counts asks for accumulation, so A0 has to survive underneath the
  // new term.
  rsd_CniDijCnj(btr::kFcc, btr::kCa, btr::kFoo, N, first, f2, 1.5, 1, k, k);
  if (master) {
    std::vector<double> W(n * n), A(np);
    disk_read(btr::kFvv, 0, W.data(), 8 * n * n);
    disk_read(btr::kFcc, 0, A.data(), 8 * np);
    for (int64_t j = 0; j < k; ++j)
      for (int64_t p = 0; p < n; ++p) {
        double s = 0.0;
        for (int64_t i = 0; i < k; ++i) s += 2.0 * F[p + n * i] * Dm[i + k * j];
        EXPECT_NEAR(W[p + n * (first + j)], s, 1e-14);
      }
    for (int64_t p = 0; p < n; ++p)
      for (int64_t q = 0; q <= p; ++q) {
        double s = 0.0;  // 1.5/2 (M + M^T), M = C1 D C2^T
        for (int64_t i = 0; i < k; ++i)
          for (int64_t j = 0; j < k; ++j)
            s += Dm[i + k * j] * (C[p + n * (first + i)] * C[q + n * (f2 + j)] + C[q + n * (first + i)] * C[p + n * (f2 + j)]);
        // The factor 1.5 is halved by the symmetrisation, giving 0.75. For p = q both products in
        // s are equal, so the diagonal gains the full 1.5 M(p, p).
        EXPECT_NEAR(A[packed_index(p, q)], A0[packed_index(p, q)] + 0.75 * s, 1e-14);
      }
  }
  for (const char* name : {btr::kFcc, btr::kFvv, btr::kFoo, btr::kFno}) disk_free(name);
}

// Rectangular blocks (a transition's Dvo, more occupied than virtual
// orbitals): the packed C1 D C2^T of either shape, with out cleared first.
TEST_F(BackKernels, DensityBackTransformTakesEitherRectangle) {
  struct Case {
    int first1, count1, first2, count2;
  };
  // The shapes are 1 x 4, 4 x 1 and 2 x 3; each range ends within the five orbitals.
  for (const Case& c : {Case{4, 1, 0, 4}, Case{0, 4, 4, 1}, Case{3, 2, 0, 3}}) {
    const int64_t k1 = c.count1, k2 = c.count2;
    // The 7.0 written to the output must vanish, since the kernel is called with the accumulation
    // flag 0.
    std::vector<double> Dm(k1 * k2), C(n * n), A(np, 7.0);
    for (int64_t x = 0; x < k1 * k2; ++x) Dm[x] = std::cos(0.7 * x + 0.3);
    rsd_alloc(btr::kFvo, c.count1, c.count2, 0, 0, 1);
    rsd_alloc(btr::kFcc, N, -1, 0, 0, 1);
    if (master) {
      disk_write(btr::kFvo, 0, Dm.data(), 8 * k1 * k2);
      disk_write(btr::kFcc, 0, A.data(), 8 * np);
      disk_read(btr::kCa, 0, C.data(), 8 * n * n);
    }
    rsd_CniDijCnj(btr::kFcc, btr::kCa, btr::kFvo, N, c.first1, c.first2, 2.0, 0, c.count1, c.count2);
    if (master) {
      disk_read(btr::kFcc, 0, A.data(), 8 * np);
      for (int64_t p = 0; p < n; ++p)
        for (int64_t q = 0; q <= p; ++q) {
          double s = 0.0;  // 2/2 (M + M^T), M = C1 D C2^T
          for (int64_t i = 0; i < k1; ++i)
            for (int64_t j = 0; j < k2; ++j)
              s += Dm[i + k1 * j] * (C[p + n * (c.first1 + i)] * C[q + n * (c.first2 + j)] +
                                     C[q + n * (c.first1 + i)] * C[p + n * (c.first2 + j)]);
          // The factor 2 cancels the half of the symmetrisation, so s is compared without a
          // prefactor.
          EXPECT_NEAR(A[packed_index(p, q)], s, 1e-14) << c.count1 << " x " << c.count2;
        }
    }
    disk_free(btr::kFcc);
    disk_free(btr::kFvo);
  }
}

// The exchange twins against usd_RmiklCmj, which subtracts from its output:
// started from zero it gives the exchange part alone.
TEST_F(BackKernels, ExchangeTwinsAreTheAdjointsOfTheExchangeTransform) {
  constexpr int m1 = 4, m2 = 2;
  const int64_t in_size = n * m1 * m2, out_size = int64_t{m1} * count * m2;
  // One buffer of the larger size, 40 against 24 doubles, clears records of either shape.
  const std::vector<double> zero(std::max(in_size, out_size), 0.0);
  auto zeros = [&](const char* name, int64_t S) {
    rsd_alloc(name, static_cast<int>(S), 1, 1, slices, 1);
    for (int s = 0; s < slices; ++s)
      if (rsd_owns(s)) disk_write(name, 8 * rsd_slice_slot(s) * S, zero.data(), 8 * S);
  };
  fill(btr::kRnnno, 1, in_size);  // X
  zeros(btr::kRnnoo, out_size);   // exchange part of X
  fill(btr::kRnooo, 2, out_size); // P
  // rsd_CmjPijkl takes no accumulation flag, so its output is cleared beforehand as well.
  zeros(btr::kRnvoo, in_size);    // back(P)
  usd_RmiklCmj(btr::kRnnoo, btr::kRnnno, btr::kCa, N, first, m1, count, m2, slices);
  const double forward = dot(btr::kRnooo, btr::kRnnoo, out_size, false);
  rsd_CmjPijkl(btr::kRnooo, btr::kRnvoo, btr::kCa, N, first, m1, count, m2, slices);
  // forward carries the minus sign of the subtraction, so back(P) must carry it too.
  EXPECT_NEAR(dot(btr::kRnvoo, btr::kRnnno, in_size, false), forward, 1e-12 * std::abs(forward));
  // The contraction against the exchange part with the direction D.
  std::vector<double> W0(n * n), D(n * n), W(n * n);
  for (int64_t x = 0; x < n * n; ++x) W0[x] = std::cos(0.5 * x);
  rsd_alloc(btr::kFoo, N, N, 0, 0, 1);
  if (master) {
    disk_write(btr::kFoo, 0, W0.data(), 8 * n * n);
    disk_read(btr::kFa, 0, D.data(), 8 * n * n);
  }
  rsd_RmiklPijkl(btr::kRnooo, btr::kRnnno, btr::kFoo, N, first, m1, count, m2, slices);
  // kRnnoo still holds the exchange part for the orbitals. Without clearing it, the next transform
  // would add its part for D to that and want would be wrong.
  for (int s = 0; s < slices; ++s)
    if (rsd_owns(s)) disk_write(btr::kRnnoo, 8 * rsd_slice_slot(s) * out_size, zero.data(), 8 * out_size);
  usd_RmiklCmj(btr::kRnnoo, btr::kRnnno, btr::kFa, N, first, m1, count, m2, slices);
  const double want = dot(btr::kRnooo, btr::kRnnoo, out_size, false);
  if (master) {
    disk_read(btr::kFoo, 0, W.data(), 8 * n * n);
    double got = 0.0;
    for (int64_t x = 0; x < count; ++x)
      for (int64_t p = 0; p < n; ++p) got += (W[p + n * (first + x)] - W0[p + n * (first + x)]) * D[p + n * (first + x)];
    EXPECT_NEAR(got, want, 1e-12 * std::abs(want));
  }
  for (const char* name : {btr::kFoo, btr::kRnvoo, btr::kRnooo, btr::kRnnoo, btr::kRnnno}) disk_free(name);
}

}  // namespace
}  // namespace qv
