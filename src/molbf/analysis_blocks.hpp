// The blocks the post-SCF analyses of the molecular basis functions (the
// print keys MBF, MOBF, MPBF, M0BF) print alike: the opening count lines,
// the atoms' model-Hamiltonian functions with their radii, the atomic
// energy, and for a set of M functions of both spins the energy loss with
// the populations and bond orders.
#pragma once
#include <cstdint>

namespace qv {

struct BasisBlock;
struct EcpEntry;
struct MoleculeBlock;

// "\n <title>: Nc=%d No=%d Na=%d Nb=%d N=%d" and the atoms' count table
// (mbf_print_nf with the tables n, c, o, v, atoms numbered from base).
// Master only.
void mbf_print_dims(const char* title, int Nc, int No, int Na, int Nb, int N, const int32_t* const* n,
                    const int32_t* const* c, const int32_t* const* o, const int32_t* const* v, const int32_t* z,
                    const int32_t* L, int natoms, int base);
// Per atom and l: the radial overlap S0, the model Hamiltonian H0 and its
// eigenfunctions C with energies eps (ecp per atom, entries may be null).
// Master only.
void mbf_h0fun(double** const* C, double** const* eps, double** const* S0, double** const* H0,
               const MoleculeBlock* mol, const BasisBlock* basis, const EcpEntry* const* ecp, const int32_t* const* n,
               const int32_t* L);
// The mean radii R of the functions C, then the core and occupied ones
// with their energies and radii (mbf_print_cmm). Master only.
void mbf_print_fun(double** const* C, double** const* eps, double** const* R, const BasisBlock* basis,
                   const int32_t* const* n, const int32_t* const* c, const int32_t* const* o, const int32_t* L);
// The atomic energy of C at weight w (mbf_Ea), printed as " w =" and
// " Ea=" Ea / w when w is not 0; returns Ea. Master only.
double mbf_print_Ea(double** const* C, double** const* H0, double w, const int32_t* const* n, const int32_t* const* c,
                    const int32_t* const* o, const int32_t* L, int natoms);
// The sum of the occupied SCF orbital energies: Na of ea_rec (twice for a
// restricted run), plus Nb of eb_rec otherwise (N per record). Master only.
double mbf_scf_E0(const char* ea_rec, const char* eb_rec, int N, int Na, int Nb, int restricted);

// One spin of a set of M functions: its MBF density D and S_B D (out), the
// Fock matrix H and overlap SB in the functions (packed), the occupations,
// the orbital-energy sum and the electron count.
struct MbfSpinBlocks {
  double* D;
  double* SD;
  const double* H;
  const double* SB;
  const double* occ;
  double E0;
  int nel;
};
// Per spin the energy loss with the first nfix functions fixed (mbf_En),
// then on the master the charges and spin and valence populations of the
// two spins and their bond orders (into BO, printed). Collective.
void mbf_print_sets(double* BO, const MbfSpinBlocks* spins, int M, int nfix, const double* charge,
                    const int32_t* const* c, const int32_t* const* o, const int32_t* L, const int32_t* ncA,
                    const int32_t* noA, int natoms);

}  // namespace qv
