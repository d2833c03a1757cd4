// Gradient of the exchange-correlation terms on the model grid at fixed
// weights D2 (first order) and D4 (second order): through the basis centres,
// the reference density and the grid's motion (counts and atom axes held at
// the current geometry).
//
// Per point, with rho0 the one-spin reference density, rho_D = 1/2 sum D2_ik
// rho_ik and U = sum D4_iklm rho_ik rho_lm^T (full sums), the integrand is
//   e - 2 v.rho0 + 2 v.rho_D                                    (first order)
//   ... + 1/2 K:(U + 2 rho0 rho0^T - 2 rho_D rho0^T - 2 rho0 rho_D^T) (second)
// with K the closed-shell kernel. U is factorised per function i through
// Q_i[r][c] = sum_k p_k[r] B_ik[c], p_k = (phi_k, grad phi_k) and B_ik =
// sum_lm D4_iklm rho_lm, so that an atom's derivative block of U comes from
// its own functions (D4 symmetric under i<->k, l<->m and (ik)<->(lm)).
// Tests: am_model_grid_test (differences of the grid sum at fixed and moving
// grids, translation).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "dft/xc/point_evaluator.hpp"
#include "dft/xc/response_contractions.hpp"
#include "models/am/integrals/am_shells.hpp"
#include "models/am/scf/am_fragment_expansion.hpp"
#include "models/am/scf/am_grid_terms.hpp"
#include "models/am/scf/am_model_grid.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"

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

namespace {

// am_Dfff over caller scratch rho and B (4 np each). B_P gathers its terms in
// the packed loop's order: its own row (R <= P), then its column (R > P); the
// row's sum is kept apart from B (nothing else writes B_P until it is done),
// so that the column updates need no reload of it.
void dfff(double* __restrict Q, double* __restrict rho, double* __restrict B, const double* __restrict values,
          const double* __restrict D4, int n) {
  const int64_t np = static_cast<int64_t>(n) * (n + 1) / 2;
  // rho_lm of every pair, doubled off the diagonal for the full sum.
  int64_t P = 0;
  for (int l = 0; l < n; ++l) {
    const double* pl = values + 10 * static_cast<int64_t>(l);
    for (int m = 0; m <= l; ++m, ++P) {
      const double* pm = values + 10 * static_cast<int64_t>(m);
      const double f = l == m ? 1.0 : 2.0;
      double* r = rho + 4 * P;
      r[0] = f * pl[0] * pm[0];
      for (int a = 1; a < 4; ++a) r[a] = f * (pm[0] * pl[a] + pl[0] * pm[a]);
    }
  }
  for (P = 0; P < np; ++P) {
    const double* row = D4 + P * (P + 1) / 2;
    const double* rp = rho + 4 * P;
    const double r0 = rp[0], r1 = rp[1], r2 = rp[2], r3 = rp[3];
    double b0 = 0.0, b1 = 0.0, b2 = 0.0, b3 = 0.0;
    for (int64_t R = 0; R < P; ++R) {
      const double x = row[R];
      const double* rr = rho + 4 * R;
      double* bR = B + 4 * R;
      b0 += x * rr[0];
      b1 += x * rr[1];
      b2 += x * rr[2];
      b3 += x * rr[3];
      bR[0] += x * r0;
      bR[1] += x * r1;
      bR[2] += x * r2;
      bR[3] += x * r3;
    }
    const double x = row[P];
    double* bP = B + 4 * P;
    bP[0] = b0 + x * r0;
    bP[1] = b1 + x * r1;
    bP[2] = b2 + x * r2;
    bP[3] = b3 + x * r3;
  }
  for (int i = 0; i < n; ++i) {
    double q[16] = {};
    for (int k = 0; k < n; ++k) {
      const double* pk = values + 10 * static_cast<int64_t>(k);
      const double* b = B + 4 * packed_index(i, k);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) q[4 * r + c] += pk[r] * b[c];
    }
    double* out = Q + 16 * static_cast<int64_t>(i);
    for (int t = 0; t < 16; ++t) out[t] = q[t];
  }
}

}  // namespace

void am_Dfff(double* Q, const double* values, const double* D4, int n) {
  const int64_t np = static_cast<int64_t>(n) * (n + 1) / 2;
  std::vector<double> rho(4 * np), B(4 * np);
  dfff(Q, rho.data(), B.data(), values, D4, n);
}

