// The scalar four-component Kohn-Sham matrices: large and small components
// with their own coefficients over one set of scalar functions (kinetic
// balance). The functional sees the fitted density of each spin, the fit
// representing the large- plus small-component density; the potential
// coefficients f_s = A^-1 (exchange-correlation projection of spin s) + c
// (c the fitted total density) give Coulomb plus exchange-correlation in
// one Coulomb-type contraction.
// Test: tests/dft/ks4/spin_orbit_density_test.cpp (on the records of a
// scalar-relativistic SCF, whose density serves both components).
#include "dft/ks4/scalar_four_build.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "dft/grids/fitted_grid.hpp"
#include "dft/grids/fitted_xc.hpp"
#include "dft/grids/grid_record.hpp"
#include "dft/ks4/records.hpp"
#include "integrals/one_electron/four_component_matrices.hpp"
#include "integrals/one_electron/nuclear_repulsion.hpp"
#include "integrals/two_electron/fit_coulomb_matrices.hpp"
#include "integrals/two_electron/fit_metric.hpp"
#include "integrals/two_electron/fit_vectors.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "numlib/numerics/factorisation.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/timer.hpp"

namespace qv {
namespace {

// Turns the density records of the current iteration into fitted densities, energies and
// two-electron matrices, all passed between calls through records on the master. A call with a
// negative pass must come first, because it stores the one-electron blocks and the factorised fit
// metric that later calls solve with. Each later call then goes from densities to fit
// coefficients, to the grid, to exchange-correlation projections and back to matrices. The fit
// coefficients link the stages: they give the Coulomb energy, enter the grid work and are added to
// the potential fit.
void set_up(const MoleculeBlock* mol, const BasisBlock* basis, BasisBlock* fit, double cut) {
  const int n = basis->nbf, nf = fit->nbf;
  const int64_t p = packed_size(n), nn = int64_t{n} * n;
  const double c = basis->c;
  if (master) write_double(ks4::kEnn, Enn(nullptr, nullptr, mol->xyz, mol->charge, mol->natom));
  // S holds the packed large block, then the packed small block. H has the same two blocks
  // followed by the full n x n large-small coupling, which is not symmetric and so cannot be
  // packed.
  std::vector<double> S(2 * p, 0.0), H(2 * p + nn, 0.0);
  S4bbNN(S.data(), basis, 2, cut);
  T4bbNN(H.data() + 2 * p, basis, 2, cut);
  V4bbqNN(H.data(), basis, mol, 2, cut);
  if (master) {
    // The shift puts the zero of energy at the rest energy of the electron, so electronic levels
    // lie near their non-relativistic values. With c = 137, 2c^2 is 37538 times the small overlap.
    // The energy and gradient code both undo or carry this term, so it must change in all three
    // places together.
    for (int64_t k = 0; k < p; ++k) H[p + k] -= 2.0 * c * c * S[p + k];
    write_doubles(ks4::kS, 0, S.data(), 2 * p);
    write_doubles(ks4::kH0, 0, H.data(), 2 * p + nn);
  }
  timer("Inversion of V-Matrix", '0');
  timer("Inversion of V-Matrix", '-');
  std::vector<double> A(packed_size(nf), 0.0);
  VbbNN(A.data(), fit, -1, 0.0);
  if (master) {
    // The record receives the factor that tridec leaves in A, not an explicit inverse; trislv
    // later solves with it.
    tridec(A.data(), nf);
    write_doubles(ks4::kInvA, 0, A.data(), packed_size(nf));
  }
  timer("Inversion of V-Matrix", '+');
  timer("Inversion of V-Matrix", 'r');
}

}  // namespace

void HDFs4a(const rec::ScfSettings& scf, const FunctionalDescriptor& functional, int rebuild, int pass) {
  MoleculeBlock* mol = rdmol(1, ks4::kMolecule);
  BasisBlock* basis = rdbas(1, ks4::kBasis, mol);
  BasisBlock* fit = rdbas(1, ks4::kFitBasis, mol);
  const double cut = scf.cutoffs[0];
  if (pass < 0) {
    set_up(mol, basis, fit, cut);
    arena_free(fit);
    arena_free(basis);
    arena_free(mol);
    return;
  }
  const int n = basis->nbf, nf = fit->nbf;
  const int64_t p = packed_size(n);
  // Both conditions are needed: a restricted run with na = 5 and nb = 4 still has two different
  // spin densities and takes the open-shell path.
  const bool closed = scf.restricted != 0 && scf.na == scf.nb;
  const int nd = closed ? 1 : 2;
  // 1-2: the fitted spin densities c_s = A^-1 v_s and the Coulomb energy.
  std::vector<double> D(2 * nd * p, 0.0), v(2 * int64_t{nf}, 0.0), cs(2 * int64_t{nf}, 0.0), ctot(nf, 0.0);
  std::vector<double> factor;
  if (master) {
    read_doubles(ks4::kDa, 0, D.data(), 2 * p);
    if (!closed) read_doubles(ks4::kDb, 0, D.data() + 2 * p, 2 * p);
  }
  V4abbNN(D.data(), v.data(), basis, fit, nd, 2, cut);
  int fine = 1;
  if (master) {
    // A closed shell contracts one density only, so its projection is copied to the second spin.
    // From here on the fits and energies use two spins in either case.
    if (closed) std::copy(v.begin(), v.begin() + nf, v.begin() + nf);
    factor.assign(packed_size(nf), 0.0);
    read_doubles(ks4::kInvA, 0, factor.data(), packed_size(nf));
    trislv(factor.data(), cs.data(), v.data(), nf, 2);
    double ej = 0.0;
    for (int k = 0; k < nf; ++k) {
      ctot[k] = cs[k] + cs[nf + k];
      // This is half the total projection times the total fit. With one function, A = 2 and both
      // projections 1, each fit is 0.5, ctot is 1 and the energy is 0.5 * 2 * 1 = 1.
      ej += 0.5 * (v[k] + v[nf + k]) * ctot[k];
    }
    write_doubles(ks4::kFitDa, 0, cs.data(), nf);
    write_doubles(ks4::kFitDb, 0, cs.data() + nf, nf);
    write_doubles(ks4::kFitD, 0, ctot.data(), nf);
    write_double(ks4::kEJ, ej);
    fine = disk_read_int32(ks4::kGridFine);
  }
  // Both flags choose the path through the grid calls. The master alone has read the fine flag, so
  // all ranks must agree here before they branch.
  mpi_message(&rebuild, 1, kMsgInt32, 0, 'b');
  mpi_message(&fine, 1, kMsgInt32, 0, 'b');
  // 3: the grid and its weights.
  GridBlock* grid = rdgrid(1, ks4::kGrid);
  std::vector<double> atd(nf, 0.0);
  if (master) read_doubles(ks4::kAtomicD, 0, atd.data(), nf);
  if (rebuild != 0) {
    gridKa(mol, fit, grid, cs.data(), cs.data() + nf, atd.data(), functional, closed ? 1 : 0, fine);
    if (master) {
      wrgrid(ks4::kGrid, grid);
      std::printf(" grid: %8d\n", grid->ngrid[0]);
      std::fflush(stdout);
    }
  }
  // The size is taken after a possible rebuild, since gridKa may change the number of points; one
  // element is kept for an empty grid.
  std::vector<double> W(std::max(grid->ngrid[0], 1), 0.0);
  // Weights are computed for a new grid and on the first pass, even if the grid itself was kept.
  // Later passes read back the stored weights, which match the grid as long as it is not rebuilt.
  if (rebuild != 0 || pass == 0) {
    gridWa(mol, fit, grid, W.data(), nullptr, atd.data(), 1);
    if (master) write_doubles(ks4::kGridW, 0, W.data(), grid->ngrid[0]);
  } else if (master) {
    read_doubles(ks4::kGridW, 0, W.data(), grid->ngrid[0]);
  }
  // 4-5: exchange-correlation projections and the potential fits.
  std::vector<double> x(2 * int64_t{nf}, 0.0);
  double ee[3] = {0.0, 0.0, 0.0};
  gridVa(mol, fit, grid, W.data(), cs.data(), cs.data() + nf, x.data(), x.data() + nf, ee, functional, 1,
         closed ? 1 : 0, fine);
  arena_free(grid);
  std::vector<double> f(2 * int64_t{nf}, 0.0);
  if (master) {
    if (closed) std::copy(x.begin(), x.begin() + nf, x.begin() + nf);
    write_double(ks4::kEx, ee[0]);
    write_double(ks4::kEc, ee[1]);
    trislv(factor.data(), f.data(), x.data(), nf, 2);
    // Adding the Coulomb fit after the solve lets one contraction produce both potentials. A
    // solved value of -0.2 with ctot = 1.0 gives f = 0.8.
    for (int s = 0; s < 2; ++s)
      for (int k = 0; k < nf; ++k) f[int64_t{s} * nf + k] += ctot[k];
    write_doubles(ks4::kFitFa, 0, f.data(), nf);
    write_doubles(ks4::kFitFb, 0, f.data() + nf, nf);
  }
  // 6: the Kohn-Sham blocks LL and SS of each spin.
  std::vector<double> F(2 * nd * p, 0.0);
  V4bbaNN(F.data(), f.data(), basis, fit, nd, 2, cut);
  if (master) {
    write_doubles(ks4::kFa, 0, F.data(), 2 * p);
    // In a closed shell F has just one spin block, so the offset is 0 and the second record
    // repeats the first.
    write_doubles(ks4::kFb, 0, F.data() + (closed ? 0 : 2 * p), 2 * p);
    // Counts the matrix builds across calls, starting at 1 if the record does not exist; setup
    // calls return earlier and are not counted.
    const int32_t count = disk_inquire(ks4::kNevalF) ? disk_read_int32(ks4::kNevalF) + 1 : 1;
    disk_write_int32(ks4::kNevalF, count);
  }
  arena_free(fit);
  arena_free(basis);
  arena_free(mol);
}

}  // namespace qv
