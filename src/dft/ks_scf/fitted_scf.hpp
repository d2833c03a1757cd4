// The Kohn-Sham SCF of the fitted-density model: densities fitted in the
// fit basis with the Coulomb metric, exchange-correlation of the fitted
// spin densities on the grid, orbitals updated by occupied-virtual plane
// rotations (quasi-Newton, or second-order in a subspace), the grid coarse
// until the gradient is small. Collective; results valid on the master.
#pragma once

#include <cstdint>

#include "dft/grids/records.hpp"
#include "dft/ks_scf/records.hpp"
#include "dft/xc/functional_names.hpp"
#include "runtime/records.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

// Names of the records the SCF reads and writes (the driver's names).
struct FittedScfRecords {
  const char* molecule = rec::kMolecule;
  const char* basis = ks::kBasis;
  const char* fit = ks::kFitBasis;
  const char* ecp = nullptr;  // ks::kEcp when the molecule carries core potentials
  const char* grid = rec::kGridRecord;
  const char* grid_w = rec::kGridW;
  const char* grid_w1 = rec::kGridW1;
  const char* Ca = hf::kCa;
  const char* Cb = hf::kCb;
  const char* ea = hf::kEa;
  const char* eb = hf::kEb;
  const char* Da = hf::kDa;
  const char* Db = hf::kDb;
  const char* D = hf::kD;
  const char* Fa = hf::kFa;
  const char* Fb = hf::kFb;
  const char* W = hf::kW;
  const char* S = hf::kS;
  const char* H = hf::kH;
  const char* Sxyz = hf::kSxyz;
  const char* invA = ks::kInvA;
  const char* da = ks::kFitDa;
  const char* db = ks::kFitDb;
  const char* d = ks::kFitD;
  const char* fa = ks::kFitFa;
  const char* fb = ks::kFitFb;
  const char* atomic_d = ks::kAtomicD;
};

// energy (7, hartree): total, kinetic, potential (one-electron minus
// kinetic), Coulomb, exchange, correlation (with the local C6 part),
// nuclear repulsion; dipole (3, au, without the field term); *gmax in: the
// last SCF's largest orbital gradient (below 0.1 starts on the fine grid),
// out: this one's; counts[0] Kohn-Sham builds, counts[1] response builds.
// scf: the settings of "scf_data"; turned: the start was turned to the field
// (field_turned_start), so the second-order steps take their response on the
// fine grid from the first. Returns the SCF time.
double DFSCF(const FittedScfRecords& r, const rec::ScfSettings& scf, const FunctionalDescriptor& functional,
             double* energy, double* dipole, const double* field, double* gmax, int32_t* counts, int grid_adapt,
             int hamiltonian, int turned);

}  // namespace qv
