// Orthonormal function sets attached to atoms: the whole basis as core,
// occupied valence and virtual groups, each localised on the atoms and
// aligned with their radial functions; and the core-orthogonal, localised
// occupied functions of a given set. Every process calls them together.
#pragma once
#include <cstdint>

namespace qv {

// Writes the N x N set (function after function: core, valence, virtual of
// all atoms) to out; S the overlap record, X the dipole record (x, y, z
// first). Nc, No, Nv (absent together) receive the group sizes.
void mbf_atomic(const char* out, const char* S, const char* X, const char* molecule, const char* basis, int* Nc,
                int* No, int* Nv);
// Co (no functions over N, in place) made orthogonal to the nc orthonormal
// core functions Cc (nc >= 1), orthonormalised symmetrically and, for
// natoms >= 1, localised on the atoms (nPerAtom functions each) by the
// dipole matrices X (3 packed N x N) and the positions R. Prints "Sco:",
// "Soo:" and "Coo:".
void mbf_optCno(double* Co, const double* Cc, const double* S, const double* X, const double* R,
                const int32_t* nPerAtom, int natoms, int N, int nc, int no);

}  // namespace qv
