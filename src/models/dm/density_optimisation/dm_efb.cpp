// The DDb1 pair energy Eb = sum e1 h^2 + e2 S(w) and its coordinate forms;
// the pair coefficients from dm_eij on the eb row of the element pair, the
// pi trace S from dm_sddb11 with e along r_j - r_i. Checked against central
// differences in tests/models/dm/ddb1_pair_energy_test.cpp.
#include "models/dm/density_optimisation/dm_efb.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "models/dm/density_optimisation/dm_sddb11.hpp"
#include "models/dm/electronic/dm_num.hpp"
#include "models/dm/electronic/dm_oij.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/points.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// Sums the pair energy and its derivatives over amplitudes and coordinates. One visitor walks the
// pairs in a fixed order and supplies each pair's offset into Y, so the routines agree on the
// layout. Within a pair, dm_eij gives the distance-dependent coefficients and the dm_sddb11 family
// the pi trace, which are joined by the product rule. Coordinate derivatives are formed for atom j
// and given to atom i with the opposite sign, since a pair depends only on the difference of the
// positions.
constexpr int p3(int i, int j) { return i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i; }

// Visits the pairs (i, j < i) with the offset k of the amplitude in Y.
template <class F>
void pairs(const int32_t* codes, int n, F f) {
  // The angles come first in Y, then 4 slots (h and w) for two four-orbital atoms and 1 slot
  // otherwise. For codes 1, 0, 1 the pairs (1,0), (2,0), (2,1) start at n1, n1 + 1 and n1 + 5.
  int k = dm_n1(codes, n);
  for (int i = 1; i < n; ++i)
    for (int j = 0; j < i; ++j) {
      const bool eleven = codes[i] != 0 && codes[j] != 0;
      f(i, j, k, eleven);
      k += eleven ? 4 : 1;
    }
}

}  // namespace

void dm_efb(double* E, double* dEdY, const double* Y, const double* xyz, const int32_t* codes, const int32_t* elem,
            const DmData* b, int n) {
  pairs(codes, n, [&](int i, int j, int k, bool eleven) {
    double e[2] = {0, 0};
    const double *Rj = xyz + 3 * j, *Ri = xyz + 3 * i;
    dm_eij(e, Rj, Ri, dm_eb(b, elem[i], elem[j]), eleven ? 2 : 1, 0);
    *E += e[0] * Y[k] * Y[k];
    dEdY[k] += 2 * e[0] * Y[k];
    if (!eleven) return;
    double S = 0;
    dm_sddb11(&S, Y + k + 1, Rj, Ri);
    *E += e[1] * S;
    // The coefficient e2 is passed in as a factor, so the gradient over w lands in the three slots
    // after h already scaled.
    dm_sdgb11(&e[1], dEdY + k + 1, Y + k + 1, Rj, Ri);
  });
}

void dm_efbx(double* G, const double* Y, const double* xyz, const int32_t* codes, const int32_t* elem,
             const DmData* b, int n) {
  pairs(codes, n, [&](int i, int j, int k, bool eleven) {
    double e[8];
    const double *Rj = xyz + 3 * j, *Ri = xyz + 3 * i;
    // At order 1 each coefficient takes four numbers, value then gradient: e1 in e[0..3], e2 in
    // e[4..7].
    dm_eij(e, Rj, Ri, dm_eb(b, elem[i], elem[j]), eleven ? 2 : 1, 1);
    double g[3];
    for (int c = 0; c < 3; ++c) g[c] = Y[k] * Y[k] * e[1 + c];
    if (eleven) {
      double S = 0, gS[3];
      dm_sddb11(&S, Y + k + 1, Rj, Ri);
      dm_sddb11x(gS, Y + k + 1, Rj, Ri);
      // Product rule for e2 S(w): both the coefficient and the bond direction inside S move with
      // the atoms.
      for (int c = 0; c < 3; ++c) g[c] += S * e[5 + c] + e[4] * gS[c];
    }
    for (int c = 0; c < 3; ++c) {
      G[3 * j + c] += g[c];
      G[3 * i + c] -= g[c];
    }
  });
}

