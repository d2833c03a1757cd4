// The sGrid of the pseudo-spectral methods: explicit atom-centred shells,
// each with its radius, radial weight and sphere size; its record "sGrid",
// and its constructions from a basis.
#pragma once
#include <cstdint>

#include "dft/grids/records.hpp"
#include "molecule/molecule_basis/basis_input.hpp"

namespace qv {

// In-memory sGrid: this 128-byte header, then the arrays, in one arena block.
struct SGrid {
  int32_t natom;
  int32_t nshell;  // total radial shells
  int32_t ntotal;  // total grid points, the sum of nang
  int32_t reserved;
  double apow;      // power of the atomic partition function
  double afac;      // width factor of the partition function
  double hlog;      // step of the logarithmic radial variable
  double acc;       // accuracy the grid was built for
  double rthr;      // threshold of the radial extent
  int32_t* ishell;  // natom + 1: first shell of each atom
  int32_t* lbase;   // natom: base angular level
  int32_t* nang;    // nshell: angular points of each shell
  double* escale;   // natom: 2 x smallest exponent, bohr^-2
  double* alpha;    // natom: partition-function width
  double* rcut2;    // natom: squared cut-off radius, bohr^2
  double* axes;     // 9 per atom: sphere orientation, row by row
  double* rad;      // nshell: shell radius, bohr
  double* wrad;     // nshell: radial weight including 4 pi r^2
};
static_assert(sizeof(SGrid) == 128, "SGrid is the 128-byte sGrid header");

// Bytes of the sGrid record of natom atoms and nshell shells (64-bit).
int64_t sgrid_bytes(int64_t natom, int64_t nshell);
// One arena block for an sGrid; counts stored, header zeroed, arrays not cleared.
SGrid* sgrid_m(int natom, int nshell);
// Writes the sGrid as a record (master).
void sgrid_w(const char* name, const SGrid* grid);
// Reads an sGrid record into a new block (master).
SGrid* sgrid_r(const char* name);
// Collective: the master's sGrid (ignored elsewhere) to every process; returns
// the process's copy (the master's own block on the master).
SGrid* sgrid_s(SGrid* grid);
// From the accuracy formulas: one outer radius for all atoms, step
// ln 2/grid_de(eps1), inner end where the shell weight falls below eps2.
SGrid* sgrid_b(const BasisBlock* basis, double eps1, double eps2);
// From the normalised shell densities of each atom, step h, nextra shells
// added outside; the per-atom parameters are left to sgrid_a.
SGrid* sgrid_b0(const BasisBlock* basis, int nextra, double h, double eps2);
// escale = 2 a_min, rcut2 = -ln(eps2)/(2 a_min), alpha = escale afac per atom.
void sgrid_a(SGrid* grid, const BasisBlock* basis, double eps2);
// Prints the sGrid (master).
void sgrid_pl(const SGrid* grid);
// Shells of one atom (rad, wrad may be null: count only): inner scale a,
// outer radius R (sgrid_b), or the atom's own block (sgrid_b0).
int rw_b(double* rad, double* wrad, double a, double R, double h, double eps2);
int rw_b0(double* rad, double* wrad, const AtomicBasisBlock* block, int nextra, double h, double eps2);
// r = exp(i h - c exp(-b (s0 + i h))) and dr/di.
void rwee(double* r, double* dr, int i, double b, double c, double s0, double h);
// A r^n exp(-b r^2).
double rw_fe(int n, double A, double b, double r);
// out1 = 2 a_min of the block, out2 = x/(2 a_min).
void as_b0(double* out1, double* out2, const AtomicBasisBlock* block, double x);

}  // namespace qv
