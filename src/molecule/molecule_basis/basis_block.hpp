// The atomic basis block: one element kind's contracted spherical Gaussian
// shells as one self-sized relocatable block (a storage format: it is copied
// into the Basis records, written and broadcast; atbmem rebuilds the
// pointers after every copy or read).
//
// Layout: this 240-byte header, then in this order: exponents (np, ascending,
// bohr^-2), c1, c2, c3, c4 (np x ns each, element p * ns + s is primitive p
// in shell s), squared extents (np), orbital coefficients (nf' x nf'),
// orbital energies (nf'), occupations (nf') -- doubles; then highest l and
// lowest l per primitive (np), l per shell (ns), first function per shell
// (ns + 1), shells per primitive (np), shell lists (np x ns), shells per l
// (lmax + 1), first shell per l (lmax + 2), minimal-basis shells per l, core
// shells per l, electrons per l (lmax + 1 each) -- 32-bit integers.
// nf' = nf, or 2 nf in the Dirac mode (coefficient mode neither 0 nor 1).
// Shells are ordered by l; coefficients are those of unnormalised primitives
// r^l exp(-a r^2), giving each shell unit norm after atbnorm. A primitive is
// used by a shell when a coefficient set of the mode is not 0 there (c1;
// c1 or c2 in the scalar-relativistic mode; any of c1 .. c4 in the Dirac
// mode).
#pragma once
#include <cstddef>
#include <cstdint>

#include "molecule/molecule_basis/basis_library.hpp"

namespace qv {

struct AtomicBasisBlock {
  int32_t size;    // bytes of the whole block, a multiple of 8
  int32_t mode;    // coefficient mode: 0 non-relativistic, 1 scalar-relativistic, else Dirac
  int32_t lmax;    // highest l of the shells
  int32_t np;      // distinct primitive exponents
  int32_t ns;      // shells
  int32_t npairs;  // (primitive, shell) pairs where the primitive serves the shell
  int32_t nf;      // functions: sum of 2l + 1 over the shells
  int32_t nmin;    // minimal-basis functions (atomic guess); 0 as built
  int32_t ncore;   // core functions (atomic guess); 0 as built
  int32_t lval;    // valence angular-momentum code (atomic guess); 0 as built
  int32_t reserved0[2];
  int32_t* lhigh;   // highest l per primitive (np)
  int32_t* llow;    // lowest l per primitive (np): the common l of its shells, else 0
  int32_t* lshell;  // l per shell (ns)
  int32_t* fshell;  // first function per shell (ns + 1)
  int32_t* nsl;     // shells per l (lmax + 1)
  int32_t* fsl;     // first shell per l (lmax + 2)
  int32_t* nminl;   // minimal-basis shells per l (lmax + 1); shells per l as built
  int32_t* ncorel;  // core shells per l (lmax + 1); 0 as built
  int32_t* nell;    // electrons per l (lmax + 1); 0 as built
  int32_t* nsp;     // shells using each primitive (np)
  int32_t* sp;      // those shells, ascending (np rows of ns)
  double* exps;     // exponents (np, ascending)
  double* ca;       // = c1
  double* cb;       // = c2
  double* c1;       // first coefficients (np x ns)
  double* c3;       // third coefficients
  double* c2;       // second coefficients (small component)
  double* c4;       // fourth coefficients
  double* r2;       // squared extent per primitive (np), bohr^2
  double* orb;      // atomic orbital coefficients (nf' x nf')
  double* eorb;     // orbital energies (nf')
  double* occ;      // occupations (nf')
  int64_t reserved1[2];
};
static_assert(sizeof(AtomicBasisBlock) == 240);
static_assert(offsetof(AtomicBasisBlock, lhigh) == 48 && offsetof(AtomicBasisBlock, sp) == 128);
static_assert(offsetof(AtomicBasisBlock, exps) == 136 && offsetof(AtomicBasisBlock, c1) == 160);
static_assert(offsetof(AtomicBasisBlock, c2) == 176 && offsetof(AtomicBasisBlock, occ) == 216);

// Bytes of a block of these counts, in 64 bits (may exceed what the 32-bit
// size field holds; atbset refuses that).
int64_t atb_size(int mode, int lmax, int64_t np, int64_t ns, int64_t nf);
// Builds a kind's block on top of the arena from nshells staged shells
// (the library reader's output) in the coefficient mode.
AtomicBasisBlock* atbset(const StagedShell* shells, int nshells, int mode);
// Sets every pointer from the counts and the block's own address.
void atbmem(AtomicBasisBlock* block);
// Gives every shell unit norm: metric 0 overlap, any other Coulomb (V2rL).
void atbnorm(AtomicBasisBlock* block, int metric);
// Squared extent of each primitive: -ln(eps) / exponent.
void atbsiz(AtomicBasisBlock* block, double eps);
// Prints the block; both != 0 adds the small-component coefficients times c.
void pratb(const AtomicBasisBlock* block, int both, double c);

}  // namespace qv
