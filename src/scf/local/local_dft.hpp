// Kohn-Sham DFT with the pair-atomic fit of the density: every product is
// fitted on the fit functions of its two atoms, so the fitted density d =
// C^T D needs no inverse metric. J = C (V d) with V d formed integral-direct,
// the exchange-correlation potential from the fitted densities on the grid,
// no exact exchange. LEDFT also takes the nuclear attraction through the fit
// (w the fit functions' attraction, H = T + C w); LE1DFT keeps the exact
// one-electron matrix. Collective; energies (hartree) on the master.
#pragma once

#include "dft/xc/functional_names.hpp"
#include "runtime/records.hpp"

namespace qv {

// Record names and counts of one local fitted-density SCF.
struct LocalDftScf {
  const char *S, *H, *H0, *pair_index, *pair_blocks, *molecule, *fit, *grid, *weights;
  const char *Ca, *Cb, *ea, *eb, *Da, *Db, *Fa, *Fb, *D, *W;
  const char *external;  // fit vector w, or null (H used unchanged)
  const char *da, *db, *fa, *fb, *atomic_d;
  const FunctionalDescriptor* functional;
  const double* enn;
  double* e;  // five values: total, one-electron, Coulomb, exchange, correlation
  double threshold;
  int same, na, nb, n, nfit, adapt, iterations;
  int* converged;  // 1 when the orbital gradient fell below the threshold (every process)
  double* gmax;    // the last orbital gradient (every process)
};

// The SCF; leaves "W" and, over the pair-fit block record, the three-index
// density of the gradient. Returns the reading of timer "SCF Equations".
double le_EDF(const LocalDftScf& s);
// Master: out (M values) = V d of the M values of in (may be the same
// record); V the Coulomb metric of the fit basis, formed integral-direct.
void le_VmmDm_dir(const char* molecule, const char* fit, const char* out, const char* in);
// gradient += d/dR (d V d / 2) and, with a second record c, d/dR (c . w);
// returns the reading of timer "Coulomb-type Gradient".
double le_VxDmDm_dir(const char* molecule, const char* fit, const char* vector, const char* second,
                     const char* gradient);

// Theory LEDFT or LE1DFT on one geometry: the energy records ("Energy",
// "ESCF", "ET", "Ev", "EJ", "Ex", "Ec", "Dipole"), the saved orbitals and, at
// level 1, "Gradient" (hartree/bohr). scf: the settings of "scf_data"; field:
// three doubles; v_alg: the three-index algorithm of riintV.
bool le_dft_word(const char* theory);
void le_Energy_DFT(const char* theory, const rec::ScfSettings& scf, const FunctionalDescriptor& functional,
                   const double* field, const char* save, int grid_adapt, int v_alg, int hamiltonian, int level);

}  // namespace qv
