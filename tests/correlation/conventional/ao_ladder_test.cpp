// The basis-function ladder on 1, 2 and 3 processes against the dense
// sum_cd (ac|bd) t(c, d, j; i) over the water cc-pVDZ integrals of every
// process's record, transformed directly; pairs j > i are left alone.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "correlation/conventional/conventional.hpp"
#include "correlation/conventional/transform_reference.hpp"

namespace qv {
namespace {

using test::Tensor;

class AoLadder : public TwoElectron {};

TEST_F(AoLadder, MatchesTheDenseFourVirtualSum) {
  load(water_a("cc-pVDZ"));
  write_record("VNNNN", b_, Writer::kGroups, 1e-12);
  const int64_t N = n_;
  const int nc = 1, no = 4, nv = static_cast<int>(N) - nc - no, v0 = nc + no;
  const std::vector<double> C = test::test_orbitals(N);
  if (master) {
    disk_alloc("C", 8 * N * N);
    disk_write("C", 0, C.data(), 8 * N * N);
  }
  const Tensor X = test::gathered_integrals("VNNNN", b_);
  // (ac|bd) over the virtual columns, four quarters.
  const int64_t V = nv;
  std::vector<double> a(N * N * N * N), b(N * N * N * N);
  auto cv = [&](int64_t mu, int64_t p) { return C[mu + N * (v0 + p)]; };
  for (int64_t x = 0; x < N * N * N; ++x)
    for (int64_t d = 0; d < V; ++d) {
      double s = 0.0;
      for (int64_t si = 0; si < N; ++si) s += X[x * N + si] * cv(si, d);
      a[x * V + d] = s;
    }
  for (int64_t mn = 0; mn < N * N; ++mn)
    for (int64_t c = 0; c < V; ++c)
      for (int64_t d = 0; d < V; ++d) {
        double s = 0.0;
        for (int64_t la = 0; la < N; ++la) s += a[(mn * N + la) * V + d] * cv(la, c);
        b[(mn * V + c) * V + d] = s;  // (mu nu|c d)
      }
  std::vector<double> g(V * V * V * V);
  for (int64_t mu = 0; mu < N; ++mu)
    for (int64_t e = 0; e < V * V; ++e)
      for (int64_t q = 0; q < V; ++q) {
        double s = 0.0;
        for (int64_t nu = 0; nu < N; ++nu) s += b[(mu * N + nu) * V * V + e] * cv(nu, q);
        a[(mu * V + q) * V * V + e] = s;  // (mu q|c d)
      }
  for (int64_t p = 0; p < V; ++p)
    for (int64_t e = 0; e < V * V * V; ++e) {
      double s = 0.0;
      for (int64_t mu = 0; mu < N; ++mu) s += a[mu * V * V * V + e] * cv(mu, p);
      g[p * V * V * V + e] = s;  // (p q|c d) at ((p V + q) V + c) V + d
    }
  auto amp = [](int64_t c, int64_t d, int64_t j, int64_t i) { return std::sin(0.3 + 0.7 * c + 1.1 * d + 0.5 * j + 1.9 * i); };
  auto res = [](int64_t c, int64_t d, int64_t j, int64_t i) { return std::cos(0.2 + 0.4 * c + 0.3 * d + 0.8 * j + 0.6 * i); };
  const int64_t S = V * V * no, L = local_slices(no);
  for (const char* r : {"G", "T"}) disk_alloc(r, 8 * S * L);
  std::vector<double> t(S), r0(S);
  for (int64_t i = Iproc, pos = 0; i < no; i += Nproc, ++pos) {
    for (int64_t j = 0; j < no; ++j)
      for (int64_t d = 0; d < V; ++d)
        for (int64_t c = 0; c < V; ++c) {
          t[c + V * d + V * V * j] = amp(c, d, j, i);
          r0[c + V * d + V * V * j] = res(c, d, j, i);
        }
    disk_write("T", 8 * pos * S, t.data(), 8 * S);
    disk_write("G", 8 * pos * S, r0.data(), 8 * S);
  }
  TRnnnnc("G", "T", "VNNNN", "C", "Ann", "Dnn", "Fnn", nc, no, nv, static_cast<int>(N));
  double worst = 0.0;
  for (int64_t i = Iproc, pos = 0; i < no; i += Nproc, ++pos) {
    disk_read("G", 8 * pos * S, t.data(), 8 * S);
    for (int64_t j = 0; j < no; ++j)
      for (int64_t bb = 0; bb < V; ++bb)
        for (int64_t aa = 0; aa < V; ++aa) {
          double want = res(aa, bb, j, i);
          if (j <= i)
            for (int64_t c = 0; c < V; ++c)
              for (int64_t d = 0; d < V; ++d) want += g[((aa * V + c) * V + bb) * V + d] * amp(c, d, j, i);
          worst = std::max(worst, std::abs(t[aa + V * bb + V * V * j] - want));
        }
  }
  EXPECT_LT(worst, 1e-9);
  EXPECT_FALSE(disk_inquire("Ann"));
}

}  // namespace
}  // namespace qv
