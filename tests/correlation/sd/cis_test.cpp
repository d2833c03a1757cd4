// The CIS kernels and solver, the orbital-rotation exponential and the pair
// energies against independent references inside a process group (ctest
// runs 1, 2 and 3 processes): the CIS matrix written out element by element
// from pair-symmetric random blocks and diagonalised by the dense solver; the
// density blocks as direct products of the vector; exp(kappa) against a
// single rotation by theta in closed form and the 23rd-order series; the
// pair energies against direct sums and the closed-shell dot product.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "correlation/conventional/records.hpp"
#include "correlation/sd/densities/cis2_density.hpp"
#include "correlation/sd/densities/cis_density.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/methods/cis2_states.hpp"
#include "correlation/sd/methods/cis_states.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/density_records.hpp"
#include "correlation/sd/records/excited_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "kernel_reference.hpp"
#include "numlib/numerics/eigen_solver.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::cis_test {
namespace {

namespace r = sd_rec;
// The CIS subspace solver's work records.
constexpr const char* kCisEvo = conv_rec::kCisDiagonal;
constexpr const char* kCisTK = conv_rec::kCisTrial;
constexpr const char* kCisGK = conv_rec::kCisProducts;
using test::Dense;

// A vector over virtual-occupied pairs runs with the virtual index fastest, so (a, i) sits at a +
// Nv * i: the pair (2, 1) is element 2 + 5 * 1 = 7 of Nvo = 15. The size also matters to the
// solver tests, which expect the subspace to fill at exactly 15 vectors.
constexpr int No = 3, Nv = 5, Nvo = No * Nv;
// The highest occupied level lies below the lowest virtual one, so the gaps run from 0.3 + 0.5 =
// 0.8 to 1.4 + 1.1 = 2.5. Closing a gap here would bring the denominators in mp2() towards zero.
const double kEo[No] = {-1.1, -0.8, -0.5};
const double kEv[Nv] = {0.3, 0.45, 0.7, 0.9, 1.4};

// Gives each test a fresh store holding the orbital energies and two integral blocks, and keeps
// the same blocks in memory as R1 and R2. The kernels read the records while the references are
// built from the members, so a test may let a kernel overwrite a record without losing its
// reference.
class Cis : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
    rsd_alloc(r::kEo, 1, No, 0, 0, 1);
    rsd_alloc(r::kEv, 1, Nv, 0, 0, 1);
    if (master) {
      disk_write(r::kEo, 0, kEo, sizeof kEo);
      disk_write(r::kEv, 0, kEv, sizeof kEv);
    }
    // (ai|bj) and (ab|ij) with the pair symmetry of real integrals, small
    // beside the orbital-energy gaps as in a molecule.
    R1 = scaled(test::pair_symmetric(test::dense(3, Nv, Nv, No, No)), 0.15);
    // The record is stored in the order (a, b, i, j) with dimensions Nv, Nv, No, No, the same as
    // R1, whatever order its name suggests.
    R2 = scaled(test::pair_symmetric(test::dense(7, Nv, Nv, No, No)), 0.15);
    test::put(r::kRvvoo, R1);
    test::put(r::kRvovo, R2);
  }
  void TearDown() override { disk_close(); }
  static Dense scaled(Dense t, double x) {
    for (double& v : t.v) v *= x;
    return t;
  }
  // A[(a, j), (b, i)] = (ev_a - eo_j) d + 2 (aj|bi) - (ab|ji), a fastest.
  std::vector<double> matrix() const {
    // The pair symmetry of R1 and R2, (a, b, i, j) = (b, a, j, i), makes this matrix symmetric.
    // dense_roots depends on that, because it packs one triangle and drops the other.
    std::vector<double> A(Nvo * Nvo);
    for (int j = 0; j < No; ++j)
      for (int a = 0; a < Nv; ++a)
        for (int i = 0; i < No; ++i)
          for (int b = 0; b < Nv; ++b) {
            // The two blocks take their virtual indices in opposite order: the row virtual a comes
            // first in R1 and second in R2. Using one order for both would give a different matrix
            // with the same diagonal.
            double x = 2.0 * R1.at(a, b, j, i) - R2.at(b, a, j, i);
            if (a == b && i == j) x += kEv[a] - kEo[j];
            A[(a + Nv * j) + Nvo * (b + Nv * i)] = x;
          }
    return A;
  }
  Dense R1, R2;
};

// Offset and n count doubles and are turned into bytes by the factor 8. Master reads and the
// broadcast replaces the zeros elsewhere, so every process has to make this call, and the checks
// that follow can run on all of them.
std::vector<double> read_all(const char* name, int64_t offset, int64_t n) {
  std::vector<double> x(n, 0.0);
  if (master) disk_read(name, 8 * offset, x.data(), 8 * n);
  mpi_message(x.data(), n, kMsgDouble, 0, 'b');
  return x;
}