void dm_efbxx(double* H, double* Q, const double* Y, const double* dYdR, const double* xyz, const int32_t* codes,
              const int32_t* elem, const DmData* b, int Nt, int n) {
  const int N = 3 * n;
  pairs(codes, n, [&](int i, int j, int k, bool eleven) {
    // At order 2 each coefficient takes ten numbers: value, 3 gradient and 6 packed Hessian
    // elements, so e2 starts at e[10], its gradient at e[11] and its Hessian at e[14].
    double e[20];
    const double *Rj = xyz + 3 * j, *Ri = xyz + 3 * i;
    dm_eij(e, Rj, Ri, dm_eb(b, elem[i], elem[j]), eleven ? 2 : 1, 2);
    const double h = Y[k], *w = Y + k + 1;
    double h6[6];
    for (int q = 0; q < 6; ++q) h6[q] = h * h * e[4 + q];
    double S = 0, gS[3] = {}, hS[6] = {}, X[9] = {}, gw[3] = {}, Hw[6] = {};
    if (eleven) {
      dm_sddb11(&S, w, Rj, Ri);
      dm_sddb11x(gS, w, Rj, Ri);
      dm_sddb11xx(hS, w, Rj, Ri);
      // With factor one gw is the bare dS/dw, to be multiplied by the gradient of e2 below, while
      // X already contains e2.
      const double one = 1;
      dm_sdgb11(&one, gw, w, Rj, Ri);
      dm_sdgb11x(&e[10], X, w, Rj, Ri);
      // The half belongs to the response term: Hw is half the second derivative of e2 S over w.
      const double half = 0.5 * e[10];
      dm_sdhb11(&half, Hw, nullptr, Rj, Ri);
      for (int a = 0; a < 3; ++a)
        for (int c = 0; c <= a; ++c)
          h6[p3(a, c)] += S * e[14 + p3(a, c)] + e[10] * hS[p3(a, c)] + e[11 + a] * gS[c] + gS[a] * e[11 + c];
    }
    // The Hessian over the position difference enters both diagonal atom blocks with plus and the
    // cross block with minus.
    r3adds6ij(H, h6, j, j, 1);
    r3adds6ij(H, h6, i, i, 1);
    r3adds6ij(H, h6, i, j, -1);
    for (int c = 0; c < 3; ++c) {
      Q[int64_t{3 * j + c} * Nt + k] += 2 * h * e[1 + c];
      Q[int64_t{3 * i + c} * Nt + k] -= 2 * h * e[1 + c];
      if (!eleven) continue;
      for (int m = 0; m < 3; ++m) {
        const double v = e[11 + c] * gw[m] + X[3 * c + m];
        Q[int64_t{3 * j + c} * Nt + k + 1 + m] += v;
        Q[int64_t{3 * i + c} * Nt + k + 1 + m] -= v;
      }
    }
    if (dYdR == nullptr) return;
    // All 3n rows are visited, not just those of i and j, because moving a third atom can change
    // this pair's variables through dYdR.
    for (int r = 0; r < N; ++r) {
      const double* x = dYdR + int64_t{r} * Nt + k;
      double* q = Q + int64_t{r} * Nt + k;
      // Half of the second derivative 2 e1 of e1 h^2 leaves e1.
      q[0] += e[0] * x[0];
      if (!eleven) continue;
      for (int m = 0; m < 3; ++m) {
        double s = 0;
        for (int l = 0; l < 3; ++l) s += Hw[p3(m, l)] * x[1 + l];
        q[1 + m] += s;
      }
    }
  });
}

void dm_efbxx_test(const double* Y, const double* xyz, const int32_t* codes, const int32_t* elem, const DmData* b,
                   int n) {
  const int N = 3 * n, Nt = dm_nt(n, dm_n1(codes, n), 0);
  const int64_t T = int64_t{N} * (N + 1) / 2;
  // One arena block holds all arrays, so freeing H at the end releases them together.
  double* H = arena_alloc<double>(T + int64_t{N} * Nt + 3 * int64_t{N} + 2 * int64_t{Nt} + 2 * int64_t{N});
  double *Q = H + T, *g = Q + int64_t{N} * Nt, *gp = g + N, *gm = gp + N, *up = gm + N, *um = up + Nt, *X = um + Nt, *row = X + N;
  std::memset(H, 0, static_cast<size_t>(T + int64_t{N} * Nt + N) * sizeof(double));
  std::memcpy(X, xyz, static_cast<size_t>(N) * sizeof(double));
  dm_efbx(g, Y, X, codes, elem, b, n);
  dm_efbxx(H, Q, Y, nullptr, X, codes, elem, b, Nt, n);
  constexpr double h = 0x1p-12;
  for (int r = 0; r < N; ++r) {
    const double x0 = X[r];
    double Ep = 0, Em = 0;
    // gm follows gp and um follows up in memory, so each call clears both. This is needed for
    // every coordinate, as the routines add into their outputs.
    std::memset(gp, 0, 2 * static_cast<size_t>(N) * sizeof(double));
    std::memset(up, 0, 2 * static_cast<size_t>(Nt) * sizeof(double));
    X[r] = x0 + h;
    dm_efb(&Ep, up, Y, X, codes, elem, b, n);
    dm_efbx(gp, Y, X, codes, elem, b, n);
    X[r] = x0 - h;
    dm_efb(&Em, um, Y, X, codes, elem, b, n);
    dm_efbx(gm, Y, X, codes, elem, b, n);
    X[r] = x0;
    std::printf("g(%3d) = %11.8lf (%11.8lf)\n", r + 1, g[r], g[r] - (Ep - Em) / (2 * h));
    // Row r of the Hessian beside its estimate, then row r of Q.
    for (int c = 0; c < N; ++c) {
      // The estimate replaces gp before the loop below reuses gm for the error.
      gp[c] = (gp[c] - gm[c]) / (2 * h);
      row[c] = H[p3(r, c)];
    }
    double mx = 0;
    for (int c = 0; c < N; ++c) {
      gm[c] = row[c] - gp[c];
      mx = std::fmax(mx, std::fabs(gm[c]));
    }
    prmat(row, 1, N, 6);
    prmat(gp, 1, N, 6);
    std::printf("max=%5.0e\n", mx);
    prmat(gm, 1, N, 6);
    std::printf("u:\n");
    mx = 0;
    for (int c = 0; c < Nt; ++c) {
      up[c] = (up[c] - um[c]) / (2 * h);
      um[c] = Q[int64_t{r} * Nt + c] - up[c];
      mx = std::fmax(mx, std::fabs(um[c]));
    }
    prmat(Q + int64_t{r} * Nt, 1, Nt, 6);
    prmat(up, 1, Nt, 6);
    std::printf("max=%5.0e\n", mx);
    prmat(um, 1, Nt, 6);
  }
  arena_free(H);
}

}  // namespace qv
