// The AM model hub: counts of the model's functions and electrons, start
// orbitals, the variant the header selects and its energy, moments and
// gradient (hartree, bohr, atomic units of the moments).
#pragma once
#include <cstdint>

#include "models/am/integrals/am_reference.hpp"

namespace qv {

struct MoleculeBlock;

// Counts of one molecule. Every array output given (null: not wanted) gets
// one entry per atom, the offsets natom + 1 running from 0: valence
// electrons, o offsets and counts, v offsets and counts. atoms receives each
// atom's element block; an atom without one prints "atom Z" and stops.
struct AmCounts {
  int Ne = 0, No = 0, Nv = 0, Npair = 0;
};
AmCounts am_num(AmEl* atoms, const unsigned char* amd, const int32_t* z, int natom, int* ne, int* offo, int* no,
                int* offv, int* nv);

// Energy (and with mode >= 2 the gradient, 3 per atom) of the molecule by
// the variant the header of amd selects; moments: dipole x, y, z, then xx,
// yy, zz, xy, xz, yz. mode 0: the core terms only. response (9) is filled
// by the three-index variant alone; g0 (n x n) gets a first-pass orbital
// gradient; *saved (when saved is given) carries the orbitals to the next
// call; guess (the first m x m of the atoms' guess sets, or zeros) and
// order (0-based positions, or null) shape the start. nfail (or null)
// counts unconverged solvers. print 0 silent, 1 the counts and solver
// lines, 2 also the orbitals.
void am_energy_1p(const MoleculeBlock* mol, const unsigned char* amd, const double* field, double* energy,
                  double* gradient, double* moments, double* response, double* g0, double** saved,
                  const double* guess, const int32_t* order, int* nfail, int maxit, int mode, int print);

}  // namespace qv
