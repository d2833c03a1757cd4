// Local-domain tests of a density matrix: natural orbitals of the density
// on each atom's domain and the overlaps of the occupied domain spaces.
#pragma once

#include <cstdint>

namespace qv {

// Master only. D packed over offsets[natoms] functions; (list, offset) the
// atom-pair neighbour list (each atom's ascending domain). Prints per domain
// its size, strongly occupied count (occupations >= thr) and gap, per pair of
// domains sharing atoms the squared cosines of their principal angles.
void qm_t_testDCoK(const double* D, const int32_t* offsets, const int32_t* list, const int32_t* offset, int natoms,
                   double thr);
// The rows of C1 (m1 vectors over the functions of the nA atoms atomsA) and
// C2 (m2 over the nB atoms atomsB) on the atoms of both lists (ascending),
// into A1 (n x m1) and A2 (n x m2) unless A1 is null; returns n.
int32_t qm_t_testCiCj(double* A1, double* A2, const double* C1, const double* C2, const int32_t* offsets,
                      const int32_t* atomsA, const int32_t* atomsB, int m1, int m2, int nA, int nB);
// B the packed matrix of the count atoms of atoms (blocks in list order):
// mode >= 1 B = those blocks of the packed A, mode < 1 A += B on them.
void qm_t_testDnnij(double* A, double* B, const int32_t* offsets, const int32_t* atoms, int count, int mode);

}  // namespace qv