void am_Dffffx(double* U, double* dU, const double* values, const double* Q, int count) {
  for (int i = 0; i < count; ++i) {
    const double* p = values + 10 * static_cast<int64_t>(i);
    const double* q = Q + 16 * static_cast<int64_t>(i);
    for (int c = 0; c < 4; ++c) {
      U[c] += p[0] * q[c];
      for (int b = 0; b < 3; ++b) U[4 * (1 + b) + c] += p[1 + b] * q[c] + p[0] * q[4 * (1 + b) + c];
    }
    // Moving i's centre: W_a = -2 sum (d_a rho_ik) B_ik^T, dU_a = W_a + W_a^T.
    for (int a = 0; a < 3; ++a) {
      double W[16];
      for (int c = 0; c < 4; ++c) {
        W[c] = -2.0 * p[1 + a] * q[c];
        for (int b = 0; b < 3; ++b)
          W[4 * (1 + b) + c] = -2.0 * (p[kSecond[a][b]] * q[c] + p[1 + a] * q[4 * (1 + b) + c]);
      }
      double* d = dU + 16 * a;
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) d[4 * r + c] += W[4 * r + c] + W[4 * c + r];
    }
  }
}

double trace4(const double* A, const double* B, int n) {
  double s = 0.0;
  int64_t P = 0, e = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j, ++P) {
      int64_t Q = 0;
      for (int k = 0; k <= i; ++k)
        for (int l = 0; l <= (k < i ? k : j); ++l, ++Q, ++e) {
          const int twice = (i != j) + (k != l) + (P != Q);
          s += static_cast<double>(1 << twice) * A[e] * B[e];
        }
    }
  return s;
}