TEST_F(Cis, ProductsAndDiagonalMatchTheExplicitMatrix) {
  // The records have k0 + K + 1 = 5 slots, of which the kernel should fill 1, 2 and 3. Slots 0 and
  // 4 are guards that catch a wrong start or a write past the end.
  constexpr int K = 3, k0 = 1;
  rsd_alloc(kCisTK, Nv, No, 0, 0, k0 + K + 1);
  rsd_alloc(kCisGK, Nv, No, 0, 0, k0 + K + 1);
  std::vector<double> T(Nvo * (k0 + K + 1)), marker(Nvo * (k0 + K + 1), 7.0);
  for (size_t f = 0; f < T.size(); ++f) T[f] = std::cos(0.37 * f * f + 1.0);
  if (master) {
    disk_write(kCisTK, 0, T.data(), 8 * static_cast<int64_t>(T.size()));
    disk_write(kCisGK, 0, marker.data(), 8 * static_cast<int64_t>(marker.size()));
  }
  // If this call wrote anything at slot k0 the next one could hide it, but a write to a guard slot
  // would still show up as a lost marker.
  rsd_H11T(r::kRvvoo, r::kRvovo, r::kEo, r::kEv, kCisTK, kCisGK, k0, 0, No, Nv);  // K = 0: nothing
  rsd_H11T(r::kRvvoo, r::kRvovo, r::kEo, r::kEv, kCisTK, kCisGK, k0, K, No, Nv);
  const std::vector<double> G = read_all(kCisGK, 0, Nvo * (k0 + K + 1)), A = matrix();
  for (int k = 0; k < k0 + K + 1; ++k)
    for (int p = 0; p < Nvo; ++p) {
      double want = 7.0;  // slots outside k0 .. k0 + K - 1 untouched
      if (k >= k0 && k < k0 + K) {
        want = 0.0;
        // Slot k of the products must be A times slot k of the trial vectors, so the comparison
        // also catches a kernel that pairs the slots wrongly.
        for (int q = 0; q < Nvo; ++q) want += A[p + Nvo * q] * T[q + Nvo * k];
      }
      EXPECT_NEAR(G[p + Nvo * k], want, 1e-13) << k << " " << p;
    }
  rsd_alloc(kCisEvo, Nv, No, 0, 0, 1);
  rsd_E11(r::kRvvoo, r::kRvovo, r::kEo, r::kEv, kCisEvo, No, Nv);
  const std::vector<double> d = read_all(kCisEvo, 0, Nvo);
  // Element p * (Nvo + 1) equals p + Nvo * p, the diagonal: p = 2 gives 32 = 2 + 15 * 2.
  for (int p = 0; p < Nvo; ++p) EXPECT_NEAR(d[p], A[p * (Nvo + 1)], 1e-14);
}

// The n lowest eigenvalues of the explicit matrix by the dense solver.
std::vector<double> dense_roots(const std::vector<double>& A) {
  // The lower triangle is packed by rows, with (i, j) at i * (i + 1) / 2 + j for j <= i, so (2, 1)
  // is element 4 and the whole triangle takes 120. All 15 eigenvalues are returned; the callers
  // compare from the front and so rely on ascending order.
  std::vector<double> P(Nvo * (Nvo + 1) / 2), V(Nvo * Nvo), w(Nvo);
  for (int i = 0; i < Nvo; ++i)
    for (int j = 0; j <= i; ++j) P[i * (i + 1) / 2 + j] = A[i + Nvo * j];
  diagm(P.data(), V.data(), w.data(), Nvo);
  return w;
}

