// The inactive Fock matrix and the active-index integrals of FJKmcI against
// the same stored integrals expanded in full over their eight permutations
// (the two-electron fixture's reader and expansion), for water in STO-3G and
// 6-31G with non-orthogonal test orbitals; with no active orbital only F.
// The two-particle density of DJKmcI contracted with the stored values (each
// carries its coincidence factor, so the sum over stored positions is an
// eighth of the sum over all orderings) gives the two-electron energy
//   sum A B [2 (mn|ls) - (ml|ns)] / 2 + (A', B') + sum_tu (P^tu|G^tu)
// of the expanded integrals, and with G = 0, A' = B' = 0, B = 2A it is the
// closed-shell density of DJKrI.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "correlation/casscf/casscf.hpp"
#include "correlation/kernels/separable_density.hpp"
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

TEST_F(ActiveFock, TwoParticleDensityContractsToTheEnergy) {
  const struct {
    const char* set;
    int Ni, na;
  } cases[] = {{"STO-3G", 2, 3}, {"6-31G", 3, 4}, {"STO-3G", 5, 0}};
  for (const auto& c : cases) {
    load(water_a(c.set));
    const int64_t N = n_, np = N * (N + 1) / 2, npair = int64_t{c.na} * (c.na + 1) / 2;
    write_record("VNNNN", b_, Writer::kShells, 1e-14);
    const std::vector<Entry> before = read_record("VNNNN", b_);
    Vec X = expand(before, b_);
    mpi_message(X.data(), N * N * N * N, kMsgDouble, 0, '+');
    auto v = [&](int64_t p, int64_t q, int64_t r, int64_t s) { return X[((p * N + q) * N + r) * N + s]; };
    Vec C(N * N);
    for (int64_t k = 0; k < N * N; ++k) C[k] = 0.4 * std::sin(0.7 * k + 0.3) + (k % (N + 1) == 0 ? 1.0 : 0.0);
    // Two packed matrices in each of DA, DB; npair packed matrices in PG.
    auto sym = [&](double a, double b, double f) {
      Vec m(np);
      for (int64_t p = 0; p < N; ++p)
        for (int64_t q = 0; q <= p; ++q) m[p * (p + 1) / 2 + q] = f * std::cos(a * p + b * q * q + a * b) + (p == q ? 0.3 : 0.0);
      return m;
    };
    Vec DA = sym(1.1, 0.4, 0.5), DB = sym(0.7, 0.9, 0.4);
    const Vec A2 = sym(0.3, 1.3, 0.2), B2 = sym(1.7, 0.2, 0.3);
    DA.insert(DA.end(), A2.begin(), A2.end());
    DB.insert(DB.end(), B2.begin(), B2.end());
    Vec PG;
    for (int64_t tu = 0; tu < npair; ++tu) {
      const Vec g = sym(0.5 + 0.1 * tu, 0.8, 0.3);
      PG.insert(PG.end(), g.begin(), g.end());
    }
    disk_write("C", 0, C.data(), 8 * N * N);
    disk_write("DA", 0, DA.data(), 8 * 2 * np);
    disk_write("DB", 0, DB.data(), 8 * 2 * np);
    disk_alloc("PG", 8 * std::max<int64_t>(npair * np, 1));
    if (npair) disk_write("PG", 0, PG.data(), 8 * npair * np);
    DJKmcI("DA", "DB", "PG", "C", "VNNNN", static_cast<int>(N), c.Ni, c.na);
    const std::vector<Entry> after = read_record("VNNNN", b_);
    double contracted = 0;
    ASSERT_EQ(after.size(), before.size());
    for (size_t e = 0; e < after.size(); ++e)
      for (size_t k = 0; k < after[e].v.size(); ++k) contracted += before[e].v[k] * after[e].v[k];
    mpi_message(&contracted, 1, kMsgDouble, 0, '+');
    auto el = [&](const Vec& m, int64_t at, int64_t p, int64_t q) {
      return m[at * np + (p >= q ? p * (p + 1) / 2 + q : q * (q + 1) / 2 + p)];
    };
    double e2 = 0;
    for (int64_t m = 0; m < N; ++m)
      for (int64_t n = 0; n < N; ++n)
        for (int64_t l = 0; l < N; ++l)
          for (int64_t s = 0; s < N; ++s) {
            const double j = v(m, n, l, s), k = v(m, l, n, s);
            for (int64_t w = 0; w < 2; ++w) e2 += 0.5 * el(DA, w, m, n) * el(DB, w, l, s) * (2 * j - k);
            for (int t = 0; t < c.na; ++t)
              for (int u = 0; u <= t; ++u) {
                const int64_t tu = t * (t + 1) / 2 + u;
                const double* ct = C.data() + (c.Ni + t) * N;
                const double* cu = C.data() + (c.Ni + u) * N;
                e2 += 0.5 * (ct[m] * cu[n] + cu[m] * ct[n]) * j * el(PG, tu, l, s);
              }
          }
    if (master) {
      EXPECT_NEAR(contracted, e2, 1e-10 * std::max(1.0, std::fabs(e2))) << c.set << " " << c.na;
    }
    // The closed-shell form: DJKmcI(A, 2A) with no primed or active part = DJKrI(A, A).
    Vec Z(2 * np, 0.0), Ap(DA.begin(), DA.begin() + np), B(2 * np, 0.0);
    for (int64_t k = 0; k < np; ++k) B[k] = 2 * Ap[k];
    std::copy(Ap.begin(), Ap.end(), Z.begin());
    disk_write("DA", 0, Z.data(), 8 * 2 * np);
    disk_write("DB", 0, B.data(), 8 * 2 * np);
    DJKmcI("DA", "DB", "PG", "C", "VNNNN", static_cast<int>(N), c.Ni, 0);
    const std::vector<Entry> mc = read_record("VNNNN", b_);
    disk_write("A", 0, Ap.data(), 8 * np);
    DJKrI("VNNNN", "A", "A", static_cast<int>(N));
    const std::vector<Entry> r = read_record("VNNNN", b_);
    for (size_t e = 0; e < r.size(); ++e)
      for (size_t k = 0; k < r[e].v.size(); ++k) ASSERT_NEAR(mc[e].v[k], r[e].v[k], 1e-12) << c.set << " " << e;
    disk_free("A");  // the record store frees in reverse order of making
    disk_free("PG");
  }
}

}  // namespace
}  // namespace qv
