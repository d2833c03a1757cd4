// The nuclear gradient of the four-spinor Kohn-Sham energy. With the fit
// d = A^-1 b(D) and the potential fit f = A^-1 v_xc + d the derivative of
// E = Re tr(D H) + 1/2 d.b + E_xc[d] + E_nn at converged spinors is
//   Re tr(W dS) + Re tr(D dH) + f . db + (d/2 - f) . dA d + dE_xc|_d + dE_nn,
// W = -C_occ diag(e_occ) C_occ^H the orthonormality (Pulay) term; db the
// derivative of the three-index integrals at fixed D, dA that of the metric.
// The grid term includes the derivatives of the partition weights.
// Test: tests/decks/dft/dft4_checks.py (central differences of the energy).
#include "dft/ks4/spinor_gradient.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dft/grids/fitted_xc_derivatives.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/xc_walk.hpp"
#include "integrals/one_electron/four_component_derivatives.hpp"
#include "integrals/one_electron/nuclear_repulsion.hpp"
#include "integrals/two_electron/fit_metric.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/timer.hpp"

namespace qv {

void df4_grad(const char* molecule, const char* basis_name, const char* fit_name, const char* grid_name,
              const char* D, const char* W, double cut, const char* dfit, const char* pfit, const char* atomic,
              const char* gradient, const FunctionalDescriptor& functional) {
  constexpr const char* kOne = "One-Electron Gradient";
  constexpr const char* kCoulomb = "Coulomb-type Gradient";
  constexpr const char* kXc = "Ex. - Corr.  Gradient";
  MoleculeBlock* mol = rdmol(1, molecule);
  BasisBlock* basis = rdbas(1, basis_name, mol);
  BasisBlock* fit = rdbas(1, fit_name, mol);
  GridBlock* grid = rdgrid(1, grid_name);
  const int N2 = 2 * basis->nbf, nf = fit->nbf;
  const int64_t g = int64_t{N2} * (N2 + 1) / 2, n3 = 3 * int64_t{mol->natom};
  timer(kOne, '0');
  std::vector<double> G(std::max<int64_t>(n3, 1), 0.0), P(2 * std::max<int64_t>(g, 1), 0.0);
  std::vector<double> d(std::max(nf, 1), 0.0), f(std::max(nf, 1), 0.0), h(std::max(nf, 1), 0.0),
      q(std::max(nf, 1), 0.0);
  if (master) {
    Enn(G.data(), nullptr, mol->xyz, mol->charge, mol->natom);
    disk_read(dfit, 0, d.data(), 8 * int64_t{nf});
    disk_read(pfit, 0, f.data(), 8 * int64_t{nf});
    disk_read(atomic, 0, q.data(), 8 * int64_t{nf});
    for (int k = 0; k < nf; ++k) h[k] = 0.5 * d[k] - f[k];
    disk_read(W, 0, P.data(), 16 * g);
  }
  S44bbxDNN(G.data(), P.data(), basis, cut);
  if (master) disk_read(D, 0, P.data(), 16 * g);
  T44bbxDNN(G.data(), P.data(), basis, cut);
  V44bbqxDNN(G.data(), P.data(), basis, mol, cut);
  timer(kOne, 'r');
  timer(kCoulomb, '0');
  V44abbxDDNN(G.data(), P.data(), f.data(), basis, fit, 1, cut);
  VbbxDDN(G.data(), d.data(), h.data(), fit, 1, 0.0);
  timer(kCoulomb, 'r');
  // The functional sees two equal spin halves of the fitted density.
  if (master)
    for (double& x : d) x *= 0.5;
  timer(kXc, '0');
  gridEax(mol, fit, grid, d.data(), d.data(), q.data(), G.data(), functional, 1, 1, grid_turns());
  timer(kXc, 'r');
  if (master) disk_write(gradient, 0, G.data(), 8 * n3);
  arena_free(grid);
  arena_free(fit);
  arena_free(basis);
  arena_free(mol);
}

}  // namespace qv