TEST_F(Cis, RootsAreTheLowestEigenvaluesWithNormalisedVectors) {
  const std::vector<double> A = matrix(), w = dense_roots(A);
  for (int n : {1, 3, 4}) {  // n = 4: the start block (16 > 15) is the whole space
    SCOPED_TRACE(n);
    // The record is sized by n, which changes from pass to pass, and is therefore freed at the end
    // of the loop body before the next allocation under the same name.
    rsd_alloc(r::kU1, Nv, No, 0, 0, n);
    std::vector<double> E(n, 0.0);
    testing::internal::CaptureStdout();
    r_E_CIS(r::kEo, r::kEv, r::kRvvoo, r::kRvovo, r::kU1, E.data(), 1e-9, No, Nv, n);
    const std::string out = testing::internal::GetCapturedStdout();
    // The energies are shared before the loop below, because it checks them on every process.
    mpi_message(E.data(), n, kMsgDouble, 0, 'b');
    const std::vector<double> U = read_all(r::kU1, 0, Nvo * n);
    for (int k = 0; k < n; ++k) {
      EXPECT_NEAR(E[k], w[k], 1e-10);
      double norm = 0.0, residual = 0.0;
      // The vectors are normalised as 2 x.x = 1, not x.x = 1, the same metric as dot2. A unit
      // vector in this sense has the single element 1 / sqrt(2).
      for (int p = 0; p < Nvo; ++p) norm += 2.0 * U[p + Nvo * k] * U[p + Nvo * k];
      for (int p = 0; p < Nvo; ++p) {
        // The residual A x - E x is tested instead of the vector itself, since an eigenvector is
        // fixed only up to its sign. Its largest element is allowed 1e-8, ten times the threshold
        // of 1e-9 given to the solver.
        double x = -E[k] * U[p + Nvo * k];
        for (int q = 0; q < Nvo; ++q) x += A[p + Nvo * q] * U[q + Nvo * k];
        residual = std::max(residual, std::fabs(x));
      }
      EXPECT_NEAR(norm, 1.0, 1e-12);
      EXPECT_LT(residual, 1e-8);
    }
    if (master) {
      EXPECT_EQ(out.find("did not converge"), std::string::npos) << out;
      if (n == 4) {  // one step over the whole space
        EXPECT_NE(out.find(" K= 15:"), std::string::npos) << out;
        // The second search starts one character after the first hit, so it finds nothing when a
        // single step was printed. With no step at all npos + 1 wraps to 0 and this check would
        // pass too, which is why the one above must stay.
        EXPECT_EQ(out.find(" K=", out.find(" K=") + 1), std::string::npos) << out;
      }
    }
    disk_free(r::kU1);
  }
}

TEST_F(Cis, ASubspaceOfTheWholeSpaceHoldsTheRoot) {
  // Threshold 0 cannot be met: the basis fills to Kmax = 15, the whole
  // space, whose root is exact: no limit is reported.
  rsd_alloc(r::kU1, Nv, No, 0, 0, 1);
  double E = 0.0;
  testing::internal::CaptureStdout();
  r_E_CIS(r::kEo, r::kEv, r::kRvvoo, r::kRvovo, r::kU1, &E, 0.0, No, Nv, 1);
  const std::string out = testing::internal::GetCapturedStdout();
  // E is not broadcast in this test, so its value is checked on master alone.
  if (master) {
    EXPECT_EQ(out.find("not converged"), std::string::npos) << out;
    EXPECT_NEAR(E, dense_roots(matrix())[0], 1e-10);
  }
}

TEST_F(Cis, DensityBlocksAreProductsOfTheVector) {
  constexpr int n = 2;
  rsd_alloc(r::kU1, Nv, No, 0, 0, n);
  std::vector<double> U(Nvo * n);
  // The vectors are not normalised. The blocks are plain products of the vector elements, so the
  // comparison holds for any amplitudes.
  for (int f = 0; f < Nvo * n; ++f) U[f] = 0.2 * std::sin(1.3 * f + 0.4);
  if (master) disk_write(r::kU1, 0, U.data(), 8 * Nvo * n);
  rsd_alloc(r::kDoo, No, No, 0, 0, 1);
  rsd_alloc(r::kDvv, Nv, Nv, 0, 0, 1);
  rsd_alloc(r::kDvo, Nv, No, 0, 0, 1);
  rsd_alloc(r::kTvo, Nv, No, 0, 0, 1);
  // States count from 1 and 0 stands for the reference, so state 2 is the second slot of U,
  // starting at element Nvo.
  auto T = [&](int a, int i) { return U[a + Nv * i + Nvo * 1]; };  // state 2
  // Equal state numbers ask for the density of one state. The call writes its two-particle blocks
  // over the integrals that SetUp put in kRvvoo and kRvovo.
  r_D_CIS(r::kDoo, r::kDvv, r::kDvo, r::kRvvoo, r::kRvovo, r::kTvo, r::kU1, No, Nv, 2, 2);
  const std::vector<double> Doo = read_all(r::kDoo, 0, No * No), Dvv = read_all(r::kDvv, 0, Nv * Nv),
                            Dvo = read_all(r::kDvo, 0, Nvo);
  const Dense P1 = test::gather(r::kRvvoo, Nv, Nv, No, No), P2 = test::gather(r::kRvovo, Nv, Nv, No, No);
  for (int i = 0; i < No; ++i)
    for (int j = 0; j < No; ++j) {
      double x = 0.0;
      for (int a = 0; a < Nv; ++a) x += -2.0 * T(a, i) * T(a, j);
      EXPECT_NEAR(Doo[i + No * j], x, 1e-15);
    }
  for (int a = 0; a < Nv; ++a)
    for (int b = 0; b < Nv; ++b) {
      double x = 0.0;
      for (int i = 0; i < No; ++i) x += 2.0 * T(a, i) * T(b, i);
      EXPECT_NEAR(Dvv[a + Nv * b], x, 1e-15);
      for (int i = 0; i < No; ++i)
        for (int j = 0; j < No; ++j) {
          // The factors match matrix(): contracted with R1 and R2, the products 4 and -2 give 2
          // x.A.x without its orbital-energy part, and Doo and Dvv supply that part with the
          // occupied and virtual energies.
          EXPECT_NEAR(P1.at(a, b, i, j), 4.0 * T(a, i) * T(b, j), 1e-15);
          EXPECT_NEAR(P2.at(a, b, i, j), -2.0 * T(b, i) * T(a, j), 1e-15);
        }
    }
  for (double x : Dvo) EXPECT_EQ(x, 0.0);
  // The transition from the reference to state 1: only Dvo, twice the vector.
  r_D_CIS(r::kDoo, r::kDvv, r::kDvo, r::kRvvoo, r::kRvovo, r::kTvo, r::kU1, No, Nv, 0, 1);
  // The records still held the blocks of state 2 when this call began, so the zeros below show
  // that it clears what a transition from the reference does not have. Doubling is exact in binary
  // arithmetic, hence the test for equality.
  const std::vector<double> D1 = read_all(r::kDvo, 0, Nvo), Z = read_all(r::kDoo, 0, No * No);
  for (int p = 0; p < Nvo; ++p) EXPECT_EQ(D1[p], 2.0 * U[p]);
  for (double x : Z) EXPECT_EQ(x, 0.0);
  for (double x : test::gather(r::kRvvoo, Nv, Nv, No, No).v) EXPECT_EQ(x, 0.0);
}

