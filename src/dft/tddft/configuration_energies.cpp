// Frozen-orbital energies of configuration densities in the fitted model:
//   E_j = tr(H0 (Da_j + Db_j)) + 1/2 (ca_j + cb_j) . bt_j + Exc[ca_j, cb_j],
// ca_j = sum_d c_d p(d, 2j), c_d = V^-1 (k|D_d), bt_j the projections of
// the configuration's total density. The derivative of sum_k E_k with
// respect to D_d is w_d H0 plus the Coulomb-type matrix of X_d = V^-1 sum_j
// A_j [p(d, 2j) v_a,j + p(d, 2j + 1) v_b,j + (p(d, 2j) + p(d, 2j + 1)) bt_j],
// v the exchange-correlation potential projections, A_j = sum_k q(j, k).
// Tests: tests/dft/tddft/configuration_energies_test.cpp (the derivative
// matrices against differences of the weighted energy sum, the one-electron
// and Coulomb terms against closed forms).
#include "dft/tddft/configuration_energies.hpp"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "dft/grids/fitted_xc.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/ks_scf/fitted_equations.hpp"
#include "integrals/two_electron/fit_coulomb_matrices.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

void FroDFa(const ConfigurationRecords& r, const char* out, const char* in, double* E, const double* p,
            const double* q, const double* Enuc, double* Eh, double* EJ, double* Ex, double* Ec,
            const FunctionalDescriptor& functional, int n, int m, int s, double thr, int invert, double shift) {
  MoleculeBlock* mol = rdmol(1, r.molecule);
  BasisBlock* bas = rdbas(1, r.basis, mol);
  BasisBlock* fit = rdbas(1, r.fit, mol);
  GridBlock* grid = rdgrid(1, r.grid);
  const int N = bas->nbf, nf = fit->nbf;
  const int64_t t = packed_size(N);
  auto P = [&](int d, int c) { return p[int64_t{c} * n + d]; };
  auto Q = [&](int j, int k) { return q[int64_t{k} * m + j]; };
  std::vector<double> A(master ? m : 0), w(master ? n : 0), D(master ? int64_t{n} * t : 0), H(master ? t : 0);
  if (master) {
    for (int j = 0; j < m; ++j) {
      A[j] = 0.0;
      for (int k = 0; k < s; ++k) A[j] += Q(j, k);
    }
    for (int d = 0; d < n; ++d) {
      w[d] = 0.0;
      for (int j = 0; j < m; ++j) w[d] += A[j] * (P(d, 2 * j) + P(d, 2 * j + 1));
    }
    disk_read(in, 0, D.data(), 8 * n * t);
    disk_read(r.H0, 0, H.data(), 8 * t);
    std::vector<double> h(n);
    for (int d = 0; d < n; ++d) h[d] = trace(H.data(), D.data() + d * t, N, kStorePacked, kStorePacked);
    for (int j = 0; j < m; ++j) {
      Eh[j] = 0.0;
      for (int d = 0; d < n; ++d) Eh[j] += h[d] * (P(d, 2 * j) + P(d, 2 * j + 1));
    }
    for (int k = 0; k < s; ++k) {
      E[k] = *Enuc;
      for (int j = 0; j < m; ++j) E[k] += Q(j, k) * Eh[j];
    }
    std::printf(" E(h):\n");
    prmat(E, 1, s, 0);
  }
  // Fits of the base densities and of the configurations.
  std::vector<double> b(int64_t{n} * nf, 0.0), c(master ? int64_t{n} * nf : 0);
  std::vector<double> ca(master ? int64_t{m} * nf : 0), cb(master ? int64_t{m} * nf : 0),
      bt(master ? int64_t{m} * nf : 0);
  VabbNN(D.data(), b.data(), bas, fit, n, 0.0, thr);
  std::vector<double> metric;
  if (master) {
    metric.resize(dfeqn_size(nf, invert));
    disk_read(r.metric, 0, metric.data(), 8 * dfeqn_size(nf, invert));
    dfeqn(metric.data(), c.data(), b.data(), nf, n, invert, shift);
    for (int j = 0; j < m; ++j) {
      double* a = ca.data() + int64_t{j} * nf;
      double* be = cb.data() + int64_t{j} * nf;
      double* tt = bt.data() + int64_t{j} * nf;
      for (int d = 0; d < n; ++d) {
        add(a, c.data() + int64_t{d} * nf, nf, P(d, 2 * j));
        add(be, c.data() + int64_t{d} * nf, nf, P(d, 2 * j + 1));
        add(tt, b.data() + int64_t{d} * nf, nf, P(d, 2 * j) + P(d, 2 * j + 1));
      }
      EJ[j] = 0.5 * dot(a, tt, nf) + 0.5 * dot(be, tt, nf);
    }
    std::printf(" EJ:");
    prmat(EJ, 1, m, 0);
    for (int k = 0; k < s; ++k)
      for (int j = 0; j < m; ++j) E[k] += Q(j, k) * EJ[j];
    std::printf(" E(h+J):\n");
    prmat(E, 1, s, 0);
  }
  // Exchange and correlation of the fitted configuration densities.
  std::vector<double> va(master ? int64_t{m} * nf : 0), vb(master ? int64_t{m} * nf : 0), ee(master ? 3 * m : 0);
  {
    const int npt = grid->ngrid[0];
    std::vector<double> W(master ? (npt > 0 ? npt : 1) : 0);
    if (master && npt > 0) disk_read(r.weights, 0, W.data(), 8 * int64_t{npt});
    gridVa(mol, fit, grid, W.data(), ca.data(), cb.data(), va.data(), vb.data(), ee.data(), functional, m, 0, 1);
  }
  std::vector<double> F(master ? int64_t{n} * t : 0), X(master ? int64_t{n} * nf : 0);
  if (master) {
    for (int j = 0; j < m; ++j) {
      Ex[j] = ee[3 * j];
      Ec[j] = ee[3 * j + 1];
    }
    std::printf(" Ex:");
    prmat(Ex, 1, m, 0);
    std::printf(" Ec:");
    prmat(Ec, 1, m, 0);
    for (int k = 0; k < s; ++k)
      for (int j = 0; j < m; ++j) E[k] += Q(j, k) * (Ex[j] + Ec[j]);
    std::printf(" E(h+J+xc):\n");
    prmat(E, 1, s, 0);
    std::fflush(stdout);
    for (int d = 0; d < n; ++d) {
      double* x = X.data() + int64_t{d} * nf;
      for (int j = 0; j < m; ++j) {
        add(x, va.data() + int64_t{j} * nf, nf, A[j] * P(d, 2 * j));
        add(x, vb.data() + int64_t{j} * nf, nf, A[j] * P(d, 2 * j + 1));
        add(x, bt.data() + int64_t{j} * nf, nf, A[j] * (P(d, 2 * j) + P(d, 2 * j + 1)));
      }
    }
    dfeqn(metric.data(), X.data(), X.data(), nf, n, invert, shift);
    for (int d = 0; d < n; ++d)
      for (int64_t k = 0; k < t; ++k) F[d * t + k] = w[d] * H[k];
  }
  VbbaNN(F.data(), X.data(), bas, fit, n, 0.0, thr);
  if (master) disk_write(out, 0, F.data(), 8 * n * t);
  arena_free(grid);
  arena_free(fit);
  arena_free(bas);
  arena_free(mol);
}

}  // namespace qv