namespace {

// am_Vxgrid; with dw0 (then D4 given) also dw0, dxyz0 and G0 as the same
// loop gives them at zero D4, from the same points and functional values.
void vxgrid(double* dw, double* dxyz, double* G, double* dw0, double* dxyz0, double* G0, const double* D2,
            const double* D4, const double* w, const double* xyz, const double* coords, const AmEl* atoms,
            const FunctionalDescriptor* f, int N, long n_g) {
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
  std::vector<double> drho0(12 * static_cast<size_t>(N)), drhoD(12 * static_cast<size_t>(N));
  std::vector<double> Q(D4 != nullptr ? 16 * static_cast<size_t>(n) : 0), dU(D4 != nullptr ? 48 * static_cast<size_t>(N) : 0);
  const int64_t np = static_cast<int64_t>(n) * (n + 1) / 2;
  std::vector<double> rho_pairs(D4 != nullptr ? 4 * np : 0), B(D4 != nullptr ? 4 * np : 0);
  // All-zero weights (the grid's constant alone) make Q, U and dU exact
  // zeros at every point, which they keep from their clearing.
  const bool D4_zero = D4 != nullptr && std::all_of(D4, D4 + np * (np + 1) / 2, [](double x) { return x == 0.0; });
  const double U0[16] = {};
  const std::vector<double> dU0(dw0 != nullptr ? 48 * static_cast<size_t>(N) : 0, 0.0);
  am_D0n(d.data(), atoms, N, no);
  for (double& x : d) x *= 0.5;
  const int order = D4 != nullptr ? 3 : 2;
  double e3[3], va[4], vb[4], faa[10], fab[16], fbb[10], g3[4][40];
  double* higher[kGgaHigherCount] = {faa, fab, fbb, g3[0], g3[1], g3[2], g3[3]};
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
    double U[16] = {};
    if (D4 != nullptr) {
      std::fill(dU.begin(), dU.end(), 0.0);
      if (!D4_zero) {
        dfff(Q.data(), rho_pairs.data(), B.data(), values.data(), D4, n);
        for (int set = 0; set < 2; ++set)
          for (int a = 0; a < N; ++a) {
            const int at = set == 0 ? first_o[a] : first_v[a];
            am_Dffffx(U, &dU[48 * a], &values[10 * static_cast<int64_t>(at)], &Q[16 * static_cast<int64_t>(at)],
                      am::set_size(atoms[a], set));
          }
      }
    }
    GGA(e3, va, vb, higher, rho0, rho0, f, order);
    // The partial derivatives of the integrand: 2 s by rho0, 2 vp by rho_D,
    // K16 / 2 by U.
    const auto integrand = [&](const double* Ut, const double* dUt, double* dwt, double* dxyzt, double* Gt) {
      double e = e3[0] + e3[1] + e3[2], s[4], sb[4], vp[4] = {va[0], va[1], va[2], va[3]}, K16[16] = {};
      for (int c = 0; c < 4; ++c) e += 2.0 * va[c] * (rhoD[c] - rho0[c]);
      if (D4 == nullptr) {
        double diff[4];
        for (int c = 0; c < 4; ++c) diff[c] = rhoD[c] - rho0[c];
        gga_V2d1(s, sb, faa, fab, fbb, diff, diff, kAllGridVariables);
      } else {
        double t[4], tb[4], M[16];
        gga_V2d1(t, tb, faa, fab, fbb, rho0, rho0, kAllGridVariables);
        for (int c = 0; c < 4; ++c) vp[c] -= t[c];
        gga_V2o(K16, faa, fab, kAllGridVariables);
        for (int r = 0; r < 4; ++r)
          for (int c = 0; c < 4; ++c)
            M[4 * r + c] = Ut[4 * r + c] + 2.0 * rho0[r] * rho0[c] - 2.0 * rhoD[r] * rho0[c] - 2.0 * rho0[r] * rhoD[c];
        for (int t16 = 0; t16 < 16; ++t16) e += 0.5 * K16[t16] * M[t16];
        gga_V3d2o(s, g3[0], g3[1], M, kAllGridVariables);
        for (double& x : s) x *= 0.25;
      }
      dwt[j] = e;
      double moved[3] = {};
      for (int a = 0; a < N; ++a)
        for (int x = 0; x < 3; ++x) {
          double g = 0.0;
          for (int c = 0; c < 4; ++c)
            g += drho0[12 * a + 4 * x + c] * 2.0 * s[c] + drhoD[12 * a + 4 * x + c] * 2.0 * vp[c];
          if (D4 != nullptr)
            for (int t16 = 0; t16 < 16; ++t16) g += dUt[48 * a + 16 * x + t16] * 0.5 * K16[t16];
          g *= w[j];
          Gt[3 * a + x] += g;
          moved[x] -= g;
        }
      for (int x = 0; x < 3; ++x) dxyzt[3 * j + x] = moved[x];
    };
    integrand(U, dU.data(), dw, dxyz, G);
    if (dw0 != nullptr) integrand(U0, dU0.data(), dw0, dxyz0, G0);
  }
}

}  // namespace

void am_Vxgrid(double* dw, double* dxyz, double* G, const double* D2, const double* D4, const double* w,
               const double* xyz, const double* coords, const AmEl* atoms, const FunctionalDescriptor* f, int N,
               long n_g) {
  vxgrid(dw, dxyz, G, nullptr, nullptr, nullptr, D2, D4, w, xyz, coords, atoms, f, N, n_g);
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

void am_Vx_df_1p_constant(const double* D4, double* G, double* G0, const double* coords, const AmEl* atoms,
                          const FunctionalDescriptor* f, double tol, int N) {
  std::vector<int> counts(static_cast<size_t>(kAmGridShells) * N);
  am_ngrid(counts.data(), coords, atoms, kAmGridShells, N, tol, kAmGridScale);
  const long n_g = am_grid_size(counts.data(), kAmGridShells, N);
  std::vector<double> w(n_g), xyz(3 * static_cast<size_t>(n_g)), dw(n_g), dxyz(3 * static_cast<size_t>(n_g));
  std::vector<double> dw0(n_g), dxyz0(3 * static_cast<size_t>(n_g));
  am_wgrid(w.data(), xyz.data(), counts.data(), coords, kAmGridShells, N, kAmGridScale);
  vxgrid(dw.data(), dxyz.data(), G, dw0.data(), dxyz0.data(), G0, nullptr, D4, w.data(), xyz.data(), coords, atoms, f,
         N, n_g);
  am_wxgrid(G, dw.data(), dxyz.data(), counts.data(), coords, kAmGridShells, kAmGridScale, N);
  am_wxgrid(G0, dw0.data(), dxyz0.data(), counts.data(), coords, kAmGridShells, kAmGridScale, N);
}

}  // namespace qv