// exp(kappa) through expTvo with U0 = 1, read back on every process.
std::vector<double> rotation(const std::vector<double>& Xoc, const std::vector<double>& Xvc,
                             const std::vector<double>& Xvo, int n, int Nc, int no, int nv) {
  // The names are borrowed as scratch records. U receives the result, U0 the unit matrix, and the
  // other three the occupied-core, virtual-core and virtual-occupied blocks of the generator.
  const char *U = r::kWno, *U0 = r::kD0nn, *oc = r::kFoc, *vc = r::kFvc, *vo = r::kTvo;
  rsd_alloc(U, n, n, 0, 0, 1);
  rsd_alloc(U0, n, n, 0, 0, 1);
  rsd_alloc(oc, no, Nc, 0, 0, 1);
  rsd_alloc(vc, nv, Nc, 0, 0, 1);
  rsd_alloc(vo, nv, no, 0, 0, 1);
  std::vector<double> one(n * n, 0.0);
  for (int p = 0; p < n; ++p) one[p * (n + 1)] = 1.0;
  if (master) {
    disk_write(U0, 0, one.data(), 8 * n * n);
    // An empty vector means that the block is absent: its record is allocated but left unwritten,
    // and expTvo gets a null name for it. The virtual-occupied block has no such case and must be
    // given in full.
    if (!Xoc.empty()) disk_write(oc, 0, Xoc.data(), 8 * no * Nc);
    if (!Xvc.empty()) disk_write(vc, 0, Xvc.data(), 8 * nv * Nc);
    disk_write(vo, 0, Xvo.data(), 8 * nv * no);
  }
  expTvo(U, U0, Xoc.empty() ? nullptr : oc, Xvc.empty() ? nullptr : vc, vo, n, Nc, no, nv);
  std::vector<double> R = read_all(U, 0, n * n);
  // Freeing the five names lets one test call this function several times.
  for (const char* name : {vo, vc, oc, U0, U}) disk_free(name);
  return R;
}

