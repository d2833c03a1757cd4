// Basis input and the Basis records. A molecular basis is one relocatable
// block: a 128-byte header, one AtomicBasisBlock per atom and per-atom and
// per-shell offset tables. Record "Basis" (orbital basis), "Basis1" (second
// orbital basis), "Basis2" (fit basis), "Basis3" (ESP basis): a 32-bit size
// S, then the block of S bytes (whose first field is S again).
//
// Layout from offset 128: the atomic block pointers (n + 1 used, entry n the
// end of the last block; room for 2 floor((n + 2) / 2)), the atomic blocks
// of atoms 0 .. n-1, largest squared extents (n doubles), then 32-bit
// tables: first function per atom, first minimal-basis function per atom,
// running sums of nf^2, first shell per atom (n + 1 each), first function
// per shell of the molecule (shells + 1), n + 1 spare.
// S = 128 + 8 (2 floor((n + 2) / 2) + n) + sum of block sizes
//     + 4 (5 n + 6 + shells).
//
// Companion records of inpbas: the function count (32-bit; "Nbasis",
// "Nbasis1", "Nfit", "esp_na") and, when named, the first function of each
// atom (32-bit, n + 1; "n_basis", "n_basis1", "n_fit").
#pragma once
#include <cstddef>
#include <cstdint>

#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"

namespace qv {

struct BasisBlock {
  int32_t size;    // S, bytes of the block
  int32_t type;    // basis type code of the library group
  int32_t natom;   // n
  int32_t nshell;  // shells of the molecule
  int32_t reserved0;
  int32_t nbf;    // functions of the molecule
  int32_t nmin;   // minimal-basis functions (atomic guess); 0 as built
  int32_t ncore;  // core functions (atomic guess); 0 as built
  int32_t nval;   // sum of (valence l code + 1)^2 (atomic guess); 0 as built
  int32_t lmax;   // highest lmax of the atoms
  int32_t nfmax;  // highest nf of the atoms
  int32_t reserved1[3];
  double c;                  // speed of light of the small components
  double* xyz;               // coordinates of the Molecule block (3 per atom, bohr)
  AtomicBasisBlock** atoms;  // atomic blocks (n + 1: entry n the end of the last)
  double* r2max;             // largest squared extent per atom (n), bohr^2
  int32_t* fatom;            // first function per atom (n + 1)
  int32_t* f2atom;           // running sums of nf^2 (n + 1)
  int32_t* fmin;             // first minimal-basis function per atom (n + 1)
  int32_t* satom;            // first shell per atom (n + 1)
  int32_t* fshell;           // first function per shell of the molecule (shells + 1)
};
static_assert(sizeof(BasisBlock) == 128);
static_assert(offsetof(BasisBlock, c) == 56 && offsetof(BasisBlock, xyz) == 64);
static_assert(offsetof(BasisBlock, fatom) == 88 && offsetof(BasisBlock, fshell) == 120);

// Builds, prints and writes a basis (master only): the group of the library
// for the atoms of the molecule record; size_record gets the function count,
// offset_record (or null) the first function of each atom. c: speed of
// light; nucleus: code in/out or null; mode: coefficient mode; alternative:
// label alternative 0, 1 or 2; metric 0 overlap, else Coulomb; print < 0
// prints nothing.
void inpbas(const char* library, const char* group, const char* record, const char* molecule, const char* size_record,
            const char* offset_record, double c, int32_t* nucleus, int mode, int alternative, int metric, int print);
// Stops (master only) at the first atom that has electrons (its nuclear
// charge less the electrons an effective core potential replaces, from the
// atoms record) and no function in the basis record: its "no data for" line
// has been printed, and the methods cannot place its electrons (or, for a
// fit basis, fit their density). what names the functions in the line.
void bascover(const char* record, const char* molecule, const char* atoms, const char* what = "basis functions");
// Bytes of a Basis block, in 64 bits.
int64_t bfsize(int64_t natom, int64_t nshell, int64_t block_bytes);
// Assembles a Basis block on top of the arena: atom i gets a copy of
// kind_blocks[kind_of_atom[i]]; xyz is the coordinates pointer.
// The per-atom running tables of a basis (function, squared-function,
// minimal-function and shell offsets, function offset of every shell) and its
// maxima, from its atomic blocks.
void bas_tables(BasisBlock* b);
BasisBlock* bfset(int natom, const int32_t* kind_of_atom, AtomicBasisBlock* const* kind_blocks, double* xyz);
// Rebuilds every pointer of a block (after a copy, read or receive) from its
// counts; xyz becomes the coordinates pointer.
void bfmem(BasisBlock* block, double* xyz);
// Writes the record: S, then the block.
void wrbas(const char* record, const BasisBlock* block);
// Reads a Basis record. share != 0: collective, every process gets a copy;
// share 0: master only (null elsewhere). The coordinates pointer comes from
// the molecule block given (may be null). The block is the caller's topmost
// arena block.
BasisBlock* rdbas(int share, const char* record, const MoleculeBlock* molecule);
// Squared extents of every primitive for eps (atbsiz) and the largest per
// atom; returns the square root of the largest over all atoms (0 if none).
double bfsiz(BasisBlock* block, double eps);
// One atom's line of the basis summary (atom counted from 1).
void prbset(const AtomicBasisBlock* block, int z, int atom);
// Prints the basis in library form behind "bas>", each element once.
void basout(const MoleculeBlock* molecule, BasisBlock* block, int metric);
// Free parameters for exponent and coefficient optimisation: counts of
// exponents, coefficient slots (sum of np ns) and variables (every exponent
// and every non-zero c1 but the first of each shell). With variables and
// companions given, fills them with pointers to the parameters and to the
// matching elements of the companion arrays (exponents atom after atom; c1
// layout atom after atom).
void basvar(BasisBlock* block, double* exponent_companions, double* coefficient_companions, double** variables,
            double** companions, int64_t* nexponents, int64_t* ncoefficients, int64_t* nvariables);

}  // namespace qv
