// With V the model potential of the occupied density Do (invariant to
// occupied rotations), C'_o = C_o U diagonalises h = F + V: h'_ij = g_i d_ij.
// A change A = d(C'^T h C') at fixed U rotates C'_o by k_ij = A_ij / (g_j -
// g_i) and moves g_i by A_ii. With G = C'^T Wno + 2 F' Doo the series'
// rotation gradient (F' = diag(g) - V'), the energy's change is tr(Z dF') +
// tr(Y dV') + the rest at fixed U, with
//   Z_ii = do_i + Doo_ii,  Z_ij = (M_ij - M_ji) / 2 / (g_j - g_i),
//   M = C'^T Wno - 2 V' Doo,  Y = Z - Doo.
// tr(Y C'^T V C') adds 2 V C'_o Y to Wno on the correlated columns and
// 2 V'*[Q] C on every occupied column (Q = C'_o Y C'_o^T, V'* the adjoint
// kernel), and tr(Q dV/dR) to the gradient. Z and Wno then go to the HF
// basis, where the canonical response takes them. Its closed form of the
// core-correlated block reads the sum of both Lagrangian entries, which
// holds for Lagrangians of correlated columns only: the kernel term (which
// rotates nothing there, Do being invariant) keeps its core-correlated rows
// out, and its block -K_ic of the energy-weighted density is added after.
//
// Tests: the deck script tests/decks/correlation/pt4_gradient.py (central differences).
#include "correlation/sd/drivers/perturbation_series_potential.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/ri/grid_xc_matrices.hpp"
#include "scf/ri/model_potential_derivatives.hpp"

namespace qv {

namespace {

using Mat = std::vector<double>;

Mat read(const char* name, int64_t count) {
  Mat x(static_cast<size_t>(count));
  if (count > 0) disk_read(name, 0, x.data(), 8 * count);
  return x;
}

void write(const char* name, const Mat& x) {
  if (!x.empty()) disk_write(name, 0, x.data(), 8 * static_cast<int64_t>(x.size()));
}

Mat unpack(const Mat& p, int n) {
  Mat f(static_cast<size_t>(n) * n);
  for (int i = 0, k = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j, ++k) f[i + static_cast<size_t>(n) * j] = f[j + static_cast<size_t>(n) * i] = p[k];
  return f;
}

// U R U^T of an m x m block (column-major).
Mat rotate(const Mat& U, const Mat& R, int m) {
  Mat T(R.size(), 0.0), out(R.size(), 0.0);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      for (int k = 0; k < m; ++k)
        T[i + static_cast<size_t>(m) * j] += U[i + static_cast<size_t>(m) * k] * R[k + static_cast<size_t>(m) * j];
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < m; ++j)
      for (int k = 0; k < m; ++k)
        out[i + static_cast<size_t>(m) * j] += T[i + static_cast<size_t>(m) * k] * U[j + static_cast<size_t>(m) * k];
  return out;
}

// Columns first .. first + m - 1 of W (n rows) times U^T.
void rotate_columns(Mat& W, const Mat& U, int n, int first, int m) {
  Mat T(static_cast<size_t>(n) * m, 0.0);
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i)
      for (int r = 0; r < n; ++r)
        T[r + static_cast<size_t>(n) * j] +=
            W[r + static_cast<size_t>(n) * (first + i)] * U[j + static_cast<size_t>(m) * i];
  for (int j = 0; j < m; ++j)
    for (int r = 0; r < n; ++r) W[r + static_cast<size_t>(n) * (first + j)] = T[r + static_cast<size_t>(n) * j];
}

}  // namespace