TEST_F(Cis, RotationExponentialMatchesClosedFormsAndTheSeries) {
  // n = 7 with one orbital beyond the three ranges (its row and column stay those of 1).
  constexpr int n = 7, Nc = 1, no = 2, nv = 3;
  const std::vector<double> zero_vo(nv * no, 0.0);
  const std::vector<double> I = rotation({}, {}, zero_vo, n, Nc, no, nv);
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q) EXPECT_NEAR(I[p + n * q], p == q ? 1.0 : 0.0, 1e-15);
  // One rotation X_ai = theta between occupied i = 1 and virtual a = 2.
  const double theta = 0.83;
  std::vector<double> one_vo = zero_vo;
  one_vo[2 + nv * 1] = theta;
  const std::vector<double> G = rotation({}, {}, one_vo, n, Nc, no, nv);
  // These are positions in the full matrix: occupied 1 is at 1 + 1 = 2 and virtual 2 at 1 + 2 + 2
  // = 5.
  const int p = Nc + 1, q = Nc + no + 2;
  for (int s = 0; s < n; ++s)
    for (int t = 0; t < n; ++t) {
      double want = s == t ? 1.0 : 0.0;
      if (s == p && t == p) want = std::cos(theta);
      if (s == q && t == q) want = std::cos(theta);
      // The sine is positive in the virtual row and occupied column, where the generator holds
      // +theta. A generator of the opposite sign would swap the two sines and leave the cosines
      // alone, so these two elements fix the sign convention.
      if (s == q && t == p) want = std::sin(theta);
      if (s == p && t == q) want = -std::sin(theta);
      EXPECT_NEAR(G[s + n * t], want, 1e-14) << s << " " << t;
    }
  // A general generator with both core blocks against the series.
  std::vector<double> oc(no * Nc), vc(nv * Nc), vo(nv * no);
  for (int f = 0; f < no * Nc; ++f) oc[f] = 0.3 * std::sin(2.1 * f + 0.5);
  for (int f = 0; f < nv * Nc; ++f) vc[f] = 0.4 * std::cos(1.7 * f + 0.2);
  for (int f = 0; f < nv * no; ++f) vo[f] = 0.5 * std::sin(0.9 * f * f + 1.3);
  const std::vector<double> R = rotation(oc, vc, vo, n, Nc, no, nv);
  std::vector<double> kappa(n * n, 0.0), series(n * n);
  // Puts a block at (r0, c0) and its negative transpose at (c0, r0), which keeps kappa
  // antisymmetric and its exponential orthogonal. For the virtual-core block r0 = 3 and c0 = 0, so
  // it fills rows 3 to 5 of column 0 and the mirrored row 0.
  auto place = [&](const std::vector<double>& X, int rows, int cols, int r0, int c0) {
    for (int c = 0; c < cols; ++c)
      for (int s = 0; s < rows; ++s) {
        kappa[(r0 + s) + n * (c0 + c)] = X[s + rows * c];
        kappa[(c0 + c) + n * (r0 + s)] = -X[s + rows * c];
      }
  };
  place(oc, no, Nc, Nc, 0);
  place(vc, nv, Nc, Nc + no, 0);
  place(vo, nv, no, Nc + no, Nc);
  test_expT(series.data(), kappa.data(), n);
  for (int f = 0; f < n * n; ++f) EXPECT_NEAR(R[f], series[f], 1e-13) << f;
  // The columns of R are checked against each other without using the series, so this holds
  // independently of the reference above.
  for (int s = 0; s < n; ++s)  // orthogonal
    for (int t = 0; t < n; ++t) {
      double x = 0.0;
      for (int k = 0; k < n; ++k) x += R[k + n * s] * R[k + n * t];
      EXPECT_NEAR(x, s == t ? 1.0 : 0.0, 1e-14);
    }
}

TEST_F(Cis, PairEnergiesSumToTheClosedShellDotProduct) {
  // Neither block is made pair-symmetric, so the energies of (i, j) and (j, i) differ in general
  // and a kernel that transposes its output is caught.
  const Dense X = test::dense(11, Nv, Nv, No, No), Y = test::dense(12, Nv, Nv, No, No);
  test::put(r::kTvvoo, X);
  test::put(r::kGvvoo, Y);
  rsd_alloc(r::kQoo, No, No, 0, 0, 1);
  testing::internal::CaptureStdout();
  rsd_Eoo(r::kTvvoo, r::kGvvoo, r::kQoo, No, Nv);
  const std::string out = testing::internal::GetCapturedStdout();
  const std::vector<double> E = read_all(r::kQoo, 0, No * No);
  double sum = 0.0;
  for (int i = 0; i < No; ++i)
    for (int j = 0; j < No; ++j) {
      double x = 0.0;
      for (int a = 0; a < Nv; ++a)
        for (int b = 0; b < Nv; ++b) x += X.at(a, b, i, j) * (2.0 * Y.at(a, b, i, j) - Y.at(b, a, i, j));
      EXPECT_NEAR(E[i + No * j], x, 1e-13);
      sum += x;
    }
  double dot = 0.0;
  // Called on every process although the result is compared on master alone.
  rsd_dot_vvoo(r::kTvvoo, r::kGvvoo, &dot, 0, 0, 1, No, Nv);
  if (master) {
    EXPECT_NEAR(dot, sum, 1e-12);
    const size_t at = out.find("E=");
    ASSERT_NE(at, std::string::npos) << out;
    // The number is parsed straight after the two characters of "E=", so the printed line must
    // carry enough digits to agree with the sum to 1e-13.
    EXPECT_NEAR(std::stod(out.substr(at + 2)), sum, 1e-13) << out;
    EXPECT_NE(out.find("Eoo:"), std::string::npos) << out;
  }
}

