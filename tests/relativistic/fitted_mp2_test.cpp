// The fitted MP2 kernels against the spin-orbital MP2 formula over the
// fitted four-index integrals of fitted_records_fixture.hpp, transformed to
// the spinors C by four quarter steps:
//   E2 = 1/4 sum_ijab |<ab||ij>|^2 / (e_i + e_j - e_a - e_b),
//   <ab||ij> = (ai|bj) - (aj|bi), i, j active occupied, a, b virtual;
// the fit-space term by its identity sum_mn Pmm(m, n) V(m, n) = -2 E2 (V the
// metric, W^-1): E2 = 1/4 Re sum_i tr(P_i^T W R_i) and Pmm = -1/2 Re
// sum_i W P_i R_i^T W.
#include "relativistic/fitted_mp2.hpp"

#include <algorithm>

#include "fitted_records_fixture.hpp"
#include "relativistic/fitted_scf.hpp"

namespace qv {
namespace {

constexpr char kTestE[] = "test_e";

class FittedMp2 : public FittedRecords {
 protected:
  void energies() {
    e_.resize(N);
    for (int p = 0; p < N; ++p) e_[p] = p < O ? -1.2 + 0.25 * p : 0.4 + 0.3 * (p - O);
    disk_alloc(kTestE, 8 * N);
    disk_write(kTestE, 0, e_.data(), 8 * N);
  }
  // MO (pq|rs) = sum conj(C(x, p)) C(y, q) conj(C(z, r)) C(w, s) (xy|zw).
  std::vector<cplx> mo_integrals() const {
    const int64_t n = N, n2 = n * n, n3 = n2 * n;
    std::vector<cplx> G(n3 * n), H(n3 * n);
    for (int x = 0; x < N; ++x)
      for (int y = 0; y < N; ++y)
        for (int z = 0; z < N; ++z)
          for (int w = 0; w < N; ++w) G[x * n3 + y * n2 + z * n + w] = four(x, y, z, w);
    auto c = [&](int row, int col) { return C_[int64_t{col} * N + row]; };
    for (int k = 0; k < 4; ++k) {
      // Transform the index at position k (stride st).
      const int64_t st = k == 0 ? n3 : k == 1 ? n2 : k == 2 ? n : 1;
      std::fill(H.begin(), H.end(), 0.0);
      for (int64_t e = 0; e < n3 * n; ++e) {
        const int64_t x = (e / st) % n, base = e - x * st;
        for (int p = 0; p < N; ++p) {
          const cplx f = k % 2 == 0 ? std::conj(c(int(x), p)) : c(int(x), p);
          H[base + p * st] += f * G[e];
        }
      }
      std::swap(G, H);
    }
    return G;
  }
  double reference_E2(int Nc) const {
    const std::vector<cplx> G = mo_integrals();
    const int64_t n = N;
    auto g = [&](int p, int q, int r, int s) { return G[((p * n + q) * n + r) * n + s]; };
    double E2 = 0.0;
    for (int i = Nc; i < O; ++i)
      for (int j = Nc; j < O; ++j)
        for (int a = O; a < N; ++a)
          for (int b = O; b < N; ++b)
            E2 += 0.25 * std::norm(g(a, i, b, j) - g(a, j, b, i)) / (e_[i] + e_[j] - e_[a] - e_[b]);
    return E2;
  }
  // The metric V = W^-1 by Gauss-Jordan.
  std::vector<double> metric() const {
    std::vector<double> A(W_), V(M * M, 0.0);
    for (int p = 0; p < M; ++p) V[p * M + p] = 1.0;
    for (int k = 0; k < M; ++k) {
      const double d = A[k * M + k];
      for (int q = 0; q < M; ++q) A[k * M + q] /= d, V[k * M + q] /= d;
      for (int p = 0; p < M; ++p)
        if (p != k) {
          const double f = A[p * M + k];
          for (int q = 0; q < M; ++q) A[p * M + q] -= f * A[k * M + q], V[p * M + q] -= f * V[k * M + q];
        }
    }
    return V;
  }
  std::vector<double> e_;
};

struct Split {
  int Nc, No;
};

// Frozen core or not, and no active pair at all (E2 = 0, Pmm = 0).
TEST_F(FittedMp2, EnergyAndFitTermAreThoseOfTheFittedIntegrals) {
  energies();
  const std::vector<double> V = metric();
  for (const Split s : {Split{0, 3}, Split{1, 2}, Split{3, 0}}) {
    SCOPED_TRACE(s.Nc);
    const int64_t pm = M * (M + 1) / 2;
    disk_alloc(rel4::kPmm, 8 * pm);
    double E = -1.5;
    rel4_EriMP2(rel4::kVmnn, rel4::kImnn, rel4::kVmm, rel4::kPmm, kTestC, kTestE, rel4::kPo, rel4::kRmon,
                rel4::kImon, rel4::kRmvo, rel4::kQmvo, rel4::kPmvo, &E, s.Nc, s.No, N, M);
    const double E2 = E + 1.5, ref = reference_E2(s.Nc);
    std::vector<double> P(pm);
    disk_read(rel4::kPmm, 0, P.data(), 8 * pm);
    double trace = 0.0;
    for (int k = 0, at = 0; k < M; ++k)
      for (int l = 0; l <= k; ++l, ++at) trace += (l == k ? 1.0 : 2.0) * P[at] * V[l * M + k];
    for (const char* r : {rel4::kImon, rel4::kRmon, rel4::kRmvo, rel4::kQmvo, rel4::kPmvo, rel4::kPo})
      EXPECT_EQ(disk_inquire(r), 0) << r;
    disk_free(rel4::kPmm);
    if (s.No == 0) {
      EXPECT_EQ(E2, 0.0);
      EXPECT_EQ(*std::max_element(P.begin(), P.end()), 0.0);
      EXPECT_EQ(*std::min_element(P.begin(), P.end()), 0.0);
      continue;
    }
    EXPECT_LT(ref, -0.01);
    EXPECT_NEAR(E2, ref, 1e-12 * std::abs(ref));
    EXPECT_NEAR(trace, -2.0 * ref, 1e-11 * std::abs(ref));
  }
}

// The virtual transformation with one occupied spinor per batch (a full
// arena) gives R_o(m, a) = sum_x,y conj(S(m; y, x)) conj(C(y, o)) C(x, a)
// ... = (m| o a) for every o; the core slots of Pmvo are zero.
TEST_F(FittedMp2, SlotsHoldTheHalfTransformedIntegrals) {
  energies();
  const int V = N - O, Nc = 1;
  rel4_RmnnCno(rel4::kImon, rel4::kRmon, rel4::kImnn, rel4::kVmnn, kTestC, 0, O);
  uint64_t room = 0;
  memm(&room, 0, 'm');
  void* fill = memm(nullptr, room, 1);
  rel4_RmonCnv(rel4::kRmvo, rel4::kImon, rel4::kRmon, kTestC, 0, O, V);
  arena_free(fill);
  std::vector<cplx> R(M * V);
  double dev = 0.0, size = 0.0;
  for (int o = 0; o < O; ++o) {
    disk_read(rel4::kRmvo, 16 * int64_t{M} * V * o, R.data(), 16 * int64_t{M} * V);
    for (int a = 0; a < V; ++a)
      for (int m = 0; m < M; ++m) {
        cplx r = 0.0;
        for (int x = 0; x < N; ++x)
          for (int y = 0; y < N; ++y) r += S(m, y, x) * std::conj(C_[o * N + y]) * C_[(O + a) * N + x];
        dev = std::max(dev, std::abs(R[m + M * a] - r)), size = std::max(size, std::abs(r));
      }
  }
  EXPECT_GT(size, 0.1);
  EXPECT_LT(dev, 1e-13 * size);
  rel4_AmmRmvo(rel4::kQmvo, rel4::kRmvo, rel4::kVmm, Nc, O - Nc, V, M);
  disk_alloc(rel4::kPo, 8 * N);
  double E2 = 0.0;
  rel4_E2mvo(rel4::kRmvo, rel4::kQmvo, rel4::kPmvo, kTestE, rel4::kPo, &E2, Nc, O - Nc, V, M);
  disk_read(rel4::kPmvo, 0, R.data(), 16 * int64_t{M} * V);
  for (const cplx& x : R) EXPECT_EQ(std::abs(x), 0.0);
  EXPECT_LT(E2, -0.01);
}

}  // namespace
}  // namespace qv
