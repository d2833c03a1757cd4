// The excited-state gradient of the fitted model. The state's energy is
// the ground-state energy plus w, made stationary in the orbitals by the
// response solution, so every term pairs one density with one fit: the
// relaxed difference density with the ground-state potential fit, the
// ground-state density with that fit plus the response of the difference
// density and a quarter of the term second order in the transition
// density, and the transition density with half its own response; the
// metric terms and the grid term follow the same pairing, the default
// metric mode's own term included, and the grid term its change through the
// turn of the atoms' spheres (grid_axes) where the grid is built anew.
// Tests: tests/decks/dft/tddft_gradient*.in, tests/decks/dft/tddft_gradient_differences.py
// (central differences of the state energy, the translational sum) and
// tests/decks/dft/tddft_kept_grid.py (the same on one kept grid, PBE).
#include "dft/tddft/excited_gradient.hpp"

#include <cmath>
#include <cstdint>
#include <vector>

#include "dft/grids/fitted_xc_derivatives.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/grids/xc_walk.hpp"
#include "dft/ks_scf/fitted_gradient.hpp"
#include "dft/tddft/records.hpp"
#include "integrals/one_electron/four_component_matrices.hpp"
#include "integrals/one_electron/overlap_matrices.hpp"
#include "integrals/two_electron/fit_metric.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"
#include "scf/kernels/one_electron_gradient.hpp"