// CIS(2) over the blocks of the fixture with vooo and vvoo-vo blocks of
// their own; the Fock block zero (canonical orbitals) unless asked.
class Cis2 : public Cis {
 protected:
  void SetUp() override {
    Cis::SetUp();
    // These blocks are used without any pair symmetry.
    test::put(r::kRvooo, scaled(test::dense(5, Nv, No, No, No), 0.1));
    test::put(r::kRvvvo, scaled(test::dense(9, Nv, Nv, Nv, No), 0.1));
    test::put(r::kTvvoo, test::dense(0, Nv, Nv, No, No));
    test::put(r::kYvvoo, test::dense(0, Nv, Nv, No, No));
    for (const char* name : {r::kFvo, r::kTvo, r::kYvo}) rsd_alloc(name, Nv, No, 0, 0, 1);
    set_fock(0.0);
  }
  // The MP1 blocks r_HT_CIS2 reads (r_E_CIS2 makes its own).
  static void alloc_q() {
    rsd_alloc(r::kQoo, No, No, 0, 0, 1);
    rsd_alloc(r::kQvv, Nv, Nv, 0, 0, 1);
    rsd_alloc(r::kQvo, Nv, No, 0, 0, 1);
  }
  static void free_q() {
    for (const char* name : {r::kQvo, r::kQvv, r::kQoo}) disk_free(name);
  }
  // Rewrites the existing record, so a test can call it after SetUp to replace the zero block.
  static void set_fock(double x) {
    std::vector<double> f(Nvo);
    for (int p = 0; p < Nvo; ++p) f[p] = x * std::sin(2.3 * p + 0.1);
    if (master) disk_write(r::kFvo, 0, f.data(), 8 * Nvo);
  }
  // The dressed product of (h0, X): singles part and reference element.
  std::vector<double> product(const std::vector<double>& X, double h0, double* out, int first) {
    if (master) disk_write(r::kTvo, 0, X.data(), 8 * Nvo);
    r_HT_CIS2(r::kEo, r::kEv, r::kFvo, r::kRvooo, r::kRvovo, r::kRvvoo, r::kRvvvo, r::kQoo, r::kQvv, r::kQvo,
              r::kYvo, r::kYvvoo, r::kTvo, r::kTvvoo, out, &h0, No, Nv, first);
    mpi_message(out, 1, kMsgDouble, 0, 'b');
    return read_all(r::kYvo, 0, Nvo);
  }
  // sum T_abij (2 K_abij - K_baij) with T = -K / D, by direct sums.
  double mp2() const {
    double e = 0.0;
    for (int a = 0; a < Nv; ++a)
      for (int b = 0; b < Nv; ++b)
        for (int i = 0; i < No; ++i)
          for (int j = 0; j < No; ++j) {
            // The denominator is at least 2 * (0.3 + 0.5) = 1.6, so the division is well defined
            // and t has the opposite sign to the integral.
            const double t = -R1.at(a, b, i, j) / (kEv[a] + kEv[b] - kEo[i] - kEo[j]);
            e += t * (2.0 * R1.at(a, b, i, j) - R1.at(b, a, i, j));
          }
    return e;
  }
};

double dot2(const std::vector<double>& x, const std::vector<double>& y) {
  double s = 0.0;
  for (size_t k = 0; k < x.size(); ++k) s += 2.0 * x[k] * y[k];
  return s;
}

TEST_F(Cis2, DressedMatrixIsSymmetricWithItsReferenceRow) {
  std::vector<double> Xa(Nvo), Xb(Nvo), zero(Nvo, 0.0);
  for (int p = 0; p < Nvo; ++p) Xa[p] = std::sin(0.7 * p + 0.3), Xb[p] = std::cos(1.9 * p * p + 0.2);
  double oa = 0.0, ob = 0.0, o0 = 0.0;
  alloc_q();
  // The declarators are evaluated from left to right, so the call with first = 1 runs before the
  // two with 0. Reordering them would break that sequence.
  const std::vector<double> Ya = product(Xa, 0.0, &oa, 1), Yb = product(Xb, 0.0, &ob, 0),
                            Y0 = product(zero, 1.0, &o0, 0);
  // Symmetry is tested in the metric 2 x.y: b on the product of a must equal a on the product of
  // b. The next two lines do the same for the reference, comparing the element returned for X with
  // X on the product of the pure reference.
  EXPECT_NEAR(dot2(Xb, Ya), dot2(Xa, Yb), 1e-13);
  EXPECT_NEAR(oa, dot2(Xa, Y0), 1e-13);
  EXPECT_NEAR(ob, dot2(Xb, Y0), 1e-13);
  EXPECT_NEAR(o0, mp2(), 1e-13);  // the reference's own element: the second-order energy
}

