// The AM model's exchange-correlation expansion on the model grid.
#include "models/am/scf/am_grid_terms.hpp"

#include <cstdint>
#include <vector>

#include "dft/xc/point_evaluator.hpp"
#include "dft/xc/response_contractions.hpp"
#include "models/am/integrals/am_shells.hpp"
#include "models/am/scf/am_fragment_expansion.hpp"
#include "models/am/scf/am_model_grid.hpp"

namespace qv {

namespace {

// Full-variable contraction flag of the response kernels.
constexpr int kAllVariables = 1;

double dot4(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }

}  // namespace

// The reference density is diagonal in the functions, so a single loop suffices. Unlike am_ffxo
// this clears rho first, so one call must cover all the o functions of the molecule.
void am_ffo(double* rho, const double* values, const double* d, int count) {
  rho[0] = rho[1] = rho[2] = rho[3] = 0.0;
  for (int i = 0; i < count; ++i) {
    const double* p = values + 4 * static_cast<int64_t>(i);
    rho[0] += d[i] * p[0] * p[0];
    for (int a = 1; a < 4; ++a) rho[a] += 2.0 * d[i] * p[0] * p[a];
  }
}

namespace {

// am_Vff over caller scratch q (n).
void vff(double* __restrict H, double* __restrict q, const double* __restrict values, const double* v, int n,
         double w) {
  // Half of v0 goes into q because the update below adds q_i phi_k and phi_i q_k, which both carry
  // it; for i = k and v = (v0, 0, 0, 0) they sum to w v0 phi_i^2. The gradient part stays whole,
  // since each of the two products supplies one half of the product rule.
  for (int i = 0; i < n; ++i) {
    const double* p = values + 4 * static_cast<int64_t>(i);
    q[i] = w * (0.5 * v[0] * p[0] + v[1] * p[1] + v[2] * p[2] + v[3] * p[3]);
  }
  for (int i = 0; i < n; ++i) {
    double* row = H + static_cast<int64_t>(i) * (i + 1) / 2;
    const double pi = values[4 * static_cast<int64_t>(i)], qi = q[i];
    for (int k = 0; k <= i; ++k) row[k] += qi * values[4 * static_cast<int64_t>(k)] + pi * q[k];
  }
}

// am_Vffff over caller scratch u0 and u1 (n each).
void vffff(double* __restrict V, double* __restrict u0, double* __restrict u1, const double* __restrict values,
           const double* faa, const double* fab, int n, double w) {
  // A contiguous copy of the function values, so that the innermost loop runs with stride 1
  // instead of 4.
  for (int l = 0; l < n; ++l) u0[l] = values[4 * static_cast<int64_t>(l)];
  // At a closed-shell point f_ab is symmetric, so K = f_aa + f_ab is the
  // symmetrised closed-shell block (f_bb equals f_aa); one 4 x 4 product
  // per pair.
  double K[16];
  gga_V2o(K, faa, fab, kAllVariables);
  int64_t P = 0;
  for (int i = 0; i < n; ++i) {
    const double* pi = values + 4 * static_cast<int64_t>(i);
    for (int k = 0; k <= i; ++k, ++P) {
      const double* pk = values + 4 * static_cast<int64_t>(k);
      const double rho[4] = {pi[0] * pk[0], pk[0] * pi[1] + pi[0] * pk[1], pk[0] * pi[2] + pi[0] * pk[2],
                             pk[0] * pi[3] + pi[0] * pk[3]};
      double t[4];
      // t = K rho_P is formed once per pair P. The value part is then scaled by w/4 and the
      // gradient part by w/2, because the symmetric update in u0 and u1 counts the value part
      // twice; together they give (w/2) rho_P . K rho_Q.
      for (int r = 0; r < 4; ++r) t[r] = K[4 * r] * rho[0] + K[4 * r + 1] * rho[1] + K[4 * r + 2] * rho[2] + K[4 * r + 3] * rho[3];
      t[0] *= 0.25 * w;
      for (int a = 1; a < 4; ++a) t[a] *= 0.5 * w;
      for (int l = 0; l <= i; ++l) {
        const double* pl = values + 4 * static_cast<int64_t>(l);
        u1[l] = t[0] * pl[0] + t[1] * pl[1] + t[2] * pl[2] + t[3] * pl[3];
      }
      // Rows l < i of the pair's row are whole triangles' rows; row i stops
      // at k.
      double* row = V + P * (P + 1) / 2;
      // Walks Q = (l, m) up to Q = P without computing an index. For i = 2, k = 1, P is 4 and the
      // row starts at element 10; l = 0, 1, 2 take 1, 2 and 2 elements, the P + 1 = 5 of that row.
      for (int l = 0; l <= i; ++l) {
        const double a = u1[l], b = u0[l];
        const int last = l < i ? l : k;
        for (int m = 0; m <= last; ++m) row[m] += a * u0[m] + b * u1[m];
        row += last + 1;
      }
    }
  }
}

}  // namespace

void am_Vff(double* H, const double* values, const double* v, int n, double w) {
  std::vector<double> q(n);
  vff(H, q.data(), values, v, n, w);
}

void am_Vffff(double* V, const double* values, const double* faa, const double* fab, const double* /*fbb*/, int n,
              double w) {
  std::vector<double> u0(n), u1(n);
  vffff(V, u0.data(), u1.data(), values, faa, fab, n, w);
}

// E and H depend on whether V is requested: with V they hold the constant and linear parts of the
// second-order expansion, so they belong with that V and must not be combined with those of a
// first-order call.
void am_Vgrid(double* E, double* H, double* V, const double* w, const double* xyz, const double* coords,
              const AmEl* atoms, const FunctionalDescriptor* f, int N, long n_g) {
  int no = 0, n = 0;
  for (int a = 0; a < N; ++a) {
    no += am::set_size(atoms[a], 0);
    n += am::set_size(atoms[a], 0) + am::set_size(atoms[a], 1);
  }
  // u serves both scratch needs in turn: vff fills the first n entries before reading them, and
  // vffff later overwrites both halves.
  std::vector<double> d(no), values(4 * static_cast<size_t>(n)), u(2 * static_cast<size_t>(n));
  am_D0n(d.data(), atoms, N, no);
  // Halved to one-spin occupations, as GGA takes the same rho0 for each spin.
  for (double& x : d) x *= 0.5;
  const int order = V != nullptr ? 2 : 1;
  double e3[3], va[4], vb[4], faa[10], fab[16], fbb[10], g3[4][40];
  double* higher[kGgaHigherCount] = {faa, fab, fbb, g3[0], g3[1], g3[2], g3[3]};
  for (long j = 0; j < n_g; ++j) {
    // The o functions of all atoms come first and the v functions follow from no on; am_ffo relies
    // on this by reading the first no only, and H and V inherit the order.
    am_fnval(values.data(), values.data() + 4 * static_cast<int64_t>(no), xyz + 3 * j, coords, atoms, 1, N);
    double rho0[4];
    am_ffo(rho0, values.data(), d.data(), no);
    GGA(e3, va, vb, order >= 2 ? higher : nullptr, rho0, rho0, f, order);
    const double e = e3[0] + e3[1] + e3[2];
    const double s1 = dot4(va, rho0);
    double vp[4] = {va[0], va[1], va[2], va[3]}, s2 = 0.0;
    // Collecting powers of rho_D in the expansion about rho0 moves -K rho0 into the linear
    // potential and rho0 . K rho0 into the constant. At rho_D = rho0 the energy density must come
    // back: with e = -0.9, s1 = -0.6 and s2 = -0.2, the constant 0.1, linear term -0.8 and
    // quadratic term -0.2 sum to -0.9.
    if (V != nullptr) {
      double t[4], tb[4];
      gga_V2d1(t, tb, faa, fab, fbb, rho0, rho0, kAllVariables);
      s2 = dot4(t, rho0);
      for (int a = 0; a < 4; ++a) vp[a] -= t[a];
    }
    if (E != nullptr) *E += w[j] * (e - 2.0 * s1 + s2);
    if (H != nullptr) vff(H, u.data(), values.data(), vp, n, w[j]);
    if (V != nullptr) vffff(V, u.data(), u.data() + n, values.data(), faa, fab, n, w[j]);
  }
}

void am_V_df_1p(double* E, double* H, double* V, const double* coords, const AmEl* atoms,
                const FunctionalDescriptor* f, double tol, int N) {
  // The shell counts fix the number of points, so they must be known before w and xyz are sized,
  // and the same counts must then build the grid.
  std::vector<int> counts(static_cast<size_t>(kAmGridShells) * N);
  am_ngrid(counts.data(), coords, atoms, kAmGridShells, N, tol, kAmGridScale);
  const long n_g = am_grid_size(counts.data(), kAmGridShells, N);
  std::vector<double> w(n_g), xyz(3 * static_cast<size_t>(n_g));
  am_wgrid(w.data(), xyz.data(), counts.data(), coords, kAmGridShells, N, kAmGridScale);
  am_Vgrid(E, H, V, w.data(), xyz.data(), coords, atoms, f, N, n_g);
}

}  // namespace qv
