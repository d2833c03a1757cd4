// The MM0 property request: the one argument list of every single-process
// MM0 evaluation (the energy entry, the finite-difference test, the
// one-process dynamics, the fitting). Outputs belong to the caller; a null
// output is not computed; a sub-model writes only what it computes.
#pragma once
#include <cstdint>

namespace qv {

struct Mm0Request {
  double* energy = nullptr;          // 1: hartree
  double* dipole = nullptr;          // 3: dE/dF
  double* gradient = nullptr;        // 3N, atom-major
  double* polarisability = nullptr;  // 6: packed d2E/dF dF
  double* dipole_x = nullptr;        // 9N: per coordinate the derivatives of the dipole's x, y, z
  double* hessian = nullptr;         // 3N(3N+1)/2, packed lower triangle
  double* c6 = nullptr;              // 1: the molecule's C6 (sub-model 2)
  double* potentials = nullptr;      // npts: dE/dq of a point charge at each point
  double* potential_matrix = nullptr;  // npts(npts+1)/2: response of the potentials (sub-model 2)
  const double* points = nullptr;      // 3 npts
  double* multipoles = nullptr;        // 16N in the form of mm_cqm
  double* pair_values = nullptr;       // N(N-1)/2: bond orders (sub-model 3)
  const double* field = nullptr;       // 3: the uniform field F of the term +mu.F; null none
  const double* xyz = nullptr;         // 3N, bohr
  const int32_t* z = nullptr;          // N atomic numbers
  const char* labels = nullptr;        // 32 characters per atom, or null
  const int32_t* bonds = nullptr;      // N width partners, ended by -1
  const int32_t* bond_orders = nullptr;  // N width
  const unsigned char* block = nullptr;  // "mm0data"
  int charge = 0;                        // total charge
  int width = 0;                         // row width of bonds and bond_orders
  int n = 0;                             // atoms
  int npts = 0;                          // points
  int print = 0;                         // non-zero: the sub-model prints its analysis
};

// Stops when the block's sub-model cannot serve the level (0 energy, 1
// gradient, 2 Hessian; a negative test level always passes).
void mm0_refuse_level(const unsigned char* block, int level);
// Calls the sub-model that the block's "eq" selects: 2, 3, 8, -2 (h), any
// other value sub-model 1.
void mm0_energy_1p(const Mm0Request& request);
// The sub-models.
void mm0_model1_1p(const Mm0Request& request);
void mm0_model2_1p(const Mm0Request& request);
void mm0_model3_1p(const Mm0Request& request);
void mm0_model8_1p(const Mm0Request& request);
void mm0_modelh_1p(const Mm0Request& request);

}  // namespace qv
