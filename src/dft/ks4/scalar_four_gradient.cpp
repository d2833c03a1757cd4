// The nuclear gradient of the scalar four-component Kohn-Sham energy. At
// converged orbitals with the fits d_s = A^-1 b(D_s), d = d_a + d_b and
// f_s = A^-1 v_xc,s + d the derivative of E = tr(D H0) + 1/2 d.b + E_xc[d_a,
// d_b] + E_nn is
//   tr(W dS4) + tr(D dH0) + sum_s f_s . db_s + (d/2 - f_s) . dA d_s
//   + dE_xc|_d + dE_nn,
// W the orthonormality (Pulay) term, whose small block carries the -2c^2 S_SS
// of H0's small-small block; the LS coupling c T^LS enters H0 twice.
// Test: tests/decks/dft/dft4_scalar_gradient.py (central differences of the energy;
// the non-relativistic gradient at c = 1e7).
#include "dft/ks4/scalar_four_gradient.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "dft/grids/fitted_xc_derivatives.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/xc_walk.hpp"
#include "dft/ks4/records.hpp"
#include "integrals/one_electron/four_component_derivatives.hpp"
#include "integrals/one_electron/nuclear_repulsion.hpp"
#include "integrals/two_electron/fit_metric.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"

namespace qv {
namespace {


}  // namespace

void GDF4a(const rec::ScfSettings& scf, const FunctionalDescriptor& functional) {
  constexpr const char* kOne = "One-Electron Gradient";
  constexpr const char* kCoulomb = "Coulomb-type Gradient";
  constexpr const char* kXc = "Ex. - Corr.  Gradient";
  const double cut = scf.cutoffs[0];
  const bool closed = scf.restricted != 0 && scf.na == scf.nb;
  const int nspin = closed ? 1 : 2;
  MoleculeBlock* mol = rdmol(1, ks4::kMolecule);
  BasisBlock* basis = rdbas(1, ks4::kBasis, mol);
  BasisBlock* fit = rdbas(1, ks4::kFitBasis, mol);
  const int n = basis->nbf, nf = fit->nbf;
  const int64_t p = packed_size(n), nn = int64_t{n} * n, n3 = 3 * int64_t{mol->natom};
  std::vector<double> G(std::max<int64_t>(n3, 1), 0.0);

  timer(kOne, '0');
  std::vector<double> B(std::max<int64_t>(2 * p + nn, 1), 0.0);
  if (master) {
    Enn(G.data(), nullptr, mol->xyz, mol->charge, mol->natom);
    read_doubles(ks4::kWeighted, 0, B.data(), 2 * p);
  }
  S4bbxDNN(G.data(), B.data(), basis, 2, cut);
  if (master) read_doubles(ks4::kDensity, 2 * p, B.data(), nn);
  T4bbxDNN(G.data(), B.data(), basis, 2, cut);
  if (master) read_doubles(ks4::kDensity, 0, B.data(), 2 * p);
  V4bbqxDNN(G.data(), B.data(), basis, mol, 2, cut);
  B = {};
  timer(kOne, 'r');

  // One block: the spin densities (2p each), then d, da, db, fa, fb.
  timer(kCoulomb, '0');
  const int64_t nd = 2 * p * nspin;
  std::vector<double> X(nd + 5 * int64_t{nf}, 0.0);
  double* d = X.data() + nd;
  double* ds = d + nf;      // da, db
  double* fs = ds + 2 * nf;  // fa, fb
  if (master) {
    read_doubles(ks4::kFitD, 0, d, nf);
    read_doubles(ks4::kFitDa, 0, ds, nf);
    read_doubles(ks4::kFitDb, 0, ds + nf, nf);
    read_doubles(ks4::kFitFa, 0, fs, nf);
    read_doubles(ks4::kFitFb, 0, fs + nf, nf);
    read_doubles(ks4::kDa, 0, X.data(), 2 * p);
    if (closed)
      for (int64_t k = 0; k < 2 * p; ++k) X[k] *= 2.0;
    else
      read_doubles(ks4::kDb, 0, X.data() + 2 * p, 2 * p);
  }
  V4abbxDDNN(G.data(), X.data(), fs, basis, fit, nspin, cut, 2);
  if (master)
    for (int s = 0; s < 2; ++s)
      for (int k = 0; k < nf; ++k) fs[int64_t{s} * nf + k] = 0.5 * d[k] - fs[int64_t{s} * nf + k];
  VbbxDDN(G.data(), closed ? d : ds, fs, fit, nspin, 0.0);
  X = {};
  timer(kCoulomb, 'r');

  timer(kXc, '0');
  GridBlock* grid = rdgrid(1, ks4::kGrid);
  std::vector<double> Y(3 * int64_t{std::max(nf, 1)}, 0.0);
  if (master) {
    read_doubles(ks4::kFitDa, 0, Y.data(), nf);
    read_doubles(ks4::kFitDb, 0, Y.data() + nf, nf);
    read_doubles(ks4::kAtomicD, 0, Y.data() + 2 * nf, nf);
  }
  gridEax(mol, fit, grid, Y.data(), Y.data() + nf, Y.data() + 2 * nf, G.data(), functional, 1, closed ? 1 : 0,
          grid_turns());
  arena_free(grid);
  timer(kXc, 'r');

  if (master) disk_write(rec::kGradient, 0, G.data(), 8 * n3);
  arena_free(fit);
  arena_free(basis);
  arena_free(mol);
}

}  // namespace qv
