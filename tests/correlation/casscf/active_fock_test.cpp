// The inactive Fock matrix and the active-index integrals of FJKmcI against
// the same stored integrals expanded in full over their eight permutations
// (the two-electron fixture's reader and expansion), for water in STO-3G and
// 6-31G with non-orthogonal test orbitals; with no active orbital only F.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "correlation/casscf/casscf.hpp"
#include "integrals/two_electron/two_electron_fixture.hpp"

namespace qv {
namespace {

using Vec = std::vector<double>;

class ActiveFock : public TwoElectron {};

TEST_F(ActiveFock, AgainstTheExpandedIntegrals) {
  const struct {
    const char* set;
    int Ni, na;
  } cases[] = {{"STO-3G", 2, 3}, {"6-31G", 3, 4}, {"STO-3G", 5, 0}};
  for (const auto& c : cases) {
    load(water_a(c.set));
    const int64_t N = n_;
    write_record("VNNNN", b_, Writer::kShells, 1e-14);
    Vec X = expand(read_record("VNNNN", b_), b_);
    mpi_message(X.data(), N * N * N * N, kMsgDouble, 0, '+');  // every process holds a share of the quartets
    Vec C(N * N);
    for (int64_t k = 0; k < N * N; ++k) C[k] = 0.4 * std::sin(0.7 * k + 0.3) + (k % (N + 1) == 0 ? 1.0 : 0.0);
    const int64_t np = N * (N + 1) / 2;
    Vec D(np, 0.0);
    for (int m = 0; m < N; ++m)
      for (int n = 0; n <= m; ++n)
        for (int i = 0; i < c.Ni; ++i) D[m * (m + 1) / 2 + n] += C[i * N + m] * C[i * N + n];
    disk_write("C", 0, C.data(), 8 * N * N);
    disk_write("D", 0, D.data(), 8 * np);
    const int64_t npair = int64_t{c.na} * (c.na + 1) / 2;
    if (npair) {
      disk_alloc("Jt", 8 * npair * np);
      disk_alloc("Kt", 8 * npair * N * N);
    }
    FJKmcI("F", "Jt", "Kt", "D", "C", "VNNNN", static_cast<int>(N), c.Ni, c.na);
    if (!master) continue;
    auto d = [&](int64_t l, int64_t s) { return D[l >= s ? l * (l + 1) / 2 + s : s * (s + 1) / 2 + l]; };
    auto v = [&](int64_t p, int64_t q, int64_t r, int64_t s) { return X[((p * N + q) * N + r) * N + s]; };
    Vec F(np);
    disk_read("F", 0, F.data(), 8 * np);
    for (int64_t m = 0; m < N; ++m)
      for (int64_t n = 0; n <= m; ++n) {
        double g = 0;
        for (int64_t l = 0; l < N; ++l)
          for (int64_t s = 0; s < N; ++s) g += d(l, s) * (2 * v(m, n, l, s) - v(m, l, n, s));
        EXPECT_NEAR(F[m * (m + 1) / 2 + n], g, 1e-11) << c.set << " " << m << n;
      }
    for (int t = 0; t < c.na; ++t)
      for (int u = 0; u <= t; ++u) {
        const int64_t tu = t * (t + 1) / 2 + u;
        Vec J(np), K(N * N);
        disk_read("Jt", 8 * tu * np, J.data(), 8 * np);
        disk_read("Kt", 8 * tu * N * N, K.data(), 8 * N * N);
        const double* ct = C.data() + (c.Ni + t) * N;
        const double* cu = C.data() + (c.Ni + u) * N;
        for (int64_t m = 0; m < N; ++m)
          for (int64_t n = 0; n < N; ++n) {
            double j = 0, k = 0;
            for (int64_t l = 0; l < N; ++l)
              for (int64_t s = 0; s < N; ++s) {
                j += v(m, n, l, s) * ct[l] * cu[s];
                k += v(m, l, n, s) * cu[l] * ct[s];
              }
            if (n <= m) {
              EXPECT_NEAR(J[m * (m + 1) / 2 + n], j, 1e-11) << c.set << " J " << tu << " " << m << n;
            }
            EXPECT_NEAR(K[n * N + m], k, 1e-11) << c.set << " K " << tu << " " << m << n;
          }
      }
  }
}

}  // namespace
}  // namespace qv