namespace qv {

void ExTDDFa(const FittedScfRecords& r, const char* gradient, const char* dipole, const double* field,
             const FunctionalDescriptor& functional, int four, int closed, double cut, int invert, double shift) {
  MoleculeBlock* mol = rdmol(1, r.molecule);
  BasisBlock* basis = rdbas(1, r.basis, mol);
  BasisBlock* fit = rdbas(1, r.fit, mol);
  GridBlock* grid = rdgrid(1, r.grid);
  const int64_t n = basis->nbf, m = fit->nbf, t = packed_size(n), g3 = 3 * int64_t{mol->natom};
  const int ns = closed != 0 ? 1 : 2;

  std::vector<double> G(g3, 0.0), P(master ? t : 0), W(master ? t : 0);
  std::vector<double> F(3, 0.0);
  if (master) {
    disk_read(td::kGD, 0, P.data(), 8 * t);
    disk_read(td::kGW, 0, W.data(), 8 * t);
    for (int c = 0; c < 3; ++c) F[c] = field[c];
  }
  mpi_message(F.data(), 3, kMsgDouble, 0, 'b');
  timer("One-Electron Gradient", '0');
  if (four != 0) {
    // The scalar four-component kernels take their densities from records.
    ExSTV(r.molecule, r.basis, nullptr, td::kGD, td::kGW, gradient, cut, F.data(), 1, 1, four);
    if (master) disk_read(gradient, 0, G.data(), 8 * g3);
  } else {
    ExSTVm(mol, basis, r.ecp, P.data(), W.data(), G.data(), cut, F.data(), 1, 1);
  }
  {
    std::vector<double> rr(3 * t + 1, 0.0);
    if (four != 0)
      S4bbrNN(rr.data(), basis, 1, cut);
    else
      SbbrNN(rr.data(), basis, cut);
    if (master) {
      double mu[3];
      for (int c = 0; c < 3; ++c) {
        double nuc = 0.0;
        for (int a = 0; a < mol->natom; ++a) nuc += mol->charge[a] * mol->xyz[3 * a + c];
        mu[c] = nuc - trace(P.data(), rr.data() + c * t, static_cast<int>(n), kStorePacked, kStorePacked);
      }
      disk_write(dipole, 0, mu, sizeof mu);
    }
  }
  timer("One-Electron Gradient", 'r');

  timer("Coulomb-type Gradient", '0');
  // Per spin: densities (difference, ground, transition) and fits
  // da (3), fa (4) as ETDDFa kept them.
  std::vector<double> D(master ? 3 * ns * t : 0), c(master ? 3 * ns * m : 0);
  std::vector<double> dd(6 * m, 0.0), ff(master ? 8 * m : 0), x(master ? 3 * ns * m : 0);
  std::vector<double> e(master ? 3 * ns * m : 0);
  if (master) {
    disk_read(td::kGda, 0, dd.data(), 8 * 3 * m);
    disk_read(td::kGdb, 0, dd.data() + 3 * m, 8 * 3 * m);
    disk_read(td::kGfa, 0, ff.data(), 8 * 4 * m);
    disk_read(td::kGfb, 0, ff.data() + 4 * m, 8 * 4 * m);
    for (int s = 0; s < ns; ++s) {
      double* Ds = D.data() + 3 * s * t;
      disk_read(s == 0 ? td::kGDa : td::kGDb, 0, Ds, 8 * 3 * t);
      for (int64_t k = 0; k < t; ++k) Ds[k] -= Ds[t + k];
      if (closed != 0)
        for (int64_t k = 0; k < 3 * t; ++k) Ds[k] *= 2.0;
      const double* fs = ff.data() + 4 * s * m;
      double* cs = c.data() + 3 * s * m;
      for (int64_t p = 0; p < m; ++p) {
        cs[p] = fs[p];
        cs[m + p] = fs[m + p] + fs[p] + 0.25 * fs[3 * m + p];
        cs[2 * m + p] = 0.5 * fs[2 * m + p];
      }
    }
  }
  if (four != 0)
    V4abbxDDNN(G.data(), D.data(), c.data(), basis, fit, 3 * ns, cut, 1);
  else
    VabbxDDNN(G.data(), D.data(), c.data(), basis, fit, 3 * ns, 0.0, cut);
  if (master) {
    const double* da = dd.data();
    const double* db = dd.data() + 3 * m;
    for (int s = 0; s < ns; ++s) {
      const double* cs = c.data() + 3 * s * m;
      const double* ds = s == 0 ? da : db;
      double* es = e.data() + 3 * s * m;
      double* xs = x.data() + 3 * s * m;
      const double f = closed != 0 ? 2.0 : 1.0;
      for (int64_t p = 0; p < m; ++p) {
        const double g0 = da[p] + db[p], g1 = da[m + p] + db[m + p], g2 = da[2 * m + p] + db[2 * m + p];
        es[p] = -cs[p] + 0.5 * g0;
        es[m + p] = -cs[m + p] + 0.5 * (g1 + g0);
        es[2 * m + p] = -cs[2 * m + p] + 0.25 * g2;
        xs[p] = f * ds[m + p];
        xs[m + p] = f * ds[p];
        xs[2 * m + p] = f * ds[2 * m + p];
      }
    }
  }
  VbbxDDN(G.data(), x.data(), e.data(), fit, 3 * ns, 0.0);
  DFExMetricMode(G.data(), x.data(), e.data(), fit, 3 * ns, r.invA, invert, shift);
  timer("Coulomb-type Gradient", 'r');

  timer("Ex. - Corr.  Gradient", '0');
  {
    std::vector<double> atd(m, 0.0), out(g3, 0.0);
    if (master) disk_read(r.atomic_d, 0, atd.data(), 8 * m);
    const double* da = dd.data();
    const double* db = dd.data() + 3 * m;
    // The spheres turn with the molecule unless a driver keeps this grid for
    // the structures around it (the numerical Hessian).
    gridE2ax(mol, fit, grid, da, db, da + m, db + m, da + 2 * m, db + 2 * m, atd.data(), out.data(), functional, 1,
             closed, grid_turns());
    if (master)
      for (int64_t k = 0; k < g3; ++k) G[k] += out[k];
  }
  timer("Ex. - Corr.  Gradient", 'r');
  if (master) {
    disk_write(gradient, 0, G.data(), 8 * g3);
    for (const char* name : {td::kGfb, td::kGfa, td::kGdb, td::kGda, td::kGW, td::kGD, td::kGDb, td::kGDa})
      disk_free(name);
  }
  arena_free(grid);
  arena_free(fit);
  arena_free(basis);
  arena_free(mol);
}

}  // namespace qv
