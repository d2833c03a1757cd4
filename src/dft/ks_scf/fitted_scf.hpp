// The Kohn-Sham SCF of the fitted-density model: densities fitted in the
// fit basis with the Coulomb metric, exchange-correlation of the fitted
// spin densities on the grid, orbitals updated by occupied-virtual plane
// rotations (quasi-Newton, or second-order in a subspace), the grid coarse
// until the gradient is small. Collective; results valid on the master.
#pragma once

#include <cstdint>

#include "dft/xc/functional_names.hpp"

namespace qv {

// Names of the records the SCF reads and writes (the driver's names).
struct FittedScfRecords {
  const char* molecule = "Molecule";
  const char* basis = "Basis";
  const char* fit = "Basis2";
  const char* ecp = nullptr;  // "ECP" when the molecule carries core potentials
  const char* grid = "Grid";
  const char* grid_w = "grid_W";
  const char* grid_w1 = "grid_W1";
  const char* Ca = "Ca";
  const char* Cb = "Cb";
  const char* ea = "ea";
  const char* eb = "eb";
  const char* Da = "Da";
  const char* Db = "Db";
  const char* D = "D";
  const char* Fa = "Fa";
  const char* Fb = "Fb";
  const char* W = "W";
  const char* S = "S";
  const char* H = "H";
  const char* Sxyz = "Sxyz";
  const char* invA = "invA";
  const char* da = "da";
  const char* db = "db";
  const char* d = "d";
  const char* fa = "fa";
  const char* fb = "fb";
  const char* atomic_d = "atomic_d";
};

// energy (7, hartree): total, kinetic, potential (one-electron minus
// kinetic), Coulomb, exchange, correlation (with the local C6 part),
// nuclear repulsion; dipole (3, au, without the field term); *gmax in: the
// last SCF's largest orbital gradient (below 0.1 starts on the fine grid),
// out: this one's; counts[0] Kohn-Sham builds, counts[1] response builds.
// scf: the 184 bytes of "scf_data". Returns the SCF time.
double DFSCF(const FittedScfRecords& r, const unsigned char* scf, const FunctionalDescriptor& functional,
             double* energy, double* dipole, const double* field, double* gmax, int32_t* counts, int grid_adapt,
             int hamiltonian);

}  // namespace qv