TEST_F(Cis2, DecoupledReferenceHasTheSecondOrderEnergy) {
  set_fock(0.05);  // CIS2X never lets the Fock block reach the reference root
  rsd_alloc(r::kU1, Nv, No, 0, 0, 1);
  rsd_alloc(r::kU0, 1, 1, 0, 0, 1);
  // A nonzero reference energy shows that the returned root is a total energy with eref added
  // once.
  const double eref = -10.0;
  double E = 0.0;
  testing::internal::CaptureStdout();
  // The first of the closing arguments 0, 1, 8 is 0 here, while the test of the full dressed
  // matrix passes 1 in that place.
  r_E_CIS2(r::kEo, r::kEv, r::kFvo, r::kRvooo, r::kRvovo, r::kRvvoo, 1e-8, r::kRvvvo, r::kQoo, r::kQvv, r::kQvo,
           r::kTvo, r::kYvo, r::kTvvoo, r::kYvvoo, r::kU0, r::kU1, &eref, &E, No, Nv, 0, 1, 8);
  const std::string out = testing::internal::GetCapturedStdout();
  if (master) {
    EXPECT_NEAR(E, eref + mp2(), 1e-12);
    EXPECT_NE(out.find(" converged!"), std::string::npos) << out;
    EXPECT_NE(out.find("T0=1.000000 T1=0.000000"), std::string::npos) << out;
  }
}

TEST_F(Cis2, RootsAreThoseOfTheExplicitDressedMatrix) {
  // The dressed matrix over the reference and the unit vectors e_p / sqrt(2)
  // (orthonormal in the metric 2 x.y), its lower triangle as the iteration
  // builds it, diagonalised by the dense solver.
  constexpr int M = Nvo + 1, n = 3;
  std::vector<double> P(M * (M + 1) / 2), V(M * M), w(M), zero(Nvo, 0.0);
  double out = 0.0;
  alloc_q();
  std::vector<double> Y = product(zero, 1.0, &out, 1);
  P[0] = out;
  for (int q = 1; q < M; ++q) {
    std::vector<double> x(Nvo, 0.0);
    x[q - 1] = 1.0 / std::sqrt(2.0);
    Y = product(x, 0.0, &out, 0);
    // Row q starts with its reference element, followed by the overlaps with the unit vectors, 2 *
    // Y[p - 1] / sqrt(2). For q = 1 this fills P[1] with out and P[2] with sqrt(2) * Y[0].
    P[q * (q + 1) / 2] = out;
    for (int p = 1; p <= q; ++p) P[q * (q + 1) / 2 + p] = 2.0 * Y[p - 1] / std::sqrt(2.0);
  }
  // The three records must go before r_E_CIS2 runs, since it allocates the same names itself.
  free_q();
  diagm(P.data(), V.data(), w.data(), M);
  rsd_alloc(r::kU1, Nv, No, 0, 0, n);
  rsd_alloc(r::kU0, n, 1, 0, 0, 1);
  std::vector<double> cis(n), E(n);
  const double eref = 0.0;
  testing::internal::CaptureStdout();
  // Asks for n - 1 = 2 vectors in a record with room for 3, as the reference accounts for one of
  // the n roots wanted from the next call. These energies are not checked.
  r_E_CIS(r::kEo, r::kEv, r::kRvvoo, r::kRvovo, r::kU1, cis.data(), 1e-9, No, Nv, n - 1);
  r_E_CIS2(r::kEo, r::kEv, r::kFvo, r::kRvooo, r::kRvovo, r::kRvvoo, 1e-9, r::kRvvvo, r::kQoo, r::kQvv, r::kQvo,
           r::kTvo, r::kYvo, r::kTvvoo, r::kYvvoo, r::kU0, r::kU1, &eref, E.data(), No, Nv, 1, n, 8);
  const std::string text = testing::internal::GetCapturedStdout();
  if (master) {
    for (int j = 0; j < n; ++j) EXPECT_NEAR(E[j], w[j], 1e-10) << j << text;
    EXPECT_EQ(text.find("did not converge"), std::string::npos) << text;
  }
}

// All blocks of a CIS(2) transition density, gathered on every process.
struct Cis2Blocks {
  std::vector<double> Doo, Dvv, Dvo;
  Dense Pvooo, Pvovo, Pvvoo, Pvvvo;
};

