// Helpers shared by the fitted-Coulomb drivers (not entry points): the
// fitted densities or accumulators of every fit atom, and the passes of
// Nproc atoms over which the master deals or gathers rows of packed
// matrices.
#pragma once
#include <cstdint>

#include "integrals/shell_pairs/primitive_pair.hpp"
#include "molecule/molecule_basis/basis_input.hpp"

namespace qv::two_electron {

// kDb lists of every fit atom (null and 0 for an atom without functions).
struct FitAtoms {
  PrimitivePair** prims;
  PrimitivePair** far;
  int32_t* count;
  int natom;
};

// Tables from the arena, then the lists of every atom: coef null gives
// cleared accumulators for nvec sets, else the fitted densities of the
// nvec coefficient vectors (N_f values each, element a of vector v at v N_f
// + a). scratch: nvec maxf_f doubles.
FitAtoms fit_atoms(const BasisBlock* fit, const double* coef, int nvec, double* scratch);
// Releases the lists and the tables (taken last, so released first).
void free_fit_atoms(FitAtoms& f);
// kVb of every fit atom into out (nvec vectors of N_f values, overwritten).
void fit_vectors_out(const FitAtoms& f, const BasisBlock* fit, double* out, int nvec, double* scratch);

// The rows of atom i (functions off[i] .. off[i+1]-1) of n packed
// symmetric matrices over columns 0 .. off[i+1]-1, matrix-major, row-major.
void take_rows(double* rows, const double* D, int64_t pack, int n, const int32_t* off, int i);
// One pass of the master's row deal: the master extracts the rows of the
// atom first + u for every process u (descending, its own last) and sends
// them; every other process with an atom in the pass receives its rows.
// Returns this process's atom, or -1.
int deal_rows(double* rows, const double* D, int64_t pack, int n, const BasisBlock* basis, int first);
// Block D_ij of n matrices out of rows (take_rows layout of atom i): n
// blocks of nf_j values fastest by nf_i, times factor.
void pair_block(double* out, const double* rows, int n, const int32_t* off, int i, int j, double factor);

}  // namespace qv::two_electron
