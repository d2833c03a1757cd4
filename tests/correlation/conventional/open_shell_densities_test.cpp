// The derivatives the restricted open-shell energy kernel writes, each
// against five-point central differences of the energy E2 of E2rNNNoI (the
// orbital and energy derivatives along one direction in the entries checked):
//   Ya(mu, p) = dE2/dC_mu,p, the slices and the shifts R_s = C_s^T 1/2 (Fa -
//     Fb) C_s formed again from the displaced orbitals;
//   D_pp = dE2/de_p on the diagonal of the density;
//   lzab_s = dE2/dR_s;
//   the slices: dE2/dh = sum Gamma(mu nu|la i) dZ(mu nu|la i) along
//     (mu nu|la si) + h dV with dV of the full eight-fold symmetry.
// Orbitals without structure, made-up energies and Fock matrices: the
// identities hold for any of them. The classes equal those of E2rNNNoI.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "correlation/conventional/conventional.hpp"
#include "correlation/conventional/transform_reference.hpp"

namespace qv {
namespace {

class OpenShellDensities : public TwoElectron {};

struct DensityCase {
  int nc, nd, ns;
};

struct Problem {
  int64_t N, np;
  int nc, nd, ns;
  std::vector<double> C, e, dF;  // dF: 1/2 (Fa - Fb), packed
};

double at_packed(const std::vector<double>& P, int64_t p, int64_t q) {
  return p >= q ? P[p * (p + 1) / 2 + q] : P[q * (q + 1) / 2 + p];
}

// The shift record from the orbitals: R_s = C_s^T dF C_s.
std::vector<double> shifts(const Problem& s, const std::vector<double>& C) {
  std::vector<double> R(s.N, 0.0);
  for (int t = s.nc + s.nd; t < s.nc + s.nd + s.ns; ++t)
    for (int64_t m = 0; m < s.N; ++m)
      for (int64_t l = 0; l < s.N; ++l) R[t] += C[m + s.N * t] * at_packed(s.dF, m, l) * C[l + s.N * t];
  return R;
}

// E2 of the classes over slices made from C (or given), shifts R.
double energy(const Problem& s, const std::vector<double>& C, const std::vector<double>& e,
              const std::vector<double>& R, const std::vector<double>* slices = nullptr) {
  const int na = s.nd + s.ns;
  disk_write("Ca", 0, C.data(), 8 * s.N * s.N);
  disk_write("ea", 0, e.data(), 8 * s.N);
  disk_write("shift", 0, R.data(), 8 * s.N);
  RnnnoI("Rnnna", "VNNNN", "Ca", static_cast<int>(s.N), s.nc, na);
  if (slices != nullptr) disk_write("Rnnna", 0, slices->data(), 8 * static_cast<int64_t>(slices->size()));
  double got[8] = {};
  E2rNNNoI("Rnnna", "Ca", "ea", "shift", got, s.nc, na, s.nd, static_cast<int>(s.N));
  disk_free("Rnnna");
  return got[0];
}

// Five-point derivative of f at 0.
template <class F>
double derivative(F f, double h) {
  return (8.0 * (f(h) - f(-h)) - (f(2 * h) - f(-2 * h))) / (12.0 * h);
}

TEST_F(OpenShellDensities, DerivativesAgainstDifferencesOfTheEnergy) {
  load(water_a("cc-pVDZ"));
  write_record("VNNNN", b_, Writer::kGroups, 1e-12);
  const int64_t N = n_, np = N * (N + 1) / 2, S = N * np;
  for (const DensityCase& k :
       {DensityCase{1, 3, 1}, DensityCase{1, 2, 2}, DensityCase{0, 2, 3}, DensityCase{2, 0, 2}}) {
    SCOPED_TRACE(testing::Message() << "nc " << k.nc << " nd " << k.nd << " ns " << k.ns);
    Problem s{N, np, k.nc, k.nd, k.ns, test::test_orbitals(N), std::vector<double>(N), std::vector<double>(np)};
    const int fs = k.nc + k.nd, fv = fs + k.ns, na = k.nd + k.ns;
    for (int p = 0; p < N; ++p) s.e[p] = p < fv ? -1.5 + 0.13 * p : 0.2 + 0.11 * p;
    for (int64_t x = 0; x < np; ++x) s.dF[x] = 0.004 * std::sin(0.7 * x + 0.2) + 0.001;
    // Fa - Fb = 2 dF with Fb = -Fa.
    std::vector<double> Fa(s.dF), Fb(np);
    for (int64_t x = 0; x < np; ++x) Fb[x] = -Fa[x];
    disk_write("Fa", 0, Fa.data(), 8 * np);
    disk_write("Fb", 0, Fb.data(), 8 * np);
    const std::vector<double> zero(N * N, 0.0);
    disk_write("D", 0, zero.data(), 8 * np);
    disk_write("Ya", 0, zero.data(), 8 * N * N);
    disk_write("lzab", 0, zero.data(), 8 * N);
    const std::vector<double> R0 = shifts(s, s.C);
    const double e0 = energy(s, s.C, s.e, R0);

    disk_write("Ca", 0, s.C.data(), 8 * N * N);
    RnnnoI("Rnnna", "VNNNN", "Ca", n_, k.nc, na);
    double res[8] = {};
    E2rNNNo("Rnnna", "Fa", "Fb", "Ca", "ea", "D", "Ya", "lzab", res, k.nc, na, k.nd, n_);
    std::vector<double> Gam(na * S), D(np), Y(N * N), lz(N);
    disk_read("Rnnna", 0, Gam.data(), 8 * na * S);
    disk_free("Rnnna");
    disk_read("D", 0, D.data(), 8 * np);
    disk_read("Ya", 0, Y.data(), 8 * N * N);
    disk_read("lzab", 0, lz.data(), 8 * N);
    EXPECT_NEAR(res[0], e0, 1e-12);

    // Ya against differences in orbital coefficients of every space, along
    // one direction that moves each of them by 0.5 to 0.9.
    std::vector<double> dC(N * N, 0.0);
    for (int p : {k.nc, fs - 1, fs, fv - 1, fv, static_cast<int>(N) - 1}) {
      if (p < k.nc || p >= N) continue;
      for (int mu : {0, 5, 17}) dC[mu + N * p] = (mu % 2 ? -1.0 : 1.0) * (0.7 + 0.2 * std::sin(0.9 * p + 0.3 * mu));
    }
    double along = 0.0;
    for (int64_t x = 0; x < N * N; ++x) along += dC[x] * Y[x];
    const double want_c = derivative(
        [&](double h) {
          std::vector<double> C = s.C;
          for (int64_t x = 0; x < N * N; ++x) C[x] += h * dC[x];
          return energy(s, C, s.e, shifts(s, C));
        },
        1e-4);
    // The difference is good to 2e-10: one element 1e-8 off fails.
    EXPECT_NEAR(along, want_c, 5e-9) << "Ya";
    for (int p = 0; p < k.nc; ++p) EXPECT_EQ(Y[3 + N * p], 0.0);
    // The diagonal of D against differences in orbital energies, along one
    // direction that moves every third of them by 0.5 to 0.9.
    std::vector<double> de(N, 0.0);
    double along_e = 0.0;
    for (int p = k.nc; p < N; p += 3) {
      de[p] = (p % 2 ? -1.0 : 1.0) * (0.7 + 0.2 * std::sin(1.1 * p));
      along_e += de[p] * D[p * (p + 1) / 2 + p];
    }
    const double want_e = derivative(
        [&](double h) {
          std::vector<double> e = s.e;
          for (int p = 0; p < N; ++p) e[p] += h * de[p];
          return energy(s, s.C, e, R0);
        },
        1e-4);
    // The difference is good to 2e-10: one element 1.2e-9 off fails.
    EXPECT_NEAR(along_e, want_e, 5e-10) << "D";
    // Shift derivatives.
    for (int t = 0; t < N; ++t) {
      if (t < fs || t >= fv) {
        EXPECT_EQ(lz[t], 0.0) << t;
        continue;
      }
      const double want = derivative(
          [&](double h) {
            std::vector<double> R = R0;
            R[t] += h;
            return energy(s, s.C, s.e, R);
          },
          1e-4);
      EXPECT_NEAR(lz[t], want, 1e-9) << "z(" << t << ")";
    }
    // The two-particle density along a symmetric change of the integrals.
    auto dV = [&](int64_t m, int64_t n2, int64_t l, int64_t sg) {
      const int64_t P = m >= n2 ? m * (m + 1) / 2 + n2 : n2 * (n2 + 1) / 2 + m;
      const int64_t Q = l >= sg ? l * (l + 1) / 2 + sg : sg * (sg + 1) / 2 + l;
      const int64_t lo = P < Q ? P : Q, hi = P < Q ? Q : P;
      return 0.01 * std::sin(0.37 * lo + 1.13 * hi + 0.05 * lo * hi);
    };
    std::vector<double> Z0(na * S), dZ(na * S);
    disk_write("Ca", 0, s.C.data(), 8 * N * N);
    RnnnoI("Rnnna", "VNNNN", "Ca", n_, k.nc, na);
    disk_read("Rnnna", 0, Z0.data(), 8 * na * S);
    disk_free("Rnnna");
    double contracted = 0.0;
    for (int g = 0; g < na; ++g)
      for (int64_t l = 0; l < N; ++l)
        for (int64_t m = 0; m < N; ++m)
          for (int64_t n2 = 0; n2 <= m; ++n2) {
            double x = 0.0;
            for (int64_t sg = 0; sg < N; ++sg) x += dV(m, n2, l, sg) * s.C[sg + N * (k.nc + g)];
            const int64_t at = g * S + l * np + m * (m + 1) / 2 + n2;
            dZ[at] = x;
            contracted += (m == n2 ? 1.0 : 2.0) * Gam[at] * x;
          }
    const double want = derivative(
        [&](double h) {
          std::vector<double> Z = Z0;
          for (int64_t x = 0; x < na * S; ++x) Z[x] += h * dZ[x];
          return energy(s, s.C, s.e, R0, &Z);
        },
        1e-3);
    EXPECT_NEAR(contracted, want, 1e-9);
  }
}

}  // namespace
}  // namespace qv
