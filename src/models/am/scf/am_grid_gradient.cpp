// Gradient of the first-order exchange-correlation terms on the model grid
// at fixed weights D2: through the basis centres, the reference density and
// the grid's motion (counts and atom axes held at the current geometry).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "control/runtime/process.hpp"
#include "dft/xc/point_evaluator.hpp"
#include "dft/xc/response_contractions.hpp"
#include "models/am/integrals/am_shells.hpp"
#include "models/am/scf/am_fragment_expansion.hpp"
#include "models/am/scf/am_grid_terms.hpp"
#include "models/am/scf/am_model_grid.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

constexpr int kAllGridVariables = 1;
// Second derivatives (xx, yy, zz, xy, xz, yz at 4 .. 9) by axis pair.
constexpr int kSecond[3][3] = {{4, 7, 8}, {7, 5, 9}, {8, 9, 6}};

}  // namespace

void am_ffxo(double* rho, double* drho, const double* values, const double* d, int count) {
  for (int q = 0; q < 12; ++q) drho[q] = 0.0;
  for (int i = 0; i < count; ++i) {
    const double* p = values + 10 * static_cast<int64_t>(i);
    rho[0] += d[i] * p[0] * p[0];
    for (int a = 0; a < 3; ++a) {
      rho[1 + a] += 2.0 * d[i] * p[0] * p[1 + a];
      drho[4 * a] -= 2.0 * d[i] * p[0] * p[1 + a];
      for (int b = 0; b < 3; ++b) drho[4 * a + 1 + b] -= 2.0 * d[i] * (p[1 + a] * p[1 + b] + p[0] * p[kSecond[a][b]]);
    }
  }
}

void am_Df(double* Phi, const double* values, const double* D2, int n) {
  for (int i = 0; i < n; ++i) {
    double* f = Phi + 4 * static_cast<int64_t>(i);
    f[0] = f[1] = f[2] = f[3] = 0.0;
    for (int k = 0; k < n; ++k) {
      const double dik = D2[packed_index(i, k)];
      const double* p = values + 10 * static_cast<int64_t>(k);
      for (int c = 0; c < 4; ++c) f[c] += dik * p[c];
    }
  }
}

void am_Dffx(double* rho, double* drho, const double* values, const double* Phi, int count) {
  for (int i = 0; i < count; ++i) {
    const double* p = values + 10 * static_cast<int64_t>(i);
    const double* f = Phi + 4 * static_cast<int64_t>(i);
    rho[0] += p[0] * f[0];
    for (int a = 0; a < 3; ++a) {
      rho[1 + a] += 2.0 * p[0] * f[1 + a];
      drho[4 * a] -= 2.0 * p[1 + a] * f[0];
      for (int b = 0; b < 3; ++b) drho[4 * a + 1 + b] -= 2.0 * (p[1 + a] * f[1 + b] + p[kSecond[a][b]] * f[0]);
    }
  }
}

void am_Vxgrid(double* dw, double* dxyz, double* G, const double* D2, const double* D4, const double* w,
               const double* xyz, const double* coords, const AmEl* atoms, const FunctionalDescriptor* f, int N,
               long n_g) {
  if (D4 != nullptr) not_available("the gradient of the AM model's second-order grid terms");
  int no = 0, n = 0;
  std::vector<int> first_o(N), first_v(N);
  for (int a = 0; a < N; ++a) {
    first_o[a] = no;
    no += am::set_size(atoms[a], 0);
  }
  n = no;
  for (int a = 0; a < N; ++a) {
    first_v[a] = n;
    n += am::set_size(atoms[a], 1);
  }
  std::vector<double> d(no), values(10 * static_cast<size_t>(n)), Phi(4 * static_cast<size_t>(n));
  std::vector<double> drho0(12 * static_cast<size_t>(N)), drhoD(12 * static_cast<size_t>(N)), gam(3 * N);
  am_D0n(d.data(), atoms, N, no);
  for (double& x : d) x *= 0.5;
  double e3[3], va[4], vb[4], faa[10], fab[16], fbb[10];
  double* higher[kGgaHigherCount] = {faa, fab, fbb, nullptr, nullptr, nullptr, nullptr};
  for (long j = 0; j < n_g; ++j) {
    am_fnval(values.data(), values.data() + 10 * static_cast<int64_t>(no), xyz + 3 * j, coords, atoms, 2, N);
    double rho0[4] = {}, rhoD[4] = {};
    for (int a = 0; a < N; ++a)
      am_ffxo(rho0, &drho0[12 * a], &values[10 * static_cast<int64_t>(first_o[a])], &d[first_o[a]],
              am::set_size(atoms[a], 0));
    std::fill(drhoD.begin(), drhoD.end(), 0.0);
    if (D2 != nullptr) {
      am_Df(Phi.data(), values.data(), D2, n);
      for (double& x : Phi) x *= 0.5;
      for (int set = 0; set < 2; ++set)
        for (int a = 0; a < N; ++a) {
          const int at = set == 0 ? first_o[a] : first_v[a];
          am_Dffx(rhoD, &drhoD[12 * a], &values[10 * static_cast<int64_t>(at)], &Phi[4 * static_cast<int64_t>(at)],
                  am::set_size(atoms[a], set));
        }
    }
    GGA(e3, va, vb, higher, rho0, rho0, f, 2);
    double e = e3[0] + e3[1] + e3[2], diff[4], s[4], sb[4];
    for (int c = 0; c < 4; ++c) {
      e += 2.0 * va[c] * (rhoD[c] - rho0[c]);
      diff[c] = rhoD[c] - rho0[c];
    }
    gga_V2d1(s, sb, faa, fab, fbb, diff, diff, kAllGridVariables);
    dw[j] = e;
    double moved[3] = {};
    for (int a = 0; a < N; ++a)
      for (int x = 0; x < 3; ++x) {
        double g = 0.0;
        for (int c = 0; c < 4; ++c) g += drho0[12 * a + 4 * x + c] * 2.0 * s[c] + drhoD[12 * a + 4 * x + c] * 2.0 * va[c];
        g *= w[j];
        G[3 * a + x] += g;
        moved[x] -= g;
      }
    for (int x = 0; x < 3; ++x) dxyz[3 * j + x] = moved[x];
  }
}

void am_Vx_df_1p(const double* D2, const double* D4, double* G, const double* coords, const AmEl* atoms,
                 const FunctionalDescriptor* f, double tol, int N) {
  std::vector<int> counts(static_cast<size_t>(kAmGridShells) * N);
  am_ngrid(counts.data(), coords, atoms, kAmGridShells, N, tol, kAmGridScale);
  const long n_g = am_grid_size(counts.data(), kAmGridShells, N);
  std::vector<double> w(n_g), xyz(3 * static_cast<size_t>(n_g)), dw(n_g), dxyz(3 * static_cast<size_t>(n_g));
  am_wgrid(w.data(), xyz.data(), counts.data(), coords, kAmGridShells, N, kAmGridScale);
  am_Vxgrid(dw.data(), dxyz.data(), G, D2, D4, w.data(), xyz.data(), coords, atoms, f, N, n_g);
  am_wxgrid(G, dw.data(), dxyz.data(), counts.data(), coords, kAmGridShells, kAmGridScale, N);
}

}  // namespace qv
