// The molecule record: one relocatable block holding a molecule (lengths in
// bohr, angles in radians, masses in u), stored under a record name and
// broadcast as plain bytes. The pointer slots point into the block's own
// array area and are rebuilt by mol_mem after every read, copy or receive.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qv {

inline constexpr int kMolLabelBytes = 32;  // labellen: bytes per atom of setname and atomtype
inline constexpr int kMolMaxBond = 32;     // maxbond: bond slots per atom
inline constexpr int kMolHeaderBytes = 472;
inline constexpr int kZmatInts = 15;  // Z-matrix ints per atom: three entries of five

// Block layout: this 472-byte header, then at offset 472, in this order
// (n = natom, f = nfrag, K = maxbond, L = labellen):
//   xyz 3n, charge n, nucexp n, nuccoef n, mass n    doubles
//   z n, setidx n, frag n                            ints
//   fragcharge f+1, fragmult f+1 (totals first)      ints
//   fragnatom f, fragnalpha f, fragnbeta f           ints
//   zmat 15n, bonds K n, bondorder K n               ints
//   setname L n, atomtype L n                        bytes
// size = 480 + 448 n + 20 f bytes for K = L = 32.
// zmat: entries (type, atom 1..4), type 1 stretch, 2 angle (vertex atom 2),
// 3 torsion; the first int is non-zero exactly when the molecule carries a
// Z-matrix. bonds: 0-based partners from the front, -1 unused (order 0).
struct MoleculeBlock {
  double orient[9];   // rotation applied by the symmetry analysis, row-major
  double cell[6];     // a, b, c (bohr), alpha, beta, gamma (radians); 0 when not periodic
  double cellvec[9];  // rows: cell vectors a, b, c; set only when ncell > 1
  char reserved0[24];
  double symtol;        // symmetry tolerance, bohr
  int32_t symlevel;     // 0 none, 1 symmetrise, >= 2 also list unique atoms
  int32_t pgroup[3];    // point group: letter code, order, suffix code
  int32_t ncellrep[3];  // periodic repeat counts along a, b, c
  int32_t ncell;        // cell copies in the block
  int32_t nbase;        // atoms of one cell (of the input)
  int32_t natom;        // nbase * ncell
  int32_t nfrag;
  int32_t nucmodel;  // 0 point nuclei, 1 or 2 Gaussian nuclei
  int32_t natom0;    // atoms of the first fragment
  int32_t reserved1;
  int32_t nalpha;
  int32_t nbeta;
  int32_t labellen;
  int32_t maxbond;
  int32_t bohrout;  // geometry print unit: 0 angstrom, 1 bohr
  int32_t connect;  // connectivity mode; -5 bonds from distances
  int32_t connectarg;
  int32_t size;  // bytes of the whole block
  // Pointer slots, rebuilt by mol_mem.
  int32_t* z;  // atomic numbers; -Z: basis of element Z, no charge, no electrons
  double* xyz;
  double* charge;
  double* nucexp;
  double* nuccoef;
  double* mass;
  int32_t* fragcharge;
  int32_t* fragmult;
  int32_t* fragnalpha;
  int32_t* fragnbeta;
  int32_t* frag;
  int32_t* fragnatom;
  void* unused[2];
  int32_t* setidx;  // basis-group index of each atom
  int32_t* zmat;
  int32_t* bonds;
  int32_t* bondorder;
  char* setname;   // L bytes per atom, zero-terminated
  char* atomtype;  // L bytes per atom, zero-terminated
};
static_assert(sizeof(MoleculeBlock) == kMolHeaderBytes);
static_assert(offsetof(MoleculeBlock, symtol) == 216 && offsetof(MoleculeBlock, symlevel) == 224);
static_assert(offsetof(MoleculeBlock, ncell) == 252 && offsetof(MoleculeBlock, natom0) == 272);
static_assert(offsetof(MoleculeBlock, size) == 308 && offsetof(MoleculeBlock, z) == 312);
static_assert(offsetof(MoleculeBlock, setidx) == 424 && offsetof(MoleculeBlock, atomtype) == 464);

// One atom of the molecule group as the parser produces it (440 bytes).
struct AtomEntry {
  double xyz[3];                   // input unit while the group is read, bohr afterwards
  double mass;                     // u
  double nucexp;                   // Gaussian-nucleus exponent of the "a" option, 0 when not given
  int32_t z;                       // atomic number
  int32_t setidx;                  // basis-group index
  int32_t frag;                    // fragment index
  int32_t fragcharge;              // fragment charge in force when the atom was read
  int32_t fragmult;                // fragment multiplicity in force when the atom was read
  int32_t bonds[kMolMaxBond];      // 0-based partners, -1 unused
  int32_t bondorder[kMolMaxBond];  // 0 unused
  int32_t zmat[kZmatInts];         // up to three coordinate entries of this atom
  char setname[kMolLabelBytes];
  char atomtype[kMolLabelBytes];
};
static_assert(sizeof(AtomEntry) == 440);
static_assert(offsetof(AtomEntry, bonds) == 60 && offsetof(AtomEntry, zmat) == 316);
static_assert(offsetof(AtomEntry, setname) == 376 && offsetof(AtomEntry, atomtype) == 408);

// Bytes of a block of natom atoms and nfrag fragments, in 64 bits.
int64_t mol_size(int64_t natom, int64_t nfrag, int64_t maxbond, int64_t labellen);
// Reads the block of the record name. flag 0: master only (null elsewhere);
// flag != 0: collective, every process gets its own copy. The block is the
// caller's topmost arena block.
MoleculeBlock* rdmol(int flag, const char* name);
// Writes the block to the record name at offset 0 (size bytes).
void wrmol(const char* name, const MoleculeBlock* block);
// Sets the 18 used pointer slots from natom, nfrag, maxbond and labellen.
void mol_mem(MoleculeBlock* block);
// Builds a block from nbase parser entries (the topmost arena block, which it
// consumes) for natom = nbase * cell copies; the block takes its address.
MoleculeBlock* mol_conv(AtomEntry* entries, int nbase, int natom);

}  // namespace qv