TEST_F(Cis2, TransitionDensityIsSymmetricInItsStatesAndHoldsItsOneParticlePart) {
  set_fock(0.05);
  rsd_alloc(r::kU0, 2, 1, 0, 0, 1);
  rsd_alloc(r::kU1, Nv, No, 0, 0, 2);
  const double c[2] = {0.3, -0.8};
  std::vector<double> U(2 * Nvo);
  for (int f = 0; f < 2 * Nvo; ++f) U[f] = 0.3 * std::sin(1.7 * f + 0.6);
  if (master) {
    disk_write(r::kU0, 0, c, sizeof c);
    disk_write(r::kU1, 0, U.data(), 8 * 2 * Nvo);
  }
  // One size serves all four: Nv * Nv = 25 elements hold the 9 of Doo and the 15 of a
  // virtual-occupied block as well, and the reads below take just the leading part.
  for (const char* name : {r::kDoo, r::kDvv, r::kDvo, r::kUvo}) rsd_alloc(name, Nv, Nv, 0, 0, 1);
  for (const char* name : {r::kUvvoo, r::kZvvoo, r::kVvvoo, r::kPvvoo, r::kAvvoo})
    rsd_alloc(name, Nv, Nv, No, No, 1);
  rsd_alloc(r::kPvooo, Nv, No, No, No, 1);
  rsd_alloc(r::kPvvvo, Nv, Nv, Nv, No, 1);
  auto blocks = [&](int s1, int s2) {
    r_D2_CIS2(r::kDoo, r::kDvv, r::kDvo, r::kPvooo, r::kAvvoo, r::kPvvoo, r::kPvvvo, r::kEo, r::kEv, r::kFvo,
              r::kRvooo, r::kRvvoo, r::kRvvvo, r::kQoo, r::kQvo, r::kQvv, r::kTvo, r::kUvo, r::kTvvoo, r::kUvvoo,
              r::kZvvoo, r::kVvvoo, r::kYvvoo, r::kU0, r::kU1, No, Nv, s1, s2);
    // The order must follow the members of Cis2Blocks, and the record kAvvoo is the one that fills
    // Pvovo. Braced initialisers run from left to right, so the processes reach the shared reads
    // in the same order.
    return Cis2Blocks{read_all(r::kDoo, 0, No * No), read_all(r::kDvv, 0, Nv * Nv), read_all(r::kDvo, 0, Nvo),
                      test::gather(r::kPvooo, Nv, No, No, No), test::gather(r::kAvvoo, Nv, Nv, No, No),
                      test::gather(r::kPvvoo, Nv, Nv, No, No), test::gather(r::kPvvvo, Nv, Nv, Nv, No)};
  };
  // The second call writes over the records of the first, which is why both results are held as
  // copies.
  const Cis2Blocks a = blocks(0, 1), b = blocks(1, 0);
  // Returns the largest absolute difference. The size check looks at y, and a vanishing x would
  // then show up as a large difference.
  auto same = [](const std::vector<double>& x, const std::vector<double>& y) {
    double d = 0.0, m = 0.0;
    for (size_t k = 0; k < x.size(); ++k) d = std::max(d, std::fabs(x[k] - y[k])), m = std::max(m, std::fabs(y[k]));
    EXPECT_GT(m, 1e-3);  // a block that is all zero proves nothing
    return d;
  };
  EXPECT_LT(same(a.Doo, b.Doo), 1e-14);
  EXPECT_LT(same(a.Dvv, b.Dvv), 1e-14);
  EXPECT_LT(same(a.Dvo, b.Dvo), 1e-14);
  EXPECT_LT(same(a.Pvooo.v, b.Pvooo.v), 1e-14);
  EXPECT_LT(same(a.Pvovo.v, b.Pvovo.v), 1e-14);
  EXPECT_LT(same(a.Pvvoo.v, b.Pvvoo.v), 1e-14);
  EXPECT_LT(same(a.Pvvvo.v, b.Pvvvo.v), 1e-14);
  // Computes the one-particle blocks alone, for the states in the order of a, over the records
  // that b left behind.
  r_D1_CIS2(r::kDoo, r::kDvv, r::kDvo, r::kEo, r::kEv, r::kFvo, r::kRvooo, r::kRvvoo, r::kRvvvo, r::kQoo, r::kQvo,
            r::kQvv, r::kTvo, r::kUvo, r::kTvvoo, r::kUvvoo, r::kZvvoo, r::kVvvoo, r::kYvvoo, r::kU0, r::kU1, No, Nv,
            0, 1);
  EXPECT_LT(same(read_all(r::kDoo, 0, No * No), a.Doo), 1e-15);
  EXPECT_LT(same(read_all(r::kDvv, 0, Nv * Nv), a.Dvv), 1e-15);
  EXPECT_LT(same(read_all(r::kDvo, 0, Nvo), a.Dvo), 1e-15);
}

}  // namespace
}  // namespace qv::cis_test
