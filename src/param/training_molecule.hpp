// One training molecule's reference data, read from its reference file, with
// the gradient metric and the reference orbitals derived from it.
#pragma once
#include <cstdint>

#include "molecule/molecule_basis/molecule_record.hpp"
#include "param/training_list.hpp"

namespace qv {

// N atoms, w points, c fit-density functions, n minimal-basis functions,
// f = n(n+1)/2, F = f(f+1)/2; packed arrays hold lower triangles by rows.
// Null arrays are absent (on the other processes, all but those an
// evaluation needs).
struct TrainingMolecule {
  double energy;     // reference energy
  double ew, q;      // minimal-basis settings of the QM family
  double dipole[3];  // dipole
  double polar[6];   // polarisability, packed
  double e2r6;       // sqrt |dispersion value|
  double* gradient;  // 3N; zero when |g| <= 1e-9 everywhere
  double* dipolex;   // 9N
  double* hessian;   // 3N(3N+1)/2
  double* heig;      // 3N, ascending (h0 > 0)
  double* metric;    // 3N(3N+1)/2: (H^2 + h0^2)^(-1/2) on the free internal space
  double* charges;   // N
  double *fd, *fw, *fv;      // fit-density coefficients (c), matrix and metric (c(c+1)/2)
  double* bonds;             // N(N-1)/2
  double *points, *pw, *pv;  // 3w, w, w
  double* pu;                // w(w+1)/2
  double* steric;            // 3w, steric form
  double *fa, *fb;           // f each
  double *r4, *v4, *z4;      // F each (when "m" >= 1)
  double* orbitals;          // 2 n x n, alpha then beta, row i orbital i
  double* oeig;              // 2n
  double* occ;               // n
  int32_t* l;                // N, per-atom fit-density degree (-1 none)
  int32_t* off;              // N+1, minimal-basis block offsets
  int32_t N, w, restricted, k, kind, nbond, n, nout, F[3], c, nalpha, nbeta, kw, dmode;
  void* block;  // the arena block of the arrays
};

// A matrix of a group without a default is given whole or not at all:
// `unset_matrix` marks its n values (NaN, which no group value can be)
// before the group is read; `given_whole` then refuses a part of it, naming
// where (the group and key), and clears a matrix not given.
void unset_matrix(double* a, int64_t n);
void given_whole(double* a, int64_t n, const char* where);

// Reads the reference file (master; path null elsewhere) of the molecule
// into t. entry null or with a "v" or "u" weight reads the potentials;
// charge_group null reads no charges, "" takes them from the reference
// orbitals; ltab (per atomic number) gives the minimal-basis degrees. With
// broadcast set, collective: the counts and the arrays an evaluation needs
// reach every process. A bad group or file stops with one line. Returns 0.
int param_inpmol(const char* path, TrainingMolecule* t, const MoleculeBlock* mol, const TrainingSetEntry* entry,
                 const char* charge_group, const int32_t* ltab, double h0, int broadcast);

}  // namespace qv