void rpt_potential_response(const PotentialRecords& p, const char* cmo, const char* Doo, const char* Dvv, const char* d,
                            const char* g, const char* Wno, int n, int nc, int no, int nv) {
  const int64_t nn = int64_t{n} * n, packed = int64_t{n} * (n + 1) / 2;
  const size_t N = static_cast<size_t>(n);
  // The potential of the occupied density on the stored grid.
  df_F0nn(p.molecule, p.basis, p.functional, p.grid, p.weights, p.Do, p.Do, p.V, p.V, 1, 0);
  if (master) {
    const Mat C = read(cmo, nn), W0 = read(Wno, nn), V = unpack(read(p.V, packed), n);
    const Mat D = read(Doo, int64_t{no} * no), dd = read(d, no), e = read(g, no);
    Mat W = W0;
    // V C' over the correlated occupied columns, and V' = C'^T V C'.
    Mat VC(N * no, 0.0), Vp(static_cast<size_t>(no) * no, 0.0);
    for (int j = 0; j < no; ++j)
      for (int s = 0; s < n; ++s) {
        const double c = C[s + N * (nc + j)];
        for (int r = 0; r < n; ++r) VC[r + N * j] += V[r + N * s] * c;
      }
    for (int i = 0; i < no; ++i)
      for (int j = 0; j < no; ++j)
        for (int r = 0; r < n; ++r) Vp[i + static_cast<size_t>(no) * j] += C[r + N * (nc + i)] * VC[r + N * j];
    Mat M(static_cast<size_t>(no) * no, 0.0);
    for (int i = 0; i < no; ++i)
      for (int j = 0; j < no; ++j) {
        double m = 0.0;
        for (int r = 0; r < n; ++r) m += C[r + N * (nc + i)] * W0[r + N * (nc + j)];
        for (int k = 0; k < no; ++k)
          m -= 2.0 * Vp[i + static_cast<size_t>(no) * k] * D[k + static_cast<size_t>(no) * j];
        M[i + static_cast<size_t>(no) * j] = m;
      }
    Mat Z(M.size()), Y(M.size());
    for (int i = 0; i < no; ++i)
      for (int j = 0; j < no; ++j) {
        const size_t ij = i + static_cast<size_t>(no) * j, ji = j + static_cast<size_t>(no) * i;
        if (i == j) {
          Z[ij] = dd[i] + D[ij];
        } else {
          const double gap = e[j] - e[i], x = M[ij] - M[ji];
          // Orbitals degenerate by symmetry rotate freely: no gradient, no
          // response. A pair that is degenerate without that has none.
          if (std::fabs(gap) >= 1e-8)
            Z[ij] = x / (2.0 * gap);
          else if (std::fabs(x) <= 1e-8)
            Z[ij] = 0.0;
          else
            stopf(
                " theory PT4: the zeroth-order energies of occupied orbitals %d and %d differ by %.3e only: their "
                "rotation response is undefined\n",
                nc + i + 1, nc + j + 1, gap);
        }
        Y[ij] = Z[ij] - D[ij];
      }
    // 2 V C'_o Y on the correlated columns; Q = C'_o Y C'_o^T.
    for (int j = 0; j < no; ++j)
      for (int i = 0; i < no; ++i) {
        const double y = 2.0 * Y[i + static_cast<size_t>(no) * j];
        for (int r = 0; r < n; ++r) W[r + N * (nc + j)] += VC[r + N * i] * y;
      }
    Mat CY(N * no, 0.0), Q(static_cast<size_t>(packed), 0.0);
    for (int j = 0; j < no; ++j)
      for (int i = 0; i < no; ++i) {
        const double y = Y[i + static_cast<size_t>(no) * j];
        for (int r = 0; r < n; ++r) CY[r + N * j] += C[r + N * (nc + i)] * y;
      }
    for (int r = 0, k = 0; r < n; ++r)
      for (int s = 0; s <= r; ++s, ++k)
        for (int j = 0; j < no; ++j) Q[static_cast<size_t>(k)] += CY[r + N * j] * C[s + N * (nc + j)];
    write(p.Q, Q);
    // To the HF basis: C' = C blockdiag(1, Uoo, Uvv).
    const Mat Uo = read(p.Uoo, int64_t{no} * no), Uv = read(p.Uvv, int64_t{nv} * nv);
    rotate_columns(W, Uo, n, nc, no);
    rotate_columns(W, Uv, n, nc + no, nv);
    write(Wno, W);
    write(Doo, rotate(Uo, Z, no));
    write(Dvv, rotate(Uv, read(Dvv, int64_t{nv} * nv), nv));
  }
  // 2 V'*[Q] C on every occupied column of the HF orbitals, less its
  // core-correlated rows (the response's closed form of that block reads the
  // Lagrangian of correlated columns only; the term does not rotate them, as
  // Do is invariant): S C_p = F C_p / e_p at the converged SCF.
  df_V0nn_k(p.molecule, p.basis, p.functional, p.grid, p.weights, p.Do, p.Q, p.K, 1);
  if (master) {
    const Mat C = read(p.Chf, nn), K = unpack(read(p.K, packed), n), F = unpack(read(p.fock, packed), n);
    const Mat e = read(p.ehf, n);
    const int nO = nc + no;
    Mat W = read(Wno, nn), KC(N * nO, 0.0), SC(N * nO, 0.0), Kmo(static_cast<size_t>(nO) * nO, 0.0);
    for (int j = 0; j < nO; ++j)
      for (int s = 0; s < n; ++s) {
        const double c = C[s + N * j];
        for (int r = 0; r < n; ++r) {
          KC[r + N * j] += K[r + N * s] * c;
          SC[r + N * j] += F[r + N * s] * c / e[j];
        }
      }
    for (int i = 0; i < nO; ++i)
      for (int j = 0; j < nO; ++j)
        for (int r = 0; r < n; ++r) Kmo[i + static_cast<size_t>(nO) * j] += C[r + N * i] * KC[r + N * j];
    for (int j = 0; j < nO; ++j)
      for (int r = 0; r < n; ++r) {
        double w = 2.0 * KC[r + N * j];
        // Core columns lose the correlated rows, correlated columns the core rows.
        for (int q = j < nc ? nc : 0; q < (j < nc ? nO : nc); ++q)
          w -= 2.0 * SC[r + N * q] * Kmo[q + static_cast<size_t>(nO) * j];
        W[r + N * j] += w;
      }
    write(Wno, W);
    write(p.Kco, Kmo);
  }
}

void rpt_potential_energy_weighted(const PotentialRecords& p, const char* wdens, int n, int nc, int no) {
  if (!master || nc == 0) return;
  const int64_t nn = int64_t{n} * n, packed = int64_t{n} * (n + 1) / 2;
  const size_t N = static_cast<size_t>(n);
  const int nO = nc + no;
  const Mat C = read(p.Chf, nn), Kmo = read(p.Kco, int64_t{nO} * nO);
  Mat W = read(wdens, packed);
  // The core-correlated block of W the Lagrangian above left out: -K_ic.
  for (int r = 0, k = 0; r < n; ++r)
    for (int s = 0; s <= r; ++s, ++k)
      for (int c = 0; c < nc; ++c)
        for (int i = nc; i < nO; ++i)
          W[static_cast<size_t>(k)] -=
              Kmo[i + static_cast<size_t>(nO) * c] * (C[r + N * i] * C[s + N * c] + C[r + N * c] * C[s + N * i]);
  write(wdens, W);
}

void rpt_potential_gradient(const PotentialRecords& p, double* gradient) {
  df_V0nn_x(p.molecule, p.basis, p.functional, p.grid, p.Do, p.Q, gradient);
}

}  // namespace qv
